#pragma once
// Reads a saved shell link back, for tests of the shortcuts the client makes,
// and writes the shortcuts of other programs that it must leave alone.

#include <string>

struct ShellLinkContents
{
    bool read = false;  // false when the file is missing or no link
    std::wstring target;
    std::wstring arguments;
    std::wstring workingFolder;
    std::wstring icon;
    int iconIndex = 0;
};

ShellLinkContents ReadShellLinkFile(const std::wstring& path);

// Saves a shell link to the target at the path; false when it could not.
bool WriteShellLinkFile(const std::wstring& path, const std::wstring& target);
