// The sign-in, set-password and sign-out windows in the test's own process,
// from the client's skin archive, over a stand-in owner the size of the main
// window, against the reference service: the checks that send nothing, the
// silent token sign-in and a refused token, closing while a request runs,
// workers that cannot start, and the process-wide pointers that the windows'
// workers reach them by.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ClientSettings.h"
#include "LongText.h"
#include "RefService.h"
#include "ScratchFolder.h"
#include "TestPaths.h"
#include "ThreadTimerAction.h"
#include "core/TabLayoutUI.h"
#include "dialogs/LoginWnd.h"
#include "dialogs/LogoutWnd.h"
#include "dialogs/SetPasswordWnd.h"
#include "dialogs/SmsCodeLimit.h"
#include "services/AccountWorkers.h"
#include "services/RegistryUtil.h"
#include "services/SessionData.h"
#include "services/ShownText.h"
#include "services/SignInWorkers.h"

using namespace CalUI;

namespace {

// Request paths of the reference service; the tests read the journal of each path to count what a
// window actually sent.
const char kLoginPath[] = "/Box/User/login";
const char kSetPassPath[] = "/Box/User/setPass";
const char kSendCodePath[] = "/Box/User/sendCode";
// Saved as the token setting, it lets the hidden token sign-in succeed against the reference
// service; the tests only pass it through.
const char kDemoToken[] = "5f0c2a9e7b1d4c38a6e2f9d1b0c7a345";

// Bare window that gives every dialog under test a parent HWND of a fixed size to be created over.
class OwnerWnd : public CWindowWnd
{
public:
    // Class name the window registers under; the tests use it for nothing else.
    LPCWSTR GetWindowClassName() const override { return L"CalverinAccountOwner"; }
};

// Makes the protected control lookup and paint manager public so tests can drive and read
// controls, and keeps CLoginWnd's constructor that takes the report callback.
class ProbedLoginWnd : public CLoginWnd
{
public:
    using CDialogWnd::FindControl;
    using CDialogWnd::m_manager;
    using CLoginWnd::CLoginWnd;
};

// The same widening for the set-password window, which the tests build with its default
// constructor.
class ProbedSetPsdWnd : public CSetPsdWnd
{
public:
    using CDialogWnd::FindControl;
    using CDialogWnd::m_manager;
};

std::wstring TextOf(CControlUI* control) { return control != nullptr ? control->GetText().GetData() : L"<none>"; }

// Clicks a control's centre by posting a move, a press and a release. A control at left 100, right
// 200, top 40, bottom 80 is clicked at (150, 60). The messages are posted, not sent, so they act
// only once the window's loop runs, which is why every click is made from a loop action.
void ClickAt(HWND window, CControlUI* control)
{
    // The ASSERT only leaves this helper, so the caller carries on even when the control was not
    // found.
    ASSERT_NE(control, nullptr);
    const RECT rc = control->GetPos();
    // Client coordinates, packed as the mouse messages expect them.
    const LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    PostMessageW(window, WM_MOUSEMOVE, 0, at);
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(window, WM_LBUTTONUP, 0, at);
}

// Runs the thread's messages for `ms`.
void PumpFor(DWORD ms)
{
    // The unsigned subtraction stays correct across the wrap of GetTickCount.
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
        // Waits until input arrives or 20 ms pass, so the pump neither spins nor overshoots its
        // deadline by more than one wait.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG msg;
        // Dispatches everything queued so far, including messages posted by a worker that answers
        // late, so a handler that should not run would run here.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

// The window's own pixels inside the control's rectangle, row by row.
std::vector<DWORD> PixelsOf(CWindowManagerUI& manager, CControlUI* control)
{
    // An empty result means nothing has been painted yet or the control is missing; the callers
    // treat an empty sample as a failure.
    std::vector<DWORD> pixels;
    const DWORD* all = manager.GetOffscreenPixels();
    if (all == nullptr || control == nullptr)
        return pixels;
    const SIZE size = manager.GetOffscreenSize();
    const RECT rc = control->GetPos();
    // Both loops stop at the buffer's edge, so a control that lies partly outside the window is
    // cut rather than read past the end.
    for (int y = rc.top; y < rc.bottom && y < size.cy; ++y) {
        // The row index is flipped, so row 0 of the buffer is the window's bottom row. In a buffer
        // 400 wide and 600 high, x 10, y 0 reads all[599 * 400 + 10], which is all[239610].
        for (int x = rc.left; x < rc.right && x < size.cx; ++x)
            pixels.push_back(all[(size.cy - 1 - y) * size.cx + x]);
    }
    return pixels;
}

// The skin archive is loaded once for the suite. Each test gets a reset reference service, an
// empty settings key and a new owner window, which it destroys at the end.
class AccountWindows : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Reads the skin archive from the build tree; the bytes sit in the static member, so they
        // stay alive for every test after being handed to the manager.
        archive = ScratchFolder::ReadFile(BuildTreePath(L"client\\skin\\client.zip"));
        // The module handle and the archive are set before any window of the suite is created.
        CWindowManagerUI::SetInstance(GetModuleHandleW(nullptr));
        CWindowManagerUI::SetResourceZip(archive.data(), static_cast<unsigned>(archive.size()), nullptr);
    }

    void SetUp() override
    {
        // Clears the service's journals and faults, so each test counts only its own requests.
        RefService::Reset();
        // Removes settings an earlier test saved, such as tokens, code counts and password marks,
        // so StartSavedSignIn finds nothing unless the test saves it.
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\calverin");
        // A visible popup of 1200 by 800 at (100, 50) that every window under test is created
        // over.
        ASSERT_NE(owner.Create(nullptr, L"owner", WS_POPUP | WS_VISIBLE, 0, 100, 50, 1200, 800, nullptr), nullptr);
    }

    void TearDown() override
    {
        // The test's windows have closed by now; the settings are wiped again so nothing leaks
        // into later tests.
        DestroyWindow(owner.GetWindowHandle());
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\calverin");
    }

    static std::string archive;
    OwnerWnd owner;
};

std::string AccountWindows::archive;

// Each check stops the action before any request; the button the action
// disabled is itself again.
TEST_F(AccountWindows, SignInChecksSendNothing)
{
    // One check: the page to select, the texts to type, the button to click and the message the
    // window must show without sending anything.
    struct Case
    {
        const char* what;
        int page;
        std::vector<std::pair<LPCWSTR, LPCWSTR>> fields;  // texts set before the click
        LPCWSTR button;
        LPCWSTR message;
    } cases[] = {
        {"password page, no number", 0, {{L"mobile_code_0", L""}}, L"login_btn", L"手机号为空，请输入手机号"},
        {"password page, no password", 0, {{L"mobile_code_0", L"13800138000"}}, L"login_btn", L"密码为空，请输入密码"},
        {"code page, no number", 1, {{L"mobile_code_1", L""}}, L"login_btn", L"手机号为空，请输入手机号"},
        {"code page, no code", 1, {{L"mobile_code_1", L"13800138000"}}, L"login_btn", L"验证码为空，请输入验证码"},
        {"code request, no number", 1, {{L"mobile_code_1", L""}}, L"send_verify_btn", L"手机号不能为空!"},
        {"code request, area code +86",
         1,
         {{L"area_code_1", L"+86"}, {L"mobile_code_1", L"13800138000"}},
         L"send_verify_btn",
         L"手机区号请勿使用特殊字符"},
        {"code request, letters in the number",
         1,
         {{L"area_code_1", L"86"}, {L"mobile_code_1", L"1380013800a"}},
         L"send_verify_btn",
         L"账号请勿使用特殊字符"},
        {"first password, none", 2, {}, L"login_btn", L"密码不能为空"},
        {"first password, two different",
         2,
         {{L"pwd1_code", L"abc12345"}, {L"pwd2_code", L"abc12346"}},
         L"login_btn",
         L"两次输入的密码不一致"},
    };
    // Counts calls of the sign-in callback; a check that sends nothing must never reach it.
    int reports = 0;
    ProbedLoginWnd login([&](UINT_PTR) { ++reports; });
    // Created hidden; ShowModal shows it, so layout and focus are read only once it is visible.
    ASSERT_NE(login.CreateOver(owner.GetWindowHandle(), DialogCreation::HiddenUntilShowModal), nullptr);
    HWND window = login.GetWindowHandle();
    std::wstring focusAtStart;
    // What each case left on screen. The button read is always login_btn, even in the code-request
    // cases, since the tests expect that button back in its idle state after every check.
    struct Seen
    {
        std::wstring message, buttonText;
        bool messageShown = false, buttonEnabled = false;
    } seen[std::size(cases)];
    // Runs case i and, 400 ms later, records the label and button, then calls itself with i + 1;
    // after the last case it closes the window. i is copied into the timed action because play's
    // parameter is gone by the time that action runs.
    std::function<void(size_t)> play = [&](size_t i) {
        if (i == std::size(cases)) {
            PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
            return;
        }
        // Page 0 is the password form, 1 the code form and 2 the first-password form, as the cases
        // use them.
        static_cast<CTabLayoutUI*>(login.FindControl(L"child_page"))->SelectItem(cases[i].page, true);
        // Only the listed fields are set, and the others keep what earlier cases typed, so each
        // case names every field its check depends on.
        for (const auto& [name, text] : cases[i].fields)
            login.FindControl(name)->SetText(text);
        ClickAt(window, login.FindControl(cases[i].button));
        RunFromTheLoopIn(400, [&, i] {
            CControlUI* label = login.FindControl(L"msg_lab");
            CControlUI* button = login.FindControl(L"login_btn");
            // Member order of Seen: message, button text, whether the message shows, whether the
            // button is enabled.
            seen[i] = {TextOf(label), TextOf(button), label->IsVisible(), button->IsEnabled()};
            play(i + 1);
        });
    };
    // Shown and laid out: the buttons have their places.
    RunFromTheLoopWhen([&] { return IsWindowVisible(window) && login.FindControl(L"login_btn")->GetPos().right > 0; },
                       [&] {
                           // A further 300 ms lets the window settle its first focus before it is
                           // read.
                           RunFromTheLoopIn(300, [&] {
                               CControlUI* focus = login.m_manager.GetFocus();
                               focusAtStart = focus != nullptr ? focus->GetName().GetData() : L"";
                               play(0);
                           });
                       },
                       [&] { PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0); });
    // No token is saved, so StartSavedSignIn returns false and the window is shown; closing it
    // without a sign-in ends with 0.
    EXPECT_EQ(login.ShowModal(!login.StartSavedSignIn(), true), 0);
    // Focus starts in the number field of the password page.
    EXPECT_EQ(focusAtStart, L"mobile_code_0");
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(seen[i].message, cases[i].message);
        EXPECT_TRUE(seen[i].messageShown);
        EXPECT_EQ(seen[i].buttonText, L"登录");
        EXPECT_TRUE(seen[i].buttonEnabled);
    }
    // No callback and no request on any path: every check stopped the action before it sent
    // anything.
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(RefService::Journal(kLoginPath).size(), 0u);
    EXPECT_EQ(RefService::Journal(kSetPassPath).size(), 0u);
    EXPECT_EQ(RefService::Journal(kSendCodePath).size(), 0u);
}

// A wrong password shows the service's message and gives the button back; the
// right one signs in with the first-sign-in flag of the service.
TEST_F(AccountWindows, PasswordSignIn)
{
    struct Case
    {
        const char* what;
        LPCWSTR password;
        int result;
    } cases[] = {
        {"wrong password", L"wrong-one", 0},
        {"right password", L"demo1234", 1},
    };
    // Each case uses a fresh service and window, so the journal holds only that case's single
    // request.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RefService::Reset();
        int reports = 0;
        ProbedLoginWnd login([&](UINT_PTR) { ++reports; });
        ASSERT_NE(login.CreateOver(owner.GetWindowHandle(), DialogCreation::HiddenUntilShowModal), nullptr);
        HWND window = login.GetWindowHandle();
        std::wstring message, buttonText;
        bool buttonEnabled = false;
        RunFromTheLoopWhen(
            [&] { return IsWindowVisible(window) && login.FindControl(L"login_btn")->GetPos().right > 0; },
            [&] {
                // Same number in both cases; only the password decides the outcome.
                login.FindControl(L"mobile_code_0")->SetText(L"13800138000");
                login.FindControl(L"pwd_code_0")->SetText(c.password);
                ClickAt(window, login.FindControl(L"login_btn"));
                // The answer has come when the request is in and the button is back.
                RunFromTheLoopWhen(
                    [&] {
                        // Both must hold: the request is logged and its answer re-enabled the
                        // button. A right password closes the window instead, so the last action
                        // closes it if that never happens.
                        return RefService::Journal(kLoginPath).size() == 1 &&
                               login.FindControl(L"login_btn")->IsEnabled();
                    },
                    [&] {
                        message = TextOf(login.FindControl(L"msg_lab"));
                        buttonText = TextOf(login.FindControl(L"login_btn"));
                        buttonEnabled = true;
                        PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
                    },
                    [&] { PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0); });
            },
            [&] { PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0); });
        // ShowModal returns 1 only after a successful sign-in, matching the case's result.
        EXPECT_EQ(login.ShowModal(!login.StartSavedSignIn(), true), c.result);
        DropPendingLoopAction();  // a sign-in closes the window while the test still waits
        // The callback runs once per successful sign-in, so reports equals the result.
        EXPECT_EQ(reports, c.result);
        EXPECT_EQ(RefService::Journal(kLoginPath).size(), 1u);
        if (c.result == 0) {
            EXPECT_FALSE(message.empty());
            // A wrong password must not show the expired-session text that the refused-token case
            // expects.
            EXPECT_NE(message, L"用户信息过期，请重新登录！");
            EXPECT_EQ(buttonText, L"登录");
            EXPECT_TRUE(buttonEnabled);
        }
    }
}

// A new number: the code request counts down and is counted, the code signs
// the new user in onto the password page, and the password closes the window
// with the user's password marked as set.
TEST_F(AccountWindows, ANewUserSignsInByCodeAndSetsAPassword)
{
    // The number the whole flow uses; the service is asked for the code it sent to it.
    const std::string mobile = "13700137000";
    int reports = 0;
    ProbedLoginWnd login([&](UINT_PTR) { ++reports; });
    ASSERT_NE(login.CreateOver(owner.GetWindowHandle(), DialogCreation::HiddenUntilShowModal), nullptr);
    HWND window = login.GetWindowHandle();
    std::wstring countdown, sentMessage, lastMessage;
    int pageAfterCode = -1;
    auto close = [&] { PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0); };
    RunFromTheLoopWhen(
        [&] { return IsWindowVisible(window) && login.FindControl(L"login_btn")->GetPos().right > 0; },
        [&] {
            // Switches to the code page before the number is typed there.
            ClickAt(window, login.FindControl(L"go_verify_btn"));
            RunFromTheLoopIn(300, [&] {
                login.FindControl(L"mobile_code_1")->SetText(L"13700137000");
                ClickAt(window, login.FindControl(L"send_verify_btn"));
                RunFromTheLoopWhen(
                    [&] { return TextOf(login.FindControl(L"msg_lab")) == L"发送成功!"; },
                    [&] {
                        countdown = TextOf(login.FindControl(L"send_verify_btn"));
                        sentMessage = TextOf(login.FindControl(L"msg_lab"));
                        // The reference service keeps the code it sent for each number, so the
                        // test types the real one.
                        const std::string code = RefService::SmsCode(mobile);
                        login.FindControl(L"verify_code")->SetText(std::wstring(code.begin(), code.end()).c_str());
                        ClickAt(window, login.FindControl(L"login_btn"));
                        auto* pages = static_cast<CTabLayoutUI*>(login.FindControl(L"child_page"));
                        // Page 2 is the first-password page that the new user's code sign-in leads
                        // to.
                        RunFromTheLoopWhen([&, pages] { return pages->GetSelectedIndex() == 2; },
                                           [&, pages] {
                                               pageAfterCode = pages->GetSelectedIndex();
                                               login.FindControl(L"pwd1_code")->SetText(L"newpass99");
                                               login.FindControl(L"pwd2_code")->SetText(L"newpass99");
                                               ClickAt(window, login.FindControl(L"login_btn"));
                                               // Success closes the window; a failure shows its message.
                                               RunFromTheLoopWhen(
                                                   [&] { return login.FindControl(L"msg_lab")->IsVisible(); },
                                                   [&] {
                                                       lastMessage = TextOf(login.FindControl(L"msg_lab"));
                                                       close();
                                                   },
                                                   close);
                                           },
                                           close);
                    },
                    close);
            });
        },
        close);
    // The last message is printed on failure, so a refused password explains a result of 0.
    EXPECT_EQ(login.ShowModal(!login.StartSavedSignIn(), true), 1) << testing::PrintToString(lastMessage);
    DropPendingLoopAction();
    // After a sent code the send button shows a countdown in seconds.
    EXPECT_NE(countdown.find(L"s"), std::wstring::npos) << "counting down: " << testing::PrintToString(countdown);
    EXPECT_EQ(sentMessage, L"发送成功!");
    EXPECT_EQ(pageAfterCode, 2);
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(login.OffersBinding()) << "a first sign-in goes on to the binding";
    std::wstring count, userMark;
    // send_count counts the codes sent today; the one request leaves it at 1.
    ReadRegValue(HKEY_CURRENT_USER, L"Software\\calverin", L"send_count", REG_SZ, count);
    EXPECT_EQ(count, L"1");
    std::wstring userId;
    // token2 holds the signed-in user's id, and the value named by that id marks the user's
    // password as set.
    ReadRegValue(HKEY_CURRENT_USER, L"Software\\calverin", L"token2", REG_SZ, userId);
    ASSERT_FALSE(userId.empty());
    ReadRegValue(HKEY_CURRENT_USER, L"Software\\calverin", userId, REG_SZ, userMark);
    EXPECT_EQ(userMark, L"1");
    // Exactly one set-password request reached the service.
    EXPECT_EQ(RefService::Journal(kSetPassPath).size(), 1u);
}

// The code road of a returning user: the number typed on the password page
// comes along to the code page; a sixth code in a day is refused without a
// request; with a code left for the day, Enter in the code field signs the
// user in at once, with no password page after it.
TEST_F(AccountWindows, AReturningUserSignsInByCodeWithEnterAndASixthCodeIsRefused)
{
    const std::string mobile = "13800138000";
    // Today's date with a count of five already reaches the daily limit, so the first code request
    // must be refused before any request.
    PutSetting("send_date", std::to_string(TodayAsDateNumber()));
    PutSetting("send_count", "5");
    int reports = 0;
    ProbedLoginWnd login([&](UINT_PTR) { ++reports; });
    ASSERT_NE(login.CreateOver(owner.GetWindowHandle(), DialogCreation::HiddenUntilShowModal), nullptr);
    HWND window = login.GetWindowHandle();
    auto* pages = static_cast<CTabLayoutUI*>(login.FindControl(L"child_page"));
    ASSERT_NE(pages, nullptr);
    std::wstring copiedNumber, refusal;
    // 99 serves as a sentinel, so a refusal that never happens fails the check below.
    size_t requestsWhenRefused = 99;
    // The highest page index seen after Enter; staying below 2 shows that no password page
    // appeared.
    int highestPage = 0;
    auto close = [&] { PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0); };
    RunFromTheLoopWhen([&] { return IsWindowVisible(window) && login.FindControl(L"login_btn")->GetPos().right > 0; },
                       [&] {
                           login.FindControl(L"mobile_code_0")->SetText(L"13800138000");
                           ClickAt(window, login.FindControl(L"go_verify_btn"));
                           RunFromTheLoopWhen(
                               [&] { return pages->GetSelectedIndex() == 1; },
                               [&] {
                                   // The number typed on page 0 should already be in the code
                                   // page's field.
                                   copiedNumber = TextOf(login.FindControl(L"mobile_code_1"));
                                   ClickAt(window, login.FindControl(L"send_verify_btn"));
                                   RunFromTheLoopWhen(
                                       [&] { return login.FindControl(L"msg_lab")->IsVisible(); },
                                       [&] {
                                           refusal = TextOf(login.FindControl(L"msg_lab"));
                                           requestsWhenRefused = RefService::Journal(kSendCodePath).size();
                                           // Lowering the count to four leaves one code for the
                                           // day, so the next click sends.
                                           PutSetting("send_count", "4");
                                           ClickAt(window, login.FindControl(L"send_verify_btn"));
                                           RunFromTheLoopWhen(
                                               [&] { return TextOf(login.FindControl(L"msg_lab")) == L"发送成功!"; },
                                               [&] {
                                                   const std::string code = RefService::SmsCode(mobile);
                                                   CControlUI* field = login.FindControl(L"verify_code");
                                                   field->SetText(std::wstring(code.begin(), code.end()).c_str());
                                                   // Focus in the code field makes the posted Enter act
                                                   // there.
                                                   field->SetFocus();
                                                   PostMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
                                                   // A returning user is in: the window closes with 1.
                                                   RunFromTheLoopWhen(
                                                       [&] {
                                                           // The condition never turns true on purpose: it only
                                                           // samples the page on each check until the
                                                           // successful sign-in closes the window itself, and
                                                           // close ends the test if it never does.
                                                           highestPage =
                                                               std::max(highestPage, pages->GetSelectedIndex());
                                                           return false;
                                                       },
                                                       [] {}, close);
                                               },
                                               close);
                                       },
                                       close);
                               },
                               close);
                       },
                       close);
    // 1: the returning user is signed in by code.
    EXPECT_EQ(login.ShowModal(!login.StartSavedSignIn(), true), 1);
    DropPendingLoopAction();
    EXPECT_EQ(copiedNumber, L"13800138000");
    EXPECT_EQ(refusal, L"当前日发送验证码次数已超限!");
    // Zero requests when refused; one in all once the count was lowered.
    EXPECT_EQ(requestsWhenRefused, 0u);
    EXPECT_EQ(RefService::Journal(kSendCodePath).size(), 1u);
    EXPECT_EQ(reports, 1);
    EXPECT_LT(highestPage, 2) << "a returning user gets no password page";
    // A returning user is not offered the binding.
    EXPECT_FALSE(login.OffersBinding());
}

// An accepted saved token signs in with the window never visible and reports a flag of 0; a
// refused one shows the window with the expired-session text, the button ready and the saved
// number in its field.
TEST_F(AccountWindows, ASavedTokenSignsInHiddenAndARefusedOneShowsTheWindow)
{
    struct Case
    {
        const char* what;
        const char* token;
        int result;
        int reports;
    } cases[] = {
        {"saved token", kDemoToken, 1, 1},
        {"refused token", "00000000000000000000000000000000", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Saved before StartSavedSignIn runs, which is where they are read.
        PutSetting("token", c.token);
        PutSetting("username", "13800138000");
        int reports = 0;
        // 99 serves as a sentinel, so a reported 0 must really come from the callback.
        UINT_PTR reportedFlag = 99;
        ProbedLoginWnd login([&](UINT_PTR first) {
            ++reports;
            reportedFlag = first;
        });
        ASSERT_NE(login.CreateOver(owner.GetWindowHandle(), DialogCreation::HiddenUntilShowModal), nullptr);
        HWND window = login.GetWindowHandle();
        bool everVisible = false, shown = false, buttonEnabled = false;
        std::wstring message, buttonText, number;
        // Polls every 20 ms until the window is visible, and records whether it ever was; the
        // accepted token never shows it, so only the refused case reaches the read below.
        std::function<void()> watch = [&] {
            everVisible = everVisible || IsWindowVisible(window);
            if (!IsWindowVisible(window)) {
                RunFromTheLoopIn(20, watch);
                return;
            }
            // The refused token's road: read what the user sees, then close.
            RunFromTheLoopIn(200, [&] {
                shown = true;
                message = TextOf(login.FindControl(L"msg_lab"));
                buttonText = TextOf(login.FindControl(L"login_btn"));
                buttonEnabled = login.FindControl(L"login_btn")->IsEnabled();
                // The number field is read only if the skin has it; the matching check is skipped
                // otherwise.
                if (CControlUI* field = login.FindControl(L"mobile_code_0"))
                    number = field->GetText().GetData();
                PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
            });
        };
        RunFromTheLoopIn(20, watch);
        // A started token sign-in passes false to ShowModal and the window stays hidden while it
        // waits; without a usable token it passes true.
        EXPECT_EQ(login.ShowModal(!login.StartSavedSignIn(), true), c.result);
        KillTimer(nullptr, 0);
        // Each case expects its own count: one report for the accepted token, none for the refused
        // one.
        EXPECT_EQ(reports, c.reports);
        if (c.result == 1) {
            EXPECT_FALSE(everVisible);
            EXPECT_EQ(reportedFlag, 0u) << "the demo user has signed in before";
            continue;
        }
        EXPECT_TRUE(shown);
        EXPECT_EQ(message, L"用户信息过期，请重新登录！");
        EXPECT_EQ(buttonText, L"登录");
        EXPECT_TRUE(buttonEnabled);
        if (login.FindControl(L"mobile_code_0") != nullptr) {
            EXPECT_EQ(number, L"13800138000");
        }
    }
}

// An earlier client saved a sign-in's texts whole: the start reads them back
// bounded. A token longer than any sign-in keeps is none, so nothing is sent
// (no worker starts) and the window asks for a sign-in; the name fills the
// number field cut.
TEST_F(AccountWindows, SavedValuesFarPastAnySignInAreBoundedAtTheStart)
{
    // A million-character token and half a million digits as the saved name.
    PutSetting("token", std::string(1000000, 't'));
    PutSetting("username", std::string(500000, '1'));
    ProbedLoginWnd login([](UINT_PTR) {});
    ASSERT_NE(login.CreateOver(owner.GetWindowHandle(), DialogCreation::HiddenUntilShowModal), nullptr);
    // The token is too long to count as one, so no sign-in starts and false comes back.
    EXPECT_FALSE(login.StartSavedSignIn());
    // The name is cut to kLongestShownText characters followed by an ellipsis (U+2026); with a
    // limit of 20 the field would show twenty ones and the ellipsis.
    EXPECT_TRUE(
        SameText(TextOf(login.FindControl(L"mobile_code_1")), std::wstring(kLongestShownText, L'1') + L"\u2026"));
    // The button keeps its idle text: nothing is waiting for an answer.
    EXPECT_EQ(TextOf(login.FindControl(L"login_btn")), L"登录");
}

// A worker that cannot start ends as a request without an answer: the
// hidden window of a saved token shows itself, and a waiting button is
// itself again with the failure's text beside it.
TEST_F(AccountWindows, WorkersThatCannotStartLeaveNoWindowWaiting)
{
    struct Seen
    {
        bool shown = false, buttonEnabled = false;
        std::wstring message, buttonText;
    };
    // The three workers named here are refused a start, each template keyed by the process-wide
    // pointer of its window. The refusal lasts until the empty list below.
    CWindowMultiThreadManager::RefuseStartsOf(
        {&TokenLoginThread<g_loginWnd>, &PasswordLoginThread<g_loginWnd>, &SetPassThread<g_setPsdWnd>});

    PutSetting("token", kDemoToken);
    PutSetting("username", "13800138000");
    Seen token;
    {
        ProbedLoginWnd login([](UINT_PTR) {});
        ASSERT_NE(login.CreateOver(owner.GetWindowHandle(), DialogCreation::HiddenUntilShowModal), nullptr);
        HWND window = login.GetWindowHandle();
        RunFromTheLoopWhen(
            [&] {
                return IsWindowVisible(window) && login.FindControl(L"login_btn")->IsEnabled() &&
                       !TextOf(login.FindControl(L"msg_lab")).empty();
            },
            [&] {
                // The condition already proved the window visible, the button enabled and a
                // message present, so those flags are stored as true.
                token = {true, true, TextOf(login.FindControl(L"msg_lab")), TextOf(login.FindControl(L"login_btn"))};
                PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
            },
            [&] { PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0); });
        // A refused start ends like a refused token: 0, with the window asking for a sign-in.
        EXPECT_EQ(login.ShowModal(!login.StartSavedSignIn(), true), 0);
        DropPendingLoopAction();
    }

    // Drops the saved token, so the next window is shown for a typed sign-in instead of trying the
    // token.
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\calverin");
    Seen password;
    {
        ProbedLoginWnd login([](UINT_PTR) {});
        ASSERT_NE(login.CreateOver(owner.GetWindowHandle(), DialogCreation::HiddenUntilShowModal), nullptr);
        HWND window = login.GetWindowHandle();
        RunFromTheLoopWhen(
            [&] { return IsWindowVisible(window) && login.FindControl(L"login_btn")->GetPos().right > 0; },
            [&] {
                login.FindControl(L"mobile_code_0")->SetText(L"13800138000");
                login.FindControl(L"pwd_code_0")->SetText(L"demo1234");
                ClickAt(window, login.FindControl(L"login_btn"));
                // Any message ends the wait, so whether the button is enabled is read rather than
                // assumed.
                RunFromTheLoopWhen([&] { return !TextOf(login.FindControl(L"msg_lab")).empty(); },
                                   [&] {
                                       password = {true, login.FindControl(L"login_btn")->IsEnabled(),
                                                   TextOf(login.FindControl(L"msg_lab")),
                                                   TextOf(login.FindControl(L"login_btn"))};
                                       PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
                                   },
                                   [&] { PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0); });
            },
            [&] { PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0); });
        EXPECT_EQ(login.ShowModal(!login.StartSavedSignIn(), true), 0);
        DropPendingLoopAction();
    }

    Seen setPassword;
    {
        ProbedSetPsdWnd window;
        ASSERT_NE(window.CreateOver(owner.GetWindowHandle()), nullptr);
        HWND handle = window.GetWindowHandle();
        RunFromTheLoopWhen([&] { return IsWindowVisible(handle) && window.FindControl(L"ok_btn")->GetPos().right > 0; },
                           [&] {
                               window.FindControl(L"pwd1_code")->SetText(L"new-pass-1");
                               window.FindControl(L"pwd2_code")->SetText(L"new-pass-1");
                               ClickAt(handle, window.FindControl(L"ok_btn"));
                               RunFromTheLoopWhen([&] { return !TextOf(window.FindControl(L"msg_lab")).empty(); },
                                                  [&] {
                                                      setPassword = {true, window.FindControl(L"ok_btn")->IsEnabled(),
                                                                     TextOf(window.FindControl(L"msg_lab")),
                                                                     TextOf(window.FindControl(L"ok_btn"))};
                                                      // This window is closed through its close button,
                                                      // not by a system close.
                                                      ClickAt(handle, window.FindControl(L"close_btn"));
                                                  },
                                                  [&] { ClickAt(handle, window.FindControl(L"close_btn")); });
                           },
                           [&] { ClickAt(handle, window.FindControl(L"close_btn")); });
        // Closed by its button without a set password: 0.
        EXPECT_EQ(window.ShowModal(true, true), 0);
        DropPendingLoopAction();
    }
    // An empty list allows every start again for the tests that follow.
    CWindowMultiThreadManager::RefuseStartsOf({});

    EXPECT_TRUE(token.shown);
    EXPECT_EQ(token.message, L"用户信息过期，请重新登录！");
    EXPECT_EQ(token.buttonText, L"登录");
    EXPECT_EQ(password.message, L"登录错误！请稍后重试");
    EXPECT_EQ(password.buttonText, L"登录");
    EXPECT_TRUE(password.buttonEnabled);
    EXPECT_EQ(setPassword.message, L"密码设置失败！请稍后重试");
    EXPECT_EQ(setPassword.buttonText, L"提交");
    EXPECT_TRUE(setPassword.buttonEnabled);
    // Neither refused start sent anything to the service.
    EXPECT_EQ(RefService::Journal(kLoginPath).size(), 0u);
    EXPECT_EQ(RefService::Journal(kSetPassPath).size(), 0u);
}

// The request that was running when the window closed finds no window: no
// handler runs and nothing is reported.
TEST_F(AccountWindows, ClosingDuringASlowSignInEndsWithZeroAndNothingRunsLater)
{
    // A slow entry for the sign-in path: its answer waits three seconds.
    Json::Value slow = RefService::Fault(kLoginPath, "slow");
    slow["seconds"] = 3;
    RefService::AddFault(slow);
    // A saved token makes the window start the token sign-in by itself, hidden.
    PutSetting("token", kDemoToken);
    int reports = 0;
    {
        ProbedLoginWnd login([&](UINT_PTR) { ++reports; });
        ASSERT_NE(login.CreateOver(owner.GetWindowHandle(), DialogCreation::HiddenUntilShowModal), nullptr);
        HWND window = login.GetWindowHandle();
        // Closes as soon as the request is logged, while its answer is still held back.
        RunFromTheLoopWhen([] { return RefService::Journal(kLoginPath).size() == 1; },
                           [&] { PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0); },
                           [&] { PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0); });
        // Closed before any answer: 0.
        EXPECT_EQ(login.ShowModal(!login.StartSavedSignIn(), true), 0);
    }
    // The window has been destroyed and cleared its pointer, so the late answer finds no window.
    EXPECT_EQ(g_loginWnd, nullptr);
    // Four seconds outlast the three-second delay, so the answer arrives and anything it posts is
    // dispatched here.
    PumpFor(4000);
    EXPECT_EQ(reports, 0);
}

// A window going clears its process-wide pointer only while it still names
// that window, so that a newer window of the class stays reachable.
TEST_F(AccountWindows, AWindowClearsItsPointerOnlyWhileItNamesIt)
{
    // Each construction points the global at the newest window, so after both are built it names
    // the second.
    auto firstLogin = std::make_unique<CLoginWnd>([](UINT_PTR) {});
    auto secondLogin = std::make_unique<CLoginWnd>([](UINT_PTR) {});
    // The first window's destructor finds the global naming the second and leaves it alone.
    firstLogin.reset();
    EXPECT_EQ(g_loginWnd, secondLogin.get());
    // The global names this window, so its destructor clears it.
    secondLogin.reset();
    EXPECT_EQ(g_loginWnd, nullptr);

    // The same order of steps for the set-password window's pointer.
    auto firstSetPsd = std::make_unique<CSetPsdWnd>();
    auto secondSetPsd = std::make_unique<CSetPsdWnd>();
    firstSetPsd.reset();
    EXPECT_EQ(g_setPsdWnd, secondSetPsd.get());
    secondSetPsd.reset();
    EXPECT_EQ(g_setPsdWnd, nullptr);

    // And for the sign-out window's pointer.
    auto firstLogout = std::make_unique<CLogoutWnd>();
    auto secondLogout = std::make_unique<CLogoutWnd>();
    firstLogout.reset();
    EXPECT_EQ(g_logoutWnd, secondLogout.get());
    secondLogout.reset();
    EXPECT_EQ(g_logoutWnd, nullptr);
}

// The set-password window: its two checks send nothing, Enter in an entry
// neither submits nor types, a refused password leaves the window open with
// the service's text and the button back as "提交", and an accepted one
// closes it with 1 and marks the user's password as set.
TEST_F(AccountWindows, SetPasswordChecksEnterAndTheServicesAnswer)
{
    // The set-password request runs for a signed-in session; the id 1001 also names the registry
    // value that marks the password as set.
    g_sessionData.SetToken(kDemoToken);
    g_sessionData.SetUserId("1001");
    struct Case
    {
        const char* what;
        LPCWSTR first;
        LPCWSTR second;
        bool enter;  // Enter in the second entry instead of a click on ok_btn
        bool refused;
        int result;
        LPCWSTR message;
        LPCWSTR okText;
        // Requests expected at the set-password path: 0 for the checks and Enter, 1 for the two
        // cases that reach the service.
        size_t requests;
    } cases[] = {
        {"both empty", L"", L"", false, false, 0, L"密码不能为空", L"确定", 0},
        {"second empty", L"newpass99", L"", false, false, 0, L"密码不能为空", L"确定", 0},
        {"different", L"newpass99", L"newpass98", false, false, 0, L"两次输入的密码不一致", L"确定", 0},
        {"Enter", L"newpass99", L"newpass99", true, false, 0, L"", L"确定", 0},
        {"refused", L"newpass99", L"newpass99", false, true, 0, L"密码设置失败！请稍后重试", L"提交", 1},
        {"accepted", L"newpass99", L"newpass99", false, false, 1, nullptr, nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RefService::Reset();
        // The refused case adds a code fault carrying the message the window must show unchanged.
        if (c.refused) {
            Json::Value fault = RefService::Fault(kSetPassPath, "code");
            fault["code"] = 10010;
            fault["message"] = "密码设置失败！请稍后重试";
            RefService::AddFault(fault);
        }
        ProbedSetPsdWnd window;
        ASSERT_NE(window.CreateOver(owner.GetWindowHandle()), nullptr);
        HWND handle = window.GetWindowHandle();
        std::wstring message, okText, second;
        auto close = [&] { ClickAt(handle, window.FindControl(L"close_btn")); };
        RunFromTheLoopWhen([&] { return IsWindowVisible(handle) && window.FindControl(L"ok_btn")->GetPos().right > 0; },
                           [&] {
                               window.FindControl(L"pwd1_code")->SetText(c.first);
                               window.FindControl(L"pwd2_code")->SetText(c.second);
                               // A full key press of down, char and up, so a handler that typed
                               // the char would leave a line break in the entry.
                               if (c.enter) {
                                   window.FindControl(L"pwd2_code")->SetFocus();
                                   PostMessageW(handle, WM_KEYDOWN, VK_RETURN, 0);
                                   PostMessageW(handle, WM_CHAR, VK_RETURN, 0);
                                   PostMessageW(handle, WM_KEYUP, VK_RETURN, 0);
                               } else {
                                   ClickAt(handle, window.FindControl(L"ok_btn"));
                               }
                               // A check or a key has acted once the messages posted for
                               // it are handled; a request once its answer restored the
                               // button.
                               RunFromTheLoopWhen(
                                   [&] {
                                       // Without a request, a case is done once no posted or input
                                       // message is left in the queue (the low word of
                                       // GetQueueStatus); with one, once the answer has turned the
                                       // button text to "提交".
                                       return c.requests == 0 ? LOWORD(GetQueueStatus(QS_POSTMESSAGE | QS_INPUT)) == 0
                                                              : TextOf(window.FindControl(L"ok_btn")) == L"提交";
                                   },
                                   [&] {
                                       message = TextOf(window.FindControl(L"msg_lab"));
                                       okText = TextOf(window.FindControl(L"ok_btn"));
                                       // The second entry is read back to show that Enter typed
                                       // nothing into it.
                                       second = TextOf(window.FindControl(L"pwd2_code"));
                                       close();
                                   },
                                   close);
                           },
                           close);
        // Only the accepted case closes by itself with 1; the others close through close_btn with
        // 0.
        EXPECT_EQ(window.ShowModal(true, true), c.result);
        DropPendingLoopAction();  // an accepted password closes the window while the test waits
        EXPECT_EQ(RefService::Journal(kSetPassPath).size(), c.requests);
        // The accepted case has nothing to compare: its window is already gone.
        if (c.message != nullptr) {
            EXPECT_EQ(message, c.message);
            EXPECT_EQ(okText, c.okText);
            EXPECT_EQ(second, c.second);
        }
        std::wstring mark;
        ReadRegValue(HKEY_CURRENT_USER, L"Software\\calverin", L"1001", REG_SZ, mark);
        // The mark reads 1 only after an accepted password; SetUp wiped the key, so otherwise it
        // is empty.
        EXPECT_EQ(mark, c.result == 1 ? L"1" : L"");
    }
    // Clears the session so later tests start signed out.
    g_sessionData.SetToken("");
    g_sessionData.SetUserId("");
}

// While a sign-in runs its button is disabled, and Enter in a field starts
// nothing more; Enter while the button is enabled signs in.
TEST_F(AccountWindows, EnterSignsInOnlyWhileTheButtonIsEnabled)
{
    // A two-second delay keeps the first sign-in running long enough for Enter to be pressed
    // again.
    Json::Value slow = RefService::Fault(kLoginPath, "slow");
    slow["seconds"] = 2;
    RefService::AddFault(slow);
    int reports = 0;
    ProbedLoginWnd login([&](UINT_PTR) { ++reports; });
    ASSERT_NE(login.CreateOver(owner.GetWindowHandle(), DialogCreation::HiddenUntilShowModal), nullptr);
    HWND window = login.GetWindowHandle();
    bool disabledWhileRunning = false;
    RunFromTheLoopWhen([&] { return IsWindowVisible(window) && login.FindControl(L"login_btn")->GetPos().right > 0; },
                       [&] {
                           login.FindControl(L"mobile_code_0")->SetText(L"13800138000");
                           login.FindControl(L"pwd_code_0")->SetText(L"demo1234");
                           // Focus in the password field makes the posted Enter act there.
                           login.FindControl(L"pwd_code_0")->SetFocus();
                           PostMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
                           RunFromTheLoopIn(300, [&] {
                               // 300 ms after the first Enter the request is still waiting, so the
                               // button must be disabled.
                               disabledWhileRunning = !login.FindControl(L"login_btn")->IsEnabled();
                               // Two more Enters while the sign-in runs must start nothing.
                               PostMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
                               PostMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
                           });
                       },
                       [&] { PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0); });
    // The single sign-in completes and closes the window with 1.
    EXPECT_EQ(login.ShowModal(!login.StartSavedSignIn(), true), 1);
    DropPendingLoopAction();
    EXPECT_TRUE(disabledWhileRunning);
    EXPECT_EQ(reports, 1);
    // One request and one report: the extra Enters started nothing.
    EXPECT_EQ(RefService::Journal(kLoginPath).size(), 1u);
}

// Two passwords of one length look the same in both windows, and something
// is drawn for them: the mask shows, never the text.
TEST_F(AccountWindows, PasswordFieldsPaintTheSameForPasswordsOfOneLength)
{
    struct Looks
    {
        std::vector<DWORD> first, second, empty;
    };
    // Compares the two samples pixel by pixel. The ASSERT only leaves this lambda, so an empty
    // first sample skips the remaining checks for that window.
    auto compare = [](const Looks& looks) {
        ASSERT_FALSE(looks.first.empty());
        size_t differing = 0;
        // Only the shared length is compared; both samples come from the same rectangle, so their
        // sizes match unless the window changed size.
        for (size_t i = 0; i < looks.first.size() && i < looks.second.size(); ++i)
            differing += looks.first[i] != looks.second[i] ? 1 : 0;
        EXPECT_EQ(differing, 0u) << "two passwords of one length differ on screen, of " << looks.first.size();
        // A field holding a password must differ from the empty field, so a mask that draws
        // nothing fails.
        EXPECT_FALSE(looks.first == looks.empty) << "a password draws nothing";
    };
    // Each step sets the text, lets the window repaint and reads the field.
    auto sample = [](CWindowManagerUI& manager, CControlUI* field, HWND window, Looks& looks,
                     std::function<void()> done) {
        // Two six-character texts and then none, each read 500 ms after it is set, so the window
        // has repainted. The actions copy field, window and done because sample returns before
        // they run, while manager and looks stay alive in the test's block until ShowModal
        // returns.
        field->SetText(L"abc123");
        RunFromTheLoopIn(500, [&manager, field, window, &looks, done] {
            looks.first = PixelsOf(manager, field);
            field->SetText(L"xyz789");
            RunFromTheLoopIn(500, [&manager, field, window, &looks, done] {
                looks.second = PixelsOf(manager, field);
                field->SetText(L"");
                RunFromTheLoopIn(500, [&manager, field, &looks, done] {
                    looks.empty = PixelsOf(manager, field);
                    done();
                });
            });
        });
    };
    {
        SCOPED_TRACE("sign-in window");
        Looks looks;
        ProbedLoginWnd login([](UINT_PTR) {});
        ASSERT_NE(login.CreateOver(owner.GetWindowHandle(), DialogCreation::HiddenUntilShowModal), nullptr);
        HWND window = login.GetWindowHandle();
        RunFromTheLoopWhen([&] { return IsWindowVisible(window) && login.m_manager.GetOffscreenPixels() != nullptr; },
                           [&] {
                               // No blinking caret in any field while the pixels are read.
                               login.FindControl(L"login_btn")->SetFocus();
                               sample(login.m_manager, login.FindControl(L"pwd_code_0"), window, looks,
                                      [window] { PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0); });
                           },
                           [window] { PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0); });
        // The result is not checked; only the pixels matter here.
        login.ShowModal(!login.StartSavedSignIn(), true);
        compare(looks);
    }
    {
        SCOPED_TRACE("set-password window");
        Looks looks;
        ProbedSetPsdWnd setPsd;
        ASSERT_NE(setPsd.CreateOver(owner.GetWindowHandle()), nullptr);
        HWND window = setPsd.GetWindowHandle();
        // The second entry: the first may hold the focus and its caret.
        RunFromTheLoopWhen([&] { return IsWindowVisible(window) && setPsd.m_manager.GetOffscreenPixels() != nullptr; },
                           [&] {
                               sample(setPsd.m_manager, setPsd.FindControl(L"pwd2_code"), window, looks,
                                      [window] { PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0); });
                           },
                           [window] { PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0); });
        // The pixels are compared once the window is closed and ShowModal has returned.
        setPsd.ShowModal(true, true);
        compare(looks);
    }
}

}  // namespace
