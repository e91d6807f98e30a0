#include "services/RunFolders.h"

#include "services/FolderTree.h"
#include "services/SafeNames.h"
#include "services/TempFolder.h"

#include <windows.h>

#include <cwchar>

namespace {

// The process whose id the folder's name carries, that made the folder. One
// that may not be opened may still be running.
bool IsMakerRunning(DWORD id)
{
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
    if (process == nullptr)
        return GetLastError() != ERROR_INVALID_PARAMETER;
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

// Decimal digits as std::to_wstring writes them (no sign, no leading zero)
// of a number that fits a DWORD.
bool ReadPlainNumber(const std::wstring& text, DWORD& number)
{
    if (text.empty() || text.size() > 10 || text.find_first_not_of(L"0123456789") != std::wstring::npos)
        return false;
    const unsigned long long value = std::wcstoull(text.c_str(), nullptr, 10);
    number = static_cast<DWORD>(value);
    return value <= MAXDWORD && std::to_wstring(value) == text;
}

// The maker's process id when the name after the prefix is exactly
// "<process id>-<n>", as MakeOwnFolder names a run's folder; 0 otherwise, for
// a folder that no run made (a user's backup or notes).
DWORD RunMakerOf(const std::wstring& rest)
{
    const size_t dash = rest.find(L'-');
    DWORD id = 0;
    DWORD attempt = 0;
    if (dash == std::wstring::npos || !ReadPlainNumber(rest.substr(0, dash), id) ||
        !ReadPlainNumber(rest.substr(dash + 1), attempt))
        return 0;
    return id;
}

}  // namespace

void RemoveEndedRunFolders(const std::wstring& prefix, const std::wstring& keptFolder,
                           bool (*stays)(const std::wstring& folder))
{
    const std::wstring temp = TempFolderSetting();
    if (temp.empty() || prefix.empty())
        return;
    const std::wstring kept = keptFolder.empty() ? std::wstring() : LongFullPath(keptFolder);
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW((temp + L"\\" + prefix + L"*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const bool plainFolder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                                 (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
        if (!plainFolder)
            continue;
        // The pattern also matches short names: the long one must match too.
        const std::wstring name = entry.cFileName;
        if (name.size() <= prefix.size() || !SameFileName(name.substr(0, prefix.size()), prefix))
            continue;
        const DWORD maker = RunMakerOf(name.substr(prefix.size()));
        if (maker == 0)
            continue;
        const std::wstring folder = temp + L"\\" + name;
        if ((!kept.empty() && SameFileName(LongFullPath(folder), kept)) || IsMakerRunning(maker) || stays(folder))
            continue;
        bool failed = false;
        DeleteFolderTree(folder, L"", failed);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
}

bool IsProgramRunning(const std::wstring& program)
{
    const HANDLE file =
        CreateFileW(program.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION || GetLastError() == ERROR_ACCESS_DENIED;
    CloseHandle(file);
    return false;
}
