// The sign-in window: its pages, their checks, the workers they start and
// what their results do.

#include "dialogs/LoginWnd.h"

#include <memory>

#include "services/AccountWorkers.h"
#include "services/SessionData.h"
#include "services/SignInWorkers.h"
#include "services/TextConvert.h"

#include "core/TabLayoutUI.h"
#include "dialogs/AccountTexts.h"
#include "dialogs/SmsCodeLimit.h"

using namespace CalUI;

// CQueuedDialogWnd's constructor sets this pointer and its destructor resets it. The worker
// templates are instantiated on it, and they reach the window through it.
CLoginWnd* g_loginWnd = nullptr;

namespace {

// These are the tab indices inside "child_page". An index outside 0–2 matches no case in
// RunLoginAction, so nothing runs.
enum class LoginPage
{
    Password = 0,
    Code = 1,
    FirstPassword = 2,
};

// One button serves every page. Its caption and enabled state, set through SetLoginButton, show
// whether a request is running, and OnKeyDown checks that state.
constexpr WCHAR kLoginButton[] = L"login_btn";
constexpr WCHAR kPages[] = L"child_page";
constexpr WCHAR kSignInText[] = L"登录";
constexpr WCHAR kSubmitText[] = L"提交";
constexpr WCHAR kSigningInText[] = L"正在登录...";
constexpr WCHAR kSubmittingText[] = L"正在提交...";
// The account type that tells the service a code is for signing in.
constexpr WCHAR kSignInCodeType[] = L"1";

// The fields in which Enter runs the page's action.
constexpr LPCWSTR kEnterFields[] = {L"mobile_code_0", L"pwd_code_0",  L"area_code_0", L"mobile_code_1",
                                    L"verify_code",   L"area_code_1", L"pwd1_code",   L"pwd2_code"};

// Adopts a heap message handed to a handler; null stays null.
std::unique_ptr<std::wstring> AdoptMessage(UINT_PTR message)
{
    // The unique_ptr deletes the message when the handler returns. In OnTokenLoginFailed the
    // temporary is destroyed at once.
    return std::unique_ptr<std::wstring>(reinterpret_cast<std::wstring*>(message));
}

}  // namespace

CLoginWnd::CLoginWnd(SignInReport reportSignIn)
    : CQueuedDialogWnd(L"login.xml"), m_reportSignIn(std::move(reportSignIn))
{}

LPCWSTR CLoginWnd::GetWindowClassName() const { return L"CLoginWnd"; }

// Both number fields get the saved name, converted from UTF-8. An empty first member means there
// is nothing to sign in with, so the button is enabled and the call returns false. Otherwise the
// pair moves into the token worker. If no thread starts, StartWorker queues OnTokenLoginFailed,
// which shows the window.
bool CLoginWnd::StartSavedSignIn()
{
    auto saved = std::make_unique<StringPair>(ReadSavedSignIn());
    const std::wstring username = Utf8ToWide(saved->second);
    SetTextOf(L"mobile_code_0", username);
    SetTextOf(L"mobile_code_1", username);
    if (saved->first.empty()) {
        SetLoginButton(kSignInText, true);
        return false;
    }
    SetLoginButton(kSigningInText, false);
    StartWorker(&TokenLoginThread<g_loginWnd>, std::move(saved), &CLoginWnd::OnTokenLoginFailed, kSignInFailedText);
    return true;
}

// Only a shown window is painted and so initialised.
void CLoginWnd::OnWindowInit()
{
    if (CControlUI* number = FindControl(L"mobile_code_0"))
        m_manager.SetFocusNeeded(number);
}

void CLoginWnd::OnNotify(NotifyMsg& msg)
{
    if (msg.type != L"click" || msg.sender == nullptr)
        return;
    const CUIString name = msg.sender->GetName();
    if (name == L"close_btn")
        Close(0);
    else if (name == L"go_verify_btn")
        SwitchToPage(static_cast<int>(LoginPage::Code), L"mobile_code_0", L"mobile_code_1");
    else if (name == L"go_pwd_btn")
        SwitchToPage(static_cast<int>(LoginPage::Password), L"mobile_code_1", L"mobile_code_0");
    else if (name == L"go_close_btn")
        CloseSignedIn(true);
    else if (name == L"send_verify_btn")
        OnSendCode();
    else if (name == kLoginButton)
        RunLoginAction();
}

bool CLoginWnd::OnKeyDown(WPARAM key)
{
    if (key != VK_RETURN)
        return false;
    CControlUI* focus = m_manager.GetFocus();
    if (focus == nullptr)
        return false;
    const CUIString name = focus->GetName();
    for (LPCWSTR field : kEnterFields) {
        if (name == field) {
            // A request already running keeps the button disabled: Enter
            // must not start a second one behind it.
            CControlUI* button = FindControl(kLoginButton);
            // Enter in a listed field returns true even while the button is disabled, so the key
            // never reaches the manager.
            if (button != nullptr && button->IsEnabled())
                RunLoginAction();
            return true;
        }
    }
    return false;
}

void CLoginWnd::RunLoginAction()
{
    // SelectedPage falls back to the password page when the layout is missing.
    switch (static_cast<LoginPage>(SelectedPage())) {
    case LoginPage::Password:
        OnPasswordLogin();
        break;
    case LoginPage::Code:
        OnCodeLogin();
        break;
    case LoginPage::FirstPassword:
        OnSubmitPassword();
        break;
    }
}

// The message is cleared, and the number typed on the page being left is copied to the page being
// shown.
void CLoginWnd::SwitchToPage(int page, LPCWSTR fromNumber, LPCWSTR toNumber)
{
    if (auto* pages = static_cast<CTabLayoutUI*>(m_manager.FindControl(kPages)))
        pages->SelectItem(page, true);
    ShowMessage(L"");
    SetTextOf(toNumber, TextOf(fromNumber));
}

void CLoginWnd::OnPasswordLogin()
{
    // The button is disabled before the checks and enabled again when a field is empty, so a
    // failed check leaves the window as it was.
    SetLoginButton(kSigningInText, false);
    const std::wstring mobile = TextOf(L"mobile_code_0");
    const std::wstring password = TextOf(L"pwd_code_0");
    if (mobile.empty() || password.empty()) {
        ShowMessage(mobile.empty() ? L"手机号为空，请输入手机号" : L"密码为空，请输入密码");
        SetLoginButton(kSignInText, true);
        return;
    }
    StartWorker(&PasswordLoginThread<g_loginWnd>,
                std::make_unique<AccountParam>(AccountParam{TextOf(L"area_code_0"), mobile, password}),
                &CLoginWnd::OnPasswordLoginFailed, kSignInFailedText);
}

void CLoginWnd::OnCodeLogin()
{
    SetLoginButton(kSigningInText, false);
    const std::wstring mobile = TextOf(L"mobile_code_1");
    const std::wstring code = TextOf(L"verify_code");
    if (mobile.empty() || code.empty()) {
        ShowMessage(mobile.empty() ? L"手机号为空，请输入手机号" : L"验证码为空，请输入验证码");
        SetLoginButton(kSignInText, true);
        return;
    }
    StartWorker(&CodeLoginThread<g_loginWnd>,
                std::make_unique<AccountParam>(AccountParam{TextOf(L"area_code_1"), mobile, code}),
                &CLoginWnd::OnCodeLoginFailed, kSignInFailedText);
}

void CLoginWnd::OnSendCode()
{
    if (IsCodeLimitReached()) {
        ShowMessage(L"当前日发送验证码次数已超限!");
        return;
    }
    // The checks run in a set order: the daily limit, then the area code, then an empty number,
    // then a non-digit number. The first one that fails shows its message and sends nothing.
    const std::wstring areaCode = TextOf(L"area_code_1");
    const std::wstring mobile = TextOf(L"mobile_code_1");
    if (!IsAllDigits(areaCode)) {
        ShowMessage(L"手机区号请勿使用特殊字符");
        return;
    }
    if (mobile.empty()) {
        ShowMessage(L"手机号不能为空!");
        return;
    }
    if (!IsAllDigits(mobile)) {
        ShowMessage(L"账号请勿使用特殊字符");
        return;
    }
    // The countdown starts before the worker runs, and a failed send does not stop it.
    StartCodeCountdown(FindControl(L"send_verify_btn"));
    StartWorker(&LoginSendCodeThread<g_loginWnd>,
                std::make_unique<AccountParam>(AccountParam{areaCode, kSignInCodeType, mobile}),
                &CLoginWnd::OnSendCodeFailed, kSendCodeFailedText);
}

void CLoginWnd::OnSubmitPassword()
{
    // Only the first password is sent, once the two match. The button is disabled only after both
    // checks pass.
    const std::wstring first = TextOf(L"pwd1_code");
    const std::wstring second = TextOf(L"pwd2_code");
    if (first.empty() || second.empty()) {
        ShowMessage(L"密码不能为空");
        return;
    }
    if (first != second) {
        ShowMessage(L"两次输入的密码不一致");
        return;
    }
    SetLoginButton(kSubmittingText, false);
    StartWorker(&LoginSetPassThread<g_loginWnd>, std::make_unique<std::wstring>(first), &CLoginWnd::OnSetPassFailed,
                kSetPassFailedText);
}

// The report has to come first: it begins the session, so the number read afterwards is that
// session's. Reading it earlier would give the previous one, and CloseSignedIn would then refuse
// to close.
void CLoginWnd::BeginSession(UINT_PTR firstSignIn)
{
    m_reportSignIn(firstSignIn);
    m_session = g_sessionData.SessionNumber();
}

void CLoginWnd::CloseSignedIn(bool offersBinding)
{
    // An empty m_session never equals a session number, so nothing closes before this window's own
    // sign-in.
    if (m_session != g_sessionData.SessionNumber())
        return;
    SaveSignedInUser();
    // Binding is offered only when the caller asks for it and the session marks this as a first
    // sign-in.
    m_offersBinding = offersBinding && g_sessionData.GetIsFirst();
    Close(1);
}

void CLoginWnd::OnPasswordLoginDone(UINT_PTR firstSignIn, UINT_PTR)
{
    BeginSession(firstSignIn);
    CloseSignedIn(false);
}

void CLoginWnd::OnPasswordLoginFailed(UINT_PTR, UINT_PTR message)
{
    const std::unique_ptr<std::wstring> text = AdoptMessage(message);
    SetLoginButton(kSignInText, true);
    ShowMessage(text ? text->c_str() : L"");
}

void CLoginWnd::OnCodeLoginDone(UINT_PTR firstSignIn, UINT_PTR)
{
    // The button is given the submit caption ahead of time for the first-password page. The
    // sign-in is reported with 0. A returning user closes here, while a new user is moved to page
    // 2 and the window stays open.
    SetLoginButton(kSubmitText, true);
    // A sign-in by code starts the catalogue without the binding offer: a
    // new user sets a password first, and the binding follows this window.
    BeginSession(0);
    if (firstSignIn == 0) {
        CloseSignedIn(false);
        return;
    }
    if (auto* pages = static_cast<CTabLayoutUI*>(m_manager.FindControl(kPages)))
        pages->SelectItem(static_cast<int>(LoginPage::FirstPassword), true);
    ShowMessage(L"");
}

// A code sign-in failure is handled exactly like a password sign-in failure.
void CLoginWnd::OnCodeLoginFailed(UINT_PTR first, UINT_PTR message) { OnPasswordLoginFailed(first, message); }

// A token sign-in that succeeds closes the window just as a password sign-in does.
void CLoginWnd::OnTokenLoginDone(UINT_PTR firstSignIn, UINT_PTR second) { OnPasswordLoginDone(firstSignIn, second); }

void CLoginWnd::OnTokenLoginFailed(UINT_PTR, UINT_PTR message)
{
    // The worker's text is discarded. The still-hidden window is shown and asks for a fresh
    // sign-in.
    AdoptMessage(message);
    SetLoginButton(kSignInText, true);
    ShowWithFocus();
    ShowMessage(L"用户信息过期，请重新登录！");
}

void CLoginWnd::OnSendCodeDone(UINT_PTR, UINT_PTR)
{
    ShowMessage(L"发送成功!");
    // Only successful sends count toward the daily limit that OnSendCode checks.
    CountCodeSent();
}

void CLoginWnd::OnSendCodeFailed(UINT_PTR, UINT_PTR message)
{
    const std::unique_ptr<std::wstring> text = AdoptMessage(message);
    ShowMessage(text ? text->c_str() : L"");
}

void CLoginWnd::OnSetPassDone(UINT_PTR, UINT_PTR)
{
    SetLoginButton(kSubmitText, true);
    ShowMessage(L"新密码设置成功！");
    RememberPasswordSet();
    // If the session has ended by now, CloseSignedIn keeps the window open.
    CloseSignedIn(true);
}

void CLoginWnd::SignInAgain()
{
    // The typed number goes back to the password page, and the button is usable again.
    SwitchToPage(static_cast<int>(LoginPage::Password), L"mobile_code_1", L"mobile_code_0");
    SetLoginButton(kSignInText, true);
    ShowMessage(L"用户信息过期，请重新登录！");
}

void CLoginWnd::OnSetPassFailed(UINT_PTR, UINT_PTR message)
{
    const std::unique_ptr<std::wstring> text = AdoptMessage(message);
    SetLoginButton(kSubmitText, true);
    ShowMessage(text ? text->c_str() : L"");
}

void CLoginWnd::SetLoginButton(LPCWSTR text, bool enabled)
{
    CControlUI* button = FindControl(kLoginButton);
    // If the skin has no login button, nothing changes.
    if (button == nullptr)
        return;
    button->SetText(text);
    button->SetEnabled(enabled);
}

// The number field takes the focus at the next paint: a focus set before
// the window's first paint would be moved on by that paint's own.
void CLoginWnd::ShowWithFocus()
{
    ShowWindow(true, true);
    if (CControlUI* number = FindControl(L"mobile_code_0"))
        m_manager.SetFocusNeeded(number);
}

int CLoginWnd::SelectedPage()
{
    auto* pages = static_cast<CTabLayoutUI*>(m_manager.FindControl(kPages));
    return pages != nullptr ? pages->GetSelectedIndex() : static_cast<int>(LoginPage::Password);
}
