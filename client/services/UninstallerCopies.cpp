#include "services/UninstallerCopies.h"

#include "services/FileUtil.h"
#include "services/OriginRecord.h"
#include "services/RunFolders.h"
#include "services/TempFolder.h"

#include <windows.h>

namespace {

constexpr wchar_t kUninstallDataName[] = L"unins000.dat";

bool IsCopyRunning(const std::wstring& folder) { return IsProgramRunning(folder + L"\\" + kUninstallerCopyName); }

// Only a folder that the client surely made for a copy goes, once that copy
// has ended.
bool Stays(const std::wstring& folder) { return !HoldsItsOriginRecord(folder) || IsCopyRunning(folder); }

}  // namespace

UninstallerRun PrepareUninstallerCopy(const CommandLine& registered)
{
    UninstallerRun run;
    run.command = registered;
    const std::wstring temp = TempFolderSetting();
    if (!IsAbsoluteFolder(temp) || !IsFolder(temp))
        return run;
    DWORD error = 0;
    const std::wstring folder = MakeOwnFolder(temp, kUninstallerCopyPrefix, error);
    if (folder.empty())
        return run;
    // Recorded at once, so that a later start knows the folder for the
    // client's however far this run gets.
    const std::wstring programFolder = GetFolderPart(registered.program);
    WriteOrigin(OriginOf(programFolder + L"\\"), folder);
    const std::wstring copy = folder + kUninstallerCopyName;
    if (!CopyFileW(registered.program.c_str(), copy.c_str(), FALSE)) {
        DeleteFileW((folder + kOriginFileName).c_str());
        RemoveDirectoryW(folder.c_str());
        return run;
    }
    const std::wstring data = programFolder + L"\\" + kUninstallDataName;
    CopyFileW(data.c_str(), (folder + kUninstallDataName).c_str(), FALSE);
    run.command.program = copy;
    run.copyFolder = folder;
    return run;
}

void RemoveEndedUninstallerCopies() { RemoveEndedRunFolders(kUninstallerCopyPrefix, std::wstring(), &Stays); }
