#include "services/UninstallerCopies.h"

#include "services/AcceleratorPrograms.h"
#include "services/RunFolders.h"

#include <string>

namespace {

bool IsCopyRunning(const std::wstring& folder) { return IsProgramRunning(folder + L"\\" + kUninstallerCopyName); }

}  // namespace

void RemoveEndedUninstallerCopies() { RemoveEndedRunFolders(kUninstallerCopyPrefix, std::wstring(), &IsCopyRunning); }
