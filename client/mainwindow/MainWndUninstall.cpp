// Removing installed items from their rows: a game's or its plug-ins'
// install folder goes on a worker, and the rows say "已卸载" only once it has
// gone; an accelerator program goes through its own uninstaller, which the
// window waits for; the Nexon Launcher's row starts that launcher's own
// uninstaller. Modal windows come first, and any list reply they let through
// may free the row and its record: the handlers work on copies and find the
// rows again afterwards.

// First: curl brings winsock2.h, which must come before windows.h.
#include "services/DownloadTasks.h"

#include "mainwindow/MainWnd.h"

#include <shellapi.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "services/AcceleratorPrograms.h"
#include "services/DesktopShortcuts.h"
#include "services/FileUtil.h"
#include "services/FolderTree.h"
#include "services/FolderWorkers.h"
#include "services/ImageCache.h"
#include "services/ItemFolderRecords.h"
#include "services/ProfileValue.h"
#include "services/RegistryUtil.h"
#include "services/SafeNames.h"
#include "services/SessionData.h"
#include "services/TextConvert.h"
#include "services/UninstallerCopies.h"
#include "services/UnpackedEntryList.h"
#include "services/WriteLogFile.h"

#include "mainwindow/ItemConfig.h"

#include "dialogs/MsgBoxWnd.h"
#include "dialogs/ViewPathWnd.h"

using namespace CalUI;

namespace {

constexpr int kNexonLauncherGame = 13;
constexpr WCHAR kNexonLauncherKey[] = L"SOFTWARE\\Nexon Launcher";
constexpr WCHAR kNexonInstallValue[] = L"Install Directory";
constexpr WCHAR kNexonUninstaller[] = L"\\Uninstall.exe";
constexpr WCHAR kRemovedTitle[] = L"卸载成功！";
constexpr UINT kBalloonMs = 8000;
// About what the box of unfinished removals shows once its panel has grown
// to the top: some twenty lines.
constexpr size_t kMostToldNotesText = 600;
// The folder view window's result that asks for the removal.
constexpr int kViewResultRemove = 1;

// The package that a download into the install folder left there: kept, so
// that a new install needs no new download.
std::wstring KeptPackage(const std::wstring& downloadFolder, const std::string& fileUrl)
{
    if (downloadFolder.empty())
        return std::wstring();
    const bool separated = IsPathSeparator(downloadFolder.back());
    return LocalPackagePath(downloadFolder + (separated ? L"" : L"\\"), fileUrl);
}

void MarkNotInstalled(const std::wstring& section) { WriteItemConfig(section, L"installed", L"0"); }

std::wstring ItemSection(RowKind kind, const std::wstring& itemId)
{
    return ConfigSection(kind == RowKind::kPlugin ? L"plugin_" : L"game_", itemId);
}

// The first line of the text, on one line that config.ini keeps and reads
// back whole, after the item's name; without the text where that would not
// fit (a folder cut short could name another folder).
std::wstring RemovalNote(const std::wstring& name, const std::wstring& text)
{
    constexpr size_t kNameChars = 64;
    const std::wstring shownName = L"【" + name.substr(0, kNameChars) + L"】";
    std::wstring note = L"上次卸载" + shownName + L"时：" + text.substr(0, text.find(L'\n'));
    if (note.size() > kMaxProfileValueChars)
        note = L"上次卸载" + shownName + L"没有完成，可点击“查看”→“我要卸载”再次卸载！";
    for (wchar_t& c : note) {
        if (c < L' ')
            c = L' ';
    }
    return note;
}

void SetRemovalNote(RowKind kind, const std::wstring& itemId, const std::wstring& note)
{
    WriteItemConfig(kRemovalNotesSection, ItemSection(kind, itemId).c_str(), note);
}

// The folder under TEMP that an accelerator's uninstaller ran from, with all
// it left there; nothing when it ran in place.
void RemoveUninstallerCopy(const std::wstring& copyFolder)
{
    if (copyFolder.empty())
        return;
    bool failed = false;
    DeleteFolderTree(copyFolder, L"", failed);
}

// Every section of config.ini named by the prefix and a number: their numbers.
std::vector<int> ItemSections(const wchar_t* prefix)
{
    std::vector<int> ids;
    for (const std::wstring& section : ProfileSectionNames(g_sessionData.GetConfigIniPath())) {
        if (section.compare(0, wcslen(prefix), prefix) != 0)
            continue;
        const std::wstring id = section.substr(wcslen(prefix));
        if (ConfigSection(prefix, id) == section)
            ids.push_back(_wtoi(id.c_str()));
    }
    return ids;
}

// What config.ini records for the items that the removal leaves; those of
// the sections named are the removal's own.
RecordedFolders OtherItemFolders(const std::vector<std::wstring>& removedSections)
{
    return RecordedItemFolders(g_sessionData.GetConfigIniPath(), removedSections);
}

// Plug-ins share their folders and go together: none of them keeps another's.
std::vector<std::wstring> PluginSectionNames()
{
    std::vector<std::wstring> names;
    for (int id : ItemSections(L"plugin_"))
        names.push_back(L"plugin_" + std::to_wstring(id));
    return names;
}

// Every installed plug-in but the removed one, whether or not the page lists
// it, with the folder that config.ini records for it: the removal's worker
// takes those at or below its folder with it.
std::map<int, std::wstring> OtherInstalledPlugins(int removedPlugin)
{
    const std::wstring ini = g_sessionData.GetConfigIniPath();
    std::map<int, std::wstring> installed;
    for (int id : ItemSections(L"plugin_")) {
        const std::wstring section = L"plugin_" + std::to_wstring(id);
        if (id != removedPlugin && GetPrivateProfileIntW(section.c_str(), L"installed", 0, ini.c_str()) != 0)
            installed.emplace(id, g_sessionData.GetPluginInstallPath(id));
    }
    return installed;
}

// The entry lists of the installed games but one: a game there without its
// list leaves unknown whose the files are.
std::vector<std::wstring> OtherGameLists(int removedGame)
{
    const std::wstring ini = g_sessionData.GetConfigIniPath();
    std::vector<std::wstring> lists;
    for (int id : ItemSections(L"game_")) {
        const std::wstring section = L"game_" + std::to_wstring(id);
        const std::wstring list = EntryListPath(g_sessionData.GetGameInstallPath(id), static_cast<uint32_t>(id));
        if (id != removedGame && GetPrivateProfileIntW(section.c_str(), L"installed", 0, ini.c_str()) != 0 &&
            !list.empty())
            lists.push_back(list);
    }
    return lists;
}

// The entry list of the plug-in, where config.ini records it.
std::vector<std::wstring> PluginLists(int id)
{
    const std::wstring list = PluginEntryListPath(g_sessionData.GetPluginInstallPath(id), static_cast<uint32_t>(id));
    return list.empty() ? std::vector<std::wstring>() : std::vector<std::wstring>{list};
}

// Whether one folder is the other or lies in it, either way round.
bool FoldersOverlap(const std::wstring& one, const std::wstring& other)
{
    return IsSameOrBelowFolder(one, other) || IsSameOrBelowFolder(other, one);
}

void ShowOkBox(HWND owner, const std::wstring& title, const std::wstring& text)
{
    ShowMsgBox(owner, title.c_str(), text.c_str(), MsgBoxButtons::Ok, L"确定", L"取消");
}

}  // namespace

// ---- Games and plug-ins -----------------------------------------------------

void CMainWnd::UninstallGame(CControlUI* sender)
{
    CControlUI* row = sender != nullptr ? sender->GetParent() : nullptr;
    if (row == nullptr || row->GetTag() == 0)
        return;
    const GameInfo record = CopyListRecord(*reinterpret_cast<const GameInfo*>(row->GetTag()));
    const int id = _wtoi(record.game_id.c_str());
    if (id == kNexonLauncherGame)
        return UninstallNexonLauncher(record);
    const std::wstring downloadFolder = g_sessionData.GetGamePath(id);
    const std::wstring installFolder = g_sessionData.GetGameInstallPath(id);
    if (OpenFolderView(downloadFolder, installFolder) != kViewResultRemove || !IsAlive())
        return;
    FolderDeletionParam deletion{KeptPackage(downloadFolder, record.file_url),
                                 installFolder,
                                 RemovalMode::kGameEntries,
                                 static_cast<uint32_t>(id),
                                 0,
                                 OtherItemFolders({ConfigSection(L"game_", record.game_id)}),
                                 RunningTaskFolders(),
                                 {},
                                 OtherGameLists(id)};
    if (!AcceptQuietFolder(record.name, installFolder))
        return;
    StartRemoval({installFolder, RowKind::kGame, {id}, record.name, record.game_id}, std::move(deletion));
}

void CMainWnd::UninstallPlugins(CControlUI* sender)
{
    CControlUI* row = sender != nullptr ? sender->GetParent() : nullptr;
    if (row == nullptr || row->GetTag() == 0)
        return;
    const PluginInfo record = CopyListRecord(*reinterpret_cast<const PluginInfo*>(row->GetTag()));
    const int id = _wtoi(record.plugins_id.c_str());
    const std::wstring downloadFolder = g_sessionData.GetPluginPath(id);
    const std::wstring installFolder = g_sessionData.GetPluginInstallPath(id);
    // The confirmation belongs to the session as its folder window does.
    const SessionScope session(*this);
    if (OpenFolderView(downloadFolder, installFolder) != kViewResultRemove || !IsAlive())
        return;
    if (ShowMsgBox(m_hWnd, L"确定卸载吗", L"您将删除所有插件，确定要继续吗？", MsgBoxButtons::OkCancel, L"确定",
                   L"取消") != MsgBoxResult::Ok ||
        !session.Holds())
        return;
    // Marked not installed only once the removal took something.
    FolderDeletionParam deletion{KeptPackage(downloadFolder, record.file_url),
                                 installFolder,
                                 RemovalMode::kWholeFolder,
                                 0,
                                 0,
                                 OtherItemFolders(PluginSectionNames()),
                                 RunningTaskFolders(),
                                 PluginLists(id)};
    deletion.otherPlugins = OtherInstalledPlugins(id);
    if (!AcceptQuietFolder(record.name, installFolder))
        return;
    StartRemoval({installFolder, RowKind::kPlugin, {id}, record.name, record.plugins_id}, std::move(deletion));
}

// The removal is the signed-in user's: a session that ends while the window
// is open closes it, and its answer asks for nothing in the next session.
int CMainWnd::OpenFolderView(const std::wstring& downloadFolder, const std::wstring& installFolder)
{
    const SessionScope session(*this);
    CViewPathWnd window(downloadFolder, installFolder);
    window.CreateOver(m_hWnd);
    const int result = window.ShowModal(true, true);
    return session.Holds() ? result : 0;
}

bool CMainWnd::AcceptQuietFolder(const std::wstring& title, const std::wstring& folder)
{
    const std::wstring removing = RemovalSharingFolder(folder);
    if (removing.empty())
        return true;
    ShowOkBox(m_hWnd, title, L"【" + removing + L"】正在卸载，请等待卸载完成后再试！");
    return false;
}

void CMainWnd::StartRemoval(PendingRemoval removal, FolderDeletionParam deletion)
{
    removal.number = deletion.removal = ++m_lastRemoval;
    removal.outcome = deletion.outcome = std::make_shared<CRemovalOutcome>();
    ApplyRemovalLook(removal, RemovingLook());
    SetRemovalNote(removal.kind, removal.itemId,
                   RemovalNote(removal.name, L"Calverin在卸载完成前就结束了，【" + removal.folder +
                                                 L"】里可能还有它的文件没有删除，可点击“查看”→“我要卸载”继续卸载！"));
    RemovalEnd unstarted{removal.number, removal.folder, RemovalResult::kNothingRemoved,
                         RemovalNotStartedMessage(removal.folder)};
    m_pendingRemovals.push_back(std::move(removal));
    if (!StartWorker(&DeleteFolderThread<g_mainWnd>, std::make_unique<FolderDeletionParam>(std::move(deletion))))
        FinishRemoval(unstarted, true);
}

void CMainWnd::FinishRemoval(const RemovalEnd& end, bool inItsSession)
{
    auto pending = std::find_if(m_pendingRemovals.begin(), m_pendingRemovals.end(),
                                [&end](const PendingRemoval& removal) { return removal.number == end.removal; });
    if (pending == m_pendingRemovals.end())
        return;
    PendingRemoval removal = std::move(*pending);
    m_pendingRemovals.erase(pending);
    removal.ids.insert(end.plugins.begin(), end.plugins.end());
    switch (end.result) {
    case RemovalResult::kNothingRemoved:
        ApplyRemovalLook(removal, std::nullopt);
        break;
    case RemovalResult::kListedStayed:
        // What stayed is still the item's, listed: it stays installed, to be
        // removed again; a game's shortcut went with its program. Plug-ins
        // whose files all went are gone.
        if (removal.kind == RowKind::kGame)
            DeleteGameShortcuts(removal.name, removal.itemId, removal.folder);
        if (removal.kind == RowKind::kPlugin) {
            PendingRemoval gone = removal;
            std::erase_if(gone.ids, [&end](int id) { return end.pluginsStaying.count(id) != 0; });
            std::erase_if(removal.ids, [&gone](int id) { return gone.ids.count(id) != 0; });
            for (int id : gone.ids)
                MarkNotInstalled(L"plugin_" + std::to_wstring(id));
            ApplyRemovalLook(gone, RemovedLook());
        }
        ApplyRemovalLook(removal, std::nullopt);
        break;
    case RemovalResult::kAllGone:
    case RemovalResult::kSomeStayed:
        if (removal.kind == RowKind::kGame) {
            MarkNotInstalled(ConfigSection(L"game_", removal.itemId));
            DeleteGameShortcuts(removal.name, removal.itemId, removal.folder);
        } else {
            for (int id : removal.ids)
                MarkNotInstalled(L"plugin_" + std::to_wstring(id));
        }
        ApplyRemovalLook(removal, RemovedLook());
        break;
    }
    // Only the user of a client that ends hears of it at the next start.
    const bool forNextStart = m_ending && end.result != RemovalResult::kAllGone;
    SetRemovalNote(removal.kind, removal.itemId, forNextStart ? RemovalNote(removal.name, end.message) : L"");
    if (m_ending) {
        if (!end.message.empty())
            WRITE_LOG_FORMAT(L"%ls: %ls", removal.name.c_str(), end.message.c_str());
    } else if (!inItsSession) {
        return;
    } else if (end.result != RemovalResult::kAllGone) {
        ShowOkBox(m_hWnd, removal.name, end.message);
    } else {
        m_tray.ShowBalloon(kRemovedTitle, removal.name.c_str(), kBalloonMs);
    }
}

void CMainWnd::RecordEndedRemovals()
{
    const std::vector<PendingRemoval> pending = m_pendingRemovals;
    for (const PendingRemoval& removal : pending) {
        if (!removal.outcome->IsClosed())
            continue;
        if (const std::optional<RemovalEnd> end = removal.outcome->End()) {
            FinishRemoval(*end, true);
            continue;
        }
        WRITE_LOG_FORMAT(L"%ls: the removal of %ls ended without its result", removal.name.c_str(),
                         removal.folder.c_str());
        std::erase_if(m_pendingRemovals,
                      [&removal](const PendingRemoval& left) { return left.number == removal.number; });
    }
}

void CMainWnd::ApplyRemovalLook(const PendingRemoval& removal, const std::optional<RowLook>& look)
{
    // The rows of a window that has gone show nothing any more.
    if (!::IsWindow(m_hWnd))
        return;
    CContainerUI* list = AsContainer(FindControl(removal.kind == RowKind::kPlugin ? L"plugin_list" : L"game_list"));
    for (int i = 0; list != nullptr && i < list->GetCount(); ++i) {
        CControlUI* row = list->GetItemAt(i);
        // A row that shows a task of its item goes on showing that task.
        const TaskItem item = TaskItemOfRow(row, removal.kind);
        if (removal.ids.count(_wtoi(item.id.c_str())) != 0 && LiveTaskOf(item) == 0)
            ApplyRowLook(row, look ? *look : InstalledLook(SizeTextOf(RecordSizeOfRow(row, removal.kind))));
    }
}

void CMainWnd::TellEarlierRemovals()
{
    // A removal of this client that still runs (a sign-in after the session
    // ended) has its note only in case the client ends first: its own end
    // tells the user.
    std::set<std::wstring, FileNameLess> running;
    for (const PendingRemoval& removal : m_pendingRemovals)
        running.insert(ItemSection(removal.kind, removal.itemId));
    std::wstring text;
    std::wstring kept;  // the notes kept for later, as the section holds them
    for (const std::wstring& item : ProfileKeyNames(g_sessionData.GetConfigIniPath(), kRemovalNotesSection)) {
        const std::wstring note = ReadItemConfig(kRemovalNotesSection, item.c_str());
        if (note.empty())
            continue;
        // A box shows a page of text: the notes past it wait for a later
        // start rather than make the box lay out a book.
        const bool boxFull = !text.empty() && text.size() + 1 + note.size() > kMostToldNotesText;
        if (running.count(item) != 0 || boxFull) {
            kept += item + L"=" + note + L'\0';
            continue;
        }
        WRITE_LOG_FORMAT(L"told at the start: %ls", note.c_str());
        text += (text.empty() ? L"" : L"\n") + note;
    }
    if (text.empty())
        return;
    // The told notes go in one write of the section: a write per note would
    // write the whole file again for each, and hold the window for as long
    // as a config.ini with thousands of them takes.
    kept += L'\0';
    WritePrivateProfileSectionW(kRemovalNotesSection, kept.c_str(), g_sessionData.GetConfigIniPath().c_str());
    ShowOkBox(m_hWnd, L"卸载没有完成", text);
}

bool CMainWnd::IsBeingRemoved(const TaskItem& item) const
{
    const int id = _wtoi(item.id.c_str());
    return std::any_of(m_pendingRemovals.begin(), m_pendingRemovals.end(), [&item, id](const PendingRemoval& removal) {
        return static_cast<int32_t>(removal.kind) == item.kind && removal.ids.count(id) != 0;
    });
}

std::wstring CMainWnd::RemovalSharingFolder(const std::wstring& folder) const
{
    for (const PendingRemoval& removal : m_pendingRemovals) {
        if (FoldersOverlap(removal.folder, folder))
            return removal.folder;
    }
    return std::wstring();
}

std::vector<std::wstring> CMainWnd::RunningTaskFolders()
{
    // A copy: a task seen to have ended leaves the map on the way.
    const std::map<TaskItem, StartedTask> started = m_signedIn.taskThreads;
    std::vector<std::wstring> folders;
    for (const auto& [item, task] : started) {
        if (LiveTaskOf(item) == 0)
            continue;
        for (const std::wstring& written : task.folders) {
            if (!written.empty())
                folders.push_back(written);
        }
    }
    return folders;
}

void CMainWnd::OnFolderDeleted(UINT_PTR end, UINT_PTR)
{
    if (const std::unique_ptr<RemovalEnd> ended{reinterpret_cast<RemovalEnd*>(end)})
        FinishRemoval(*ended, true);
}

void CMainWnd::OnDeleteFilesFailed(UINT_PTR end, UINT_PTR) { OnFolderDeleted(end, 0); }

// A removal that another user started: its rows and the records of what went
// end as ever, but this user hears nothing of it.
void CMainWnd::OnFolderDeletedAfterSession(UINT_PTR end, UINT_PTR)
{
    if (const std::unique_ptr<RemovalEnd> ended{reinterpret_cast<RemovalEnd*>(end)})
        FinishRemoval(*ended, false);
}

void CMainWnd::DeleteGameShortcuts(const std::wstring& name, const std::wstring& gameId,
                                   const std::wstring& installFolder)
{
    DeleteDesktopShortcuts(SystemDesktopFolders(), name, gameId, installFolder);
}

// ---- The Nexon Launcher -----------------------------------------------------

void CMainWnd::UninstallNexonLauncher(const GameInfo& record)
{
    std::wstring launcherFolder;
    if (!ReadRegValue(HKEY_CURRENT_USER, kNexonLauncherKey, kNexonInstallValue, REG_SZ, launcherFolder) ||
        launcherFolder.empty())
        return;
    const std::wstring uninstaller = launcherFolder + kNexonUninstaller;
    const std::wstring section = ConfigSection(L"game_", record.game_id);
    if (!FileExists(uninstaller))
        return MarkNotInstalled(section);
    if (OpenFolderView(g_sessionData.GetGamePath(kNexonLauncherGame), uninstaller) != kViewResultRemove || !IsAlive())
        return;
    const auto started =
        reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", uninstaller.c_str(), L"", L"", SW_SHOWNORMAL));
    // ShellExecuteW reports success with a value above 32.
    if (started <= 32)
        return ShowOkBox(m_hWnd, record.name, L"【" + uninstaller + L"】无法启动，请手动卸载！");
    MarkNotInstalled(section);
    ApplyRowLook(FindItemRow(RowKind::kGame, record.game_id), RemovedLook());
}

// ---- Accelerators -----------------------------------------------------------

void CMainWnd::UninstallJiasuqi(CControlUI* sender)
{
    CControlUI* row = sender != nullptr ? sender->GetParent() : nullptr;
    auto* record = row != nullptr ? reinterpret_cast<JiasuqiInfo*>(row->GetTag()) : nullptr;
    if (record == nullptr || m_uninstallingTypes.count(record->type) != 0)
        return;
    if (!IsJiasuqiInstalled(*record)) {
        ApplyRowLook(row, RemovedLook());
        m_tray.ShowBalloon(kRemovedTitle, record->name.c_str(), kBalloonMs);
        return;
    }
    CommandLine registered;
    ReadAcceleratorUninstallCommand(record->type, registered);
    const UninstallerRun run = PrepareUninstallerCopy(registered);
    const HANDLE process = StartProgram(run.command);
    ApplyRowLook(row, UninstallerRunningLook(SizeTextOf(record->size)));
    if (process == nullptr) {
        RemoveUninstallerCopy(run.copyFolder);
        return EndJiasuqiUninstall(record);
    }
    HoldJiasuqiRecord(record);
    m_uninstallingTypes[record->type] = run.copyFolder;
    if (StartWorker(&WaitUninstallThread<g_mainWnd>,
                    std::make_unique<ProcessWaitParam>(ProcessWaitParam{record, process})))
        return;
    // Nothing can wait for it: the row does not wait either, and the copy
    // stays until a later start of the client, after the program has ended.
    CloseHandle(process);
    m_uninstallingTypes.erase(record->type);
    EndJiasuqiUninstall(record);
    DropJiasuqiRecord(record);
}

void CMainWnd::OnJiasuqiUninstallerExited(UINT_PTR wait, UINT_PTR)
{
    const std::unique_ptr<ProcessWaitParam> ended(reinterpret_cast<ProcessWaitParam*>(wait));
    if (const JiasuqiInfo* record = ended ? EndUninstallerWait(*ended) : nullptr) {
        EndJiasuqiUninstall(record);
        DropJiasuqiRecord(record);
    }
}

void CMainWnd::OnJiasuqiUninstallerExitedAfterSession(UINT_PTR wait, UINT_PTR)
{
    const std::unique_ptr<ProcessWaitParam> ended(reinterpret_cast<ProcessWaitParam*>(wait));
    if (const JiasuqiInfo* record = ended ? EndUninstallerWait(*ended) : nullptr)
        DropJiasuqiRecord(record);
}

const JiasuqiInfo* CMainWnd::EndUninstallerWait(const ProcessWaitParam& wait)
{
    if (wait.process != nullptr)
        CloseHandle(wait.process);
    if (wait.item == nullptr)
        return nullptr;
    const auto running = m_uninstallingTypes.find(wait.item->type);
    if (running != m_uninstallingTypes.end()) {
        RemoveUninstallerCopy(running->second);
        m_uninstallingTypes.erase(running);
    }
    return wait.item;
}

void CMainWnd::EndJiasuqiUninstall(const JiasuqiInfo* record)
{
    // The box lets list replies through, which may free the record.
    const std::wstring name = record->name;
    CControlUI* row = FindJiasuqiRow(record);
    if (!IsJiasuqiInstalled(*record)) {
        ApplyRowLook(row, ProgramRemovedLook());
        m_tray.ShowBalloon(kRemovedTitle, name.c_str(), kBalloonMs);
        return;
    }
    ApplyRowLook(row, InstalledLook(SizeTextOf(record->size)));
    ShowOkBox(m_hWnd, name, L"未检测到卸载成功");
}
