/*
 * Maps an accelerator type to its uninstall registry key, reads that key's uninstall command, and
 * takes the install folder from the command's program path. IsAcceleratorInstalled chains these
 * and counts a type as installed only when that folder exists and holds something. StartProgram
 * launches a parsed command line as a new process.
 */
#include "services/AcceleratorPrograms.h"

#include "services/FileUtil.h"
#include "services/RegistryUtil.h"

#include <vector>

namespace {

constexpr wchar_t kUninstallRoot[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
// The second program's installer registers under its own setup id in the
// 32-bit view.
constexpr wchar_t kPellinorUninstallKey[] = L"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                                            L"{5B0E6C1A-93D2-4F87-A1C4-7E2D9B306F58}_is1";

}  // namespace

std::wstring AcceleratorUninstallKey(int32_t type)
{
    switch (type) {
    case 1:
        return std::wstring(kUninstallRoot) + L"Ostrel加速器";
    case 2:
        return kPellinorUninstallKey;
    case 3:
        return std::wstring(kUninstallRoot) + L"tamsk";
    default:
        return std::wstring();
    }
}

bool ReadAcceleratorUninstallCommand(int32_t type, CommandLine& command)
{
    // Cleared first, so every false return leaves an empty command and callers never see an
    // earlier one.
    command = CommandLine();
    const std::wstring key = AcceleratorUninstallKey(type);
    std::wstring value;
    if (key.empty() || !ReadRegValue(HKEY_LOCAL_MACHINE, key, L"UninstallString", REG_SZ, value))
        return false;
    command = ParseCommandLine(value);
    // A value that parses to no program counts as no entry.
    return !command.program.empty();
}

std::wstring AcceleratorProgramFolder(int32_t type)
{
    CommandLine command;
    if (!ReadAcceleratorUninstallCommand(type, command))
        return std::wstring();
    const std::wstring folder = GetFolderPart(command.program);
    // When GetFolderPart gives back the whole path, there is no folder part to report, so the
    // result is empty.
    return folder == command.program ? std::wstring() : folder;
}

bool IsAcceleratorInstalled(int32_t type)
{
    const std::wstring folder = AcceleratorProgramFolder(type);
    return !folder.empty() && !IsFolderEmpty(folder);
}

HANDLE StartProgram(const CommandLine& command)
{
    if (command.program.empty())
        return nullptr;
    std::wstring line = JoinCommandLine(command);
    // CreateProcessW may write into its command-line buffer, so it gets a writable, NUL-terminated
    // copy.
    std::vector<wchar_t> writable(line.begin(), line.end());
    writable.push_back(L'\0');
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(command.program.c_str(), writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return nullptr;
    // Only the process handle goes back to the caller; the thread handle would stay open if it
    // were not closed here.
    CloseHandle(process.hThread);
    return process.hProcess;
}
