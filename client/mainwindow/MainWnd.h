#pragma once
// The client's main window: a frameless, layered window built from
// "main.xml" of the skin archive and run modally by the entry point for the
// whole life of the client. Closing it only hides it in the notification
// area; the tray menu's exit (ExitApp) or a WM_CLOSE from outside ends the
// client, and the tray icon goes with the window whatever ends it. Workers
// reach the window through g_mainWnd and hand it their results on its call
// queue.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "services/ImageCache.h"
#include "services/ItemRecords.h"
#include "services/MsgDispatch.h"
#include "services/SessionData.h"
#include "services/WindowCalls.h"
#include "services/WindowMultiThreadManager.h"

#include "core/UIInterfaces.h"
#include "core/WindowManagerUI.h"
#include "core/WindowWnd.h"

#include "services/ItemLists.h"
#include "mainwindow/ItemRows.h"
#include "mainwindow/RowLooks.h"
#include "dialogs/BindUsrWnd.h"
#include "dialogs/SetPathWnd.h"
#include "dialogs/WaitWnd.h"
#include "mainwindow/ImageBatchList.h"
#include "mainwindow/PictureDecoding.h"
#include "mainwindow/PlacementSteps.h"
#include "mainwindow/RecordRows.h"
#include "mainwindow/TrayIcon.h"
#include "mainwindow/UserSession.h"

namespace CalUI {
class CContainerUI;
}
struct FolderDeletionParam;
struct ProcessWaitParam;
struct RemovalEnd;
class CRemovalOutcome;

// The pages of "maintable".
enum class MainPage : int
{
    Game = 0,
    AllGames = 1,
    AllApps = 2,
};

class CMainWnd : public CalUI::CWindowWnd,
                 public CalUI::INotifyUI,
                 public CalUI::IDialogBuilderCallback,
                 public CMsgDispatch<CMainWnd>
{
public:
    // Registers the object as g_mainWnd; creates no native window.
    CMainWnd();
    // Stops the window's workers before anything they might touch goes.
    ~CMainWnd() override;

    LPCWSTR GetWindowClassName() const override;  // "CMainWnd", which a second start looks for
    UINT GetClassStyle() const override;          // double clicks
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Notify(CalUI::NotifyMsg& msg) override;
    // "ContainerEx" for the navigation panels; none for other names.
    CalUI::CControlUI* CreateControl(LPCWSTR className) override;

    // Ends the client: asks first while downloads run (declined: nothing
    // changes), then the exit (BeginExit). Both parameters are ignored
    // (queued form).
    void ExitApp(UINT_PTR, UINT_PTR);
    // The process's end, once the modal loop has returned: the workers are
    // asked to stop and waited for at most limitMs; the removals that ended
    // with them are recorded (one stopped part-way as what it took) and what
    // stays undone goes to the log. False while a worker still runs: the
    // caller must then free nothing that it may use.
    bool EndWorkers(DWORD limitMs);
    bool HasRunningTasks() const;
    // Clears every registered task's run flag; the workers end on their own.
    void StopAllTasks();

    // The sign-in window, hidden until it needs the user; a sign-in shows the
    // user buttons, closing it otherwise ends the client. Nothing while a
    // sign-in window is already open, so that one window serves every road.
    void ShowLogin();
    // After the confirmation: asks first while downloads run (declined: the
    // user stays signed in), forgets the saved sign-in, signs in again.
    void Logout();
    // The accelerator-account binding window over the main window, offering
    // the newest accelerator list; read-only when the session holds a bound
    // account. True when the user bound an account; false when the window
    // was closed, or not opened because one is open already. A binding
    // refused for an expired session drops the session once the window has
    // gone.
    bool OpenBindingWindow();

    // Worker results. Both parameters are plain values or heap payloads that
    // the handler frees on every path, as each comment says.
    // (1, heap UTF-8 update text): offer the update; the client ends whatever
    // the answer. (0, none): fetch the configuration.
    void OnCheckVersionReply(UINT_PTR newerVersion, UINT_PTR updateText);
    // (ignored, heap message): a box; the client stays up without a user.
    void OnCheckVersionFailed(UINT_PTR, UINT_PTR message);
    void OnGetConfigDone(UINT_PTR, UINT_PTR);
    // (ignored, heap message): a box, then the end.
    void OnGetConfigFailed(UINT_PTR, UINT_PTR message);
    // (first-sign-in flag, ignored): starts the three catalogue requests.
    void OnLoginDone(UINT_PTR firstSignIn, UINT_PTR);
    // (heap category list, request tag) and (heap OwnCategories, ignored):
    // freed until the lists are shown.
    void OnCategoryListReply(UINT_PTR categories, UINT_PTR);
    void OnMyGamesReply(UINT_PTR categories, UINT_PTR);
    // The service dropped the session: downloads stop without a question,
    // the saved sign-in is forgotten, the windows of the session close with
    // 0 and, once their loops have returned, the sign-in window comes.
    // Nothing while a sign-in window is open: the session is over already.
    void OnSessionExpired(UINT_PTR, UINT_PTR);
    // (service code or 0, heap message): a box; a session code then drops
    // the session the box was shown in, unless that one has ended meanwhile.
    void OnServerError(UINT_PTR code, UINT_PTR message);
    // Any thread: the number of the current session, which changes at each
    // sign-in and at each end of a session (CallStamp.h).
    unsigned SessionNumber() const { return m_session.Number(); }

    // While one lives, the windows that its handler runs modally belong to
    // the session current at its making: a session that ends meanwhile
    // closes them with 0 (and the windows over them, the innermost first),
    // and the sign-in window waits until the outermost such handler has gone
    // on. After a loop, Holds() tells
    // whether the handler may still act: the window is up and the session is
    // the one it began in.
    class SessionScope
    {
    public:
        explicit SessionScope(CMainWnd& window);
        bool Holds() const;

    private:
        const CMainWnd& m_window;
        CUserSession::Scope m_scope;
    };
    // (ignored, heap message): a box with the list's title, nothing else.
    void OnCategoryListFailed(UINT_PTR, UINT_PTR message);
    void OnMyGamesFailed(UINT_PTR, UINT_PTR message);
    void OnAddMyGameFailed(UINT_PTR, UINT_PTR message);
    // (heap CategoryInfo or heap category id, or none; heap message). The
    // lists of a game page come only while it is the page opened last.
    void OnGameListFailed(UINT_PTR category, UINT_PTR message);
    void OnPluginListFailed(UINT_PTR categoryId, UINT_PTR message);
    void OnJiasuqiListFailed(UINT_PTR, UINT_PTR message);

    // ---- Catalogue pages: all-games tiles and search, the game page, the
    // user's own categories at the left edge, and their picture batches.
    // Category records that a handler adopts belong to the window from then
    // on (to a picture batch, or to the list of added categories).

    // (heap CategoryInfo or none, ignored): an added category goes to the top
    // of both navigation lists unless they hold its id already.
    void OnAddMyGameReply(UINT_PTR category, UINT_PTR);
    // (heap CategoryInfo, ignored): the game page of a tile's category.
    void OnOpenGamePage(UINT_PTR category, UINT_PTR);
    // (heap CategoryInfo, heap ReadItemList<GameInfo>): the page's title, the
    // plug-in request, then the game rows (BuildGameRows).
    void OnGameListReply(UINT_PTR category, UINT_PTR readList);
    // (heap PagePicture, ignored): one of the game page's pictures; dropped
    // when another page has opened since.
    void OnPagePictureReady(UINT_PTR picture, UINT_PTR);
    // Pictures of the game page opened last are still coming.
    bool ArePagePicturesComing() const;
    // (heap DecodedPicture, ignored): a picture of the cache that the image
    // table asked for, decoded on the worker; one that did not decode shows
    // the skin's default for it.
    void OnPictureDecoded(UINT_PTR decoded, UINT_PTR);
    // Image-ready calls of the batches: (tile batch holder or batch list,
    // index of the record whose pictures are in); a row shows its record's
    // icon.
    void OnAllGamesTileImageReady(UINT_PTR holder, UINT_PTR index);
    void OnMyGameIconReady(UINT_PTR list, UINT_PTR index);
    void OnGameIconReady(UINT_PTR list, UINT_PTR index);
    void OnPluginIconReady(UINT_PTR list, UINT_PTR index);
    void OnJiasuqiIconReady(UINT_PTR list, UINT_PTR index);
    // The newest tile batch, or the newest game or plug-in icon batch, is
    // still waiting for pictures.
    bool IsAllGamesLoading() const;
    bool IsGamePageLoading() const;
    // On after a click on "add_my_game", off after any other click.
    bool IsAddMyGameMode() const;
    void SetAddMyGameMode(bool on);
    // Searches the categories for the text of "search_key"; nothing for an
    // empty text.
    void SearchGames();
    // The named control of the window's skin (or one the lists added); none
    // when there is no such control.
    CalUI::CControlUI* FindControl(LPCWSTR name);
    // ---- Item lists and their rows (MainWndRows.cpp, MainWndProgress.cpp,
    // MainWndRowIcons.cpp) ---------------------------------------------------
    // (heap category id, heap ReadItemList<PluginInfo>): the plug-in rows.
    void OnPluginListReply(UINT_PTR categoryId, UINT_PTR readList);
    // (heap ReadItemList<JiasuqiInfo> or none, first-sign-in flag): the
    // accelerator rows; a first sign-in's list with entries leads on to the
    // binding window once its rows stand.
    void OnJiasuqiListReply(UINT_PTR readList, UINT_PTR firstSignIn);
    // (task's progress record, speed in KB/s): the running look on the task's
    // row. Nothing for a task that was cancelled or stopped.
    void OnGameDownloadProgress(UINT_PTR progress, UINT_PTR speedKb);
    void OnGameVerifyProgress(UINT_PTR progress, UINT_PTR speedKb);
    void OnGameUnzipProgress(UINT_PTR progress, UINT_PTR speedKb);
    void OnPluginDownloadProgress(UINT_PTR progress, UINT_PTR speedKb);
    void OnPluginVerifyProgress(UINT_PTR progress, UINT_PTR speedKb);
    void OnPluginUnzipProgress(UINT_PTR progress, UINT_PTR speedKb);
    void OnJiasuqiDownloadProgress(UINT_PTR progress, UINT_PTR speedKb);
    void OnJiasuqiVerifyProgress(UINT_PTR progress, UINT_PTR speedKb);

    // The row's task (its cancel button is the sender) stops and the row
    // shows the cancelled look. A row that shows no task stays as it is; a
    // thread id that names another item's task by now stops nothing.
    void OnGameCancelClick(CalUI::CControlUI* sender);
    void OnPluginCancelClick(CalUI::CControlUI* sender);
    void OnJiasuqiCancelClick(CalUI::CControlUI* sender);

    // ---- Row tasks: the start (MainWndTaskStart.cpp) and the results
    // (MainWndTaskResults.cpp) of game and plug-in tasks ----
    // A row's download button: the checks and the folder window, then the
    // worker on a copy of the row's record, and the row shows it queued. Any
    // check that fails leaves everything as it was. Nothing while the item's
    // task still runs.
    void OnGameDownloadClick(CalUI::CControlUI* sender);
    void OnPluginDownloadClick(CalUI::CControlUI* sender);
    // Appends the roots ("C:\") of the drives of that type in the system's
    // order; true when it appended one.
    static bool ListDrivesOfType(std::vector<std::string>& roots, UINT driveType);
    // As IsFolderEmpty, but entries named like the file (any case) do not
    // count, and an empty text lists the current folder.
    static bool IsFolderEmptyExcept(const std::wstring& folder, const std::wstring& fileName);
    // Results of a task's stages. First: a heap record copy (download done: a
    // heap id text); second: none or a heap message. Both are freed here on
    // every path, except the installed game's record, which goes on to the
    // game's finishing.
    void OnGameDownloadDone(UINT_PTR idText, UINT_PTR);
    void OnGameDownloadFailed(UINT_PTR record, UINT_PTR message);
    void OnGameVerifyDone(UINT_PTR record, UINT_PTR);
    void OnGameVerifyFailed(UINT_PTR record, UINT_PTR message);
    void OnGameUnzipFailed(UINT_PTR record, UINT_PTR message);
    void OnGameInstallDone(UINT_PTR record, UINT_PTR);
    void OnPluginDownloadDone(UINT_PTR idText, UINT_PTR);
    void OnPluginDownloadFailed(UINT_PTR record, UINT_PTR message);
    void OnPluginVerifyDone(UINT_PTR record, UINT_PTR);
    void OnPluginVerifyFailed(UINT_PTR record, UINT_PTR message);
    void OnPluginUnzipFailed(UINT_PTR record, UINT_PTR message);
    void OnPluginInstallDone(UINT_PTR record, UINT_PTR);
    // ---- End of the row tasks.

    // The rows of the game or plug-in list whose server and version match
    // the two filter boxes; a layout with one box filters by it alone.
    void OnGameFilterChanged();
    void OnPluginFilterChanged();

    // Installed tests of a single item; a list's rows take theirs from the
    // list's reading (CInstalledItems).
    bool IsGameInstalled(const std::wstring& gameId);
    bool IsJiasuqiInstalled(const JiasuqiInfo& record);
    bool IsNexonLauncherPresent();
    bool IsReflectionLauncherPresent();
    // True for an empty text, a folder that cannot be listed, or one that
    // holds nothing; any length of text.
    static bool IsFolderEmpty(const std::wstring& folder);

    // The row of a game or plug-in by id (first match), of an accelerator by
    // its record; null when the list shows none. Task steps find their rows
    // so: FindTaskRow also gives null for an item whose task was cancelled,
    // so that nothing its task queued before changes the row.
    CalUI::CControlUI* FindItemRow(RowKind kind, const std::wstring& id);
    CalUI::CControlUI* FindJiasuqiRow(const JiasuqiInfo* record);
    CalUI::CControlUI* FindTaskRow(const TaskItem& item, const JiasuqiInfo* record = nullptr);
    // Applies the look to the row (none: the list shows no such row) and
    // keeps it as the last look of the task on that thread, which a row built
    // later for the same item shows again while the task runs.
    void ShowTaskLook(CalUI::CControlUI* row, const TaskItem& item, DWORD threadId, const RowLook& look);
    // A new start of the item: its earlier cancel no longer silences it.
    void ForgetCancelledTask(const TaskItem& item);
    // An accelerator's task and its waiting installer work on the row's own
    // record: held, it outlives the list it came with until it is dropped.
    void HoldJiasuqiRecord(const JiasuqiInfo* record);
    void DropJiasuqiRecord(const JiasuqiInfo* record);
    // ---- Accelerator tasks (MainWndAccelerators.cpp) ------------------------
    // The row's program downloads into the cache folder, is checked, and its
    // installer runs; nothing while a download or an installer of the same
    // program is still under way.
    void OnJiasuqiDownloadClick(CalUI::CControlUI* sender);
    // Results of the task's worker: (the row's own record, heap message or
    // none), the message freed here.
    void OnJiasuqiDownloadDone(UINT_PTR record, UINT_PTR);
    void OnJiasuqiDownloadFailed(UINT_PTR record, UINT_PTR message);
    void OnJiasuqiVerifyDone(UINT_PTR record, UINT_PTR);
    void OnJiasuqiVerifyFailed(UINT_PTR record, UINT_PTR message);
    // (heap ProcessWaitParam, ignored): the installer has ended. After the
    // session that started it, the program's work only ends, without a
    // word: a later user is told nothing of another's install.
    void OnJiasuqiInstallerExited(UINT_PTR wait, UINT_PTR);
    void OnJiasuqiInstallerExitedAfterSession(UINT_PTR wait, UINT_PTR);
    // (the row's own record, ignored): the task's worker has returned and
    // reads the record no more.
    void OnJiasuqiTaskEnded(UINT_PTR record, UINT_PTR);

private:
    void RunJiasuqiInstaller(JiasuqiInfo* record);
    void EndJiasuqiWork(const JiasuqiInfo* record);
    // Software ids of the programs whose download runs or whose installer is
    // waited for, once for each.
    std::multiset<std::wstring> m_jiasuqiWork;
    // ---- End of the accelerator tasks.

protected:
    // The rounded window region follows the size, kept while minimised.
    virtual void OnSize();

private:
    // False when the skin yields no control tree.
    bool OnCreate();
    // True for the window's own timer; every other tick is the paint
    // manager's (its controls' timers and the layered repaint).
    bool OnTimer(UINT_PTR timer);
    void OnWindowInit();
    void OnClick(const CalUI::NotifyMsg& msg);
    void RunClick(const CalUI::NotifyMsg& msg);
    void OnItemSelect(const CalUI::NotifyMsg& msg);
    void OnSetFocus(const CalUI::NotifyMsg& msg);
    // The start-up chain after the window's first paint.
    void StartChecks(UINT_PTR, UINT_PTR);
    // A program folder under "\Favorites\" is refused: a box, then the end.
    void RefuseFavorites(UINT_PTR, UINT_PTR);
    // Copies "update.exe" into "update\" and starts the copy with the text
    // as its parameters, only when the copy succeeded; a box when the
    // program folder has none.
    void StartUpdater(const std::wstring& parameters);
    void ShowSignedInButtons();
    // The binding window offered after a first sign-in: by the sign-in
    // window's own first sign-in, and by the accelerator list that a first
    // sign-in requested when it has entries. Once per sign-in; asked while
    // the sign-in window is still open, it waits until that window has
    // closed (ShowLogin then makes the offer).
    void OpenBindingAfterFirstSignIn();
    // The user menu's entry: the binding, read-only when one is stored.
    void OpenBindingFromMenu();
    // The accelerators of the newest list the window accepted, in its order;
    // empty before any.
    std::vector<AcceleratorChoice> AcceleratorChoices() const;
    // Ends the session whole: the token and user id go from the session and
    // the registry, and with them the user's own categories, what of theirs
    // was still loading, the state of their rows and pages, and what the
    // window shows of them (the tiles, the rows and title of the game page,
    // the accelerator rows, the search, the page, the user menu).
    void ForgetSignIn();
    // The window as a signed-out one shows itself: the all-games page, an
    // empty search box, no user menu.
    void ShowSignedOutView();
    // Only the add entries stay in the own-category lists.
    void ClearMyGames();
    // Closes the windows of the open session scopes and those over them, the
    // innermost first.
    void CloseSessionLoops();
    // Queued once the handlers of an expired session have gone on.
    void SignInAgain(UINT_PTR, UINT_PTR);
    // Sign-out cancels every row of the three lists: the rows that show a
    // task change, installed and idle rows stay (MainWndRows.cpp).
    void CancelAllRows();
    // ---- Item lists and their rows (private) ----
    // Steps of the game list reply after the page's name: the rows and their
    // icon batch. Dropped while the previous game icons still load.
    void BuildGameRows(const std::wstring& categoryId, std::unique_ptr<ReadItemList<GameInfo>> list);
    // The rows of a list's faces, to be placed in steps; the batch of their
    // records counts as loading until its worker has walked it.
    PendingPlacement RowPlacement(RowKind kind, RowFaces faces);
    // A placement's first step now, the others on the window's timer, which
    // runs while any placement is pending.
    void PlaceInSteps(Placement kind, PendingPlacement placement);
    void PlaceNextSteps();
    // A placement that still waits: replaced, or an ended session's.
    void DropPlacement(Placement kind);
    void KeepPlacementTimer();
    // The rows of the three item lists, those still to be placed and their
    // icon batches still loading, and the game page's title: they were an
    // ended session's.
    void ClearSessionRows();
    // Replaces the list's rows; a row whose own click is still running goes
    // only once that click has returned.
    void ClearRows(LPCWSTR listName);
    CRecordRows& RecordRowsOf(LPCWSTR listName);
    void AddRow(LPCWSTR listName, RowKind kind, const ItemRowFace& face, const TaskItem& item);
    void ApplyFilter(LPCWSTR listName, LPCWSTR serverBox, LPCWSTR versionBox);
    void CancelRowTask(CalUI::CControlUI* sender, RowKind kind);
    // After a cancel: the item's download buttons stay disabled until the
    // old work has ended (polled on a window timer).
    void HoldDownloadWhileEnding(const TaskItem& item);
    bool IsItemWorkRunning(const TaskItem& item);
    void EnableDownloadButtons(const TaskItem& item, bool enable);
    void ReleaseEndedDownloads();
    void ShowProgress(UINT_PTR progress, UINT_PTR speedKb, const wchar_t* stageFormat);
    bool IsJiasuqiRecordInUse(const JiasuqiInfo* record);
    // Queued after a click: the rows it retired go once no click runs.
    void FreeRetiredRows(UINT_PTR, UINT_PTR);
    static TaskItem TaskItemOfRow(CalUI::CControlUI* row, RowKind kind);
    // The size (decimal bytes) of the record the row carries; empty without one.
    static std::wstring RecordSizeOfRow(CalUI::CControlUI* row, RowKind kind);
    // The thread of the item's task while it runs (registered, or started
    // and not ended); 0 when none runs.
    DWORD LiveTaskOf(const TaskItem& item);
    // The row task start's steps (MainWndTaskStart.cpp).
    // The system's drive type (DRIVE_FIXED, ...) of the path's drive.
    static UINT GetDriveType(const char* path);
    bool ChooseFolders(FolderMode mode, std::wstring& downloadFolder, std::wstring& installFolder,
                       const std::wstring& name);
    bool ConfirmDownloadFolder(const std::wstring& downloadFolder, const std::string& fileUrl);
    bool StoreFolders(const std::wstring& section, const std::wstring& downloadFolder,
                      const std::wstring& installFolder);
    // The download and install folders that the item's worker reads from
    // config.ini as it starts.
    static std::vector<std::wstring> TaskFolders(const TaskItem& item);
    // The package file that the item's worker writes in its download folder.
    static std::wstring TaskPackage(const TaskItem& item, const std::string& fileUrl);
    // False, with a box naming the folder or file, while a removal still
    // deletes in either folder or another running task writes the package
    // file or works in the install folder; when a folder may take no
    // download or install (InstallPlaces.h); and when a file of the
    // package's name there is not the one the item's download left.
    bool AcceptTaskFolders(const TaskItem& item, const std::wstring& downloadFolder, const std::wstring& installFolder,
                           const std::string& fileUrl);
    // The folder of a running task that is the given one, holds it or lies
    // in it; empty when there is none.
    std::wstring TaskFolderSharing(const std::wstring& folder);
    // The package file of a running row task that is the given one; empty
    // when there is none.
    std::wstring TaskSharingPackage(const std::wstring& package);
    // The worker on its heap record, unless the item's task runs already (a
    // dialog's loop may have let another start through); the item's row, if
    // the list shows one, then shows it queued.
    template <class Record>
    void StartRowTask(const TaskItem& item, CWindowMultiThreadManager::ThreadProc worker,
                      std::unique_ptr<Record> record)
    {
        if (LiveTaskOf(item) != 0)
            return;
        ForgetCancelledTask(item);
        const std::wstring package = TaskPackage(item, record->file_url);
        const DWORD threadId = StartWorker(worker, std::move(record), RegisterTaskAtStart(item));
        if (threadId == 0)
            return;
        m_signedIn.taskThreads[item] = StartedTask{threadId, worker, TaskFolders(item), package};
        ShowTaskLook(FindItemRow(static_cast<RowKind>(item.kind), item.id), item, threadId, QueuedLook(threadId));
    }
    // A box over the main window with the OK button only. Its texts are the
    // box's own: what they came from may go while it is open.
    void ShowNotice(std::wstring title, std::wstring text);
    // No box without a message, or for an unknown overseas setting.
    void ShowDownloadFailure(const std::wstring& itemName, const std::wstring& workerMessage);
    // A result's look on the task's row (MainWndTaskResults.cpp).
    void ShowResultLook(const TaskItem& item, const RowLook& look);
    // The failed install mark on the task's row and in a box.
    void ShowInstallMarkFailure(const TaskItem& item, const std::wstring& name);

    void ShowUserMenu();
    void HideUserMenu();
    void OpenSetPassword();
    void OpenLogoutConfirmation();
    // An OK box over the main window; frees the heap message.
    void ShowListFailure(LPCWSTR title, UINT_PTR message);
    // False once the window is ending: nothing more may run against it.
    bool IsAlive() const;
    // A click's handler is running (and can still return).
    bool IsClickUnderWay();
    LRESULT OnNcHitTest(LPARAM lParam);
    LRESULT OnSysCommand(WPARAM command, LPARAM lParam);
    void OnTrayIcon(LPARAM mouseMessage);
    void ShowInFront();
    // ---- The exit (MainWndExit.cpp): every road out of the client ----
    // The tray's exit past its question, a WM_CLOSE from outside, a refusal
    // of the start-up chain: the tasks stop, the window and its icon go from
    // sight, the windows over it close, and the window is marked ending for
    // a second start. A removal under way runs on while the window keeps
    // handling its messages (kExitRemovalWaitMs at most; then it is stopped,
    // and what it took is recorded); once none runs, the window closes.
    void BeginExit();
    // WM_CLOSE: false for the exit's own close, which destroys the window;
    // any other begins the exit, and the window closes itself.
    bool OnClose();
    // WM_ENDSESSION: with the Windows session ending, nothing may wait: a
    // removal under way stops between two files at once and is recorded.
    void OnEndSession(bool sessionEnds);
    // The exit's timer: true when the tick was its.
    bool OnExitTimer(UINT_PTR timer);
    // Records the removals that have ended; closes the window once none runs
    // and no loop runs over the main window's.
    void ContinueExit();
    // Ends every modal loop running over the main window's, each with 0.
    void CloseModalWindows();
    // Shown again from outside while it ends, the window stays hidden.
    void KeepHiddenWhileEnding(WINDOWPOS& position) const;
    ULONGLONG m_exitDeadline = 0;  // when the removals under way are stopped
    bool m_removalsStopped = false;
    bool m_closing = false;  // the exit's own WM_CLOSE is on its way
    // ---- End of the exit.

    // ---- Catalogue pages (see the public block).
    // Enter in "search_key" searches; true when the key was taken.
    bool OnKeyDown(WPARAM key);
    void OnSelectChanged(const CalUI::NotifyMsg& msg);
    void OnMouseEnter(const CalUI::NotifyMsg& msg);
    void OnMouseLeave(const CalUI::NotifyMsg& msg);
    void OnTextChanged(const CalUI::NotifyMsg& msg);
    // The catalogue's clicks; false when the sender is none of its controls.
    bool OnCatalogueClick(const CalUI::NotifyMsg& msg);
    void SelectMainPage(MainPage page);
    // The navigation's page buttons.
    void OnAllGamesClick();
    void OnAddMyGameClick();
    void OnAllAppsClick();
    // Search becomes possible once a tile page has its pictures.
    void EnableSearch();
    void OnCategoryTileClick(CalUI::CControlUI* sender);
    void OnMyGameClick(CalUI::CControlUI* sender);
    // Runs the wait overlay while the awaited batch loads; nothing when it
    // does not.
    void WaitWhileLoading(WaitMode mode);
    // The overlay's time ran out: the page's controls still without a
    // picture show the default, and the batches it waited for hold up no
    // later list (their pictures still show as they come).
    void StopWaitingForPictures(WaitMode mode);
    void AddCategoryTile(CalUI::CContainerUI* tiles, CategoryInfo* category);
    // The tiles, with those still to be placed and their pictures still
    // loading: they were an ended session's.
    void ClearTiles();
    // Once every tile stands: their pictures' worker, and the wait for it.
    void StartTilePictures(OwnedListRef<CategoryInfo>* tiles);
    // Page 0 with its first tab and the game-list request for the category;
    // its three pictures show their defaults until their workers bring them.
    void ShowGamePage(const CategoryInfo& category, const std::wstring& logoDefault);
    void FetchPagePicture(PagePictureKind kind, const std::string& url, const std::wstring& defaultPath);
    // The control that shows that picture of the game page; none without one.
    CalUI::CControlUI* PagePictureControl(PagePictureKind kind);
    // Shows the picture on the page's control and lets go the one before.
    void ShowPagePicture(CalUI::CControlUI* control, const std::wstring& path);
    // Each of the page's controls that draws the picture as that kind shows
    // its own default instead: one picture may be the page's background,
    // logo and slide, each with a default of its own.
    void ShowPageDefaultsFor(const std::wstring& path, CalUI::ReadyImageKind kind);
    // Frees the cached pictures among the paths that nothing shows any more.
    void LetGoPictures(const std::vector<std::wstring>& paths);
    std::set<std::wstring> ShownPictures();
    // The image table asks for a picture of the cache at the size it draws it.
    void AskForPicture(LPCWSTR path, SIZE size, CalUI::ReadyImageKind kind);
    // The skin's default for a picture of the cache that a control shows from
    // now on, should it not decode.
    void NoteServerPicture(const std::wstring& path, const std::wstring& defaultPath);
    // Stores the game page's pictures in a navigation entry's record once
    // nothing else writes them.
    void StorePagePictures(CategoryInfo* record, const CategoryInfo& pictures);
    void ApplyPendingPagePictures(const CategoryList* finishedBatch);
    bool MyGamesHoldId(const std::wstring& categoryId);
    void RebuildMyGames(CategoryList* categories);
    // At `index`, or before the add entries for -1: the narrow icon and the
    // wide entry.
    void InsertMyGameEntries(CategoryInfo* category, int index);
    // Once every entry stands: their icons' worker.
    void StartMyGameIcons(CategoryList* batch);
    void SetMyGameIcons(CategoryInfo* category);
    void AddMyGameAddEntries();
    // Enters a download task in the task registry as its worker starts, so
    // that a stop or a cancel reaches it however late it begins.
    static std::function<void(DWORD)> RegisterTaskAtStart(const TaskItem& item);
    // A worker of the start-up chain, whose calls are stamped so; one that
    // cannot start queues `failed` with the worker's text for a request
    // without an answer.
    void StartChainWorker(CWindowMultiThreadManager::ThreadProc worker, void* param, WindowHandler<CMainWnd> failed,
                          LPCWSTR failureText, const CallStamp& stamp);
    // Starts the worker with its heap parameter, which the worker frees, and
    // gives its thread id; 0, with the parameter freed here, when no thread
    // starts. What the worker queues belongs to the session current now.
    template <class Param>
    DWORD StartWorker(CWindowMultiThreadManager::ThreadProc worker, std::unique_ptr<Param> param,
                      std::function<void(DWORD)> beforeRun = nullptr)
    {
        return StartStampedWorker(SessionStamp(), worker, std::move(param), std::move(beforeRun));
    }
    // The same for what the worker queues stamped so (NewRequest).
    template <class Param>
    DWORD StartStampedWorker(const CallStamp& stamp, CWindowMultiThreadManager::ThreadProc worker,
                             std::unique_ptr<Param> param, std::function<void(DWORD)> beforeRun = nullptr)
    {
        const DWORD threadId = m_threads.StartThread(worker, param.get(), {stamp, std::move(beforeRun)});
        if (threadId != 0)
            param.release();
        return threadId;
    }
    // The stamp of the current session's calls.
    CallStamp SessionStamp() const { return CallStamp{SessionNumber()}; }
    // A request that replaces every earlier one of its line: calls stamped
    // with an earlier one are dropped from now on.
    CallStamp NewRequest(RequestLine line);
    // The line's newest request, for work that serves it too.
    CallStamp CurrentRequest(RequestLine line) const;
    // The one place where the calls of an ended session or of a replaced
    // request are told apart (MsgDispatch.h).
    bool IsCurrentCall(const CallStamp& stamp) const override;

    CImageBatchList<OwnedListRef<CategoryInfo>> m_tileBatches;
    CImageBatchList<OwnedListRef<CategoryInfo>> m_myGameBatches;
    CRecordRows m_tiles;
    // The narrow panel's icons and the wide panel's entries.
    CRecordRows m_myGameIcons;
    CRecordRows m_myGameEntries;
    // Categories added from the tile page, which belong to no batch.
    std::vector<std::unique_ptr<CategoryInfo>> m_addedMyGames;
    // Game page pictures waiting for the unfinished batch of their record.
    std::vector<std::pair<CategoryInfo*, CategoryInfo>> m_pendingPagePictures;
    // The pictures of that page: its number (each opening has a new one),
    // how many are still coming, and the own category's record it was opened
    // from (none for a tile's page), which takes the pictures once all came.
    struct GamePagePictures
    {
        unsigned page = 0;
        int coming = 0;
        CategoryInfo* ownRecord = nullptr;
        CategoryInfo paths;     // its category id and the local paths so far
        CategoryInfo defaults;  // the skin's default of each picture
    };
    GamePagePictures m_pagePictures;
    // Pictures of the cache on their way through the decoding worker, and
    // for each shown one the default that stands in should it not decode.
    CPictureDecodeQueue m_pictureQueue;
    std::map<std::wstring, std::wstring> m_pictureDefaults;
    // Those of them that did not decode as that kind, until nothing shows
    // them.
    std::set<std::pair<std::wstring, CalUI::ReadyImageKind>> m_failedPictures;
    // ---- End of the catalogue pages.

    CalUI::CWindowManagerUI m_manager;
    CTrayIcon m_tray;
    CWindowMultiThreadManager m_threads;
    bool m_ending = false;  // the exit has begun (past ExitApp's question)

    // ---- Item lists and their rows (state) ----
    // Game and plug-in batches are keyed by the category id of their page.
    CImageBatchList<KeyedListRef<GameInfo>> m_gameIcons;
    CImageBatchList<KeyedListRef<PluginInfo>> m_pluginIcons;
    CImageBatchList<OwnedListRef<JiasuqiInfo>> m_jiasuqiIcons;
    CRecordRows m_gameRows;
    CRecordRows m_pluginRows;
    CRecordRows m_jiasuqiRows;
    CPlacementSteps m_placements;
    // The last look of a running task, with the task's thread.
    struct TaskLook
    {
        DWORD threadId = 0;
        RowLook look;
    };
    // Cancelled items whose work still ends: their download buttons wait.
    std::set<TaskItem> m_endingTasks;
    // The worker of an item's start.
    struct StartedTask
    {
        DWORD threadId = 0;
        CWindowMultiThreadManager::ThreadProc worker = nullptr;
        std::vector<std::wstring> folders;  // the download and install folders it writes
        std::wstring package;               // the package file it downloads
    };
    // What a signed-in user chose and started in the window, in one place:
    // made at each sign-in and ended whole with its session (ForgetSignIn),
    // so that nothing of it shows or acts for the next user.
    // A task of an ended session was stopped with it; its worker may still
    // be ending, but it is nobody's task on a row any more.
    struct SignedInState
    {
        std::map<TaskItem, TaskLook> taskLooks;  // each running task's last look
        // Items whose task the user cancelled, until the item starts again.
        std::set<TaskItem> cancelledItems;
        // The worker each item's last start began, until it is seen to have
        // ended.
        std::map<TaskItem, StartedTask> taskThreads;
        bool addMyGameMode = false;
    };
    SignedInState m_signedIn;
    // Accelerator records that a task or a waiting installer still uses.
    std::multiset<const JiasuqiInfo*> m_jiasuqiInUse;
    // The clicks whose handlers are running, by the place of a mark on each
    // one's stack: a handler that never returned (a fault swallowed at the
    // system's callback boundary) is known by the stack (core/StackPlaces.h)
    // and holds no rows.
    std::vector<const void*> m_clicks;
    std::vector<RowPtr> m_retiredRows;  // freed once no click runs
    CUserSession m_session;
    // The newest request of each line (RequestLine).
    std::array<unsigned, kRequestLineCount> m_requests{};

    // ---- Outside launchers and game finishing (MainWndLaunchers.cpp) ----
public:
    // (heap GameInfo copy of the launcher row's record, heap wide string with
    // the installer's note or 0), queued as
    // a call of the session the task began in when the launcher's installer
    // has ended: with the launcher in place its row shows it installed, a
    // balloon says so and the game that needs it is queued in the launcher
    // row's folders; without, the row can be started again and a box says
    // so. After that session (a sign-out while the installer ran), only
    // config.ini records it: the mark and the game's folders, with no row
    // changed, no word, no box and no queued game. Either way the note of
    // that installer in config.ini goes.
    void OnNexonLauncherDone(UINT_PTR record, UINT_PTR installerNote);
    void OnNexonLauncherDoneAfterSession(UINT_PTR record, UINT_PTR installerNote);
    void OnReflectionLauncherDone(UINT_PTR record, UINT_PTR installerNote);
    void OnReflectionLauncherDoneAfterSession(UINT_PTR record, UINT_PTR installerNote);
    // After the unpacking of any game: "installed" in config.ini, then the
    // launcher's data (games 12 and 15) or a desktop shortcut, and a
    // balloon. False, with nothing else done, when the mark could not be
    // written.
    bool FinishGameInstall(std::unique_ptr<GameInfo> record);
    // Writes "installed" into the item's section; false when config.ini
    // would not take it.
    static bool MarkInstalled(const std::wstring& section);
    // An install whose mark could not be written is no install: its row
    // shows this status, and a box with this text, naming config.ini, says why.
    static constexpr wchar_t kInstallFailedStatus[] = L"安装失败";
    static std::wstring MarkFailureText();

private:
    // What differs between the two launchers.
    struct LauncherRoad;
    static const LauncherRoad& NexonRoad();
    static const LauncherRoad& ReflectionRoad();
    // Adopts the handlers' two parameters.
    void OnLauncherDone(const LauncherRoad& road, UINT_PTR launcherRecord, UINT_PTR note, bool inItsSession);
    // At the start: the launchers' installers that an earlier client left
    // running are waited for, and their ends taken as after their session.
    void FinishLeftLauncherSetups();
    // The game's row (when the list shows it) starts its task, unless the
    // game is installed or its task runs already.
    void QueueGameOfLauncher(int gameId);
    // The game's program on the desktop under the game's name, replacing a
    // shortcut of that name; none when lnk_app would lead out of the game's
    // install folder.
    void CreateDesktopShortcut(const GameInfo& record);
    // ---- End of outside launchers and game finishing.
    // ---- Item uninstall and view (MainWndUninstall.cpp) -------------------
public:
    // The view button of an installed row (the sender). Games and plug-ins:
    // the folder view window, then the install folder goes on a worker
    // while their rows wait; accelerators: the program's own uninstaller,
    // waited for. The row is found again after every modal window.
    void UninstallGame(CalUI::CControlUI* sender);
    void UninstallPlugins(CalUI::CControlUI* sender);
    void UninstallJiasuqi(CalUI::CControlUI* sender);
    // (heap ProcessWaitParam, ignored): the uninstaller has ended; after the
    // session that started it, without the row's look, balloon or box.
    void OnJiasuqiUninstallerExited(UINT_PTR wait, UINT_PTR);
    void OnJiasuqiUninstallerExitedAfterSession(UINT_PTR wait, UINT_PTR);
    // The end of a folder deletion (heap RemovalEnd, ignored): when it all
    // went, and when something stayed. After the session that started it,
    // what went is recorded all the same, without a balloon or a box.
    void OnFolderDeleted(UINT_PTR end, UINT_PTR);
    void OnDeleteFilesFailed(UINT_PTR end, UINT_PTR);
    void OnFolderDeletedAfterSession(UINT_PTR end, UINT_PTR);
    // Removes the game's shortcut from the desktop folders: only one that
    // leads into its install folder.
    void DeleteGameShortcuts(const std::wstring& name, const std::wstring& gameId, const std::wstring& installFolder);
    // Once after a sign-in: one box with what the removals that the user
    // could not hear of (the client ended first, or during them) left; as
    // many notes as the box shows, the rest at later sign-ins.
    void TellEarlierRemovals();

private:
    // A folder deletion and the items that wait for it.
    struct PendingRemoval
    {
        std::wstring folder;  // as handed to the worker
        RowKind kind = RowKind::kGame;
        std::set<int> ids;    // id numbers of the items it removes; plug-ins that go with the folder join at the end
        std::wstring name;    // the item the user removed
        std::wstring itemId;  // its id text
        uint32_t number = 0;  // the removal's own, as its worker hands it back
        // Where its worker leaves its end.
        std::shared_ptr<CRemovalOutcome> outcome;
    };
    // Result of the folder view window over the main window.
    int OpenFolderView(const std::wstring& downloadFolder, const std::wstring& installFolder);
    void UninstallNexonLauncher(const GameInfo& record);
    // False, with a box, while another removal or a running task works in
    // the folder: a removal now would take what they write or leave files
    // that no list names any more.
    bool AcceptQuietFolder(const std::wstring& title, const std::wstring& folder);
    // Notes the removal for the next start until it ends: a client that
    // ends before its removal does still says so then.
    void StartRemoval(PendingRemoval removal, FolderDeletionParam deletion);
    // A game loses its shortcut once its files went, all or some, and is
    // marked removed only when no file that its list names stayed; a removal
    // that took nothing, or that was cut short with its list naming what
    // stayed, gives the rows back installed, to be removed again.
    // The balloon or box only while the removal's session stands; once the
    // window is ending, what the user would be told goes to the log and,
    // unless all went, to the next start (TellEarlierRemovals).
    void FinishRemoval(const RemovalEnd& end, bool inItsSession);
    // Records the end of every removal whose worker has left one, without
    // waiting: a removal stopped part-way would otherwise leave the item half
    // gone, still marked installed and with its shortcut.
    void RecordEndedRemovals();
    // The look on the rows of the removal's items; with none, the installed
    // look of each row.
    void ApplyRemovalLook(const PendingRemoval& removal, const std::optional<RowLook>& look);
    // Whether a folder deletion that still runs removes the item: its rows
    // wait for that end, and nothing may be installed into the folder.
    bool IsBeingRemoved(const TaskItem& item) const;
    // The folder of a deletion that still runs and is the given folder,
    // holds it or lies in it; empty when there is none.
    std::wstring RemovalSharingFolder(const std::wstring& folder) const;
    // The folders that running row tasks write (their download and install
    // folders), for a removal to keep away from.
    std::vector<std::wstring> RunningTaskFolders();
    // The row's look and the user's message once an uninstaller has ended
    // (or could not start).
    void EndJiasuqiUninstall(const JiasuqiInfo* record);
    // The uninstaller's wait is over: its copy goes. Gives the record, which
    // stays held until the caller lets it go; none without one.
    const JiasuqiInfo* EndUninstallerWait(const ProcessWaitParam& wait);

    std::vector<PendingRemoval> m_pendingRemovals;
    uint32_t m_lastRemoval = 0;  // the number of the latest removal
    // Accelerator types whose uninstaller runs (a second click starts none),
    // with the folder of the uninstaller's copy (empty: it runs in place).
    std::map<int32_t, std::wstring> m_uninstallingTypes;
    // ---- End of item uninstall and view.
};

// The one main window; null before it is constructed and after it is gone.
extern CMainWnd* g_mainWnd;
