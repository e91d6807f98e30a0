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

constexpr wchar_t kEntryStayedMessage[] =
    L"Calverin的文件已删除，但无法删除系统中Calverin的卸载信息，请以管理员身份重新运行卸载程序！";
constexpr wchar_t kEntryStayed[] = L"系统中Calverin的卸载信息没有删除";

void Fail(RemovalProgress& progress, const std::wstring& text, const std::wstring& stayed)
{
    progress.failure = text;
    progress.stayed = stayed;
    progress.failed = true;
}

// Step 1: the clients of the installation go only once every check that
// could refuse the removal has passed, so that an uninstaller that deletes
// nothing ends nothing, and never another installation's client. The other
// items' folders are read again after them: a client that ran could still
// have recorded one.
FilesRemoval RemoveInstalledFiles(const UninstallEntry& entry)
{
    const FilesRemovalCheck check = CheckFilesRemoval(
        entry, g_uninstallMainWnd->ListPath(), g_uninstallMainWnd->Origin(), RecordedItemFolders(ConfigIniPath()));
    if (check.refusal.outcome != FilesOutcome::kRemoved)
        return check.refusal;
    EndClientsOf(check.installFolder, kClientEndLimitMs);
    if (CWindowMultiThreadManager::IsStopRequested())
        return FilesRemoval{};
    return DeleteInstalledFiles(check, RecordedItemFolders(ConfigIniPath()));
}

}  // namespace

void UninstallThreadProc(void*)
{
    RemovalProgress& progress = g_uninstallMainWnd->Progress();
    const UninstallEntry entry = ReadUninstallEntry();
    const auto stopped = [] { return CWindowMultiThreadManager::IsStopRequested(); };
    if (stopped())
        return;
    const ProgramOrigin& origin = g_uninstallMainWnd->Origin();
    const FilesRemoval files = RemoveInstalledFiles(entry);
    if (stopped())
        return;
    const std::wstring failure = FilesRemovalMessage(files, entry, origin);
    if (!failure.empty()) {
        Fail(progress, failure, WhatStayed(files));
        return;
    }
    progress.filesDone = true;
    DeleteDisplayShortcut(entry);
    if (stopped())
        return;
    progress.shortcutDone = true;
    // An entry that stays still names the removed client: the removal did
    // not end, and the Start-menu folder stays with it.
    if (!DeleteRegistryKeys(entry)) {
        Fail(progress, kEntryStayedMessage, kEntryStayed);
        return;
    }
    if (stopped())
        return;
    DeleteStartMenuFolder();
    progress.allDone = true;
}
