#include "uninstaller/CopyFolders.h"

#include "services/FileUtil.h"
#include "services/OriginRecord.h"
#include "services/RunFolders.h"
#include "services/SafeNames.h"

namespace {

constexpr wchar_t kProgramName[] = L"uninstall.exe";
const wchar_t* const kRemovedNowNames[] = {L"uninstall.dat", L"uninstall.log"};

// Open without sharing deletion, the folder can be neither removed nor opened
// for deletion by anyone else.
HANDLE OpenHeld(const std::wstring& folder)
{
    return CreateFileW(folder.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The hold comes only once the copy runs; from its start the running program
// itself keeps the folder.
bool IsHeld(const std::wstring& folder)
{
    if (IsProgramRunning(folder + L"\\" + kProgramName))
        return true;
    const HANDLE probe = CreateFileW(folder.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (probe == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION;
    CloseHandle(probe);
    return false;
}

// Only a folder that a copy surely ran from goes, once that copy has ended.
bool Stays(const std::wstring& folder) { return !IsRelocatedCopyFolder(folder) || IsHeld(folder); }

}  // namespace

bool IsRelocatedCopyFolder(const std::wstring& folder) { return HoldsItsOriginRecord(folder); }

CCopyFolderHold::CCopyFolderHold(const std::wstring& folder) : m_folder(folder), m_handle(OpenHeld(folder)) {}

CCopyFolderHold::~CCopyFolderHold()
{
    if (m_handle != INVALID_HANDLE_VALUE)
        CloseHandle(m_handle);
    // A name made a link meanwhile leads to someone else's file.
    for (const wchar_t* name : kRemovedNowNames) {
        const std::wstring path = m_folder + name;
        if (!IsLinkedName(path))
            DeleteFileW(path.c_str());
    }
    // Only an administrator may mark files for removal at a restart; for
    // everyone else the next start clears the folder, which the record that
    // stays until then shows to be a copy's.
    MoveFileExW((m_folder + kProgramName).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    const std::wstring record = m_folder + kOriginFileName;
    if (!IsLinkedName(record))
        MoveFileExW(record.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    std::wstring folder = m_folder;
    while (!folder.empty() && IsPathSeparator(folder.back()))
        folder.pop_back();
    MoveFileExW(folder.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

void RemoveEarlierCopyFolders(const std::wstring& ownFolder)
{
    RemoveEndedRunFolders(kCopyFolderPrefix, ownFolder, &Stays);
}
