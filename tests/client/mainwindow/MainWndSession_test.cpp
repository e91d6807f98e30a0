// The signed-in main window in the test's own process, against the reference
// service: sign-out and exit while a stand-in download runs, the session
// that the service drops (twice at once, or through a download address), and
// the list failure boxes as their workers queue them, and the codes of an
// expired session on the catalogue requests; the start-up steps whose
// workers cannot start. A session that ends while windows of its own are
// open: they close, nothing they began acts for the next session, and calls
// queued behind an exit run no more.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ProcessWindows.h"
#include "ClientSettings.h"
#include "MsgBoxProbe.h"
#include "RefService.h"
#include "ScratchFolder.h"
#include "SkinPlaces.h"
#include "StandInTask.h"
#include "TestPaths.h"
#include "ThreadTimerAction.h"
#include "dialogs/DialogWnd.h"
#include "dialogs/LoginWnd.h"
#include "mainwindow/MainWnd.h"
#include "services/AccountWorkers.h"
#include "services/AppFolder.h"
#include "services/CatalogueWorkers.h"
#include "services/DownloadTasks.h"
#include "services/FileUtil.h"
#include "services/Md5A.h"
#include "services/RegistryUtil.h"
#include "services/RequestProtocol.h"
#include "services/StartupWorkers.h"
#include "services/TextConvert.h"

#include "core/TabLayoutUI.h"

namespace {

// The saved token that SetUp writes before the window signs in. Tests compare both the session's
// token and the registry's saved copy with this same value, written out as a wide literal: a match
// means the demo user's session still stands, and an empty string means it was dropped.
const char kDemoToken[] = "5f0c2a9e7b1d4c38a6e2f9d1b0c7a345";

// Reads one REG_SZ value from the client's settings key under HKEY_CURRENT_USER. The result starts
// empty and ReadRegValue's status is not looked at, so callers compare it either with the demo
// token or with an empty string after a sign-out or an expiry.
std::wstring Setting(LPCWSTR name)
{
    std::wstring text;
    ReadRegValue(HKEY_CURRENT_USER, L"Software\\calverin", name, REG_SZ, text);
    return text;
}

// The box on top once it has laid itself out and shows its text.
HWND BoxWithText()
{
    // OwnVisibleWindow alone reports a box as soon as it is visible. Requiring a non-empty
    // msgbox_text keeps callers from reading an empty title or text, or from clicking a button
    // that is not yet laid out. A box whose text is still empty reads as null, so waits built on
    // this one keep polling.
    HWND box = OwnVisibleWindow(L"CMsgBoxWnd");
    return box != nullptr && !MsgBoxText(box, L"msgbox_text").empty() ? box : nullptr;
}

// Types into a control of one of the window's dialogs, as the user would.
struct DialogInput : CDialogWnd
{
    // Member pointers formed as &DialogInput::SetTextOf and &DialogInput::FindControl name
    // CDialogWnd's own members from inside a derived class. They are then applied to a CDialogWnd
    // found through a window handle. No DialogInput object is ever constructed; the struct only
    // lends its scope.
    static void Set(HWND window, LPCWSTR control, const std::wstring& text)
    {
        // A skin window's GWLP_USERDATA holds its CWindowWnd. dynamic_cast turns a window of
        // another kind, or a zero value, into null, so a handle that is not a dialog is quietly
        // skipped rather than called through.
        auto* dialog =
            dynamic_cast<CDialogWnd*>(reinterpret_cast<CalUI::CWindowWnd*>(GetWindowLongPtrW(window, GWLP_USERDATA)));
        // With no dialog, nothing is typed. The test then fails later, on what the absent input
        // did not bring about, and not here.
        if (dialog != nullptr)
            (dialog->*(&DialogInput::SetTextOf))(control, text);
    }
    // Same lookup as Set, but it returns the control itself. It gives null for a window that is
    // not a dialog or for a name the dialog does not have, and every caller checks for null before
    // using the result.
    static CalUI::CControlUI* Control(HWND window, LPCWSTR control)
    {
        auto* dialog =
            dynamic_cast<CDialogWnd*>(reinterpret_cast<CalUI::CWindowWnd*>(GetWindowLongPtrW(window, GWLP_USERDATA)));
        return dialog != nullptr ? (dialog->*(&DialogInput::FindControl))(control) : nullptr;
    }
};

// Clicks a control of one of the window's dialogs where it is laid out now.
void ClickDialogControl(HWND window, LPCWSTR control)
{
    // The control's position is read at click time rather than taken from the skin file, because
    // the sign-in dialog switches pages and lays out controls as it goes. A name the dialog lacks
    // makes the click a no-op.
    CalUI::CControlUI* target = DialogInput::Control(window, control);
    if (target == nullptr)
        return;
    // Clicks the centre of the control's client rectangle. For example, a control at left 100,
    // right 200, top 40, bottom 70 is clicked at (150, 55).
    const RECT& pos = target->GetPos();
    PostClick(window, {(pos.left + pos.right) / 2, (pos.top + pos.bottom) / 2});
}

// Ends the test program with a message when the window's thread stops taking
// messages for 15 s: a handler that never returns would otherwise hold the
// run until its time limit, and say nothing.
class HangAlarm
{
public:
    // Each round sends WM_NULL with a 1000 ms timeout. A window that is already gone counts as
    // answering, so the alarm stays quiet after the window is destroyed. silentSeconds counts
    // unanswered rounds in a row; such a round has already waited about its second and loops
    // without sleeping. An answer resets the count and is followed by a 200 ms pause.
    explicit HangAlarm(HWND window)
        : m_thread([this, window] {
              int silentSeconds = 0;
              while (!m_stop) {
                  DWORD_PTR answer = 0;
                  const bool answered =
                      SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &answer) != 0 || !IsWindow(window);
                  silentSeconds = answered ? 0 : silentSeconds + 1;
                  // m_stop is checked again so that an alarm whose owner is already being
                  // destroyed does not end the process.
                  if (silentSeconds == 15 && !m_stop) {
                      // The message is written and flushed before TerminateProcess, because
                      // terminating the process runs none of its remaining code and buffered
                      // stderr output would be lost. Exit code 1 marks the run as failed.
                      std::fputs("the main window's thread has taken no message for 15 s\n", stderr);
                      std::fflush(stderr);
                      TerminateProcess(GetCurrentProcess(), 1);
                  }
                  if (answered)
                      Sleep(200);
              }
          })
    {}
    // The stop flag is set before the join. The join can still wait for the round in progress,
    // which takes about a second at most.
    ~HangAlarm()
    {
        m_stop = true;
        m_thread.join();
    }
    HangAlarm(const HangAlarm&) = delete;
    HangAlarm& operator=(const HangAlarm&) = delete;

private:
    // m_stop is declared before m_thread, so it is initialised before the thread starts and reads
    // it. Members are built in declaration order, not in the order of the initialiser list.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The ids of the categories that the narrow own-category list shows.
std::vector<std::wstring> OwnCategoryIds(CMainWnd& window)
{
    // Each item's tag is taken as a CategoryInfo pointer, and items with a zero tag are skipped. A
    // skin without mygamelist gives an empty vector. Ids come in the list's order, which tests
    // compare exactly, as in {"3", "1"} below.
    std::vector<std::wstring> ids;
    auto* list = static_cast<CalUI::CContainerUI*>(window.FindControl(L"mygamelist"));
    for (int i = 0; list != nullptr && i < list->GetCount(); ++i) {
        if (const auto* category = reinterpret_cast<const CategoryInfo*>(list->GetItemAt(i)->GetTag()))
            ids.push_back(category->category_id);
    }
    return ids;
}

// A worker of the catalogue on a thread of the test's own, which also waits
// until the window has run what the worker queued.
class CatalogueWorker
{
public:
    // The worker runs on this thread and returns first. Then kDispatchFirstMessage is sent with a
    // 200 ms timeout, again and again, until one send is handled, the window is gone, or the owner
    // asks to stop. SendMessageTimeoutW returns zero on a timeout, so the empty loop repeats while
    // sends time out. m_done is set on every exit from the loop, so Done() also becomes true when
    // the wait was cut short.
    CatalogueWorker(void (*worker)(void*), void* param, HWND window)
        : m_thread([this, worker, param, window] {
              worker(param);
              DWORD_PTR answer = 0;
              while (!m_stop && IsWindow(window) &&
                     !SendMessageTimeoutW(window, kDispatchFirstMessage, 0, 0, SMTO_NORMAL, 200, &answer)) {
              }
              m_done = true;
          })
    {}
    // The stop flag ends the dispatch wait, and the service's faults are cleared before the join.
    // The join still waits until the worker's own call has returned.
    ~CatalogueWorker()
    {
        m_stop = true;
        RefService::ClearFaults();
        m_thread.join();
    }
    CatalogueWorker(const CatalogueWorker&) = delete;
    CatalogueWorker& operator=(const CatalogueWorker&) = delete;
    bool Done() const { return m_done; }

private:
    // Both flags are atomic because the test thread reads m_done and writes m_stop while the
    // worker thread does the opposite. As in HangAlarm, they are declared before m_thread, so they
    // exist before the thread runs.
    std::atomic<bool> m_done{false}, m_stop{false};
    std::thread m_thread;
};

// A worker that its manager holds at its start (HoldStartsOf) until the test
// lets it go.
class HeldWorker
{
public:
    // The handle is opened with SYNCHRONIZE only, which is enough to wait on it. If OpenThread
    // fails, the handle stays null and Ended() reports true.
    explicit HeldWorker(DWORD threadId) : m_id(threadId), m_thread(OpenThread(SYNCHRONIZE, FALSE, threadId)) {}
    ~HeldWorker()
    {
        if (m_thread != nullptr)
            CloseHandle(m_thread);
    }
    HeldWorker(const HeldWorker&) = delete;
    HeldWorker& operator=(const HeldWorker&) = delete;
    // Releases the held start by its thread id. The method is const because it changes nothing in
    // this object.
    void LetGo() const { CWindowMultiThreadManager::LetGo(m_id); }
    // A zero timeout polls without blocking. This matters because Ended() is called inside
    // RunFromTheLoopWhen conditions on the window's own thread.
    bool Ended() const { return m_thread == nullptr || WaitForSingleObject(m_thread, 0) == WAIT_OBJECT_0; }

private:
    DWORD m_id;
    HANDLE m_thread;
};

// The workers held now, and no further start held.
std::vector<std::shared_ptr<HeldWorker>> TakeHeldWorkers()
{
    // The hold list is emptied before the held starts are read, so no start can become held after
    // the read and be missed by it. Held starts come in the order they were made, and later tests
    // rely on that order when they treat the first element as the oldest.
    CWindowMultiThreadManager::HoldStartsOf({});
    std::vector<std::shared_ptr<HeldWorker>> held;
    for (DWORD threadId : CWindowMultiThreadManager::HeldStarts())
        held.push_back(std::make_shared<HeldWorker>(threadId));
    return held;
}

// Installs a "code" fault for the path with count 1, carrying the given code and message. The
// tests that use it expect one failed request, and at most one box, per fault.
void AddCodeFault(const char* path, int code, const char* message)
{
    Json::Value fault = RefService::Fault(path, "code");
    fault["code"] = code;
    fault["message"] = message;
    fault["count"] = 1;
    RefService::AddFault(fault);
}

// Builds a "click" notification and hands it straight to the window's Notify, without mouse
// messages. The control therefore need not sit where a posted click would land; callers pass the
// control they found by name.
void ClickOn(CMainWnd& window, CalUI::CControlUI* sender)
{
    CalUI::NotifyMsg msg;
    msg.type = L"click";
    msg.sender = sender;
    window.Notify(msg);
}

// Counts the tiles of the all-games page. There is no null check on the cast or the call, so the
// skin must hold all_game_tilelayout. Tests read 4 here for the full category list and 1 after the
// search for "星海".
int TileCount(CMainWnd& window)
{
    return static_cast<CalUI::CContainerUI*>(window.FindControl(L"all_game_tilelayout"))->GetCount();
}

// Fixture shared by every test below. Each test gets one CMainWnd, created in SetUp and run by
// ShowModal in the test body, and all its steps are chained as actions that the window's loop
// runs.
class MainWndSession : public testing::Test
{
protected:
    // The skin archive is read once per suite into a static string, and its bytes are passed to
    // SetResourceZip. The click points are then taken from the skin's layouts, so they are the
    // centres of controls as the skin places them, not positions measured on live windows.
    static void SetUpTestSuite()
    {
        archive = ScratchFolder::ReadFile(BuildTreePath(L"client\\skin\\client.zip"));
        CalUI::CWindowManagerUI::SetInstance(GetModuleHandleW(nullptr));
        CalUI::CWindowManagerUI::SetResourceZip(archive.data(), static_cast<unsigned>(archive.size()), nullptr);
        // okAlone is the OK button's centre with msgbox_cancel named as a further argument;
        // okBeside is the same button without it. Tests click okAlone on boxes that only report
        // something, and okBeside or cancel on boxes that ask a question.
        okAlone = SkinControlCentre(L"msgbox.xml", L"msgbox_ok", {L"msgbox_cancel"});
        okBeside = SkinControlCentre(L"msgbox.xml", L"msgbox_ok");
        cancel = SkinControlCentre(L"msgbox.xml", L"msgbox_cancel");
        loginButton = SkinControlCentre(L"login.xml", L"login_btn");
        userButton = SkinControlCentre(L"main.xml", L"user_btn");
        setPasswordEntry = SkinControlCentre(L"main.xml", L"usermenu_setpsd");
        signOutEntry = SkinControlCentre(L"main.xml", L"usermenu_logout");
        folderOk = SkinControlCentre(L"selpath.xml", L"ok_btn");
        passwordOk = SkinControlCentre(L"setpsd.xml", L"ok_btn");
        signOutOk = SkinControlCentre(L"logout.xml", L"ok_logout");
        removeOk = SkinControlCentre(L"viewpath.xml", L"unstall_btn");
    }

    // The window signs in with the demo user's saved token as the client
    // does at start-up.
    void SetUp() override
    {
        // Each test starts from a reset service and a settings key that holds only the saved token
        // and the user name. g_appFolder points into this test's scratch folder, so no cache or
        // configuration from one test reaches the next.
        RefService::Reset();
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\calverin");
        PutSetting("token", kDemoToken);
        PutSetting("username", "13800138000");
        g_appFolder = folder.File(L"");
        // A failed Create ends SetUp through ASSERT_NE, and the test body then does not run.
        ASSERT_NE(mainWnd.Create(nullptr, L"Calverin", 0x96CF0000, 0, 0, 0, 0, 0, nullptr), nullptr);
        mainWnd.CenterWindow();
    }

    void TearDown() override
    {
        // Clearing the hold list keeps a hold that a test left armed, for instance after an early
        // failure, from catching workers of the next test. The settings key is deleted as in
        // SetUp.
        CWindowMultiThreadManager::HoldStartsOf({});
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\calverin");
    }

    // Runs `action` from the main loop once the sign-in has started the
    // catalogue requests.
    void WhenSignedIn(std::function<void()> action)
    {
        // The condition is an exact count of one accelerator request. That is true only between
        // the first sign-in after SetUp and any later sign-in, so this helper suits only the
        // start-up sign-in. The fallback closes the window.
        RunFromTheLoopWhen([] { return RefService::Journal("/Box/Game/getSoftwares").size() == 1; }, action,
                           [this] { mainWnd.Close(0); }, 20000);
    }

    // Lets the held worker go; once it has ended and what it queued has had
    // time to land, counts the tiles and exits the client (closedByTheTest).
    void LetGoThenCountTilesAndExit(const std::shared_ptr<HeldWorker>& worker, int& tiles)
    {
        // tiles is written from a loop action after this function has returned, so it must be a
        // variable that outlives ShowModal, as the tests' locals do. closedByTheTest is set before
        // the exit is posted, so the exit that follows counts as the test's own.
        worker->LetGo();
        RunFromTheLoopWhen([worker] { return worker->Ended(); },
                           [this, &tiles] {
                               RunFromTheLoopIn(1500, [this, &tiles] {
                                   tiles = TileCount(mainWnd);
                                   closedByTheTest = true;
                                   mainWnd.PostMsg(mainWnd.GetWindowHandle(), &CMainWnd::ExitApp, 0, 0);
                               });
                           },
                           [this] { mainWnd.Close(0); }, 30000);
    }

    // Clicks `at` in the box on top once it shows, then runs `then`.
    void AnswerBox(POINT at, std::function<void()> then)
    {
        // The condition accepts any visible box, whether laid out or not. The click is posted at
        // the given point (okAlone, okBeside or cancel), and `then` runs 300 ms later, by which
        // time the box has handled it.
        RunFromTheLoopWhen([] { return OwnVisibleWindow(L"CMsgBoxWnd") != nullptr; },
                           [at, then] {
                               PostClick(OwnVisibleWindow(L"CMsgBoxWnd"), at);
                               RunFromTheLoopIn(300, then);
                           },
                           [this] { mainWnd.Close(0); });
    }

    // Title and text of a box, read through MsgBoxText from its two labels.
    struct SeenBox
    {
        std::wstring title, text;
    };
    // Runs the window from its start with the workers refused, answering each
    // box with its button, until `boxes` have come and gone; then closes it
    // unless it ended by then (closedByTheTest). Gives the boxes in turn.
    std::vector<SeenBox> RunRefusing(std::vector<CWindowMultiThreadManager::ThreadProc> refused, size_t boxes)
    {
        // Refusals are set before ShowModal, so the start-up's own workers are already refused as
        // the window starts. `answer` calls itself through a reference to the local std::function,
        // which lives until this function returns after ShowModal. Each round waits for a laid-out
        // box, records it, clicks okAlone and waits for the box to be destroyed. It then answers
        // the next box, or after the last one closes the window 800 ms later.
        CWindowMultiThreadManager::RefuseStartsOf(std::move(refused));
        std::vector<SeenBox> seen;
        std::function<void()> answer = [&] {
            RunFromTheLoopWhen([] { return BoxWithText() != nullptr; },
                               [&] {
                                   HWND box = BoxWithText();
                                   seen.push_back({MsgBoxText(box, L"msgbox_title"), MsgBoxText(box, L"msgbox_text")});
                                   PostClick(box, okAlone);
                                   RunFromTheLoopWhen([box] { return !IsWindow(box); },
                                                      [&] {
                                                          // Example with boxes set to 1: after the first box
                                                          // goes, seen.size() is 1, so the 800 ms close is
                                                          // armed. A client that ends on its own within that
                                                          // time leaves closedByTheTest false.
                                                          if (seen.size() < boxes)
                                                              answer();
                                                          else
                                                              RunFromTheLoopIn(800, [this] {
                                                                  closedByTheTest = true;
                                                                  mainWnd.Close(0);
                                                              });
                                                      },
                                                      [this] { mainWnd.Close(0); });
                               },
                               [this] { mainWnd.Close(0); });
        };
        answer();
        // ShowModal must return 0 whether the test closed the window or the client ended by
        // itself.
        EXPECT_EQ(mainWnd.ShowModal(), 0);
        // Drops the loop action that was still pending when the window ended, such as the 800 ms
        // close armed after the last box.
        DropPendingLoopAction();
        // Refusals are lifted only after the window has ended, so no worker is refused late in
        // this test or at all in the next one.
        CWindowMultiThreadManager::RefuseStartsOf({});
        return seen;
    }

    // Runs `action` from the main loop once the catalogue of the given
    // sign-in (the first unless said) has come and its tile pictures are in:
    // nothing of that start is still on its way.
    void WhenSettled(std::function<void()> action, size_t signIns = 1)
    {
        // Settled means all of these: at least `signIns` accelerator requests have been sent, the
        // search box is enabled, the all-games page is not loading, no wait window is open, and
        // the main window is enabled, so no modal window of its own is open. After a sign-out and
        // a second sign-in the journal holds 2 requests, so signIns 2 waits for the second user's
        // start instead of being met at once by the first.
        RunFromTheLoopWhen(
            [this, signIns] {
                return RefService::Journal("/Box/Game/getSoftwares").size() >= signIns &&
                       mainWnd.FindControl(L"search_key")->IsEnabled() && !mainWnd.IsAllGamesLoading() &&
                       OwnWindow(L"CWaitWnd") == nullptr && IsWindowEnabled(mainWnd.GetWindowHandle());
            },
            action, [this] { mainWnd.Close(0); }, 30000);
    }

    // Once the sign-in window on top has been shown a moment, the user (the
    // demo user unless named) signs in by number and password; then `then`
    // runs, after the window has gone.
    void SignInByPassword(std::function<void()> then, LPCWSTR mobile = L"13800138000", LPCWSTR password = L"demo1234")
    {
        // The first time the sign-in window is seen, the tick count is stored, and the condition
        // holds 300 ms later. The start tick lives in a shared_ptr because the condition is a
        // copied lambda that must keep its state across polls. Unsigned subtraction of tick counts
        // gives the right difference even when the counter wraps.
        auto since = std::make_shared<DWORD>(0);
        RunFromTheLoopWhen(
            [since] {
                if (OwnVisibleWindow(L"CLoginWnd") == nullptr)
                    return false;
                if (*since == 0)
                    *since = GetTickCount();
                return GetTickCount() - *since >= 300;
            },
            [this, then, mobile, password] {
                HWND login = OwnVisibleWindow(L"CLoginWnd");
                // mobile_code_0 and pwd_code_0 are the number and password fields of the password
                // page. The click then goes to the login button's centre taken from the skin.
                DialogInput::Set(login, L"mobile_code_0", mobile);
                DialogInput::Set(login, L"pwd_code_0", password);
                PostClick(login, loginButton);
                // `then` needs both conditions: the sign-in window destroyed and a session token
                // present. The window also goes away when the user gives up, so its absence alone
                // proves nothing.
                RunFromTheLoopWhen([login] { return !IsWindow(login) && !g_sessionData.GetToken().empty(); }, then,
                                   [this] { mainWnd.Close(0); }, 20000);
            },
            [this] { mainWnd.Close(0); }, 20000);
    }

    // Runs `action` from the main loop once the page of the category shows
    // its game rows and waits for nothing.
    void OpenGamePage(const wchar_t* categoryId, std::function<void()> action)
    {
        // The category record goes to the window by pointer through the posted call, and the test
        // keeps no pointer to it. The condition waits for rows, a finished load and an enabled
        // window, so a page whose list fails never satisfies it.
        auto* category = new CategoryInfo;
        category->category_id = categoryId;
        category->name = L"星海征途";
        mainWnd.PostMsg(mainWnd.GetWindowHandle(), &CMainWnd::OnOpenGamePage, reinterpret_cast<UINT_PTR>(category), 0);
        RunFromTheLoopWhen(
            [this] {
                auto* rows = static_cast<CalUI::CContainerUI*>(mainWnd.FindControl(L"game_list"));
                return rows->GetCount() > 0 && !mainWnd.IsGamePageLoading() &&
                       IsWindowEnabled(mainWnd.GetWindowHandle());
            },
            action, [this] { mainWnd.Close(0); }, 20000);
    }

    // Runs `action` from the main loop once the page of the category shows
    // the row of that game and waits for nothing: rows of the page before
    // may still stand when it opens.
    void OpenGamePageWithRow(const wchar_t* categoryId, const wchar_t* gameId, std::function<void()> action)
    {
        // Besides the row, this condition also waits until no wait window is open.
        auto* category = new CategoryInfo;
        category->category_id = categoryId;
        category->name = L"星海征途";
        mainWnd.PostMsg(mainWnd.GetWindowHandle(), &CMainWnd::OnOpenGamePage, reinterpret_cast<UINT_PTR>(category), 0);
        // The id is copied into a std::wstring, so the condition does not depend on the caller's
        // pointer staying valid.
        const std::wstring id = gameId;
        RunFromTheLoopWhen(
            [this, id] {
                return mainWnd.FindItemRow(RowKind::kGame, id) != nullptr && !mainWnd.IsGamePageLoading() &&
                       OwnWindow(L"CWaitWnd") == nullptr && IsWindowEnabled(mainWnd.GetWindowHandle());
            },
            action, [this] { mainWnd.Close(0); }, 20000);
    }

    // Game 101's download and install folders, made and recorded, and user
    // A's game account bound: what a download of game 101 needs. Gives the
    // download folder.
    std::wstring RecordGame101Folders()
    {
        // Both folders are created in the scratch folder, and the game_101 section of the
        // session's configuration file gets their paths with a trailing backslash. The user record
        // on the service binds a game account for software 1 to the demo user. Tests that call
        // this delete the section again after ShowModal.
        const std::wstring downloads = folder.File(L"下载");
        const std::wstring games = folder.File(L"游戏");
        CreateDirectoryW(downloads.c_str(), nullptr);
        CreateDirectoryW(games.c_str(), nullptr);
        const std::wstring ini = g_sessionData.GetConfigIniPath();
        WritePrivateProfileStringW(L"game_101", L"path", (downloads + L"\\").c_str(), ini.c_str());
        WritePrivateProfileStringW(L"game_101", L"install_path", (games + L"\\").c_str(), ini.c_str());
        Json::Value user;
        user["mobile"] = "13800138000";
        user["software_username"] = "13900139000";
        user["software_id"] = "1";
        RefService::PutUser(user);
        return downloads;
    }

    // Once the sign-in window on top has been shown a moment, runs `action`
    // with it.
    void WhenTheSignInWindowShows(std::function<void(HWND)> action)
    {
        // Uses the same 300 ms settle as SignInByPassword, but hands the window to `action` as it
        // is, for tests that drive the sign-in page by page. Its wait is given 30000.
        auto since = std::make_shared<DWORD>(0);
        RunFromTheLoopWhen(
            [since] {
                if (OwnVisibleWindow(L"CLoginWnd") == nullptr)
                    return false;
                if (*since == 0)
                    *since = GetTickCount();
                return GetTickCount() - *since >= 300;
            },
            [action] { action(OwnVisibleWindow(L"CLoginWnd")); }, [this] { mainWnd.Close(0); }, 30000);
    }

    // jiasuqi_list is cast without a check, so the skin must hold it.
    int AcceleratorRows()
    {
        return static_cast<CalUI::CContainerUI*>(mainWnd.FindControl(L"jiasuqi_list"))->GetCount();
    }

    // A test sets this just before a close or exit that it makes itself. A false value after
    // ShowModal means the client ended by some other path, and several tests assert one way or the
    // other on it.
    bool closedByTheTest = false;
    static std::string archive;
    static POINT okAlone, okBeside, cancel, loginButton, userButton, setPasswordEntry, signOutEntry, folderOk,
        passwordOk, signOutOk, removeOk;
    // folder is declared before mainWnd. Members are destroyed in reverse order, so the window
    // goes before the scratch folder that holds its files.
    ScratchFolder folder;
    CMainWnd mainWnd;
};

// Static data members declared in the class need these definitions in one translation unit.
std::string MainWndSession::archive;
POINT MainWndSession::okAlone, MainWndSession::okBeside, MainWndSession::cancel, MainWndSession::loginButton,
    MainWndSession::userButton, MainWndSession::setPasswordEntry, MainWndSession::signOutEntry,
    MainWndSession::folderOk, MainWndSession::passwordOk, MainWndSession::signOutOk, MainWndSession::removeOk;

// Declined, sign-out and exit leave the download running; confirmed, they
// stop it before the sign-in window comes or the client ends.
TEST_F(MainWndSession, SignOutAndExitAskFirstWhileADownloadRuns)
{
    // The confirmed sign-out comes last, because it ends the session and opens the sign-in window,
    // which play() then closes to end the client.
    struct Case
    {
        const char* what;
        bool exit;  // the tray's exit, else sign-out
        bool confirm;
    } cases[] = {
        {"sign-out declined", false, false},
        {"exit declined", true, false},
        {"sign-out confirmed", false, true},
    };
    // The task is created before the sign-in, and its IsRunning() is what each case reads after
    // its answer.
    StandInTask task;
    struct Seen
    {
        bool running = false, loginShown = false;
        std::wstring token;
    } seen[3];
    // play(i) arms the answer and then asks the question. Each answer's 700 ms reading calls
    // play(i + 1), so the cases run strictly one after another inside one ShowModal.
    std::function<void(size_t)> play = [&](size_t i) {
        if (i == std::size(cases)) {
            // Closing the sign-in window with SC_CLOSE ends the client, and ShowModal returns.
            PostMessageW(OwnVisibleWindow(L"CLoginWnd"), WM_SYSCOMMAND, SC_CLOSE, 0);
            return;
        }
        // The answer is pending before the question: the box's own loop runs it.
        AnswerBox(cases[i].confirm ? okBeside : cancel, [&, i] {
            RunFromTheLoopIn(700, [&, i] {
                // 700 ms after the answer, the case records the task's state, whether the sign-in
                // window is up, and the saved token.
                seen[i] = {task.IsRunning(), OwnVisibleWindow(L"CLoginWnd") != nullptr, Setting(L"token")};
                play(i + 1);
            });
        });
        // Exit goes through a posted ExitApp call, while sign-out is a direct call from the
        // running loop action.
        if (cases[i].exit)
            mainWnd.PostMsg(mainWnd.GetWindowHandle(), &CMainWnd::ExitApp, 0, 0);
        else
            mainWnd.Logout();
    };
    WhenSignedIn([&] { play(0); });
    EXPECT_EQ(mainWnd.ShowModal(), 0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        // Declined leaves the task running, no sign-in window, and the demo token saved. Confirmed
        // stops the task, shows the sign-in window and clears the token.
        EXPECT_EQ(seen[i].running, !cases[i].confirm);
        EXPECT_EQ(seen[i].loginShown, cases[i].confirm);
        EXPECT_EQ(seen[i].token, cases[i].confirm ? L"" : L"5f0c2a9e7b1d4c38a6e2f9d1b0c7a345");
    }
}

TEST_F(MainWndSession, TwoExpiredReportsBringOneSignInWindowWithoutAQuestion)
{
    // The task runs when the expiries arrive. Afterwards it is expected to be stopped, even though
    // no box was answered.
    StandInTask task;
    int logins = 0, boxes = -1;
    bool running = true;
    WhenSignedIn([&] {
        // Both expiries are queued before either one runs, so the second is handled after the
        // first has begun ending the session.
        mainWnd.PostMsg(mainWnd.GetWindowHandle(), &CMainWnd::OnSessionExpired, 0, 0);
        mainWnd.PostMsg(mainWnd.GetWindowHandle(), &CMainWnd::OnSessionExpired, 0, 0);
        RunFromTheLoopWhen([] { return OwnVisibleWindow(L"CLoginWnd") != nullptr; },
                           [&] {
                               RunFromTheLoopIn(500, [&] {
                                   // Windows of each class are counted across the whole process,
                                   // not only the one on top, so a second sign-in window or any
                                   // box would show in these numbers.
                                   logins = WindowCountOf(GetCurrentProcessId(), L"CLoginWnd");
                                   boxes = WindowCountOf(GetCurrentProcessId(), L"CMsgBoxWnd");
                                   running = task.IsRunning();
                                   PostMessageW(OwnVisibleWindow(L"CLoginWnd"), WM_SYSCOMMAND, SC_CLOSE, 0);
                               });
                           },
                           [&] { mainWnd.Close(0); });
    });
    EXPECT_EQ(mainWnd.ShowModal(), 0);
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(boxes, 0);
    EXPECT_FALSE(running);
    // Both saved values, token and token2, must be gone after the expiries.
    EXPECT_EQ(Setting(L"token"), L"");
    EXPECT_EQ(Setting(L"token2"), L"");
}

// The service's message and the worker's own text each get their box; then
// the sign-in window, without a question while a download runs.
TEST_F(MainWndSession, ADownloadAddressRefusedForAnExpiredSessionSignsInAgain)
{
    // The fault answers the download-address request with code 10013 and the service's message.
    Json::Value fault = RefService::Fault("/Box/Game/getEncryLink", "code");
    fault["code"] = 10013;
    fault["message"] = "登录已失效";
    RefService::AddFault(fault);
    StandInTask task;
    std::set<HWND> answeredBoxes;
    bool loginShown = false, running = true;
    std::function<void()> answerUntilSignIn = [&] {
        // Each round waits for either a box or the sign-in window. The sign-in window ends the
        // rounds: the task's state is read and the window is closed, which ends the client.
        RunFromTheLoopWhen([] { return OwnVisibleWindow(L"CMsgBoxWnd") != nullptr || OwnVisibleWindow(L"CLoginWnd"); },
                           [&] {
                               if (HWND login = OwnVisibleWindow(L"CLoginWnd")) {
                                   loginShown = true;
                                   running = task.IsRunning();
                                   PostMessageW(login, WM_SYSCOMMAND, SC_CLOSE, 0);
                                   return;
                               }
                               // A box still up after the last click is
                               // clicked again, not counted again.
                               HWND box = OwnVisibleWindow(L"CMsgBoxWnd");
                               answeredBoxes.insert(box);
                               PostClick(box, okAlone);
                               // The next round comes 500 ms after each click, which gives a box
                               // time to close or the next one to open.
                               RunFromTheLoopIn(500, answerUntilSignIn);
                           },
                           [&] { mainWnd.Close(0); });
    };
    std::thread worker;
    WhenSignedIn([&] {
        // GetEncryLink is called on its own thread, as a worker would call it, while the main loop
        // answers the boxes it brings. The thread is joined only after ShowModal, and only if
        // WhenSignedIn ever ran its action.
        worker = std::thread([] { g_sessionData.GetEncryLink<g_mainWnd>("https://example.invalid/a.zip", L"1"); });
        answerUntilSignIn();
    });
    EXPECT_EQ(mainWnd.ShowModal(), 0);
    if (worker.joinable())
        worker.join();
    EXPECT_EQ(answeredBoxes.size(), 2u);
    EXPECT_TRUE(loginShown);
    EXPECT_FALSE(running);
}

// As their workers queue them: each failure shows one box and leaves the
// signed-in window as it was.
TEST_F(MainWndSession, QueuedListFailuresShowABoxEachAndChangeNothing)
{
    using Handler = void (CMainWnd::*)(UINT_PTR, UINT_PTR);
    // The three failure handlers share the signature (UINT_PTR, UINT_PTR), so one table drives
    // them all. Each is posted with a newly allocated message text as its second argument.
    const Handler handlers[] = {&CMainWnd::OnGameListFailed, &CMainWnd::OnPluginListFailed,
                                &CMainWnd::OnAddMyGameFailed};
    int boxes = 0;
    bool loginShown = false;
    std::function<void(size_t)> play = [&](size_t i) {
        if (i == std::size(handlers)) {
            loginShown = OwnVisibleWindow(L"CLoginWnd") != nullptr;
            mainWnd.Close(0);
            return;
        }
        mainWnd.PostMsg(mainWnd.GetWindowHandle(), handlers[i], 0,
                        reinterpret_cast<UINT_PTR>(new std::wstring(L"列表暂时不可用")));
        // AnswerBox is armed after the post and is still in time, because the posted call only
        // opens its box when the loop runs it.
        AnswerBox(okAlone, [&, i] {
            ++boxes;
            play(i + 1);
        });
    };
    WhenSignedIn([&] { play(0); });
    EXPECT_EQ(mainWnd.ShowModal(), 0);
    // Three boxes answered, no sign-in window, and the demo token still saved: the failures did
    // not touch the session.
    EXPECT_EQ(boxes, 3);
    EXPECT_FALSE(loginShown);
    EXPECT_EQ(Setting(L"token"), L"5f0c2a9e7b1d4c38a6e2f9d1b0c7a345");
}

// A step of the start whose worker cannot start ends as its request without
// an answer: its box, and what follows that box.
TEST_F(MainWndSession, AVersionCheckThatCannotStartShowsItsBoxAndTheClientStaysUp)
{
    // Only the version check's worker is refused, and one box is awaited. No configuration or
    // login request reaches the service, so the start-up stops at that step. closedByTheTest true
    // shows the client was still up when the test closed it.
    const std::vector<SeenBox> seen = RunRefusing({&CheckVersionThread<g_mainWnd>}, 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, L"检查更新失败，请下载最新版本！");
    EXPECT_TRUE(closedByTheTest) << "the client stays up";
    EXPECT_EQ(RefService::Journal("/Box/Config/getConfig").size(), 0u);
    EXPECT_EQ(RefService::Journal("/Box/User/login").size(), 0u);
}

TEST_F(MainWndSession, AConfigurationRequestThatCannotStartEndsTheClientAfterItsBox)
{
    // closedByTheTest false means the client ended by itself after the box was answered, before
    // the 800 ms close that RunRefusing armed.
    const std::vector<SeenBox> seen = RunRefusing({&GetConfigThread<g_mainWnd>}, 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, L"初始化失败");
    EXPECT_EQ(seen[0].text, L"配置数据获取失败！");
    EXPECT_FALSE(closedByTheTest);
    EXPECT_EQ(RefService::Journal("/Box/User/login").size(), 0u);
}

TEST_F(MainWndSession, CatalogueRequestsThatCannotStartAfterTheSignInShowTheirBoxes)
{
    // The three catalogue workers that follow the sign-in are all refused. The boxes are compared
    // as a set of title and text pairs, so the comparison does not depend on the order the boxes
    // came in.
    const std::vector<SeenBox> seen = RunRefusing(
        {&GetGamesCategoryThread<g_mainWnd>, &OwnerGamesCategoryThread<g_mainWnd>, &GetSoftwaresThread<g_mainWnd>}, 3);
    std::set<std::pair<std::wstring, std::wstring>> boxes;
    for (const SeenBox& box : seen)
        boxes.insert({box.title, box.text});
    EXPECT_EQ(boxes, (std::set<std::pair<std::wstring, std::wstring>>{
                         {L"游戏分类列表获取失败", L"游戏分类列表获取失败！"},
                         {L"我的游戏列表获取失败", L"我的游戏分类列表获取失败！"},
                         {L"加速器列表获取失败", L"加速器列表获取失败！"},
                     }));
    // The saved token still matches, so a worker that could not start does not end the session.
    EXPECT_EQ(Setting(L"token"), L"5f0c2a9e7b1d4c38a6e2f9d1b0c7a345");
}

// The codes of an expired session drop it only where the request needs the
// user's token; the other lists show their box and change nothing.
TEST_F(MainWndSession, ExpiredCodesSignOutOnlyFromTheOwnCategoryRequests)
{
    // These are the three triggers. Posting OnOpenGamePage for category 1 serves the getGames and
    // getGamesPlugins cases. Posting OnLoginDone serves the category, accelerator and own-category
    // cases. search types "星海" and searches.
    const auto openGamePage = [this] {
        auto* category = new CategoryInfo;
        category->category_id = L"1";
        category->name = L"星海征途";
        mainWnd.PostMsg(mainWnd.GetWindowHandle(), &CMainWnd::OnOpenGamePage, reinterpret_cast<UINT_PTR>(category), 0);
    };
    const auto signedIn = [this] { mainWnd.PostMsg(mainWnd.GetWindowHandle(), &CMainWnd::OnLoginDone, 0, 0); };
    const auto search = [this] {
        mainWnd.FindControl(L"search_key")->SetText(L"星海");
        mainWnd.SearchGames();
    };
    struct Case
    {
        const char* path;
        int code;
        std::function<void()> request;
        const wchar_t* title;
        bool signsOut;
    };
    // Codes 10011 and 10016 on each list show their box and keep the session; only
    // ownerGamesCategory with 10016 signs out. That case is last because it leaves the sign-in
    // window up, which play() closes to end the client.
    const Case cases[] = {
        {"/Box/Game/getGames", 10011, openGamePage, L"游戏列表获取失败", false},
        {"/Box/Game/getGames", 10016, openGamePage, L"游戏列表获取失败", false},
        {"/Box/Game/getGamesPlugins", 10011, openGamePage, L"插件列表获取失败", false},
        {"/Box/Game/getGamesPlugins", 10016, openGamePage, L"插件列表获取失败", false},
        {"/Box/Game/getGamesCategory", 10011, signedIn, L"游戏分类列表获取失败", false},
        {"/Box/Game/getGamesCategory", 10016, signedIn, L"游戏分类列表获取失败", false},
        {"/Box/Game/searchGamesCategory", 10011, search, L"游戏分类列表获取失败", false},
        {"/Box/Game/searchGamesCategory", 10016, search, L"游戏分类列表获取失败", false},
        {"/Box/Game/getSoftwares", 10011, signedIn, L"加速器列表获取失败", false},
        {"/Box/Game/getSoftwares", 10016, signedIn, L"加速器列表获取失败", false},
        {"/Box/Game/ownerGamesCategory", 10016, signedIn, L"我的游戏列表获取失败", true},
    };
    struct Seen
    {
        std::wstring title, text, token, savedToken;
        bool running = false, loginShown = false;
    };
    std::vector<Seen> seen(std::size(cases));
    StandInTask task;
    std::function<void(size_t)> play = [&](size_t i) {
        if (i == std::size(cases)) {
            PostMessageW(OwnVisibleWindow(L"CLoginWnd"), WM_SYSCOMMAND, SC_CLOSE, 0);
            return;
        }
        // Each case installs its own fault, with count 1, just before its request. Every box
        // carries the same message, which the expectations check.
        Json::Value fault = RefService::Fault(cases[i].path, "code");
        fault["code"] = cases[i].code;
        fault["message"] = "登录状态已失效";
        fault["count"] = 1;
        RefService::AddFault(fault);
        RunFromTheLoopWhen([] { return BoxWithText() != nullptr; },
                           [&, i] {
                               HWND box = BoxWithText();
                               seen[i].title = MsgBoxText(box, L"msgbox_title");
                               seen[i].text = MsgBoxText(box, L"msgbox_text");
                               PostClick(box, okAlone);
                               // What a dropped session would do comes with
                               // the box's end: the sign-in window, at once.
                               RunFromTheLoopWhen(
                                   [&, i] {
                                       // For a case that signs out, the wait also needs the
                                       // sign-in window. The readings 500 ms later therefore see
                                       // the session's end, not the moment between the box and the
                                       // window.
                                       return OwnVisibleWindow(L"CMsgBoxWnd") == nullptr &&
                                              (!cases[i].signsOut || OwnVisibleWindow(L"CLoginWnd") != nullptr);
                                   },
                                   [&, i] {
                                       RunFromTheLoopIn(500, [&, i] {
                                           // The session's token and the registry's saved token
                                           // are both read, and a case passes only when both match
                                           // its expectation.
                                           seen[i].token = Utf8ToWide(g_sessionData.GetToken());
                                           seen[i].savedToken = Setting(L"token");
                                           seen[i].running = task.IsRunning();
                                           seen[i].loginShown = OwnVisibleWindow(L"CLoginWnd") != nullptr;
                                           play(i + 1);
                                       });
                                   },
                                   [this] { mainWnd.Close(0); });
                           },
                           [this] { mainWnd.Close(0); });
        cases[i].request();
    };
    WhenSignedIn([&] { play(0); });
    EXPECT_EQ(mainWnd.ShowModal(), 0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The trace reads like "/Box/Game/getGames 10011" and names the case that failed.
        SCOPED_TRACE(std::string(cases[i].path) + " " + std::to_string(cases[i].code));
        EXPECT_EQ(seen[i].title, cases[i].title);
        EXPECT_EQ(seen[i].text, L"登录状态已失效");
        EXPECT_EQ(seen[i].loginShown, cases[i].signsOut);
        EXPECT_EQ(seen[i].running, !cases[i].signsOut);
        EXPECT_EQ(seen[i].token, cases[i].signsOut ? L"" : L"5f0c2a9e7b1d4c38a6e2f9d1b0c7a345");
        EXPECT_EQ(seen[i].savedToken, cases[i].signsOut ? L"" : L"5f0c2a9e7b1d4c38a6e2f9d1b0c7a345");
    }
}

// The service refuses the own categories for an expired session while the
// binding window is open: the window closes with 0, the sign-in window
// comes, and the window's thread goes on taking messages.
TEST_F(MainWndSession, AnExpiryWhileTheBindingWindowIsOpenClosesItAndTheSignInComes)
{
    // HangAlarm watches the window's thread for the whole test. OpenBindingWindow below runs
    // inside a loop action, and if the expiry left that thread stuck, the process ends after 15 s
    // with a message.
    HangAlarm alarm(mainWnd.GetWindowHandle());
    bool bound = true, loginShown = false, bindingGone = false;
    // "unread" differs from both possible values, so a reading that never happened fails the
    // comparison.
    std::wstring savedToken = L"unread";
    std::thread worker;
    WhenSettled([&] {
        // The chain is armed before OpenBindingWindow is called at the end of this action, and it
        // runs while the binding window is open.
        RunFromTheLoopWhen([] { return OwnVisibleWindow(L"CBindUsrWnd") != nullptr; },
                           [&] {
                               Json::Value fault = RefService::Fault("/Box/Game/ownerGamesCategory", "code");
                               fault["code"] = 10011;
                               fault["message"] = "登录已失效";
                               fault["count"] = 1;
                               RefService::AddFault(fault);
                               // OwnerGamesCategoryThread runs on a thread of the test's own with
                               // a null parameter and meets the 10011 fault. The thread is joined
                               // after ShowModal.
                               worker = std::thread([] { OwnerGamesCategoryThread<g_mainWnd>(nullptr); });
                               RunFromTheLoopWhen([] { return BoxWithText() != nullptr; },
                                                  [&] {
                                                      PostClick(BoxWithText(), okAlone);
                                                      RunFromTheLoopWhen(
                                                          [] { return OwnVisibleWindow(L"CLoginWnd") != nullptr; },
                                                          [&] {
                                                              loginShown = true;
                                                              bindingGone = OwnWindow(L"CBindUsrWnd") == nullptr;
                                                              savedToken = Setting(L"token");
                                                              PostMessageW(OwnVisibleWindow(L"CLoginWnd"),
                                                                           WM_SYSCOMMAND, SC_CLOSE, 0);
                                                          },
                                                          [this] { mainWnd.Close(0); });
                                                  },
                                                  [this] { mainWnd.Close(0); });
                           },
                           [this] { mainWnd.Close(0); });
        // bound keeps the binding window's result, which is expected to be false once the expiry
        // has closed the window.
        bound = mainWnd.OpenBindingWindow();
    });
    EXPECT_EQ(mainWnd.ShowModal(), 0);
    DropPendingLoopAction();
    // joinable is checked because the thread starts only once the binding window has shown.
    if (worker.joinable())
        worker.join();
    EXPECT_FALSE(bound);
    EXPECT_TRUE(loginShown);
    EXPECT_TRUE(bindingGone);
    EXPECT_EQ(savedToken, L"");
}

// A window that the ended session opened closes with it; once the user has
// signed in again, its OK (were it still there) would act for the new
// session: a download that skipped its checks, the new account's password,
// the fresh session signed out, a removal of an installed game.
TEST_F(MainWndSession, WindowsOfAnEndedSessionCloseAndActForNoOther)
{
    // The download folder recorded for game 101 also serves game 102, and the configuration path
    // is kept so that both sections can be deleted after ShowModal.
    const std::wstring downloads = RecordGame101Folders();
    const std::wstring ini = g_sessionData.GetConfigIniPath();
    // Game 102 is installed: its row's view button opens the removal's
    // folder window.
    const std::wstring installed = folder.File(L"已安装");
    CreateDirectoryW(installed.c_str(), nullptr);
    // A two-byte file is game 102's installed program. The removal case counts as having acted
    // once this file is gone.
    const std::wstring installedProgram = installed + L"\\XingHai.exe";
    folder.WriteFile(L"已安装\\XingHai.exe", "MZ");
    // Game 102 shares the download folder with game 101 and has its own install folder in the
    // scratch folder.
    WritePrivateProfileStringW(L"game_102", L"path", (downloads + L"\\").c_str(), ini.c_str());
    WritePrivateProfileStringW(L"game_102", L"install_path", (installed + L"\\").c_str(), ini.c_str());
    WritePrivateProfileStringW(L"game_102", L"installed", L"1", ini.c_str());
    // requestsTo(path) gives a counter over the journal's requests to that path. A case's count is
    // read before its window opens and again after the new sign-in; any growth means its OK acted.
    const auto requestsTo = [](const char* path) { return [path] { return RefService::Journal(path).size(); }; };

    struct Case
    {
        const char* what;
        LPCWSTR windowClass;
        // From the main loop: opens the window, calling `armed` just before
        // what runs the window's loop.
        std::function<void(std::function<void()> armed)> open;
        std::function<void(HWND)> accept;
        std::function<size_t()> actions;  // grows with what its OK would do
    };
    // Each case reaches its window by the user's own route: the first row's download button, one
    // of the user menu's entries, or game 102's view button.
    const Case cases[] = {
        {"folder window", L"CSetPathWnd",
         [this](std::function<void()> armed) {
             auto* category = new CategoryInfo;
             category->category_id = L"1";
             category->name = L"星海征途";
             mainWnd.PostMsg(mainWnd.GetWindowHandle(), &CMainWnd::OnOpenGamePage, reinterpret_cast<UINT_PTR>(category),
                             0);
             RunFromTheLoopWhen(
                 [this] {
                     auto* rows = static_cast<CalUI::CContainerUI*>(mainWnd.FindControl(L"game_list"));
                     return rows->GetCount() > 0 && !mainWnd.IsGamePageLoading() &&
                            IsWindowEnabled(mainWnd.GetWindowHandle());
                 },
                 [this, armed] {
                     auto* row = static_cast<CalUI::CContainerUI*>(
                         static_cast<CalUI::CContainerUI*>(mainWnd.FindControl(L"game_list"))->GetItemAt(0));
                     armed();
                     mainWnd.OnGameDownloadClick(row->GetItemAt(6));
                 },
                 [this] { mainWnd.Close(0); }, 20000);
         },
         [](HWND window) { PostClick(window, folderOk); }, requestsTo("/files/packages/xinghai_full.zip")},
        {"set-password window", L"CSetPsdWnd",
         [this](std::function<void()> armed) {
             PostClick(mainWnd.GetWindowHandle(), userButton);
             // The menu gets 500 ms after the user button's click before its entry is clicked.
             RunFromTheLoopIn(500, [this, armed] {
                 PostClick(mainWnd.GetWindowHandle(), setPasswordEntry);
                 armed();
             });
         },
         [](HWND window) {
             DialogInput::Set(window, L"pwd1_code", L"neu12345");
             DialogInput::Set(window, L"pwd2_code", L"neu12345");
             PostClick(window, passwordOk);
         },
         requestsTo("/Box/User/setPass")},
        {"sign-out confirmation", L"CLogoutWnd",
         [this](std::function<void()> armed) {
             PostClick(mainWnd.GetWindowHandle(), userButton);
             RunFromTheLoopIn(500, [this, armed] {
                 PostClick(mainWnd.GetWindowHandle(), signOutEntry);
                 armed();
             });
         },
         [](HWND window) { PostClick(window, signOutOk); }, [] { return size_t(0); }},
        {"removal's folder window", L"CViewPathWnd",
         [this](std::function<void()> armed) {
             OpenGamePageWithRow(L"1", L"102", [this, armed] {
                 auto* row = static_cast<CalUI::CContainerUI*>(mainWnd.FindItemRow(RowKind::kGame, L"102"));
                 armed();
                 mainWnd.UninstallGame(row->GetItemAt(static_cast<int>(RowChild::kView)));
             });
         },
         [](HWND window) { PostClick(window, removeOk); },
         [installedProgram] { return FileExists(installedProgram) ? size_t(0) : size_t(1); }},
    };
    struct Seen
    {
        // Each field starts at the value that fails its expectation, so a case that never reached
        // its reading fails rather than passing by default.
        bool closedWithTheSession = false, stillThere = true, loginAgain = true, acted = true;
        std::wstring token;
    };
    std::vector<Seen> seen(std::size(cases));
    // play(i) runs case i, then waits for the window to settle before case i + 1. After the last
    // case the test closes the window itself.
    std::function<void(size_t)> play = [&](size_t i) {
        if (i == std::size(cases)) {
            closedByTheTest = true;
            mainWnd.Close(0);
            return;
        }
        // The count is read before the window opens. The comparison after the new sign-in shows
        // whether anything the window can do happened since then.
        const size_t requestsBefore = cases[i].actions();
        auto shownSince = std::make_shared<DWORD>(0);
        cases[i].open([&, i, requestsBefore, shownSince] {
            RunFromTheLoopWhen(
                [&, i, shownSince] {
                    // A window must have been visible for 300 ms, measured from the first poll
                    // that sees it, before the session is ended under it.
                    if (OwnVisibleWindow(cases[i].windowClass) == nullptr)
                        return false;
                    if (*shownSince == 0)
                        *shownSince = GetTickCount();
                    return GetTickCount() - *shownSince >= 300;
                },
                [&, i, requestsBefore] {
                    HWND window = OwnVisibleWindow(cases[i].windowClass);
                    // The expiry is posted while the window is open, and the demo user then signs
                    // in again by password, which starts the next session.
                    mainWnd.PostMsg(mainWnd.GetWindowHandle(), &CMainWnd::OnSessionExpired, 0, 0);
                    SignInByPassword([&, i, window, requestsBefore] {
                        // A window still there after the new sign-in gets its OK clicked, so the
                        // readings show whether it would act for the new session.
                        seen[i].closedWithTheSession = !IsWindow(window);
                        if (IsWindow(window))
                            cases[i].accept(window);
                        // 1500 ms are left for whatever that OK started to reach the service or
                        // the window.
                        RunFromTheLoopIn(1500, [&, i, window, requestsBefore] {
                            seen[i].stillThere = IsWindow(window) != FALSE;
                            seen[i].loginAgain = OwnVisibleWindow(L"CLoginWnd") != nullptr;
                            seen[i].token = Utf8ToWide(g_sessionData.GetToken());
                            seen[i].acted = cases[i].actions() != requestsBefore;
                            // A sign-in window that is back after that time is closed. That ends
                            // the client, so the remaining cases never run and keep their failing
                            // defaults.
                            if (HWND login = OwnVisibleWindow(L"CLoginWnd")) {
                                PostMessageW(login, WM_CLOSE, 0, 0);
                                return;
                            }
                            // The default signIns of 1 is already met, so this wait is for
                            // loading, wait windows and modal windows to end before the next case.
                            WhenSettled([&, i] { play(i + 1); });
                        });
                    });
                },
                [this] { mainWnd.Close(0); }, 20000);
        });
    };
    WhenSettled([&] { play(0); });
    EXPECT_EQ(mainWnd.ShowModal(), 0);
    DropPendingLoopAction();
    // Passing a null key and value deletes the whole section, so game_101 and game_102 leave
    // nothing in the configuration.
    WritePrivateProfileStringW(L"game_101", nullptr, nullptr, ini.c_str());
    WritePrivateProfileStringW(L"game_102", nullptr, nullptr, ini.c_str());
    EXPECT_TRUE(closedByTheTest) << "the client ended on its own";
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_TRUE(seen[i].closedWithTheSession);
        EXPECT_FALSE(seen[i].stillThere);
        EXPECT_FALSE(seen[i].acted);
        EXPECT_FALSE(seen[i].loginAgain);
        EXPECT_EQ(seen[i].token, L"5f0c2a9e7b1d4c38a6e2f9d1b0c7a345");
    }
}

// A failed download address reports an expired session; while its box is
// open the session ends by another report and the user signs in again. The
// box's end drops nothing: the new session stays.
TEST_F(MainWndSession, AnErrorBoxOfAnEndedSessionLeavesTheNextSignedIn)
{
    bool loginAfter = true;
    std::wstring token, savedToken;
    // The error box comes from OnServerError, queued with code 10013 at the end of this action;
    // the chain is armed first.
    WhenSettled([&] {
        RunFromTheLoopWhen([] { return BoxWithText() != nullptr; },
                           [&] {
                               HWND box = BoxWithText();
                               // While the box is still open, the session ends through another
                               // report and the demo user signs in again. Only then is the old box
                               // answered.
                               mainWnd.PostMsg(mainWnd.GetWindowHandle(), &CMainWnd::OnSessionExpired, 0, 0);
                               SignInByPassword([&, box] {
                                   PostClick(box, okAlone);
                                   RunFromTheLoopWhen([box] { return !IsWindow(box); },
                                                      [&] {
                                                          // The readings are taken 1500 ms after the box is
                                                          // gone. A sign-in window at that point means the
                                                          // box's end dropped the new session; it is closed to
                                                          // end the client. Otherwise the test closes the main
                                                          // window.
                                                          RunFromTheLoopIn(1500, [&] {
                                                              loginAfter = OwnVisibleWindow(L"CLoginWnd") != nullptr;
                                                              token = Utf8ToWide(g_sessionData.GetToken());
                                                              savedToken = Setting(L"token");
                                                              if (HWND login = OwnVisibleWindow(L"CLoginWnd"))
                                                                  PostMessageW(login, WM_CLOSE, 0, 0);
                                                              else
                                                                  mainWnd.Close(0);
                                                          });
                                                      },
                                                      [this] { mainWnd.Close(0); });
                               });
                           },
                           [this] { mainWnd.Close(0); });
        QueueMessage(&mainWnd, &CMainWnd::OnServerError, 10013, L"登录已失效");
    });
    EXPECT_EQ(mainWnd.ShowModal(), 0);
    DropPendingLoopAction();
    EXPECT_FALSE(loginAfter);
    EXPECT_EQ(token, L"5f0c2a9e7b1d4c38a6e2f9d1b0c7a345");
    EXPECT_EQ(savedToken, L"5f0c2a9e7b1d4c38a6e2f9d1b0c7a345");
}

// A handler that began after an expired session's windows had closed, but
// before the sign-in window came, belongs to no user: once the next user
// has signed in it may no longer act.
TEST_F(MainWndSession, AHandlerBegunBeforeTheSignInWindowCameHoldsNoLongerAfterTheSignIn)
{
    // The scope is held in an optional so that it can begin after the expiry and be released
    // before the window closes.
    std::optional<CMainWnd::SessionScope> begunMeanwhile;
    bool holdsAfterTheSignIn = true;
    WhenSettled([&] {
        {
            // The inner block gives the expiry a scope of its own, which ends before
            // begunMeanwhile begins. begunMeanwhile therefore starts after the expiry and before
            // any sign-in.
            const CMainWnd::SessionScope expiring(mainWnd);
            mainWnd.OnSessionExpired(0, 0);
        }
        begunMeanwhile.emplace(mainWnd);
        SignInByPassword([&] {
            // Holds() is read once the demo user has signed in again, and it is expected to be
            // false. The scope is then released before the window closes.
            holdsAfterTheSignIn = begunMeanwhile->Holds();
            begunMeanwhile.reset();
            closedByTheTest = true;
            mainWnd.Close(0);
        });
    });
    EXPECT_EQ(mainWnd.ShowModal(), 0);
    DropPendingLoopAction();
    EXPECT_TRUE(closedByTheTest) << "the sign-in did not come";
    EXPECT_FALSE(holdsAfterTheSignIn);
}

// Two requests of the demo user's session are held by the service while the
// user signs out and another user signs in: an own category added, and one
// refused because the session has expired meanwhile. Their answers come in
// the next session and change nothing there: no added category, no box, no
// sign-in window. The own categories of the user who signed out went with
// the sign-out.
TEST_F(MainWndSession, RepliesOfAnEndedSessionChangeNothingInTheNext)
{
    // The token that the other user's sign-in is expected to give; the session's token at the exit
    // must equal it.
    const char otherToken[] = "a81e4d6c2f0b9e3d7c5a1f8e4b2d6c90";
    Json::Value user;
    user["mobile"] = "13800138000";
    // The demo user owns category 1 and the other user owns category 2. These are the lists the
    // own-category panel should show for each session.
    user["own_categories"].append("1");
    RefService::PutUser(user);
    Json::Value other;
    other["mobile"] = "13900139000";
    other["own_categories"].append("2");
    RefService::PutUser(other);
    const auto addOwnCategory = [](const wchar_t* id) {
        // The add record takes the session's token when it is made, so both adds carry the demo
        // user's token, even the one that is refused.
        auto* add = new OwnCategoryAdd{CategoryInfo{}, g_sessionData.GetToken()};
        add->category.category_id = id;
        add->category.name = L"星海征途";
        return add;
    };
    // The handle is taken before any step, for the workers' dispatch waits and for the final exit.
    const HWND window = mainWnd.GetWindowHandle();
    std::unique_ptr<CatalogueWorker> added, refused;
    std::vector<std::wstring> idsSignedOut = {L"unread"}, idsAfter;
    bool loginAfter = true, boxAfter = true;
    std::string tokenAfter;
    const auto fail = [this] { mainWnd.Close(0); };
    WhenSettled([&] {
        // The stall fault holds the service's answer to the first add for 120 s, far longer than
        // the sign-out and sign-in take.
        Json::Value held = RefService::Fault("/Box/Game/addOwnerGamesCategory", "stall");
        held["seconds"] = 120;
        RefService::AddFault(held);
        added =
            std::make_unique<CatalogueWorker>(&AddOwnerGamesCategoryThread<g_mainWnd>, addOwnCategory(L"3"), window);
        // The journal shows that the first add has arrived, and only then does the demo user's
        // token change on the service.
        RunFromTheLoopWhen(
            [] { return RefService::Journal("/Box/Game/addOwnerGamesCategory").size() >= 1; },
            [&] {
                // The service forgets the token: the next request is refused.
                Json::Value expired;
                expired["mobile"] = "13800138000";
                // Any token other than the demo one makes the service refuse the demo session's
                // next request.
                expired["token"] = "0123456789abcdef0123456789abcdef";
                RefService::PutUser(expired);
                refused = std::make_unique<CatalogueWorker>(&AddOwnerGamesCategoryThread<g_mainWnd>,
                                                            addOwnCategory(L"4"), window);
                // Once the second add has reached the service, the demo user signs out at the end
                // of this action, with the sign-in wait armed first.
                RunFromTheLoopWhen(
                    [] { return RefService::Journal("/Box/Game/addOwnerGamesCategory").size() >= 2; },
                    [&] {
                        RunFromTheLoopWhen(
                            [] { return OwnVisibleWindow(L"CLoginWnd") != nullptr; },
                            [&] {
                                // This is read while the sign-in window is up; the signed-out
                                // user's own categories are expected to be gone already.
                                idsSignedOut = OwnCategoryIds(mainWnd);
                                SignInByPassword(
                                    [&] {
                                        RunFromTheLoopWhen(
                                            [&] { return OwnCategoryIds(mainWnd) == std::vector<std::wstring>{L"2"}; },
                                            [&] {
                                                // Faults are cleared only after the other user's
                                                // list shows, so the held answers come in the next
                                                // session.
                                                RefService::ClearFaults();
                                                RunFromTheLoopWhen(
                                                    [&] { return added->Done() && refused->Done(); },
                                                    [&] {
                                                        // Both workers have returned and their queued calls
                                                        // have run. The panel, the sign-in window, any box
                                                        // and the token are now read for the next session.
                                                        idsAfter = OwnCategoryIds(mainWnd);
                                                        loginAfter = OwnVisibleWindow(L"CLoginWnd") != nullptr;
                                                        boxAfter = OwnWindow(L"CMsgBoxWnd") != nullptr;
                                                        tokenAfter = g_sessionData.GetToken();
                                                        closedByTheTest = true;
                                                        // ExitApp is posted with the handle captured at the
                                                        // start.
                                                        mainWnd.PostMsg(window, &CMainWnd::ExitApp, 0, 0);
                                                    },
                                                    fail, 30000);
                                            },
                                            fail, 20000);
                                    },
                                    L"13900139000", L"mima5678");
                            },
                            fail);
                        mainWnd.Logout();
                    },
                    fail);
            },
            fail);
    });
    EXPECT_EQ(mainWnd.ShowModal(), 0);
    DropPendingLoopAction();
    // The workers are joined after the window has ended, and their dispatch waits stop once
    // IsWindow fails.
    added.reset();
    refused.reset();
    EXPECT_TRUE(closedByTheTest) << "the steps did not all run";
    // idsSignedOut starts as {"unread"}, so a reading that never happened fails.
    EXPECT_EQ(idsSignedOut, std::vector<std::wstring>{});
    EXPECT_EQ(idsAfter, std::vector<std::wstring>{L"2"});
    EXPECT_FALSE(loginAfter);
    EXPECT_FALSE(boxAfter);
    EXPECT_EQ(tokenAfter, otherToken);
}

// The exit question belongs to the session it was asked in: an expiry
// closes it, and the user who signs in next keeps the client.
TEST_F(MainWndSession, AnExpiryClosesTheExitQuestionAndTheClientStaysForTheNextSignIn)
{
    // The running task is what makes the exit ask its question, as in the first test.
    StandInTask task;
    bool questionClosed = false, loginAgain = true;
    const auto fail = [this] { mainWnd.Close(0); };
    WhenSettled([&] {
        RunFromTheLoopWhen([] { return BoxWithText() != nullptr; },
                           [&] {
                               // The box with text is the exit question brought by the ExitApp
                               // posted at the end of this action.
                               HWND question = BoxWithText();
                               mainWnd.PostMsg(mainWnd.GetWindowHandle(), &CMainWnd::OnSessionExpired, 0, 0);
                               SignInByPassword([&, question] {
                                   // If the question survived the new sign-in, clicking okBeside
                                   // confirms the exit. That ends the client and leaves
                                   // closedByTheTest false.
                                   questionClosed = !IsWindow(question);
                                   if (IsWindow(question))
                                       PostClick(question, okBeside);
                                   RunFromTheLoopIn(1500, [&] {
                                       // A sign-in window still up 1500 ms later is closed, which
                                       // ends the client and leaves closedByTheTest false.
                                       loginAgain = OwnVisibleWindow(L"CLoginWnd") != nullptr;
                                       if (HWND login = OwnVisibleWindow(L"CLoginWnd")) {
                                           PostMessageW(login, WM_CLOSE, 0, 0);
                                           return;
                                       }
                                       closedByTheTest = true;
                                       mainWnd.Close(0);
                                   });
                               });
                           },
                           fail);
        mainWnd.PostMsg(mainWnd.GetWindowHandle(), &CMainWnd::ExitApp, 0, 0);
    });
    EXPECT_EQ(mainWnd.ShowModal(), 0);
    DropPendingLoopAction();
    EXPECT_TRUE(closedByTheTest) << "the client ended on its own";
    EXPECT_TRUE(questionClosed);
    EXPECT_FALSE(loginAgain);
}

// The user ends the client in the sign-in window that an expiry opened, and
// two failures are queued as the exit begins: they show no box, and the main
// loop ends.
TEST_F(MainWndSession, CallsQueuedBehindAnExitShowNothing)
{
    // As workers queue them just then: the drain that runs the expiry takes
    // them on its own, before any wake-up message of theirs arrives.
    const auto queueFailure = [this](CMainWnd::Handler handler, const wchar_t* text) {
        // Each failure is posted with a null window handle and a newly allocated text, together
        // with a function that deletes that text.
        mainWnd.PostMsg(nullptr, handler, 0, reinterpret_cast<UINT_PTR>(new std::wstring(text)), nullptr,
                        [](UINT_PTR message) { delete reinterpret_cast<std::wstring*>(message); });
    };
    bool boxSeen = false;
    WhenSettled([&] {
        RunFromTheLoopWhen([] { return OwnVisibleWindow(L"CLoginWnd") != nullptr; },
                           [&] {
                               // Closing the sign-in window starts the exit, and the two failures
                               // are queued right behind it in the same action.
                               PostMessageW(OwnVisibleWindow(L"CLoginWnd"), WM_CLOSE, 0, 0);
                               queueFailure(&CMainWnd::OnAddMyGameFailed, L"添加我的游戏失败");
                               queueFailure(&CMainWnd::OnServerError, L"服务器错误");
                               // Any box of the process, shown or not, is looked for with a 5000
                               // ms limit. The fallback does nothing, so a run with no box simply
                               // lets the exit finish.
                               RunFromTheLoopWhen([] { return OwnWindow(L"CMsgBoxWnd") != nullptr; },
                                                  [&] {
                                                      // Boxes are destroyed one after another until none
                                                      // is left.
                                                      boxSeen = true;
                                                      // An owner-less box keeps the thread until it is answered.
                                                      for (HWND box; (box = OwnWindow(L"CMsgBoxWnd")) != nullptr;)
                                                          DestroyWindow(box);
                                                  },
                                                  [] {}, 5000);
                           },
                           [this] { mainWnd.Close(0); });
        // The expiry that opens the sign-in window is posted last, after the chain is armed.
        mainWnd.PostMsg(mainWnd.GetWindowHandle(), &CMainWnd::OnSessionExpired, 0, 0);
    });
    EXPECT_EQ(mainWnd.ShowModal(), 0);
    DropPendingLoopAction();
    EXPECT_FALSE(boxSeen);
    EXPECT_EQ(OwnWindow(L"CMsgBoxWnd"), nullptr);
    // After ShowModal the main window must be destroyed, which shows that the main loop ended.
    EXPECT_FALSE(IsWindow(mainWnd.GetWindowHandle()));
}

// The user's own categories and the accelerator list of the first user still
// wait for pictures from a host that never answers when the user signs out;
// the next user's own lists come all the same.
TEST_F(MainWndSession, PicturesStillComingForAnEndedSessionHoldUpNoListOfTheNext)
{
    // silentIcon points at a host that never answers, with a name built from a digest and ".png"
    // like the service's own picture names.
    const std::string silentIcon = RefService::SilentHost() + "/files/" + CMd5A().GetStringMd5("silent") + ".png";
    Json::Value own(Json::arrayValue), accelerators(Json::arrayValue);
    own[0]["category_id"] = "1";
    own[0]["name"] = "星海征途";
    own[0]["icon"] = silentIcon;
    accelerators[0]["software_id"] = "1";
    accelerators[0]["type"] = 1;
    accelerators[0]["name"] = "Ostrel加速器";
    accelerators[0]["icon"] = silentIcon;
    // Each "result" fault gives its path's answer as the given list's text, with count 1. The demo
    // user's own categories and accelerators therefore name the silent host's picture.
    for (const auto& [path, list] :
         {std::pair{"/Box/Game/ownerGamesCategory", own}, std::pair{"/Box/Game/getSoftwares", accelerators}}) {
        Json::Value fault = RefService::Fault(path, "result");
        fault["text"] = Json::FastWriter().write(list);
        fault["count"] = 1;
        RefService::AddFault(fault);
    }
    // The other user owns category 2. The expectations take 3 accelerator rows for that user's
    // list.
    Json::Value other;
    other["mobile"] = "13900139000";
    other["own_categories"].append("2");
    RefService::PutUser(other);
    std::vector<std::wstring> ownAfter = {L"unread"};
    int acceleratorsAfter = -1;
    const auto fail = [this] { mainWnd.Close(0); };
    // The first user's lists must show before the sign-out: category 1 and one accelerator row.
    RunFromTheLoopWhen(
        [this] { return OwnCategoryIds(mainWnd) == std::vector<std::wstring>{L"1"} && AcceleratorRows() == 1; },
        [&] {
            SignInByPassword(
                [&] {
                    // `seen` serves as both the action and the fallback, so the readings are taken
                    // either way and the expectations decide.
                    const auto seen = [&] {
                        ownAfter = OwnCategoryIds(mainWnd);
                        acceleratorsAfter = AcceleratorRows();
                        mainWnd.Close(0);
                    };
                    RunFromTheLoopWhen(
                        [this] {
                            return OwnCategoryIds(mainWnd) == std::vector<std::wstring>{L"2"} && AcceleratorRows() == 3;
                        },
                        seen, seen, 20000);
                },
                L"13900139000", L"mima5678");
            // Logout runs after the sign-in wait is armed.
            mainWnd.Logout();
        },
        fail, 30000);
    EXPECT_EQ(mainWnd.ShowModal(), 0);
    DropPendingLoopAction();
    EXPECT_EQ(ownAfter, std::vector<std::wstring>{L"2"});
    EXPECT_EQ(acceleratorsAfter, 3);
}

// The user chose to add a category, then the session expired. The next
// user's first tile click opens the tile's page and adds nothing to their
// account.
TEST_F(MainWndSession, TheAddChoiceOfAnEndedSessionAddsNothingForTheNextUser)
{
    // Both values start at values that fail, so skipped steps make the test fail.
    bool modeAfter = true;
    size_t adds = 99;
    const auto fail = [this] { mainWnd.Close(0); };
    WhenSettled([&] {
        // The click puts the window in add mode for the demo user's session, which the expiry
        // posted at the end of this action then ends.
        ClickOn(mainWnd, mainWnd.FindControl(L"add_my_game"));
        EXPECT_TRUE(mainWnd.IsAddMyGameMode());
        SignInByPassword(
            [&] {
                RunFromTheLoopWhen(
                    [this] {
                        // The ended session's tiles went with it: the click waits for the next one's.
                        return RefService::Journal("/Box/Game/getSoftwares").size() >= 2 &&
                               !mainWnd.IsAllGamesLoading() && OwnWindow(L"CWaitWnd") == nullptr &&
                               IsWindowEnabled(mainWnd.GetWindowHandle()) &&
                               mainWnd.FindControl(L"game_category_btn") != nullptr;
                    },
                    [&] {
                        // Add mode is expected to be gone for the next user before the tile is
                        // clicked.
                        modeAfter = mainWnd.IsAddMyGameMode();
                        ClickOn(mainWnd, mainWnd.FindControl(L"game_category_btn"));
                        RunFromTheLoopWhen(
                            [this] {
                                return RefService::Journal("/Box/Game/getGames").size() >= 1 &&
                                       static_cast<CalUI::CContainerUI*>(mainWnd.FindControl(L"game_list"))
                                               ->GetCount() > 0;
                            },
                            [&] {
                                // This is counted after the tile's page has opened; any add
                                // request at all, whatever its token, fails the test.
                                adds = RefService::Journal("/Box/Game/addOwnerGamesCategory").size();
                                closedByTheTest = true;
                                mainWnd.Close(0);
                            },
                            fail, 20000);
                    },
                    fail, 30000);
            },
            L"13900139000", L"mima5678");
        mainWnd.PostMsg(mainWnd.GetWindowHandle(), &CMainWnd::OnSessionExpired, 0, 0);
    });
    EXPECT_EQ(mainWnd.ShowModal(), 0);
    DropPendingLoopAction();
    EXPECT_TRUE(closedByTheTest) << "the steps did not all run";
    EXPECT_FALSE(modeAfter);
    EXPECT_EQ(adds, 0u);
}

// The own-category and accelerator requests of a sign-in start just before
// the session ends and get to run only once the sign-in window is up: their
// failures belong to the ended session and show no box over that window.
TEST_F(MainWndSession, WorkersStartedBeforeTheSessionEndedActInNoLaterOne)
{
    std::vector<std::shared_ptr<HeldWorker>> held;
    int boxes = -1;
    const auto fail = [this] { mainWnd.Close(0); };
    WhenSettled([&] {
        // Holding these two starts lets OnLoginDone start the own-category and accelerator workers
        // but keeps them waiting, so they run only after the session ends.
        CWindowMultiThreadManager::HoldStartsOf({&OwnerGamesCategoryThread<g_mainWnd>, &GetSoftwaresThread<g_mainWnd>});
        mainWnd.OnLoginDone(0, 0);
        held = TakeHeldWorkers();
        // Exactly two held starts are needed; with any other number the test fails and closes at
        // once.
        if (held.size() != 2) {
            ADD_FAILURE() << held.size() << " workers held";
            return mainWnd.Close(0);
        }
        // Code 10003 faults on both lists, so each worker meets a failing answer when it is let
        // go.
        AddCodeFault("/Box/Game/ownerGamesCategory", 10003, "列表暂时不可用");
        AddCodeFault("/Box/Game/getSoftwares", 10003, "列表暂时不可用");
        RunFromTheLoopWhen([] { return OwnVisibleWindow(L"CLoginWnd") != nullptr; },
                           [&] {
                               // Both workers are released only once the sign-in window is up, so
                               // their failures arrive in that window's time.
                               for (const auto& worker : held)
                                   worker->LetGo();
                               RunFromTheLoopWhen([&] { return held[0]->Ended() && held[1]->Ended(); },
                                                  [&] {
                                                      // Their calls are queued by now; the loop runs them
                                                      // before this action's timer comes.
                                                      RunFromTheLoopIn(1000, [&] {
                                                          // Every box of the process is counted and then
                                                          // destroyed, so that closing the sign-in window can
                                                          // end the client.
                                                          boxes = WindowCountOf(GetCurrentProcessId(), L"CMsgBoxWnd");
                                                          for (HWND box; (box = OwnWindow(L"CMsgBoxWnd")) != nullptr;)
                                                              DestroyWindow(box);
                                                          PostMessageW(OwnVisibleWindow(L"CLoginWnd"), WM_CLOSE, 0, 0);
                                                      });
                                                  },
                                                  fail, 30000);
                           },
                           fail);
        mainWnd.PostMsg(mainWnd.GetWindowHandle(), &CMainWnd::OnSessionExpired, 0, 0);
    });
    EXPECT_EQ(mainWnd.ShowModal(), 0);
    DropPendingLoopAction();
    EXPECT_EQ(boxes, 0);
}

// A game download starts, but its worker gets to run only after the user
// has signed out and another user has signed in. The sign-out asked about it
// and stopped it: it fetches nothing for the next user.
TEST_F(MainWndSession, ADownloadStartedJustBeforeASignOutIsStoppedWithIt)
{
    RecordGame101Folders();
    const std::wstring ini = g_sessionData.GetConfigIniPath();
    std::shared_ptr<HeldWorker> download;
    bool asked = false;
    size_t fetches = 99;
    const auto fail = [this] { mainWnd.Close(0); };
    WhenSettled([&] {
        OpenGamePage(L"1", [&] {
            // The hold is armed before the download click at the end of this action, so the
            // download worker's start is caught.
            CWindowMultiThreadManager::HoldStartsOf({&DownloadGameThread<g_mainWnd>});
            auto shownSince = std::make_shared<DWORD>(0);
            RunFromTheLoopWhen(
                [shownSince] {
                    if (OwnVisibleWindow(L"CSetPathWnd") == nullptr)
                        return false;
                    if (*shownSince == 0)
                        *shownSince = GetTickCount();
                    return GetTickCount() - *shownSince >= 300;
                },
                [&] {
                    // Confirming the folder window starts the download whose worker is held.
                    PostClick(OwnVisibleWindow(L"CSetPathWnd"), folderOk);
                    RunFromTheLoopWhen(
                        [] { return CWindowMultiThreadManager::HeldStarts().size() == 1; },
                        [&] {
                            // TakeHeldWorkers also ends the hold, so later starts run normally.
                            download = TakeHeldWorkers()[0];
                            RunFromTheLoopWhen(
                                [] { return BoxWithText() != nullptr || OwnVisibleWindow(L"CLoginWnd") != nullptr; },
                                [&] {
                                    // A question box, if one comes, is confirmed with okBeside;
                                    // the other user's sign-in then follows.
                                    if (HWND question = BoxWithText()) {
                                        asked = true;
                                        PostClick(question, okBeside);
                                    }
                                    SignInByPassword(
                                        [&] {
                                            download->LetGo();
                                            RunFromTheLoopWhen(
                                                [&] { return download->Ended(); },
                                                [&] {
                                                    // The package's requests are counted only after the
                                                    // held worker has ended; zero means it fetched
                                                    // nothing.
                                                    fetches =
                                                        RefService::Journal("/files/packages/xinghai_full.zip").size();
                                                    closedByTheTest = true;
                                                    mainWnd.Close(0);
                                                },
                                                fail, 60000);
                                        },
                                        L"13900139000", L"mima5678");
                                },
                                fail);
                            mainWnd.Logout();
                        },
                        fail);
                },
                fail);
            auto* rows = static_cast<CalUI::CContainerUI*>(mainWnd.FindControl(L"game_list"));
            mainWnd.OnGameDownloadClick(static_cast<CalUI::CContainerUI*>(rows->GetItemAt(0))->GetItemAt(6));
        });
    });
    EXPECT_EQ(mainWnd.ShowModal(), 0);
    DropPendingLoopAction();
    WritePrivateProfileStringW(L"game_101", nullptr, nullptr, ini.c_str());
    EXPECT_TRUE(closedByTheTest) << "the steps did not all run";
    // asked shows that the sign-out saw the task and asked about it.
    EXPECT_TRUE(asked) << "the sign-out did not ask about the task";
    EXPECT_EQ(fetches, 0u);
}

// The user opens one game page and then another before the first one's list
// request fails: that failure speaks of a page the user has left, and shows
// no box.
TEST_F(MainWndSession, ListFailuresOfAGamePageTheUserLeftShowNoBox)
{
    struct Case
    {
        const char* what;
        // The worker function whose start is held for this case.
        CWindowMultiThreadManager::ThreadProc worker;
        const char* path;
    };
    const Case cases[] = {
        {"game list", &GetGamesThread<g_mainWnd>, "/Box/Game/getGames"},
        {"plug-in list", &GetGamesPluginsThread<g_mainWnd>, "/Box/Game/getGamesPlugins"},
    };
    std::vector<int> boxes(std::size(cases), -1);
    std::vector<std::shared_ptr<HeldWorker>> held;
    const auto fail = [this] { mainWnd.Close(0); };
    const auto openPage = [this](const wchar_t* id) {
        auto* category = new CategoryInfo;
        category->category_id = id;
        category->name = L"星海征途";
        mainWnd.PostMsg(mainWnd.GetWindowHandle(), &CMainWnd::OnOpenGamePage, reinterpret_cast<UINT_PTR>(category), 0);
    };
    std::function<void(size_t)> play = [&](size_t i) {
        if (i == std::size(cases)) {
            closedByTheTest = true;
            mainWnd.Close(0);
            return;
        }
        // Only this case's worker is held; the page's other list runs normally.
        CWindowMultiThreadManager::HoldStartsOf({cases[i].worker});
        openPage(L"1");
        RunFromTheLoopWhen([] { return CWindowMultiThreadManager::HeldStarts().size() == 1; },
                           [&, i] {
                               // Page 2 is opened while page 1's worker is still held, so page 1's
                               // answer comes for a page the user has left.
                               openPage(L"2");
                               RunFromTheLoopWhen(
                                   [] { return CWindowMultiThreadManager::HeldStarts().size() == 2; },
                                   [&, i] {
                                       // Held starts come in start order, so held[0] is page 1's
                                       // worker and held[1] is page 2's.
                                       held = TakeHeldWorkers();
                                       // The fault, one answer with code 10003, is met by the
                                       // first worker that is released.
                                       AddCodeFault(cases[i].path, 10003, "列表暂时不可用");
                                       held[0]->LetGo();
                                       RunFromTheLoopWhen(
                                           [&] { return held[0]->Ended(); },
                                           [&, i] {
                                               RunFromTheLoopIn(1000, [&, i] {
                                                   // Boxes are counted 1000 ms after page 1's worker
                                                   // ended, and any box is clicked away so the case can
                                                   // go on.
                                                   boxes[i] = WindowCountOf(GetCurrentProcessId(), L"CMsgBoxWnd");
                                                   if (HWND box = BoxWithText())
                                                       PostClick(box, okAlone);
                                                   // Page 2's worker goes next. The case ends once it
                                                   // has finished, no box is open, and the page has
                                                   // finished loading.
                                                   held[1]->LetGo();
                                                   RunFromTheLoopWhen(
                                                       [&] {
                                                           return held[1]->Ended() &&
                                                                  OwnWindow(L"CMsgBoxWnd") == nullptr &&
                                                                  !mainWnd.IsGamePageLoading() &&
                                                                  OwnWindow(L"CWaitWnd") == nullptr &&
                                                                  IsWindowEnabled(mainWnd.GetWindowHandle());
                                                       },
                                                       [&, i] { play(i + 1); }, fail, 20000);
                                               });
                                           },
                                           fail, 20000);
                                   },
                                   fail, 20000);
                           },
                           fail, 20000);
    };
    WhenSettled([&] { play(0); });
    EXPECT_EQ(mainWnd.ShowModal(), 0);
    DropPendingLoopAction();
    EXPECT_TRUE(closedByTheTest) << "the steps did not all run";
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(boxes[i], 0);
    }
}

// The user typed a search, opened a game page and the user menu when the
// session expired: the next user finds the all-games page, an empty search
// box and no menu naming the number of the user before.
TEST_F(MainWndSession, TheNextUserFindsNoSearchPageOrMenuOfTheLast)
{
    std::wstring searchAfter = L"unread";
    int pageAfter = -1;
    bool menuAfter = true;
    const auto fail = [this] { mainWnd.Close(0); };
    WhenSettled([&] {
        // The text is set without a search, and the next user must find the box empty.
        mainWnd.FindControl(L"search_key")->SetText(L"星海");
        OpenGamePage(L"1", [&] {
            // The user button opens the menu, which must be visible before the expiry.
            PostClick(mainWnd.GetWindowHandle(), userButton);
            RunFromTheLoopWhen(
                [this] { return mainWnd.FindControl(L"user_menu")->IsVisible(); },
                [&] {
                    SignInByPassword(
                        [&] {
                            // A signIns value of 2 waits for the second user's accelerator
                            // request, not the first user's.
                            WhenSettled(
                                [&] {
                                    searchAfter = mainWnd.FindControl(L"search_key")->GetText().GetData();
                                    // The selected page of maintable must be the all-games page.
                                    pageAfter = static_cast<CalUI::CTabLayoutUI*>(mainWnd.FindControl(L"maintable"))
                                                    ->GetSelectedIndex();
                                    menuAfter = mainWnd.FindControl(L"user_menu")->IsVisible();
                                    closedByTheTest = true;
                                    mainWnd.Close(0);
                                },
                                2);
                        },
                        L"13900139000", L"mima5678");
                    mainWnd.PostMsg(mainWnd.GetWindowHandle(), &CMainWnd::OnSessionExpired, 0, 0);
                },
                fail);
        });
    });
    EXPECT_EQ(mainWnd.ShowModal(), 0);
    DropPendingLoopAction();
    EXPECT_TRUE(closedByTheTest) << "the steps did not all run";
    EXPECT_EQ(searchAfter, L"");
    EXPECT_EQ(pageAfter, static_cast<int>(MainPage::AllGames));
    EXPECT_FALSE(menuAfter);
}

// The first user's game download waits for its start report (the service is
// slow to take it) while the user opens another page; the session expires,
// another user signs in and opens the first page: the game's row is idle,
// and its download button can start the game.
TEST_F(MainWndSession, AStoppedTaskOfAnEndedSessionIsNoWaitingTaskOfTheNext)
{
    RecordGame101Folders();
    const std::wstring ini = g_sessionData.GetConfigIniPath();
    struct
    {
        std::wstring status = L"unread";
        bool downloadShown = false, downloadEnabled = false;
        // background starts at kBusyRowColour, the value the row must not have, so a row that was
        // never read fails.
        DWORD background = kBusyRowColour;
    } row;
    const auto fail = [this] { mainWnd.Close(0); };
    WhenSettled([&] {
        OpenGamePageWithRow(L"1", L"101", [&] {
            // A stall with count 1 holds the answer to the download's start report.
            Json::Value slow = RefService::Fault("/Box/Server/boxReport", "stall");
            slow["seconds"] = 120;
            slow["count"] = 1;
            RefService::AddFault(slow);
            // The report count before the click, so the wait below sees only this download's
            // report.
            const size_t reportsBefore = RefService::Journal("/Box/Server/boxReport").size();
            auto shownSince = std::make_shared<DWORD>(0);
            RunFromTheLoopWhen(
                [shownSince] {
                    if (OwnVisibleWindow(L"CSetPathWnd") == nullptr)
                        return false;
                    if (*shownSince == 0)
                        *shownSince = GetTickCount();
                    return GetTickCount() - *shownSince >= 300;
                },
                [&, reportsBefore] {
                    PostClick(OwnVisibleWindow(L"CSetPathWnd"), folderOk);
                    // Once the report has reached the service and waits there, the user opens page
                    // 2.
                    RunFromTheLoopWhen(
                        [reportsBefore] { return RefService::Journal("/Box/Server/boxReport").size() > reportsBefore; },
                        [&] {
                            // Page 2's row 201 shows that page 1 has been left. The expiry is
                            // posted after the sign-in wait is armed.
                            OpenGamePageWithRow(L"2", L"201", [&] {
                                SignInByPassword(
                                    [&] {
                                        WhenSettled(
                                            [&] {
                                                // Back on page 1, game 101's row is read: its
                                                // status, its download button and its background.
                                                OpenGamePageWithRow(L"1", L"101", [&] {
                                                    auto* shown = static_cast<CalUI::CContainerUI*>(
                                                        mainWnd.FindItemRow(RowKind::kGame, L"101"));
                                                    CalUI::CControlUI* download =
                                                        shown->GetItemAt(static_cast<int>(RowChild::kDownload));
                                                    row.status = shown->GetItemAt(static_cast<int>(RowChild::kStatus))
                                                                     ->GetText()
                                                                     .GetData();
                                                    row.downloadShown = download->IsVisible();
                                                    row.downloadEnabled = download->IsEnabled();
                                                    row.background = shown->GetBkColor();
                                                    // Faults are cleared here, and again after
                                                    // ShowModal, whichever way the test ends.
                                                    RefService::ClearFaults();
                                                    closedByTheTest = true;
                                                    mainWnd.Close(0);
                                                });
                                            },
                                            2);
                                    },
                                    L"13900139000", L"mima5678");
                                mainWnd.PostMsg(mainWnd.GetWindowHandle(), &CMainWnd::OnSessionExpired, 0, 0);
                            });
                        },
                        fail, 20000);
                },
                fail);
            auto* shown = static_cast<CalUI::CContainerUI*>(mainWnd.FindItemRow(RowKind::kGame, L"101"));
            // The download click at the end of the action opens the folder window that the wait
            // above expects.
            mainWnd.OnGameDownloadClick(shown->GetItemAt(static_cast<int>(RowChild::kDownload)));
        });
    });
    EXPECT_EQ(mainWnd.ShowModal(), 0);
    DropPendingLoopAction();
    RefService::ClearFaults();
    WritePrivateProfileStringW(L"game_101", nullptr, nullptr, ini.c_str());
    EXPECT_TRUE(closedByTheTest) << "the steps did not all run";
    // The status must differ from the waiting text, and the background from the busy colour.
    EXPECT_NE(row.status, L"等待开始");
    EXPECT_TRUE(row.downloadShown);
    EXPECT_TRUE(row.downloadEnabled);
    EXPECT_NE(row.background, kBusyRowColour);
}

// The first user chose to add a category and clicked a tile; the add's
// worker gets to run only once the session has expired and another user has
// signed in. It sends nothing, and surely nothing with the next user's token.
TEST_F(MainWndSession, ALateAddOfAnEndedSessionSendsNothingForTheNextUser)
{
    const char otherToken[] = "a81e4d6c2f0b9e3d7c5a1f8e4b2d6c90";
    Json::Value user;
    user["mobile"] = "13800138000";
    // The demo user starts with no own categories.
    user["own_categories"] = Json::Value(Json::arrayValue);
    RefService::PutUser(user);
    std::shared_ptr<HeldWorker> add;
    size_t adds = 99, addsWithTheNextToken = 99;
    const auto fail = [this] { mainWnd.Close(0); };
    WhenSettled([&] {
        ClickOn(mainWnd, mainWnd.FindControl(L"add_my_game"));
        // The hold is armed after add mode is on and before the tile click at the end of this
        // action.
        CWindowMultiThreadManager::HoldStartsOf({&AddOwnerGamesCategoryThread<g_mainWnd>});
        RunFromTheLoopWhen([] { return CWindowMultiThreadManager::HeldStarts().size() == 1; },
                           [&] {
                               // The add's worker is held, and the expiry is posted after the
                               // sign-in wait is armed.
                               add = TakeHeldWorkers()[0];
                               SignInByPassword(
                                   [&] {
                                       add->LetGo();
                                       RunFromTheLoopWhen(
                                           [&] { return add->Ended(); },
                                           [&] {
                                               const Json::Value sent =
                                                   RefService::Journal("/Box/Game/addOwnerGamesCategory");
                                               adds = sent.size();
                                               addsWithTheNextToken = 0;
                                               // Each request body's token is compared with
                                               // otherToken, and each bool adds 0 or 1 to the
                                               // count.
                                               for (const Json::Value& request : sent)
                                                   addsWithTheNextToken +=
                                                       RefService::BodyValue(request, "token") == otherToken;
                                               closedByTheTest = true;
                                               mainWnd.Close(0);
                                           },
                                           fail, 30000);
                                   },
                                   L"13900139000", L"mima5678");
                               mainWnd.PostMsg(mainWnd.GetWindowHandle(), &CMainWnd::OnSessionExpired, 0, 0);
                           },
                           fail);
        ClickOn(mainWnd, mainWnd.FindControl(L"game_category_btn"));
    });
    EXPECT_EQ(mainWnd.ShowModal(), 0);
    DropPendingLoopAction();
    EXPECT_TRUE(closedByTheTest) << "the steps did not all run";
    // addsWithTheNextToken would catch an add sent with the new token, and adds must be zero as
    // well.
    EXPECT_EQ(addsWithTheNextToken, 0u);
    EXPECT_EQ(adds, 0u);
}

// The user signs in by number and password while the service is slow to take
// the sign-in's report, and closes the sign-in window meanwhile: the client
// ends, and neither the registry nor the session keeps the user, so that the
// next start asks for a sign-in again.
TEST_F(MainWndSession, ASignInGivenUpWhileItIsReportedLeavesNothingSaved)
{
    // With no saved token and an empty session token, the window starts at the sign-in window.
    DeleteRegValue(HKEY_CURRENT_USER, kClientSettingsKey, "token");
    g_sessionData.SetToken("");
    // A 120 s stall with count 1 holds the sign-in's report.
    Json::Value slow = RefService::Fault("/Box/Server/boxReport", "stall");
    slow["seconds"] = 120;
    slow["count"] = 1;
    RefService::AddFault(slow);
    bool givenUp = false;
    const auto fail = [this] { mainWnd.Close(0); };
    WhenTheSignInWindowShows([&](HWND login) {
        DialogInput::Set(login, L"mobile_code_0", L"13800138000");
        DialogInput::Set(login, L"pwd_code_0", L"demo1234");
        PostClick(login, loginButton);
        // Once the report has reached the service, the sign-in window is closed with SC_CLOSE,
        // which ends the client.
        RunFromTheLoopWhen([] { return RefService::Journal("/Box/Server/boxReport").size() == 1; },
                           [&, login] {
                               givenUp = true;
                               PostMessageW(login, WM_SYSCOMMAND, SC_CLOSE, 0);
                           },
                           fail, 20000);
    });
    EXPECT_EQ(mainWnd.ShowModal(), 0);
    DropPendingLoopAction();
    RefService::ClearFaults();
    EXPECT_TRUE(givenUp) << "the report was never sent";
    // Neither saved value nor the session's token may keep the user.
    EXPECT_EQ(Setting(L"token"), L"");
    EXPECT_EQ(Setting(L"token2"), L"");
    EXPECT_EQ(g_sessionData.GetToken(), "");
}

// A new user signs in by SMS code and is on the first password page when the
// service answers the user's own categories as for an expired session: that
// session ends, and the sign-in window asks for a sign-in again.
TEST_F(MainWndSession, AnExpiryOnTheFirstPasswordPageEndsTheNewSession)
{
    // The new user's number, used to sign in by SMS code.
    const std::string mobile = "13700137000";
    DeleteRegValue(HKEY_CURRENT_USER, kClientSettingsKey, "token");
    g_sessionData.SetToken("");
    // The new session's own-category request is answered with 10011.
    AddCodeFault("/Box/Game/ownerGamesCategory", 10011, "登录已失效");
    std::string tokenAfter = "unread";
    int pageAfter = -1;
    const auto fail = [this] { mainWnd.Close(0); };
    WhenTheSignInWindowShows([&](HWND login) {
        // go_verify_btn switches the sign-in window to the SMS page, and 300 ms let it lay out
        // before the number is typed.
        ClickDialogControl(login, L"go_verify_btn");
        RunFromTheLoopIn(300, [&, login] {
            DialogInput::Set(login, L"mobile_code_1", Utf8ToWide(mobile));
            ClickDialogControl(login, L"send_verify_btn");
            // The code is typed only after msg_lab shows the text the window gives for a sent
            // code.
            RunFromTheLoopWhen(
                [login] {
                    CalUI::CControlUI* message = DialogInput::Control(login, L"msg_lab");
                    return message != nullptr && message->GetText() == L"发送成功!";
                },
                [&, login] {
                    // RefService::SmsCode gives the code the service sent to this number.
                    DialogInput::Set(login, L"verify_code", Utf8ToWide(RefService::SmsCode(mobile)));
                    ClickDialogControl(login, L"login_btn");
                    // After the own-category request reaches the service, 1500 ms pass before the
                    // token and the page are read.
                    RunFromTheLoopWhen([] { return RefService::Journal("/Box/Game/ownerGamesCategory").size() == 1; },
                                       [&, login] {
                                           RunFromTheLoopIn(1500, [&, login] {
                                               tokenAfter = g_sessionData.GetToken();
                                               // Index 0 of child_page is the password page of a
                                               // sign-in, as the expectation's message says.
                                               if (auto* pages = static_cast<CalUI::CTabLayoutUI*>(
                                                       DialogInput::Control(login, L"child_page")))
                                                   pageAfter = pages->GetSelectedIndex();
                                               closedByTheTest = true;
                                               mainWnd.PostMsg(mainWnd.GetWindowHandle(), &CMainWnd::ExitApp, 0, 0);
                                           });
                                       },
                                       fail, 20000);
                },
                fail);
        });
    });
    EXPECT_EQ(mainWnd.ShowModal(), 0);
    DropPendingLoopAction();
    EXPECT_TRUE(closedByTheTest) << "the steps did not all run";
    EXPECT_EQ(tokenAfter, "");
    EXPECT_EQ(pageAfter, 0) << "the password page of a sign-in";
}

// A new user's first password is sent, but its answer comes only after the
// session has ended and the sign-in window has asked for a sign-in again. The
// late "password set" signs nobody in: the window stays, no binding window
// comes, and the main window shows no signed-in user.
TEST_F(MainWndSession, ALatePasswordSetOfAnEndedSessionSignsNobodyIn)
{
    const std::string mobile = "13700137000";
    DeleteRegValue(HKEY_CURRENT_USER, kClientSettingsKey, "token");
    g_sessionData.SetToken("");
    std::vector<std::shared_ptr<HeldWorker>> held;
    bool loginAfter = false, userButtonAfter = true, bindingAfter = true;
    std::string tokenAfter = "unread";
    const auto fail = [this] { mainWnd.Close(0); };
    // Page index of the sign-in window, or -1 when the window is not a dialog or has no
    // child_page.
    const auto pageOf = [](HWND login) {
        auto* pages = static_cast<CalUI::CTabLayoutUI*>(DialogInput::Control(login, L"child_page"));
        return pages != nullptr ? pages->GetSelectedIndex() : -1;
    };
    WhenTheSignInWindowShows([&](HWND login) {
        ClickDialogControl(login, L"go_verify_btn");
        RunFromTheLoopIn(300, [&, login] {
            DialogInput::Set(login, L"mobile_code_1", Utf8ToWide(mobile));
            ClickDialogControl(login, L"send_verify_btn");
            RunFromTheLoopWhen(
                [login] {
                    CalUI::CControlUI* message = DialogInput::Control(login, L"msg_lab");
                    return message != nullptr && message->GetText() == L"发送成功!";
                },
                [&, login] {
                    DialogInput::Set(login, L"verify_code", Utf8ToWide(RefService::SmsCode(mobile)));
                    ClickDialogControl(login, L"login_btn");
                    // Page 2 is where the first password is typed, as the fields filled next show.
                    RunFromTheLoopWhen(
                        [&, login] { return pageOf(login) == 2; },
                        [&, login] {
                            // The password goes out while the session stands; its
                            // answer waits until the session has ended.
                            Json::Value slow = RefService::Fault("/Box/User/setPass", "stall");
                            // A stall with count 1 and no seconds set holds the answer to setPass.
                            slow["count"] = 1;
                            RefService::AddFault(slow);
                            // The set-password worker's start is held only to get its thread,
                            // which is released at once; Ended() later shows when it has returned.
                            CWindowMultiThreadManager::HoldStartsOf({&LoginSetPassThread<g_loginWnd>});
                            DialogInput::Set(login, L"pwd1_code", L"xin12345");
                            DialogInput::Set(login, L"pwd2_code", L"xin12345");
                            ClickDialogControl(login, L"login_btn");
                            RunFromTheLoopWhen(
                                [] { return CWindowMultiThreadManager::HeldStarts().size() == 1; },
                                [&, login] {
                                    held = TakeHeldWorkers();
                                    held[0]->LetGo();
                                    RunFromTheLoopWhen(
                                        [] { return RefService::Journal("/Box/User/setPass").size() == 1; },
                                        [&, login] {
                                            // With setPass sent and its answer held, the session
                                            // ends, and the wait is for the sign-in window's page
                                            // 0.
                                            mainWnd.PostMsg(mainWnd.GetWindowHandle(), &CMainWnd::OnSessionExpired, 0,
                                                            0);
                                            RunFromTheLoopWhen(
                                                [&, login] { return pageOf(login) == 0; },
                                                [&] {
                                                    // Faults are cleared so the held answer comes, now
                                                    // after the session has ended.
                                                    RefService::ClearFaults();
                                                    RunFromTheLoopWhen(
                                                        [&] { return held[0]->Ended(); },
                                                        [&] {
                                                            RunFromTheLoopIn(1500, [&] {
                                                                // 1500 ms after the worker ended, the expected state
                                                                // is: a sign-in window up, no user button, no
                                                                // binding window and no token.
                                                                loginAfter = OwnVisibleWindow(L"CLoginWnd") != nullptr;
                                                                userButtonAfter =
                                                                    mainWnd.FindControl(L"user_btn")->IsVisible();
                                                                bindingAfter = OwnWindow(L"CBindUsrWnd") != nullptr;
                                                                tokenAfter = g_sessionData.GetToken();
                                                                closedByTheTest = true;
                                                                mainWnd.PostMsg(mainWnd.GetWindowHandle(),
                                                                                &CMainWnd::ExitApp, 0, 0);
                                                            });
                                                        },
                                                        fail, 30000);
                                                },
                                                fail);
                                        },
                                        fail, 20000);
                                },
                                fail, 20000);
                        },
                        fail, 20000);
                },
                fail);
        });
    });
    EXPECT_EQ(mainWnd.ShowModal(), 0);
    DropPendingLoopAction();
    EXPECT_TRUE(closedByTheTest) << "the steps did not all run";
    EXPECT_TRUE(loginAfter) << "the sign-in window still asks for a sign-in";
    EXPECT_FALSE(userButtonAfter);
    EXPECT_FALSE(bindingAfter);
    EXPECT_EQ(tokenAfter, "");
}

// A search for "星海" is answered late, after the user's session has ended
// and another user has signed in: the answer is dropped, and the other user
// keeps the tiles of every category.
TEST_F(MainWndSession, ALateSearchOfAnEndedSessionBecomesNoPageOfTheNext)
{
    std::vector<std::shared_ptr<HeldWorker>> held;
    int tilesBefore = -1, tilesAfter = -1;
    WhenSettled([&] {
        // tilesBefore counts the full category list before the search, which is 4 with the
        // service's data.
        tilesBefore = TileCount(mainWnd);
        CWindowMultiThreadManager::HoldStartsOf({&SearchGamesCategoryThread<g_mainWnd>});
        mainWnd.FindControl(L"search_key")->SetText(L"星海");
        mainWnd.SearchGames();
        // SearchGames starts its worker within the call, so the held start is already there to
        // take.
        held = TakeHeldWorkers();
        if (held.size() != 1) {
            ADD_FAILURE() << held.size() << " searches held";
            return mainWnd.Close(0);
        }
        // A signIns value of 2 waits for the new user's start before the held search is released.
        SignInByPassword([&] { WhenSettled([&] { LetGoThenCountTilesAndExit(held[0], tilesAfter); }, 2); },
                         L"13900139000", L"mima5678");
        // Logout runs after the sign-in wait is armed.
        mainWnd.Logout();
    });
    EXPECT_EQ(mainWnd.ShowModal(), 0);
    DropPendingLoopAction();
    EXPECT_TRUE(closedByTheTest) << "the steps did not all run";
    EXPECT_EQ(tilesBefore, 4);
    EXPECT_EQ(tilesAfter, 4);
}

// The same user searches, then empties the box before the search is
// answered: every category comes back, and the late search does not replace
// them.
TEST_F(MainWndSession, ASearchAnsweredAfterTheBoxWasEmptiedIsDropped)
{
    std::vector<std::shared_ptr<HeldWorker>> held;
    int tilesAfter = -1;
    const auto fail = [this] { mainWnd.Close(0); };
    WhenSettled([&] {
        CWindowMultiThreadManager::HoldStartsOf({&SearchGamesCategoryThread<g_mainWnd>});
        CalUI::CControlUI* search = mainWnd.FindControl(L"search_key");
        search->SetText(L"星海");
        mainWnd.SearchGames();
        held = TakeHeldWorkers();
        if (held.size() != 1) {
            ADD_FAILURE() << held.size() << " searches held";
            return mainWnd.Close(0);
        }
        // The user clearing the box is reproduced by emptying the text and sending the same
        // textchanged notification.
        search->SetText(L"");
        CalUI::NotifyMsg emptied;
        emptied.type = L"textchanged";
        emptied.sender = search;
        mainWnd.Notify(emptied);
        // The second full category list and four tiles show that the emptied box took effect
        // before the held search is released.
        RunFromTheLoopWhen(
            [this] {
                return RefService::Journal("/Box/Game/getGamesCategory").size() >= 2 && TileCount(mainWnd) == 4 &&
                       !mainWnd.IsAllGamesLoading() && OwnWindow(L"CWaitWnd") == nullptr &&
                       IsWindowEnabled(mainWnd.GetWindowHandle());
            },
            [&] { LetGoThenCountTilesAndExit(held[0], tilesAfter); }, fail, 20000);
    });
    EXPECT_EQ(mainWnd.ShowModal(), 0);
    DropPendingLoopAction();
    EXPECT_TRUE(closedByTheTest) << "the steps did not all run";
    EXPECT_EQ(tilesAfter, 4);
}

// The same search again after the box was emptied, its first asking still
// unanswered: the first answer is dropped, the newest one becomes the page
// and no wait is left standing.
TEST_F(MainWndSession, TheSameSearchAskedAgainIsAnsweredByItsNewestAsking)
{
    std::vector<std::shared_ptr<HeldWorker>> first;
    std::vector<std::shared_ptr<HeldWorker>> again;
    int tilesAfter = -1;
    const auto fail = [this] { mainWnd.Close(0); };
    const auto search = [this] {
        CalUI::CControlUI* box = mainWnd.FindControl(L"search_key");
        box->SetText(L"星海");
        mainWnd.SearchGames();
        return TakeHeldWorkers();
    };
    WhenSettled([&] {
        CWindowMultiThreadManager::HoldStartsOf({&SearchGamesCategoryThread<g_mainWnd>});
        first = search();
        if (first.size() != 1) {
            ADD_FAILURE() << first.size() << " searches held";
            return mainWnd.Close(0);
        }
        CalUI::CControlUI* box = mainWnd.FindControl(L"search_key");
        box->SetText(L"");
        CalUI::NotifyMsg emptied;
        emptied.type = L"textchanged";
        emptied.sender = box;
        mainWnd.Notify(emptied);
        RunFromTheLoopWhen(
            [this] {
                return TileCount(mainWnd) == 4 && !mainWnd.IsAllGamesLoading() && OwnWindow(L"CWaitWnd") == nullptr;
            },
            [&] {
                // TakeHeldWorkers cleared the hold, so it is armed again for the second asking.
                CWindowMultiThreadManager::HoldStartsOf({&SearchGamesCategoryThread<g_mainWnd>});
                // The first asking is still held: the newest start comes last.
                again = search();
                // Two held starts are expected: the first asking, still held, and the new one.
                if (again.size() != 2) {
                    ADD_FAILURE() << again.size() << " searches held";
                    return mainWnd.Close(0);
                }
                // The first element is the first asking's thread again; erasing it leaves again[0]
                // as the newest.
                again.erase(again.begin());
                // The older asking is released first and must change nothing; then the newest is
                // released, and its answer gives 1 tile.
                first[0]->LetGo();
                RunFromTheLoopWhen([&] { return first[0]->Ended(); },
                                   [&] {
                                       again[0]->LetGo();
                                       RunFromTheLoopWhen(
                                           [&] {
                                               return again[0]->Ended() && TileCount(mainWnd) == 1 &&
                                                      !mainWnd.IsAllGamesLoading() && OwnWindow(L"CWaitWnd") == nullptr;
                                           },
                                           [&] {
                                               // 1500 ms after the newest asking has settled, the
                                               // tile count is read again to show that nothing
                                               // changed it.
                                               RunFromTheLoopIn(1500, [&] {
                                                   tilesAfter = TileCount(mainWnd);
                                                   closedByTheTest = true;
                                                   mainWnd.PostMsg(mainWnd.GetWindowHandle(), &CMainWnd::ExitApp, 0, 0);
                                               });
                                           },
                                           fail, 30000);
                                   },
                                   fail, 30000);
            },
            fail, 20000);
    });
    EXPECT_EQ(mainWnd.ShowModal(), 0);
    DropPendingLoopAction();
    EXPECT_TRUE(closedByTheTest) << "the steps did not all run";
    EXPECT_EQ(tilesAfter, 1);
}

// A game page's list is answered late, after the user's session has ended
// and another user has signed in: the other user's hidden game page gets no
// title and no rows of it, and no plug-in list is asked for.
TEST_F(MainWndSession, ALateGameListOfAnEndedSessionBuildsNothingForTheNext)
{
    std::vector<std::shared_ptr<HeldWorker>> held;
    std::wstring titleAfter = L"unread";
    int rowsAfter = -1;
    size_t pluginRequests = 99;
    const auto fail = [this] { mainWnd.Close(0); };
    WhenSettled([&] {
        // The hold is set before the page is opened, so the first user's list waits.
        CWindowMultiThreadManager::HoldStartsOf({&GetGamesThread<g_mainWnd>});
        auto* category = new CategoryInfo;
        category->category_id = L"1";
        category->name = L"星海征途";
        mainWnd.PostMsg(mainWnd.GetWindowHandle(), &CMainWnd::OnOpenGamePage, reinterpret_cast<UINT_PTR>(category), 0);
        RunFromTheLoopWhen(
            [] { return CWindowMultiThreadManager::HeldStarts().size() == 1; },
            [&] {
                held = TakeHeldWorkers();
                SignInByPassword(
                    [&] {
                        WhenSettled(
                            [&] {
                                // Plug-in requests are counted from this point, after the new
                                // user's start, so only what the late list asks for counts.
                                const size_t pluginsBefore = RefService::Journal("/Box/Game/getGamesPlugins").size();
                                held[0]->LetGo();
                                RunFromTheLoopWhen(
                                    [&] { return held[0]->Ended(); },
                                    [&, pluginsBefore] {
                                        RunFromTheLoopIn(1500, [&, pluginsBefore] {
                                            // The game page's title, its rows and any new plug-in
                                            // requests are read 1500 ms after the late list's
                                            // worker ended.
                                            titleAfter = mainWnd.FindControl(L"game_name_lab")->GetText().GetData();
                                            rowsAfter =
                                                static_cast<CalUI::CContainerUI*>(mainWnd.FindControl(L"game_list"))
                                                    ->GetCount();
                                            pluginRequests =
                                                RefService::Journal("/Box/Game/getGamesPlugins").size() - pluginsBefore;
                                            closedByTheTest = true;
                                            mainWnd.PostMsg(mainWnd.GetWindowHandle(), &CMainWnd::ExitApp, 0, 0);
                                        });
                                    },
                                    fail, 20000);
                            },
                            2);
                    },
                    L"13900139000", L"mima5678");
                mainWnd.Logout();
            },
            fail);
    });
    EXPECT_EQ(mainWnd.ShowModal(), 0);
    DropPendingLoopAction();
    EXPECT_TRUE(closedByTheTest) << "the steps did not all run";
    EXPECT_EQ(titleAfter, L"");
    EXPECT_EQ(rowsAfter, 0);
    EXPECT_EQ(pluginRequests, 0u);
}

// The same game page opened again while its first list is still unanswered:
// the newest opening's list builds the page and asks for the plug-ins; the
// first one's list, coming last, builds nothing and asks for nothing.
TEST_F(MainWndSession, AGamePageOpenedAgainTakesOnlyItsNewestList)
{
    std::vector<std::shared_ptr<HeldWorker>> held;
    int rowsBuilt = -1;
    int rowsAfter = -1;
    size_t pluginRequests = 99;
    bool waitLeft = true;
    const auto fail = [this] { mainWnd.Close(0); };
    const auto open = [this] {
        auto* category = new CategoryInfo;
        category->category_id = L"1";
        category->name = L"星海征途";
        mainWnd.PostMsg(mainWnd.GetWindowHandle(), &CMainWnd::OnOpenGamePage, reinterpret_cast<UINT_PTR>(category), 0);
    };
    const auto gameRows = [this] {
        return static_cast<CalUI::CContainerUI*>(mainWnd.FindControl(L"game_list"))->GetCount();
    };
    WhenSettled([&] {
        // Plug-in requests are counted from before both openings.
        const size_t pluginsBefore = RefService::Journal("/Box/Game/getGamesPlugins").size();
        CWindowMultiThreadManager::HoldStartsOf({&GetGamesThread<g_mainWnd>});
        // Two postings open the same page twice, and both list workers are held.
        open();
        open();
        RunFromTheLoopWhen(
            [] { return CWindowMultiThreadManager::HeldStarts().size() == 2; },
            [&, pluginsBefore] {
                held = TakeHeldWorkers();
                // The newest opening's list is released first, and it must build the page.
                held[1]->LetGo();
                RunFromTheLoopWhen(
                    [&] {
                        return held[1]->Ended() && gameRows() > 0 && !mainWnd.IsGamePageLoading() &&
                               OwnWindow(L"CWaitWnd") == nullptr;
                    },
                    [&, pluginsBefore] {
                        rowsBuilt = gameRows();
                        // Then comes the first opening's list, which must leave the rows, the
                        // waiting state and the plug-in requests as they were.
                        held[0]->LetGo();
                        RunFromTheLoopWhen(
                            [&] { return held[0]->Ended(); },
                            [&, pluginsBefore] {
                                RunFromTheLoopIn(1500, [&, pluginsBefore] {
                                    rowsAfter = gameRows();
                                    waitLeft = mainWnd.IsGamePageLoading() || OwnWindow(L"CWaitWnd") != nullptr;
                                    pluginRequests =
                                        RefService::Journal("/Box/Game/getGamesPlugins").size() - pluginsBefore;
                                    closedByTheTest = true;
                                    mainWnd.PostMsg(mainWnd.GetWindowHandle(), &CMainWnd::ExitApp, 0, 0);
                                });
                            },
                            fail, 20000);
                    },
                    fail, 20000);
            },
            fail);
    });
    EXPECT_EQ(mainWnd.ShowModal(), 0);
    DropPendingLoopAction();
    EXPECT_TRUE(closedByTheTest) << "the steps did not all run";
    EXPECT_GT(rowsBuilt, 0);
    EXPECT_EQ(rowsAfter, rowsBuilt);
    EXPECT_FALSE(waitLeft);
    // Exactly one plug-in request is expected: the newest opening's.
    EXPECT_EQ(pluginRequests, 1u);
}

// User A signs out with a game page open; user B signs in and opens the
// same page, whose list the service refuses: neither of the page's lists
// shows a row of A's, and the page no title of A's, while B's list is on its
// way nor after its failure.
TEST_F(MainWndSession, TheNextUsersGamePageShowsNothingOfTheLast)
{
    struct Seen
    {
        int gameRows = -1, pluginRows = -1;
        std::wstring title = L"unread";
    };
    Seen before, waiting, failed;
    std::wstring box = L"unread";
    // A snapshot of the game rows, the plug-in rows and the page title.
    const auto seen = [this] {
        return Seen{static_cast<CalUI::CContainerUI*>(mainWnd.FindControl(L"game_list"))->GetCount(),
                    static_cast<CalUI::CContainerUI*>(mainWnd.FindControl(L"plugin_list"))->GetCount(),
                    mainWnd.FindControl(L"game_name_lab")->GetText().GetData()};
    };
    const auto fail = [this] { mainWnd.Close(0); };
    WhenSettled([&] {
        OpenGamePage(L"1", [&] {
            // Before the sign-out, A's page must show plug-in rows and be fully loaded.
            RunFromTheLoopWhen(
                [&] { return seen().pluginRows > 0 && !mainWnd.IsGamePageLoading(); },
                [&] {
                    before = seen();
                    SignInByPassword(
                        [&] {
                            WhenSettled(
                                [&] {
                                    // B's list worker is held, so the page can be read while the
                                    // list is on its way.
                                    CWindowMultiThreadManager::HoldStartsOf({&GetGamesThread<g_mainWnd>});
                                    auto* category = new CategoryInfo;
                                    category->category_id = L"1";
                                    category->name = L"星海征途";
                                    mainWnd.PostMsg(mainWnd.GetWindowHandle(), &CMainWnd::OnOpenGamePage,
                                                    reinterpret_cast<UINT_PTR>(category), 0);
                                    RunFromTheLoopWhen(
                                        [] { return CWindowMultiThreadManager::HeldStarts().size() == 1; },
                                        [&] {
                                            waiting = seen();
                                            // The fault makes B's released list fail.
                                            AddCodeFault("/Box/Game/getGames", 10003, "列表暂时不可用");
                                            // The held worker is released through a temporary
                                            // holder, which closes its handle at the end of this
                                            // statement.
                                            TakeHeldWorkers()[0]->LetGo();
                                            RunFromTheLoopWhen([] { return BoxWithText() != nullptr; },
                                                               [&] {
                                                                   failed = seen();
                                                                   HWND shown = BoxWithText();
                                                                   box = MsgBoxText(shown, L"msgbox_title");
                                                                   PostClick(shown, okAlone);
                                                                   // closedByTheTest is set once the box is answered,
                                                                   // before the exit is posted.
                                                                   closedByTheTest = true;
                                                                   RunFromTheLoopWhen(
                                                                       [shown] { return !IsWindow(shown); },
                                                                       [this] {
                                                                           mainWnd.PostMsg(mainWnd.GetWindowHandle(),
                                                                                           &CMainWnd::ExitApp, 0, 0);
                                                                       },
                                                                       fail);
                                                               },
                                                               fail, 20000);
                                        },
                                        fail);
                                },
                                2);
                        },
                        L"13900139000", L"mima5678");
                    mainWnd.Logout();
                },
                fail, 20000);
        });
    });
    EXPECT_EQ(mainWnd.ShowModal(), 0);
    DropPendingLoopAction();
    EXPECT_TRUE(closedByTheTest) << "the steps did not all run";
    EXPECT_GT(before.gameRows, 0);
    EXPECT_GT(before.pluginRows, 0);
    EXPECT_NE(before.title, L"");
    EXPECT_EQ(box, L"游戏列表获取失败");
    for (const Seen* page : {&waiting, &failed}) {
        SCOPED_TRACE(page == &waiting ? "while B's list is on its way" : "after B's list failed");
        EXPECT_EQ(page->gameRows, 0);
        EXPECT_EQ(page->pluginRows, 0);
        EXPECT_EQ(page->title, L"");
    }
}

// User A searches for "星海" and signs out; user B signs in, and the
// service refuses B's list of every category: the tile page shows nothing of
// A's search.
TEST_F(MainWndSession, TheLastUsersSearchIsNoTilePageOfTheNext)
{
    int tilesSearched = -1, tilesAfter = -1;
    std::wstring box = L"unread";
    const auto fail = [this] { mainWnd.Close(0); };
    WhenSettled([&] {
        // The search for "星海" leaves one tile.
        mainWnd.FindControl(L"search_key")->SetText(L"星海");
        mainWnd.SearchGames();
        RunFromTheLoopWhen(
            [this] {
                return TileCount(mainWnd) == 1 && !mainWnd.IsAllGamesLoading() && OwnWindow(L"CWaitWnd") == nullptr &&
                       IsWindowEnabled(mainWnd.GetWindowHandle());
            },
            [&] {
                tilesSearched = TileCount(mainWnd);
                // The fault is installed before B signs in, so B's full category list fails.
                AddCodeFault("/Box/Game/getGamesCategory", 10003, "分类暂时不可用");
                SignInByPassword(
                    [&] {
                        RunFromTheLoopWhen([] { return BoxWithText() != nullptr; },
                                           [&] {
                                               // Tiles are counted while the failure's box is up,
                                               // and A's single tile must be gone.
                                               tilesAfter = TileCount(mainWnd);
                                               HWND shown = BoxWithText();
                                               box = MsgBoxText(shown, L"msgbox_title");
                                               PostClick(shown, okAlone);
                                               closedByTheTest = true;
                                               RunFromTheLoopWhen([shown] { return !IsWindow(shown); },
                                                                  [this] {
                                                                      mainWnd.PostMsg(mainWnd.GetWindowHandle(),
                                                                                      &CMainWnd::ExitApp, 0, 0);
                                                                  },
                                                                  fail);
                                           },
                                           fail, 20000);
                    },
                    L"13900139000", L"mima5678");
                mainWnd.Logout();
            },
            fail, 20000);
    });
    EXPECT_EQ(mainWnd.ShowModal(), 0);
    DropPendingLoopAction();
    EXPECT_TRUE(closedByTheTest) << "the steps did not all run";
    EXPECT_EQ(tilesSearched, 1);
    EXPECT_EQ(box, L"游戏分类列表获取失败");
    EXPECT_EQ(tilesAfter, 0);
}

// The user searches before the sign-in's list of every category has come:
// the search is the tile page's newest request, and that list, coming last,
// does not replace its answer.
TEST_F(MainWndSession, ASearchBeforeTheSignInsListCameKeepsItsTiles)
{
    // The hold is set before ShowModal, so the start-up's list of every category is held.
    CWindowMultiThreadManager::HoldStartsOf({&GetGamesCategoryThread<g_mainWnd>});
    std::vector<std::shared_ptr<HeldWorker>> held;
    int tilesSearched = -1, tilesAfter = -1;
    const auto fail = [this] { mainWnd.Close(0); };
    WhenSignedIn([&] {
        held = TakeHeldWorkers();
        if (held.size() != 1) {
            ADD_FAILURE() << held.size() << " category lists held";
            return mainWnd.Close(0);
        }
        // The search runs while that list is held, and it must give one tile.
        mainWnd.FindControl(L"search_key")->SetText(L"星海");
        mainWnd.SearchGames();
        RunFromTheLoopWhen(
            [this] {
                return TileCount(mainWnd) == 1 && !mainWnd.IsAllGamesLoading() && OwnWindow(L"CWaitWnd") == nullptr &&
                       IsWindowEnabled(mainWnd.GetWindowHandle());
            },
            [&] {
                tilesSearched = TileCount(mainWnd);
                // The held list is released afterwards, and 1500 ms after it ends the tiles must
                // still number 1.
                LetGoThenCountTilesAndExit(held[0], tilesAfter);
            },
            fail, 20000);
    });
    EXPECT_EQ(mainWnd.ShowModal(), 0);
    DropPendingLoopAction();
    EXPECT_TRUE(closedByTheTest) << "the steps did not all run";
    EXPECT_EQ(tilesSearched, 1);
    EXPECT_EQ(tilesAfter, 1);
}

// The user adds a category to their own list while the sign-in's list of
// them, asked for before the add, is still on its way: that list comes
// last and must not take the added category out of the panel.
TEST_F(MainWndSession, ACategoryAddedBeforeTheSignInsOwnListCameStaysListed)
{
    Json::Value user;
    user["mobile"] = "13800138000";
    user["own_categories"].append("1");
    RefService::PutUser(user);
    // A slow fault of 3 s with count 1 delays the sign-in's own-category answer.
    Json::Value slow = RefService::Fault("/Box/Game/ownerGamesCategory", "slow");
    slow["seconds"] = 3;
    slow["count"] = 1;
    RefService::AddFault(slow);
    const HWND window = mainWnd.GetWindowHandle();
    std::unique_ptr<CatalogueWorker> added;
    std::vector<std::wstring> idsAdded, idsAfter;
    const auto fail = [this] { mainWnd.Close(0); };
    WhenSignedIn([&] {
        RunFromTheLoopWhen(
            [] { return RefService::Journal("/Box/Game/ownerGamesCategory").size() == 1; },
            [&] {
                // The add carries the current token and adds category 3.
                auto* add = new OwnCategoryAdd{CategoryInfo{}, g_sessionData.GetToken()};
                add->category.category_id = L"3";
                add->category.name = L"龙纹";
                added = std::make_unique<CatalogueWorker>(&AddOwnerGamesCategoryThread<g_mainWnd>, add, window);
                // Once the add's call has run, the panel must show only category 3; the late
                // list's category 1 comes after it.
                RunFromTheLoopWhen([&] { return added->Done(); },
                                   [&] {
                                       idsAdded = OwnCategoryIds(mainWnd);
                                       // The late list has come once its category shows.
                                       RunFromTheLoopWhen(
                                           [&] {
                                               const std::vector<std::wstring> ids = OwnCategoryIds(mainWnd);
                                               return std::find(ids.begin(), ids.end(), L"1") != ids.end();
                                           },
                                           [&] {
                                               // The final order, 3 then 1, is compared exactly.
                                               idsAfter = OwnCategoryIds(mainWnd);
                                               closedByTheTest = true;
                                               mainWnd.PostMsg(window, &CMainWnd::ExitApp, 0, 0);
                                           },
                                           fail, 20000);
                                   },
                                   fail, 20000);
            },
            fail);
    });
    EXPECT_EQ(mainWnd.ShowModal(), 0);
    DropPendingLoopAction();
    added.reset();
    EXPECT_TRUE(closedByTheTest) << "the steps did not all run";
    EXPECT_EQ(idsAdded, std::vector<std::wstring>{L"3"}) << "the add came after the list";
    EXPECT_EQ(idsAfter, (std::vector<std::wstring>{L"3", L"1"}));
}

// Check results as a task's worker of the session queues them: a plug-in's
// package that failed its check lies in the scratch folder.
struct LateChecks
{
    // The accelerator row's tag, passed on as OnJiasuqiVerifyDone's first argument.
    UINT_PTR accelerator;  // the row's own record
    // The folder that holds p77.zip.
    std::wstring packageFolder;
};

// The record is taken into a unique_ptr at once, so it is deleted when the function returns. Three
// calls are queued to g_mainWnd in turn: the accelerator's good check, then the game's failed one
// and the plug-in's failed one, each with its record and message.
void QueueLateChecks(void* param)
{
    const std::unique_ptr<LateChecks> checks(static_cast<LateChecks*>(param));
    QueueCall(g_mainWnd, &CMainWnd::OnJiasuqiVerifyDone, checks->accelerator, 0);
    GameInfo game;
    game.game_id = L"1";
    game.name = L"星海征途";
    game.file_url = "https://127.0.0.1/files/g1.zip";
    // The records and the messages go to QueueCall as unique_ptrs.
    QueueCall(g_mainWnd, &CMainWnd::OnGameVerifyFailed, std::make_unique<GameInfo>(game),
              std::make_unique<std::wstring>(L"校验失败！"));
    PluginInfo plugin;
    plugin.plugins_id = L"77";
    plugin.name = L"插件七七";
    plugin.file_url = "https://127.0.0.1/files/p77.zip";
    QueueCall(g_mainWnd, &CMainWnd::OnPluginVerifyFailed, std::make_unique<PluginInfo>(plugin),
              std::make_unique<std::wstring>(L"校验失败！"));
}

// Check results of the session that has just ended (an accelerator's good
// check, a game's and a plug-in's failed one) reach the window while its
// sign-in window asks for the next user: none of them runs an installer,
// asks about a package or deletes one.
TEST_F(MainWndSession, CheckResultsOfAnEndedSessionActInNoLaterOne)
{
    // A two-byte package p77.zip is placed in pkg, and plugin_77's path in the configuration
    // points at that folder. packageKept shows whether anything deleted the package.
    const std::wstring packages = folder.File(L"pkg\\");
    CreateDirectoryW(packages.c_str(), nullptr);
    const std::wstring package = folder.WriteFile(L"pkg\\p77.zip", "PK");
    WritePrivateProfileStringW(L"plugin_77", L"path", packages.c_str(), g_sessionData.GetConfigIniPath().c_str());
    // A manager of the test's own starts the check worker, and its GetThreadProc shows when that
    // worker is done.
    CWindowMultiThreadManager checks;
    int boxes = -1;
    bool packageKept = false;
    const auto fail = [this] { mainWnd.Close(0); };
    WhenSettled([&] {
        auto* rows = static_cast<CalUI::CContainerUI*>(mainWnd.FindControl(L"jiasuqi_list"));
        if (rows->GetCount() == 0) {
            ADD_FAILURE() << "no accelerator rows";
            return mainWnd.Close(0);
        }
        // The first accelerator row's tag is read before the session ends.
        const UINT_PTR accelerator = rows->GetItemAt(0)->GetTag();
        // The number is read before the expiry is posted at the end of this action, so it names
        // the session that is about to end.
        const unsigned ended = mainWnd.SessionNumber();
        WhenTheSignInWindowShows([&, accelerator, ended](HWND login) {
            // The worker gets its record and the stamp CallStamp{ended}; the pair's second element
            // is null.
            const DWORD worker = checks.StartThread(&QueueLateChecks, new LateChecks{accelerator, packages},
                                                    {CallStamp{ended}, nullptr});
            // GetThreadProc returns null once the manager no longer knows the worker. 1500 ms
            // later the boxes and the package are read.
            RunFromTheLoopWhen([&checks, worker] { return checks.GetThreadProc(worker) == nullptr; },
                               [&, login] {
                                   RunFromTheLoopIn(1500, [&, login] {
                                       boxes = WindowCountOf(GetCurrentProcessId(), L"CMsgBoxWnd");
                                       for (HWND box; (box = OwnWindow(L"CMsgBoxWnd")) != nullptr;)
                                           DestroyWindow(box);
                                       packageKept = FileExists(package);
                                       closedByTheTest = true;
                                       PostMessageW(login, WM_CLOSE, 0, 0);
                                   });
                               },
                               fail);
        });
        mainWnd.PostMsg(mainWnd.GetWindowHandle(), &CMainWnd::OnSessionExpired, 0, 0);
    });
    EXPECT_EQ(mainWnd.ShowModal(), 0);
    DropPendingLoopAction();
    // The plugin_77 section is deleted so the next test's configuration does not have it.
    WritePrivateProfileStringW(L"plugin_77", nullptr, nullptr, g_sessionData.GetConfigIniPath().c_str());
    EXPECT_TRUE(closedByTheTest) << "the steps did not all run";
    EXPECT_EQ(boxes, 0);
    EXPECT_TRUE(packageKept);
}

}  // namespace
