/*
 * Drives the uninstaller's window through its three pages. A click on the uninstall button
 * switches to the progress page, starts a 10 ms timer and launches the removal worker. Each timer
 * tick then grows the bar and reads the flags the worker writes into m_progress. The bar holds
 * once the shown percentage passes 50 and then 80 until the worker marks its file and shortcut
 * steps done, and the finished page appears only when the bar is full and the worker has ended. A
 * failure flag, or a worker that cannot start, stops the timer, shows a message box and turns the
 * finished page into an account of what stayed.
 */
#include "uninstaller/MainWnd.h"

#include "dialogs/ClientWindowShape.h"
#include "uninstaller/Relocation.h"
#include "uninstaller/RemovalSteps.h"

#include <string>
#include <utility>

using namespace CalUI;

namespace {

constexpr UINT kIconResource = 101;
// Tells this window's bar timer apart from other WM_TIMER messages; any other timer id falls
// through to the skin manager.
constexpr UINT_PTR kProgressTimer = 4098;
// A tick every 10 ms with 5-unit steps of fixed width: a 300-wide track fills in 60 ticks, at
// least 0.6 s of unpaused progress.
constexpr UINT kProgressTickMs = 10;
constexpr int kBarStep = 5;
// The bar waits at these percentages for the worker's first two steps.
constexpr int kFilesPausePercent = 50;
constexpr int kShortcutPausePercent = 80;

// Indexes passed to the tab layout's SelectItem through ShowPage.
enum Page
{
    kConfirmPage = 0,
    kProgressPage = 1,
    kFinishedPage = 2,
};

}  // namespace

CMainWnd* g_uninstallMainWnd = nullptr;

CMainWnd::CMainWnd(std::wstring listPath, ProgramOrigin origin)
    : m_listPath(std::move(listPath)), m_origin(std::move(origin))
{
    // Set before any window or worker exists, so a worker started later always finds it; the
    // destructor clears it only if no later window took its place.
    g_uninstallMainWnd = this;
}

CMainWnd::~CMainWnd()
{
    // The destructor body runs before any member is destroyed, so the worker is gone before
    // m_progress, m_listPath and m_origin are.
    m_threads.TerminateAll();
    if (g_uninstallMainWnd == this)
        g_uninstallMainWnd = nullptr;
}

LPCWSTR CMainWnd::GetWindowClassName() const { return L"CMainWnd"; }
UINT CMainWnd::GetClassStyle() const { return CS_DBLCLKS; }

LRESULT CMainWnd::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        // A window without its skin would be an invisible frame nothing can
        // close: refusing the creation ends the program instead.
        return OnCreate() ? 0 : -1;
    case WM_SIZE:
        OnSize();
        break;
    // Returning 0 makes the whole window rectangle the client area, so the frame removed by
    // MakeFrameless draws nothing.
    case WM_NCCALCSIZE:
        return 0;
    case WM_NCHITTEST:
        return OnNcHitTest(lParam);
    case WM_KEYDOWN:
    case WM_CHAR:
        // Enter must never start the removal from a focused button.
        if (wParam == VK_RETURN)
            return 0;
        break;
    case WM_SYSCOMMAND:
        return OnSysCommand(wParam, lParam);
    case WM_TIMER:
        if (wParam == kProgressTimer) {
            OnProgressTimer();
            return 0;
        }
        break;
    default:
        break;
    }
    LRESULT result = 0;
    // Everything not fully handled above goes to the skin manager first, which may consume it and
    // supply the result; only the rest reaches the default handler.
    if (m_manager.HandleWindowMessage(message, wParam, lParam, result))
        return result;
    return CWindowWnd::HandleMessage(message, wParam, lParam);
}

void CMainWnd::Notify(NotifyMsg& msg)
{
    if (msg.type == L"windowinit") {
        OnWindowInit();
        return;
    }
    if (msg.type != L"click")
        return;
    // Both finishing buttons and the close button really close the window, unlike the system close
    // command, which only hides it.
    if (IsNotifyFrom(msg, L"close_btn") || IsNotifyFrom(msg, L"immediate_stilluse_btn") ||
        IsNotifyFrom(msg, L"immediate_ubinstallfinish_btn"))
        HideAndClose();
    else if (IsNotifyFrom(msg, L"min_btn"))
        ::ShowWindow(m_hWnd, SW_MINIMIZE);
    else if (IsNotifyFrom(msg, L"immediate_uninstall_btn"))
        StartUninstall();
}

void CMainWnd::OnSize()
{
    // The corner size comes from the skin; a zero corner or a minimized window leaves the region
    // as it is.
    const SIZE corner = m_manager.GetRoundCorner();
    if (::IsIconic(m_hWnd) || (corner.cx == 0 && corner.cy == 0))
        return;
    RECT window = {};
    ::GetWindowRect(m_hWnd, &window);
    // The +1 on width and height is needed because CreateRoundRectRgn leaves out its right and
    // bottom edges.
    HRGN region = ::CreateRoundRectRgn(0, 0, window.right - window.left + 1, window.bottom - window.top + 1, corner.cx,
                                       corner.cy);
    // The window owns the region from here on.
    ::SetWindowRgn(m_hWnd, region, TRUE);
}

bool CMainWnd::OnCreate()
{
    // Strips the caption and sizing frame; OnNcHitTest then gives the caption band its dragging
    // back.
    MakeFrameless(m_hWnd, WS_CAPTION | WS_THICKFRAME);
    return BuildWindowSkin(m_hWnd, m_manager, L"main.xml", nullptr, this);
}

void CMainWnd::OnWindowInit()
{
    // Raising the window to topmost and at once back to not topmost brings it in front of other
    // windows without keeping it always on top.
    SetIcon(kIconResource);
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    CControlUI* pages = m_manager.FindControl(L"tabpage");
    // Any of these three may be null when the skin lacks the control, and every later use checks
    // for that first.
    m_pages = pages ? static_cast<CTabLayoutUI*>(pages->GetInterface(L"TabLayout")) : nullptr;
    m_bar = m_manager.FindControl(L"pro_unins_lab");
    m_percent = m_manager.FindControl(L"unins_percent_lab");
}

// The caption band drags the window except over its buttons.
LRESULT CMainWnd::OnNcHitTest(LPARAM lParam)
{
    CControlUI* control = ControlInCaptionBand(m_hWnd, m_manager, lParam);
    if (control == nullptr) {
        // Screen coordinates are signed; the cast through short keeps negative values for monitors
        // left of or above the primary one.
        POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        ::ScreenToClient(m_hWnd, &pt);
        // Outside any control, only the caption rectangle's height decides: a point within it
        // drags the window.
        return pt.y >= 0 && pt.y < m_manager.GetCaptionRect().bottom ? HTCAPTION : HTCLIENT;
    }
    const std::wstring className = control->GetClass();
    // Only these classes take clicks; a label or image inside the caption band still drags the
    // window.
    const bool reactsToMouse = className == L"Button" || className == L"Option" || className == L"Combo";
    return reactsToMouse ? HTCLIENT : HTCAPTION;
}

LRESULT CMainWnd::OnSysCommand(WPARAM command, LPARAM lParam)
{
    // The system uses the low four bits of a system command, so they are masked off before the
    // comparison.
    switch (command & 0xFFF0) {
    case SC_CLOSE:
        // Hidden, not closed: a second start shows the window again.
        ShowWindow(false, false);
        return 0;
    // Swallowing SC_KEYMENU keeps Alt from opening a system menu on the frameless window.
    case SC_KEYMENU:
        return 0;
    default:
        return CWindowWnd::HandleMessage(WM_SYSCOMMAND, command, lParam);
    }
}

void CMainWnd::StartUninstall()
{
    // A second click while the removal runs starts nothing.
    if (m_removing)
        return;
    m_removing = true;
    ShowPage(kProgressPage);
    ::SetTimer(m_hWnd, kProgressTimer, kProgressTickMs, nullptr);
    // Without its worker the bar would wait at its first pause for good.
    if (m_threads.StartThread(&UninstallThreadProc, nullptr) == 0)
        ReportRemovalFailed(L"卸载失败，请关闭后重新运行卸载程序", kNothingDeleted);
}

void CMainWnd::ReportRemovalFailed(const std::wstring& text, const std::wstring& stayed)
{
    ::KillTimer(m_hWnd, kProgressTimer);
    if (m_percent)
        m_percent->SetText(L"卸载失败");
    ::MessageBoxW(m_hWnd, text.c_str(), kUninstallerTitle, MB_OK);
    // This runs after the modal box returns, so the finished page replaces the progress page only
    // once the user has dismissed the message.
    ShowWhatStayed(stayed);
}

void CMainWnd::ShowWhatStayed(const std::wstring& stayed)
{
    if (CControlUI* image = m_manager.FindControl(L"finish_img"))
        image->SetBkImage(L"img/unfinished.png");
    // The finishing button's text changes only; Notify still routes its click to HideAndClose.
    const std::pair<const wchar_t*, std::wstring> texts[] = {
        {L"finish_title_lab", L"卸载没有完成"},
        {L"finish_stayed_lab", stayed},
        {L"immediate_ubinstallfinish_btn", L"关闭"},
    };
    for (const auto& [name, text] : texts) {
        if (CControlUI* control = m_manager.FindControl(name))
            control->SetText(text.c_str());
    }
    ShowPage(kFinishedPage);
}

void CMainWnd::OnProgressTimer()
{
    // Checked before the bar, so a failure ends the ticks even during a pause; the timer is killed
    // before the box, so the box appears once.
    if (m_progress.failed) {
        ReportRemovalFailed(m_progress.failure, m_progress.stayed);
        return;
    }
    CControlUI* track = m_bar ? m_bar->GetParent() : nullptr;
    // The parent's fixed width is the whole track, and the bar's own fixed width is its filled
    // part.
    const int total = track ? track->GetFixedWidth() : 0;
    if (total <= 0) {
        // Without a bar to show there is nothing to wait for but the worker.
        if (m_progress.allDone) {
            ::KillTimer(m_hWnd, kProgressTimer);
            ShowPage(kFinishedPage);
        }
        return;
    }
    int current = m_bar->GetFixedWidth();
    // Integer percent: a bar of 155 on a 300 track gives 51, past the first pause, so the bar
    // holds until filesDone.
    const int percent = current * 100 / total;
    if (m_percent) {
        m_percent->SetText((std::to_wstring(percent) + L"%").c_str());
    }
    // The timer runs through a pause, so a pause ends at the first tick after
    // the worker set its flag.
    if (percent > kFilesPausePercent && !m_progress.filesDone)
        return;
    if (percent > kShortcutPausePercent && !m_progress.shortcutDone)
        return;
    // At 100 % the bar stops growing and waits only for the worker to end.
    if (percent < 100) {
        current += kBarStep;
        // Clamped so the last step never overshoots: 298 of 300 becomes 300, not 303, and the next
        // tick reads 100 %.
        m_bar->SetFixedWidth(current < total ? current : total);
    } else if (m_progress.allDone) {
        ::KillTimer(m_hWnd, kProgressTimer);
        ShowPage(kFinishedPage);
    }
}

void CMainWnd::ShowPage(int index)
{
    if (m_pages)
        m_pages->SelectItem(index);
}

void CMainWnd::HideAndClose()
{
    // Hides first so the window vanishes at once, then Close ends it with result 0.
    ShowWindow(false, false);
    Close(0);
}
