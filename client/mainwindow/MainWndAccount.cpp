// The signed-in user in the main window: the user menu, sign-out, a session
// the service dropped, and the boxes of failed requests.

#include "mainwindow/MainWnd.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "services/RegistryUtil.h"
#include "services/RequestProtocol.h"
#include "services/SessionData.h"
#include "services/TextConvert.h"

#include "dialogs/LoginWnd.h"
#include "dialogs/LogoutWnd.h"
#include "dialogs/MsgBoxWnd.h"
#include "dialogs/SetPasswordWnd.h"

using namespace CalUI;

namespace {

constexpr WCHAR kUserMenu[] = L"user_menu";

}  // namespace

void CMainWnd::ShowUserMenu()
{
    if (CControlUI* name = m_manager.FindControl(L"username"))
        name->SetLiteralText(Utf8ToWide(g_sessionData.GetUsername()).c_str());
    if (CControlUI* menu = m_manager.FindControl(kUserMenu))
        menu->SetVisible(true);
}

void CMainWnd::HideUserMenu()
{
    if (CControlUI* menu = m_manager.FindControl(kUserMenu))
        menu->SetVisible(false);
}

// The password is the signed-in user's: a session that ends while the window
// is open closes it.
void CMainWnd::OpenSetPassword()
{
    HideUserMenu();
    const SessionScope session(*this);
    CSetPsdWnd window;
    window.CreateOver(m_hWnd);
    window.ShowModal(true, true);
}

void CMainWnd::OpenLogoutConfirmation()
{
    HideUserMenu();
    const SessionScope session(*this);
    int answer = 0;
    {
        CLogoutWnd window;
        window.CreateOver(m_hWnd);
        answer = window.ShowModal(true, true);
    }
    if (answer == 1 && session.Holds())
        Logout();
}

void CMainWnd::Logout()
{
    const SessionScope session(*this);
    if (HasRunningTasks()) {
        const MsgBoxResult answer = ShowMsgBox(m_hWnd, L"还有任务正在进行", L"退出登录将停止全部任务，确定退出登录吗？",
                                               MsgBoxButtons::OkCancel, L"确定", L"取消");
        if (answer != MsgBoxResult::Ok || !session.Holds())
            return;
        StopAllTasks();
    }
    CancelAllRows();
    ForgetSignIn();
    ShowLogin();
}

void CMainWnd::ForgetSignIn()
{
    m_session.End();
    ClearMyGames();
    // What the user was loading or had chosen is theirs: the next user's
    // lists must not wait for it, nor a click of theirs add to their account,
    // nor a task of theirs, stopped now, wait on a row of the next user's.
    m_myGameBatches.RetireUnfinished();
    m_pendingPagePictures.clear();
    ClearSessionRows();
    ClearTiles();
    m_signedIn = SignedInState();
    ShowSignedOutView();
    g_sessionData.SetUserId("0");
    DeleteRegValue(HKEY_CURRENT_USER, kClientSettingsKey, "token2");
    g_sessionData.SetToken("");
    DeleteRegValue(HKEY_CURRENT_USER, kClientSettingsKey, "token");
}

// Every word of an expiry comes as a call of the session it speaks of, so
// that a late one of an ended session never ends the next.
void CMainWnd::OnSessionExpired(UINT_PTR, UINT_PTR)
{
    // Signed out, the session is over already.
    if (!IsAlive() || !m_session.IsSignedIn())
        return;
    if (HasRunningTasks())
        StopAllTasks();
    CancelAllRows();
    ForgetSignIn();
    // A new user's first session can end while the sign-in window still
    // offers its first password: that window asks for a sign-in again.
    if (g_loginWnd != nullptr) {
        m_session.ForgetBindingOffer();
        g_loginWnd->SignInAgain();
        return;
    }
    // The handlers that opened the session's windows go on first, seeing
    // their windows closed with 0; the sign-in window must never open under
    // one of them.
    if (m_session.PutOffSignInToScopes()) {
        CloseSessionLoops();
        return;
    }
    ShowLogin();
}

// The windows that the scopes' handlers run are the session's, and so is
// every window over one of them. A box that another queued call opened
// meanwhile belongs to the main window and stays until it is answered.
void CMainWnd::CloseSessionLoops()
{
    const std::vector<HWND> loops = GetModalWindows();
    std::set<HWND> sessionWindows;
    for (size_t depth : m_session.ScopeDepths()) {
        if (depth < loops.size() && loops[depth] != m_hWnd)
            sessionWindows.insert(loops[depth]);
    }
    for (auto loop = loops.rbegin(); loop != loops.rend(); ++loop) {
        for (HWND window = *loop; window != nullptr; window = ::GetWindow(window, GW_OWNER)) {
            if (sessionWindows.count(window) != 0) {
                ::PostMessageW(*loop, WM_CLOSE, 0, 0);
                break;
            }
        }
    }
}

void CMainWnd::ShowSignedOutView()
{
    HideUserMenu();
    SelectMainPage(MainPage::AllGames);
    if (CControlUI* search = m_manager.FindControl(L"search_key"))
        search->SetText(L"");
}

void CMainWnd::SignInAgain(UINT_PTR, UINT_PTR)
{
    m_session.SignInComes();
    if (IsAlive())
        ShowLogin();
}

CMainWnd::SessionScope::SessionScope(CMainWnd& window)
    : m_window(window), m_scope(window.m_session, GetModalWindows().size())
{}

bool CMainWnd::SessionScope::Holds() const { return m_window.IsAlive() && m_scope.Holds(); }

// A call of an ended session, or of a request that a newer one of its line
// has replaced, is dropped here before any handler sees it.
bool CMainWnd::IsCurrentCall(const CallStamp& stamp) const
{
    if (stamp.session != m_session.Number())
        return false;
    return stamp.line == RequestLine::kNone || stamp.request == m_requests[static_cast<size_t>(stamp.line)];
}

CallStamp CMainWnd::NewRequest(RequestLine line)
{
    ++m_requests[static_cast<size_t>(line)];
    return CurrentRequest(line);
}

CallStamp CMainWnd::CurrentRequest(RequestLine line) const
{
    return CallStamp{SessionNumber(), line, m_requests[static_cast<size_t>(line)]};
}

// The code speaks of the session the box was shown in: one that ended while
// the box was open, and may have been followed by a new sign-in, is not
// dropped a second time.
void CMainWnd::OnServerError(UINT_PTR code, UINT_PTR message)
{
    const unsigned session = m_session.Number();
    ShowListFailure(L"Calverin", message);
    if (IsAlive() && IsSessionExpiredCode(static_cast<int>(code)))
        QueueStampedCall(this, CallStamp{session}, &CMainWnd::OnSessionExpired, 0, 0);
}

void CMainWnd::ShowListFailure(LPCWSTR title, UINT_PTR message)
{
    const std::unique_ptr<std::wstring> text(reinterpret_cast<std::wstring*>(message));
    ShowMsgBox(m_hWnd, title, text ? text->c_str() : L"", MsgBoxButtons::Ok, L"我知道了", L"取消");
}

void CMainWnd::OnCategoryListFailed(UINT_PTR, UINT_PTR message) { ShowListFailure(L"游戏分类列表获取失败", message); }
void CMainWnd::OnMyGamesFailed(UINT_PTR, UINT_PTR message) { ShowListFailure(L"我的游戏列表获取失败", message); }
void CMainWnd::OnAddMyGameFailed(UINT_PTR, UINT_PTR message) { ShowListFailure(L"添加我的游戏列表失败", message); }
void CMainWnd::OnGameListFailed(UINT_PTR category, UINT_PTR message)
{
    delete reinterpret_cast<CategoryInfo*>(category);
    ShowListFailure(L"游戏列表获取失败", message);
}

void CMainWnd::OnPluginListFailed(UINT_PTR categoryId, UINT_PTR message)
{
    delete reinterpret_cast<std::wstring*>(categoryId);
    ShowListFailure(L"插件列表获取失败", message);
}

void CMainWnd::OnJiasuqiListFailed(UINT_PTR, UINT_PTR message) { ShowListFailure(L"加速器列表获取失败", message); }
