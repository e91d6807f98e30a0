// The main window's three item lists: the rows built from the list replies,
// their installed tests, finding a task's row, cancelling from a row, the
// rows that a running task shows again after a rebuild, and the filters.

#include "mainwindow/MainWnd.h"

#include <algorithm>
#include <cwchar>
#include <memory>
#include <string>
#include <utility>

#include "services/AcceleratorPrograms.h"
#include "services/CatalogueWorkers.h"
#include "services/FileUtil.h"
#include "services/ImageCache.h"
#include "services/InstalledItems.h"
#include "services/ItemLists.h"
#include "services/LauncherFiles.h"
#include "services/ProfileValue.h"
#include "services/SessionData.h"
#include "services/TextConvert.h"

#include "dialogs/LoginWnd.h"
#include "dialogs/MsgBoxWnd.h"

using namespace CalUI;

namespace {

constexpr WCHAR kGameList[] = L"game_list";
constexpr WCHAR kPluginList[] = L"plugin_list";
constexpr WCHAR kJiasuqiList[] = L"jiasuqi_list";
constexpr WCHAR kAnyServer[] = L"不限区服";
constexpr WCHAR kAnyVersion[] = L"不限版本";

// How often the download buttons held after a cancel look for its end.
constexpr UINT_PTR kEndingTasksTimer = 0x4E01;
constexpr UINT kEndingTasksTickMs = 100;

// A long list's rows and tiles go in a step at a time, each on a tick of the
// lowest priority, so that the window takes input, paints and answers between
// them.
constexpr UINT_PTR kPlacementTimer = 0x4E02;
constexpr UINT kPlacementTickMs = 10;

template <class Payload>
std::unique_ptr<Payload> Adopt(UINT_PTR payload)
{
    return std::unique_ptr<Payload>(reinterpret_cast<Payload*>(payload));
}

LPCWSTR ListNameOf(RowKind kind)
{
    switch (kind) {
    case RowKind::kPlugin:
        return kPluginList;
    case RowKind::kJiasuqi:
        return kJiasuqiList;
    default:
        return kGameList;
    }
}

void ShowUnreadableList(HWND owner, LPCWSTR text)
{
    ShowMsgBox(owner, L"数据错误", text, MsgBoxButtons::Ok, L"确定", L"取消");
}

// Takes the rows' records over as the newest batch of their kind (under the
// page's category id where the kind is keyed); its icon worker starts once
// the rows stand.
template <class Ref>
typename CImageBatchList<Ref>::List* AddIconBatch(CImageBatchList<Ref>& batches,
                                                  RecordListPtr<typename CImageBatchList<Ref>::Record> list,
                                                  const std::wstring& categoryId = {})
{
    Ref& batch = batches.Add(list.release());
    if constexpr (requires { batch.key; })
        batch.key = categoryId;
    return batch.list;
}

// A batch whose worker cannot start is done at once, so that nothing waits
// for its icons: its rows keep their empty ones.
template <class Ref>
void StartIconWorker(CWindowMultiThreadManager& threads, CWindowMultiThreadManager::ThreadProc worker,
                     CImageBatchList<Ref>& batches, typename CImageBatchList<Ref>::List* list)
{
    if (threads.StartThread(worker, list) == 0)
        batches.FinishUnwalked(list);
}

// The installed looks as the worker read them with the list; read again
// when config.ini has been written since (the end of a task marks its item),
// which is rare, and then only the items that config.ini holds are read.
template <class Record>
std::vector<bool> InstalledLooks(ReadItemList<Record>& list)
{
    if (list.profileWrites == ProfileWrites())
        return std::move(list.installed);
    CInstalledItems items;
    std::vector<bool> looks;
    for (const Record* record : *list.records)
        looks.push_back(items.IsInstalled(*record));
    return looks;
}

std::wstring IdOf(const GameInfo& record) { return record.game_id; }
std::wstring IdOf(const PluginInfo& record) { return record.plugins_id; }
std::wstring IdOf(const JiasuqiInfo& record) { return record.software_id; }

Placement PlacementOfList(LPCWSTR listName)
{
    if (std::wcscmp(listName, kPluginList) == 0)
        return Placement::kPluginRows;
    if (std::wcscmp(listName, kJiasuqiList) == 0)
        return Placement::kJiasuqiRows;
    return Placement::kGameRows;
}

// The rows of a list's records; accelerator rows carry no id.
template <class Record>
RowFaces RowsOf(RowKind kind, ReadItemList<Record>& list)
{
    const std::vector<bool> installed = InstalledLooks(list);
    RowFaces rows;
    for (size_t i = 0; i < list.records->size(); ++i) {
        const Record* record = (*list.records)[i];
        const std::wstring id = IdOf(*record);
        rows.emplace_back(ItemRowFace{reinterpret_cast<UINT_PTR>(record), kind == RowKind::kJiasuqi ? L"" : id,
                                      record->name, record->detail, record->size, installed[i]},
                          TaskItem{static_cast<int32_t>(kind), id});
    }
    return rows;
}

}  // namespace

// ---- Replies ----------------------------------------------------------------

void CMainWnd::BuildGameRows(const std::wstring& categoryId, std::unique_ptr<ReadItemList<GameInfo>> list)
{
    if (m_gameIcons.IsLoading())
        return;
    if (!list || list->reading == ListReading::kEmpty)
        return ClearRows(kGameList);
    if (list->reading == ListReading::kUnreadable)
        return ShowUnreadableList(m_hWnd, L"游戏列表解析异常！");
    ClearRows(kGameList);
    PendingPlacement rows = RowPlacement(RowKind::kGame, RowsOf(RowKind::kGame, *list));
    // Game and plug-in tasks work on copies: no record outlives its batch.
    m_gameIcons.ReleaseFinished();
    if (list->records->empty())
        return;
    auto* batch = AddIconBatch(m_gameIcons, std::move(list->records), categoryId);
    rows.placedAll = [this, batch] {
        StartIconWorker(m_threads, &CacheGameIconsThread<g_mainWnd>, m_gameIcons, batch);
    };
    rows.dropped = [this, batch] { m_gameIcons.FinishUnwalked(batch); };
    PlaceInSteps(PlacementOfList(kGameList), std::move(rows));
}

void CMainWnd::OnPluginListReply(UINT_PTR categoryId, UINT_PTR readList)
{
    const std::wstring key = *Adopt<std::wstring>(categoryId);
    const std::unique_ptr<ReadItemList<PluginInfo>> list = Adopt<ReadItemList<PluginInfo>>(readList);
    if (m_pluginIcons.IsLoading())
        return;
    if (list->reading == ListReading::kEmpty)
        return ClearRows(kPluginList);
    if (list->reading == ListReading::kUnreadable) {
        ShowUnreadableList(m_hWnd, L"插件列表解析异常！");
        if (IsAlive())
            ExitApp(0, 0);
        return;
    }
    ClearRows(kPluginList);
    PendingPlacement rows = RowPlacement(RowKind::kPlugin, RowsOf(RowKind::kPlugin, *list));
    m_pluginIcons.ReleaseFinished();
    if (list->records->empty())
        return;
    auto* batch = AddIconBatch(m_pluginIcons, std::move(list->records), key);
    rows.placedAll = [this, batch] {
        StartIconWorker(m_threads, &CachePluginIconsThread<g_mainWnd>, m_pluginIcons, batch);
    };
    rows.dropped = [this, batch] { m_pluginIcons.FinishUnwalked(batch); };
    PlaceInSteps(PlacementOfList(kPluginList), std::move(rows));
}

void CMainWnd::OnJiasuqiListReply(UINT_PTR readList, UINT_PTR firstSignIn)
{
    // No list: the service refused it, which changes nothing.
    if (readList == 0)
        return;
    const std::unique_ptr<ReadItemList<JiasuqiInfo>> list = Adopt<ReadItemList<JiasuqiInfo>>(readList);
    if (m_jiasuqiIcons.IsLoading())
        return;
    if (list->reading == ListReading::kEmpty)
        return ClearRows(kJiasuqiList);
    if (list->reading == ListReading::kUnreadable) {
        ShowUnreadableList(m_hWnd, L"加速器列表解析异常！");
        if (IsAlive())
            ExitApp(0, 0);
        return;
    }
    ClearRows(kJiasuqiList);
    PendingPlacement rows = RowPlacement(RowKind::kJiasuqi, RowsOf(RowKind::kJiasuqi, *list));
    m_jiasuqiIcons.ReleaseFinished([this](const JiasuqiInfo* record) { return IsJiasuqiRecordInUse(record); });
    if (list->records->empty())
        return;
    auto* batch = AddIconBatch(m_jiasuqiIcons, std::move(list->records));
    rows.placedAll = [this, batch, firstSignIn] {
        StartIconWorker(m_threads, &CacheJiasuqiIconsThread<g_mainWnd>, m_jiasuqiIcons, batch);
        // Waits for a sign-in window that is still finishing the first
        // sign-in.
        if (firstSignIn == 1)
            OpenBindingAfterFirstSignIn();
    };
    rows.dropped = [this, batch] { m_jiasuqiIcons.FinishUnwalked(batch); };
    PlaceInSteps(PlacementOfList(kJiasuqiList), std::move(rows));
}

PendingPlacement CMainWnd::RowPlacement(RowKind kind, RowFaces faces)
{
    auto rows = std::make_shared<const RowFaces>(std::move(faces));
    PendingPlacement placement;
    placement.count = rows->size();
    placement.placeOne = [this, kind, rows](size_t index) {
        AddRow(ListNameOf(kind), kind, (*rows)[index].first, (*rows)[index].second);
    };
    return placement;
}

void CMainWnd::PlaceInSteps(Placement kind, PendingPlacement placement)
{
    m_placements.Start(kind, std::move(placement));
    KeepPlacementTimer();
}

void CMainWnd::PlaceNextSteps()
{
    m_placements.Step();
    KeepPlacementTimer();
}

void CMainWnd::DropPlacement(Placement kind)
{
    m_placements.Drop(kind);
    KeepPlacementTimer();
}

void CMainWnd::KeepPlacementTimer()
{
    if (m_placements.IsPending())
        ::SetTimer(m_hWnd, kPlacementTimer, kPlacementTickMs, nullptr);
    else
        ::KillTimer(m_hWnd, kPlacementTimer);
}

// The next user's lists are built anew: nothing of these rows may stand in
// for them meanwhile, nor stay when their request fails, and their icons
// still coming hold up none of the next lists.
void CMainWnd::ClearSessionRows()
{
    m_gameIcons.RetireUnfinished();
    m_pluginIcons.RetireUnfinished();
    m_jiasuqiIcons.RetireUnfinished();
    for (LPCWSTR list : {kGameList, kPluginList, kJiasuqiList})
        ClearRows(list);
    if (CControlUI* title = m_manager.FindControl(L"game_name_lab"))
        title->SetText(L"");
}

// ---- Rows -------------------------------------------------------------------

void CMainWnd::ClearRows(LPCWSTR listName)
{
    DropPlacement(PlacementOfList(listName));
    RecordRowsOf(listName).ForgetAll();
    CContainerUI* list = AsContainer(m_manager.FindControl(listName));
    if (list == nullptr)
        return;
    if (!IsClickUnderWay()) {
        m_retiredRows.clear();
        return list->RemoveAll();
    }
    // A click handler may still be running on one of these rows (a dialog's
    // loop can deliver this reply): its rows stay whole until it returns.
    for (int i = list->GetCount() - 1; i >= 0; --i) {
        CControlUI* row = list->GetItemAt(i);
        if (list->RemoveAt(i, true))
            m_retiredRows.emplace_back(row);
    }
}

CRecordRows& CMainWnd::RecordRowsOf(LPCWSTR listName)
{
    if (std::wcscmp(listName, kPluginList) == 0)
        return m_pluginRows;
    if (std::wcscmp(listName, kJiasuqiList) == 0)
        return m_jiasuqiRows;
    return m_gameRows;
}

void CMainWnd::FreeRetiredRows(UINT_PTR, UINT_PTR)
{
    if (!IsClickUnderWay())
        m_retiredRows.clear();
}

void CMainWnd::AddRow(LPCWSTR listName, RowKind kind, const ItemRowFace& face, const TaskItem& item)
{
    CContainerUI* list = AsContainer(m_manager.FindControl(listName));
    if (list == nullptr)
        return;
    CContainerUI* row = BuildItemRow(kind, face);
    if (!list->Add(row)) {
        row->Delete();
        return;
    }
    RecordRowsOf(listName).Note(row);
    if (m_endingTasks.count(item) != 0) {
        if (CControlUI* download = RowChildOf(row, RowChild::kDownload))
            download->SetEnabled(false);
    }
    if (kind == RowKind::kJiasuqi)
        return;
    // A row built while its item's folder is being removed waits for that end.
    if (IsBeingRemoved(item))
        return ApplyRowLook(row, RemovingLook());
    // The item's task outlives the rows of an earlier page: the new row shows
    // it again, and its cancel stops it.
    const DWORD threadId = LiveTaskOf(item);
    auto shown = m_signedIn.taskLooks.find(item);
    if (threadId == 0 || m_signedIn.cancelledItems.count(item) != 0) {
        if (shown != m_signedIn.taskLooks.end())
            m_signedIn.taskLooks.erase(shown);
        return;
    }
    if (shown != m_signedIn.taskLooks.end() && shown->second.threadId == threadId)
        ApplyRowLook(row, shown->second.look);
    else
        ShowTaskLook(row, item, threadId, QueuedLook(threadId));
}

std::wstring CMainWnd::RecordSizeOfRow(CControlUI* row, RowKind kind)
{
    const UINT_PTR tag = row->GetTag();
    if (tag == 0)
        return std::wstring();
    switch (kind) {
    case RowKind::kGame:
        return reinterpret_cast<const GameInfo*>(tag)->size;
    case RowKind::kPlugin:
        return reinterpret_cast<const PluginInfo*>(tag)->size;
    case RowKind::kJiasuqi:
        return reinterpret_cast<const JiasuqiInfo*>(tag)->size;
    }
    return std::wstring();
}

std::function<void(DWORD)> CMainWnd::RegisterTaskAtStart(const TaskItem& item)
{
    return [item](DWORD threadId) { g_sessionData.ExpectTask(threadId, item); };
}

DWORD CMainWnd::LiveTaskOf(const TaskItem& item)
{
    if (const TaskFlagRef registered = g_sessionData.FindTaskFlag(item))
        return registered.ThreadId();
    // Registered no more but still ending.
    auto started = m_signedIn.taskThreads.find(item);
    if (started == m_signedIn.taskThreads.end())
        return 0;
    // Thread ids are reused: the same id must still run the same worker.
    if (m_threads.GetThreadProc(started->second.threadId) == started->second.worker)
        return started->second.threadId;
    m_signedIn.taskThreads.erase(started);
    return 0;
}

CControlUI* CMainWnd::FindItemRow(RowKind kind, const std::wstring& id)
{
    CContainerUI* list = AsContainer(m_manager.FindControl(kind == RowKind::kPlugin ? kPluginList : kGameList));
    if (list == nullptr || kind == RowKind::kJiasuqi)
        return nullptr;
    for (int i = 0; i < list->GetCount(); ++i) {
        CControlUI* row = list->GetItemAt(i);
        if (row->GetUserData() == id.c_str())
            return row;
    }
    return nullptr;
}

CControlUI* CMainWnd::FindJiasuqiRow(const JiasuqiInfo* record) { return m_jiasuqiRows.Find(record); }

CControlUI* CMainWnd::FindTaskRow(const TaskItem& item, const JiasuqiInfo* record)
{
    if (m_signedIn.cancelledItems.count(item) != 0)
        return nullptr;
    if (item.kind == static_cast<int32_t>(RowKind::kJiasuqi))
        return FindJiasuqiRow(record);
    return FindItemRow(static_cast<RowKind>(item.kind), item.id);
}

void CMainWnd::ShowTaskLook(CControlUI* row, const TaskItem& item, DWORD threadId, const RowLook& look)
{
    ApplyRowLook(row, look);
    m_signedIn.taskLooks[item] = TaskLook{threadId, look};
}

void CMainWnd::ForgetCancelledTask(const TaskItem& item) { m_signedIn.cancelledItems.erase(item); }

void CMainWnd::HoldJiasuqiRecord(const JiasuqiInfo* record) { m_jiasuqiInUse.insert(record); }

void CMainWnd::DropJiasuqiRecord(const JiasuqiInfo* record)
{
    auto held = m_jiasuqiInUse.find(record);
    if (held != m_jiasuqiInUse.end())
        m_jiasuqiInUse.erase(held);
}

bool CMainWnd::IsJiasuqiRecordInUse(const JiasuqiInfo* record) { return m_jiasuqiInUse.count(record) != 0; }

// ---- Installed tests --------------------------------------------------------

bool CMainWnd::IsFolderEmpty(const std::wstring& folder) { return ::IsFolderEmpty(folder); }

bool CMainWnd::IsGameInstalled(const std::wstring& gameId)
{
    return IsMarkedInstalled(ConfigSection(L"game_", gameId), g_sessionData.GetGameInstallPath(_wtoi(gameId.c_str())));
}

// The entry's program path may be quoted and followed by arguments, as the
// programs' own installers write it.
bool CMainWnd::IsJiasuqiInstalled(const JiasuqiInfo& record) { return IsAcceleratorInstalled(record.type); }

bool CMainWnd::IsNexonLauncherPresent() { return IsLauncherPresent(OutsideLauncher::Nexon); }

bool CMainWnd::IsReflectionLauncherPresent() { return IsLauncherPresent(OutsideLauncher::Reflection); }

// ---- Cancel -----------------------------------------------------------------

TaskItem CMainWnd::TaskItemOfRow(CControlUI* row, RowKind kind)
{
    if (kind != RowKind::kJiasuqi)
        return TaskItem{static_cast<int32_t>(kind), row->GetUserData().GetData()};
    const auto* record = reinterpret_cast<const JiasuqiInfo*>(row->GetTag());
    return TaskItem{static_cast<int32_t>(kind), record != nullptr ? record->software_id : std::wstring()};
}

void CMainWnd::CancelRowTask(CControlUI* sender, RowKind kind)
{
    CControlUI* row = sender != nullptr ? sender->GetParent() : nullptr;
    // A row shows a task exactly while it has the busy colour (also on a page
    // that is not shown).
    if (row == nullptr || row->GetBkColor() != kBusyRowColour)
        return;
    const TaskItem item = TaskItemOfRow(row, kind);
    g_sessionData.FindTaskFlag(static_cast<DWORD>(sender->GetTag()), item).Clear();
    m_signedIn.cancelledItems.insert(item);
    m_signedIn.taskLooks.erase(item);
    ApplyRowLook(row, CancelledLook(SizeTextOf(RecordSizeOfRow(row, kind))));
    HoldDownloadWhileEnding(item);
}

// The cancelled task's work goes on for a moment (a transfer aborts, a file
// closes) or, for an accelerator, as long as its installer runs; a start
// meanwhile would find it and do nothing. The item's download button waits,
// disabled, for that end.
void CMainWnd::HoldDownloadWhileEnding(const TaskItem& item)
{
    if (!IsItemWorkRunning(item))
        return;
    m_endingTasks.insert(item);
    EnableDownloadButtons(item, false);
    ::SetTimer(m_hWnd, kEndingTasksTimer, kEndingTasksTickMs, nullptr);
}

bool CMainWnd::IsItemWorkRunning(const TaskItem& item)
{
    if (item.kind == static_cast<int32_t>(RowKind::kJiasuqi))
        return m_jiasuqiWork.count(item.id) != 0 || static_cast<bool>(g_sessionData.FindTaskFlag(item));
    return LiveTaskOf(item) != 0;
}

void CMainWnd::EnableDownloadButtons(const TaskItem& item, bool enable)
{
    const RowKind kind = static_cast<RowKind>(item.kind);
    CContainerUI* list = AsContainer(m_manager.FindControl(ListNameOf(kind)));
    for (int i = 0; list != nullptr && i < list->GetCount(); ++i) {
        CControlUI* row = list->GetItemAt(i);
        if (TaskItemOfRow(row, kind) != item)
            continue;
        if (CControlUI* download = RowChildOf(row, RowChild::kDownload))
            download->SetEnabled(enable);
    }
}

bool CMainWnd::OnTimer(UINT_PTR timer)
{
    if (timer == kPlacementTimer)
        PlaceNextSteps();
    else if (timer == kEndingTasksTimer)
        ReleaseEndedDownloads();
    else
        return false;
    return true;
}

void CMainWnd::ReleaseEndedDownloads()
{
    for (auto item = m_endingTasks.begin(); item != m_endingTasks.end();) {
        if (IsItemWorkRunning(*item)) {
            ++item;
            continue;
        }
        EnableDownloadButtons(*item, true);
        item = m_endingTasks.erase(item);
    }
    if (m_endingTasks.empty())
        ::KillTimer(m_hWnd, kEndingTasksTimer);
}

void CMainWnd::OnGameCancelClick(CControlUI* sender) { CancelRowTask(sender, RowKind::kGame); }
void CMainWnd::OnPluginCancelClick(CControlUI* sender) { CancelRowTask(sender, RowKind::kPlugin); }
void CMainWnd::OnJiasuqiCancelClick(CControlUI* sender) { CancelRowTask(sender, RowKind::kJiasuqi); }

void CMainWnd::CancelAllRows()
{
    const std::pair<LPCWSTR, RowKind> lists[] = {
        {kGameList, RowKind::kGame}, {kPluginList, RowKind::kPlugin}, {kJiasuqiList, RowKind::kJiasuqi}};
    for (const auto& [name, kind] : lists) {
        CContainerUI* list = AsContainer(m_manager.FindControl(name));
        for (int i = 0; list != nullptr && i < list->GetCount(); ++i) {
            CControlUI* cancel = RowChildOf(list->GetItemAt(i), RowChild::kCancel);
            if (cancel != nullptr && cancel->GetName() == CancelButtonName(kind))
                CancelRowTask(cancel, kind);
        }
    }
}

// ---- Filters ----------------------------------------------------------------

void CMainWnd::OnGameFilterChanged() { ApplyFilter(kGameList, L"game_server_combo", L"game_version_combo"); }
void CMainWnd::OnPluginFilterChanged() { ApplyFilter(kPluginList, L"plugin_server_combo", L"plugin_version_combo"); }

void CMainWnd::ApplyFilter(LPCWSTR listName, LPCWSTR serverBox, LPCWSTR versionBox)
{
    CContainerUI* list = AsContainer(m_manager.FindControl(listName));
    CControlUI* serverCombo = m_manager.FindControl(serverBox);
    CControlUI* versionCombo = m_manager.FindControl(versionBox);
    if (list == nullptr || (serverCombo == nullptr && versionCombo == nullptr))
        return;
    // A missing box restricts nothing.
    const std::wstring server = serverCombo != nullptr ? serverCombo->GetText().GetData() : kAnyServer;
    const std::wstring version = versionCombo != nullptr ? versionCombo->GetText().GetData() : kAnyVersion;
    const bool isGame = std::wstring(listName) == kGameList;
    for (int i = 0; i < list->GetCount(); ++i) {
        CControlUI* row = list->GetItemAt(i);
        const UINT_PTR tag = row->GetTag();
        if (tag == 0)
            continue;
        const std::wstring& rowServer =
            isGame ? reinterpret_cast<const GameInfo*>(tag)->server : reinterpret_cast<const PluginInfo*>(tag)->server;
        const std::wstring& rowVersion = isGame ? reinterpret_cast<const GameInfo*>(tag)->version
                                                : reinterpret_cast<const PluginInfo*>(tag)->version;
        const bool serverMatches = server == kAnyServer || server == rowServer;
        const bool versionMatches = version == kAnyVersion || version == rowVersion;
        row->SetVisible(serverMatches && versionMatches);
    }
}
