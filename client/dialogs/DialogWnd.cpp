// The shared shape and behaviour of the client's modal windows.

#include "dialogs/DialogWnd.h"

#include <cwchar>
#include <string>

using namespace CalUI;

namespace {

// Once ShowMessage puts up a non-empty text, the message label stays up for this long. ShowMessage
// kills the label's timers first, so each new message gets the full wait again.
constexpr UINT kMessageShownMs = 5000;
constexpr UINT kCountdownTickMs = 993;
// This is the start value of the countdown kept in the button's tag. Each tick takes one off, so
// the button shows 60s, then 59s down to 1s, and gets its caption back on the tick that reaches 0,
// which is the 60th.
constexpr int kCountdownSeconds = 60;
// ShowMessage writes into the control with this name, and OnSharedTimer treats a timer from this
// sender as the auto-hide timer.
constexpr WCHAR kMessageLabel[] = L"msg_lab";
// When the countdown ends, this caption replaces the seconds text on the code button, whatever
// caption the skin gave it.
constexpr WCHAR kRequestCodeText[] = L"获取验证码";

// The match is exact and case-sensitive on the whole class string.
bool HasClass(CControlUI* control, LPCWSTR className) { return std::wcscmp(control->GetClass(), className) == 0; }

// For example, 59 gives "59s".
std::wstring SecondsText(int seconds) { return std::to_wstring(seconds) + L"s"; }

}  // namespace

// Both values are only read later: the skin file in OnCreate and the clickable set in OnNcHitTest.
CDialogWnd::CDialogWnd(LPCWSTR skinFile, CaptionClickables clickables) : m_skinFile(skinFile), m_clickables(clickables)
{}

// The window starts with an empty rectangle, and the windowinit notification centres it. OnCreate
// then strips the WS_CAPTION style requested here.
HWND CDialogWnd::CreateOver(HWND owner, DialogCreation creation)
{
    // A window created visible is activated on the spot, whatever ShowModal
    // asks afterwards.
    const DWORD visible = creation == DialogCreation::Shown ? WS_VISIBLE : 0;
    return Create(owner, L"Calverin", visible | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION, 0, RECT{});
}

UINT CDialogWnd::GetClassStyle() const { return CS_GLOBALCLASS | CS_DBLCLKS; }

// The dialog's own cases come first. A key that OnKeyDown does not consume falls through, like
// every other message, to the manager, and only what the manager leaves unhandled reaches the
// default window procedure.
LRESULT CDialogWnd::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        // A dialog without its skin would be an empty mask, invisible for a
        // window that opens hidden: refusing it returns ShowModal's 0 at once.
        return OnCreate() ? 0 : -1;
    // Returning 0 for WM_NCCALCSIZE makes the client area cover the whole window. Swallowing
    // non-client paint and double clicks keeps the system frame from drawing and keeps the default
    // handling away from a double click on the drag band.
    case WM_NCCALCSIZE:
    case WM_NCPAINT:
    case WM_NCLBUTTONDBLCLK:
        return 0;
    case WM_NCHITTEST:
        return OnNcHitTest(lParam);
    case WM_SYSCOMMAND:
        return OnSysCommand(wParam, lParam);
    case WM_KEYDOWN:
        if (OnKeyDown(wParam))
            return 0;
        break;
    default:
        break;
    }
    LRESULT result = 0;
    if (m_manager.HandleWindowMessage(message, wParam, lParam, result))
        return result;
    return CWindowWnd::HandleMessage(message, wParam, lParam);
}

void CDialogWnd::Notify(NotifyMsg& msg)
{
    if (msg.type == L"windowinit") {
        CenterWindow();
        OnWindowInit();
        return;
    }
    // A timer that OnSharedTimer does not claim goes on to OnNotify like any other notification.
    if (msg.type == L"timer" && OnSharedTimer(msg))
        return;
    OnNotify(msg);
}

// By default there is no builder callback, nothing happens on init or notify, and no key is
// consumed, so keys go on to the manager.
IDialogBuilderCallback* CDialogWnd::GetBuilderCallback() { return nullptr; }
void CDialogWnd::OnWindowInit() {}
void CDialogWnd::OnNotify(NotifyMsg&) {}
bool CDialogWnd::OnKeyDown(WPARAM) { return false; }

// This goes straight to the base window procedure and skips the manager. Subclasses override it to
// act on other system commands.
LRESULT CDialogWnd::OnOtherSysCommand(WPARAM command, LPARAM lParam)
{
    return CWindowWnd::HandleMessage(WM_SYSCOMMAND, command, lParam);
}

void CDialogWnd::ShowMessage(LPCWSTR text)
{
    CControlUI* label = FindControl(kMessageLabel);
    if (label == nullptr)
        return;
    // Killing the old timer first stops it from hiding a newer message before that message's five
    // seconds are up.
    m_manager.KillTimers(label);
    const bool hide = text == nullptr || *text == L'\0';
    if (!hide)
        m_manager.SetTimer(label, static_cast<UINT>(DialogTimer::MessageAutoHide), kMessageShownMs);
    label->SetLiteralText(hide ? L"" : text);
    label->SetVisible(!hide);
}

void CDialogWnd::StartCodeCountdown(CControlUI* button)
{
    if (button == nullptr)
        return;
    button->SetEnabled(false);
    // The remaining seconds live in the button's own tag. Each tick reads the tag and writes it
    // back, so nothing else holds the count.
    button->SetTag(kCountdownSeconds);
    button->SetText(SecondsText(kCountdownSeconds).c_str());
    m_manager.SetTimer(button, static_cast<UINT>(DialogTimer::CodeCountdown), kCountdownTickMs);
}

CControlUI* CDialogWnd::FindControl(LPCWSTR name) { return m_manager.FindControl(name); }

// A missing control and an empty field both give an empty string.
std::wstring CDialogWnd::TextOf(LPCWSTR name)
{
    CControlUI* control = FindControl(name);
    return control != nullptr ? std::wstring(control->GetText().GetData()) : std::wstring();
}

void CDialogWnd::SetTextOf(LPCWSTR name, const std::wstring& text)
{
    if (CControlUI* control = FindControl(name))
        control->SetLiteralText(text.c_str());
}

// If BuildWindowSkin fails, this returns false, and WM_CREATE then answers -1.
bool CDialogWnd::OnCreate()
{
    MakeFrameless(m_hWnd, WS_CAPTION);
    return BuildWindowSkin(m_hWnd, m_manager, m_skinFile, GetBuilderCallback(), this);
}

LRESULT CDialogWnd::OnNcHitTest(LPARAM lParam)
{
    CControlUI* control = ControlInCaptionBand(m_hWnd, m_manager, lParam);
    // Only points over a non-clickable control inside the caption band drag the window. Points
    // outside the band, where control is null, stay client.
    return control == nullptr || IsClickable(control) ? HTCLIENT : HTCAPTION;
}

bool CDialogWnd::IsClickable(CControlUI* control)
{
    switch (m_clickables) {
    case CaptionClickables::ButtonsAndOptions:
        return HasClass(control, L"Button") || HasClass(control, L"Option");
    case CaptionClickables::ButtonsOnly:
        return HasClass(control, L"Button");
    case CaptionClickables::FlaggedControls:
        // In FlaggedControls mode, every control not marked as a caption control is clickable. Any
        // enum value the switch does not name also counts as clickable.
        return !IsCaptionControl(control);
    }
    return true;
}

LRESULT CDialogWnd::OnSysCommand(WPARAM command, LPARAM lParam)
{
    switch (command) {
    // Closing from the system command gives result 0, the same as a plain dismissal. SC_KEYMENU is
    // swallowed so the keyboard cannot open the menu of this frameless window.
    case SC_CLOSE:
        Close(0);
        return 0;
    case SC_KEYMENU:
        return 0;
    default:
        return OnOtherSysCommand(command, lParam);
    }
}

bool CDialogWnd::OnSharedTimer(const NotifyMsg& msg)
{
    if (IsNotifyFrom(msg, kMessageLabel)) {
        ShowMessage(L"");
        return true;
    }
    // The countdown is recognised by its timer id on any sender, so every button started by
    // StartCodeCountdown ticks through here.
    if (msg.sender != nullptr && msg.wParam == static_cast<WPARAM>(DialogTimer::CodeCountdown)) {
        TickCodeCountdown(msg.sender);
        return true;
    }
    return false;
}

void CDialogWnd::TickCodeCountdown(CControlUI* button)
{
    // Working in a signed type means a tag of 0 gives -1, not a huge unsigned value, so the
    // countdown still ends on that tick.
    const INT_PTR left = static_cast<INT_PTR>(button->GetTag()) - 1;
    button->SetTag(static_cast<UINT_PTR>(left));
    if (left > 0) {
        button->SetText(SecondsText(static_cast<int>(left)).c_str());
        return;
    }
    button->SetEnabled(true);
    button->SetText(kRequestCodeText);
    m_manager.KillTimer(button, static_cast<UINT>(DialogTimer::CodeCountdown));
}
