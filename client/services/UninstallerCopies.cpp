#include "services/UninstallerCopies.h"

#include "services/AcceleratorPrograms.h"
#include "services/RunFolders.h"

#include <windows.h>

#include <string>

namespace {

// A program that runs cannot be opened for writing.
bool IsCopyRunning(const std::wstring& folder)
{
    const HANDLE program = CreateFileW((folder + L"\\" + kUninstallerCopyName).c_str(), GENERIC_WRITE, 0, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (program == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION || GetLastError() == ERROR_ACCESS_DENIED;
    CloseHandle(program);
    return false;
}

}  // namespace

void RemoveEndedUninstallerCopies() { RemoveEndedRunFolders(kUninstallerCopyPrefix, std::wstring(), &IsCopyRunning); }
