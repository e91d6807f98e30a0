#include "uninstaller/RemovalWorker.h"

#include "services/ItemFolderRecords.h"
#include "services/WindowMultiThreadManager.h"
#include "uninstaller/ClientProcesses.h"
#include "uninstaller/MainWnd.h"
#include "uninstaller/RemovalSteps.h"
#include "uninstaller/UninstallEntry.h"

namespace {

// How long the removal waits for ended clients to let go of their files.
constexpr DWORD kClientEndLimitMs = 5000;

}  // namespace

void UninstallThreadProc(void*)
{
    RemovalProgress& progress = g_uninstallMainWnd->Progress();
    KillProcessByName(kClientProgramName, kClientEndLimitMs);
    const UninstallEntry entry = ReadUninstallEntry();
    const auto stopped = [] { return CWindowMultiThreadManager::IsStopRequested(); };
    if (stopped())
        return;
    const FilesRemoval files =
        DeleteInstalledFiles(entry, g_uninstallMainWnd->ListPath(), RecordedItemFolders(ConfigIniPath()));
    if (stopped())
        return;
    const std::wstring failure = FilesRemovalMessage(files, entry);
    if (!failure.empty()) {
        progress.failure = failure;
        progress.failed = true;
        return;
    }
    progress.filesDone = true;
    DeleteDisplayShortcut(entry);
    if (stopped())
        return;
    progress.shortcutDone = true;
    DeleteRegistryKeys(entry);
    if (stopped())
        return;
    DeleteStartMenuFolder();
    progress.allDone = true;
}
