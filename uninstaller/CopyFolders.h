#pragma once
// The folders "CalverinUninstall-<pid>-<n>" under TEMP that the relocated
// copies run from, each known by the origin record that the start wrote into
// it for that very folder. A copy cannot delete its own folder while it runs,
// so each start clears the folders of the runs before it, and a copy that
// ends has what it can of its own removed.

#include <windows.h>

#include <string>

inline constexpr wchar_t kCopyFolderPrefix[] = L"CalverinUninstall-";

// True when the folder is a copy's folder: it holds the origin record that
// the start made for that very folder (RecordedOrigin). Neither the folder's
// name counts (an installation, or a user's folder, may be named like a
// copy's) nor how TEMP is spelt ("/" separators, other case, a trailing
// separator, 8.3 names) nor whether TEMP still names the folder's parent,
// so a copy never makes another copy, and a start removes no folder that
// a copy did not run from.
bool IsRelocatedCopyFolder(const std::wstring& folder);

// A running copy's hold on its folder (ending with "\"): while held, no start
// removes it. Released, the copy's list and log go at once (never through a
// name that is a link: IsLinkedName); the running program, the origin record
// and the folder are marked for removal at the next restart where the system
// lets this program do so, and a later start removes them otherwise, knowing
// the folder by that record.
class CCopyFolderHold
{
public:
    explicit CCopyFolderHold(const std::wstring& folder);
    ~CCopyFolderHold();
    CCopyFolderHold(const CCopyFolderHold&) = delete;
    CCopyFolderHold& operator=(const CCopyFolderHold&) = delete;

private:
    std::wstring m_folder;
    HANDLE m_handle;
};

// Removes every copy folder under TEMP (IsRelocatedCopyFolder) but the given
// one (ending with "\" or empty) whose copy no longer runs: its program not
// running (a copy started but not yet holding its folder), not held, and not
// made by a process that is still running (it may be filling the folder for
// a copy about to start). A folder without its record stays: a user's, or
// one that an earlier version made before there were records.
void RemoveEarlierCopyFolders(const std::wstring& ownFolder);
