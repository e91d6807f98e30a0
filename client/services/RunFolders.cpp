#include "services/RunFolders.h"

#include "services/FolderTree.h"
#include "services/SafeNames.h"
#include "services/TempFolder.h"

#include <windows.h>

#include <cwchar>
#include <cwctype>

namespace {

// The process whose id the folder's name carries after the prefix, that made
// the folder.
bool IsMakerRunning(const std::wstring& name, size_t prefixLength)
{
    const wchar_t* digits = name.c_str() + prefixLength;
    if (!std::iswdigit(*digits))
        return false;
    const DWORD id = std::wcstoul(digits, nullptr, 10);
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
    if (process == nullptr)
        return false;
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

}  // namespace

void RemoveEndedRunFolders(const std::wstring& prefix, const std::wstring& keptFolder,
                           bool (*stillInUse)(const std::wstring& folder))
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
        const std::wstring folder = temp + L"\\" + name;
        if ((!kept.empty() && SameFileName(LongFullPath(folder), kept)) || IsMakerRunning(name, prefix.size()) ||
            stillInUse(folder))
            continue;
        bool failed = false;
        DeleteFolderTree(folder, L"", failed);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
}
