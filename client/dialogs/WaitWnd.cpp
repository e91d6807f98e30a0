// The wait overlay.

#include "dialogs/WaitWnd.h"

#include <utility>
#include <vector>

CWaitWnd* g_waitWnd = nullptr;

namespace {

constexpr UINT kPollMs = 20;
// A load that ends this soon (pictures already cached) shows no mask at all.
constexpr DWORD kQuietStartMs = 150;
// The longest the user waits for a page's pictures.
constexpr DWORD kWaitLimitMs = 5000;

}  // namespace

CWaitWnd::CWaitWnd(WaitMode mode, std::function<bool()> stillLoading)
    : CQueuedDialogWnd(L"wait.xml"), m_mode(mode), m_stillLoading(std::move(stillLoading))
{}

LPCWSTR CWaitWnd::GetWindowClassName() const { return L"CWaitWnd"; }

LRESULT CWaitWnd::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // However the overlay ends, its timer ends with its window.
    if (message == WM_DESTROY)
        StopTimer();
    return CQueuedDialogWnd::HandleMessage(message, wParam, lParam);
}

int CWaitWnd::RunOver(HWND owner)
{
    if (CreateOver(owner, DialogCreation::HiddenUntilShowModal) == nullptr)
        return 0;
    m_openedAt = ::GetTickCount();
    return ShowModal(false, false);
}

void CWaitWnd::OnWindowInit()
{
    if (m_mode != WaitMode::GamePage && m_mode != WaitMode::AllGames)
        return;
    m_timerRunning = ::SetTimer(m_hWnd, static_cast<UINT_PTR>(m_mode), kPollMs, &CWaitWnd::WaitTimerProc) != 0;
}

// Overlays nest (a reply handled inside one may open another), and each
// ticks for itself: the tick finds its own among the open ones. One that
// finds none (its window went) only ends its timer.
void CALLBACK CWaitWnd::WaitTimerProc(HWND window, UINT, UINT_PTR timerId, DWORD)
{
    for (CWaitWnd* overlay : ExistingWindows()) {
        if (overlay->GetWindowHandle() == window) {
            overlay->OnTick();
            return;
        }
    }
    ::KillTimer(window, timerId);
}

// Loops end innermost first: an overlay whose loading is over (or whose time
// has run out) while a loop opened inside its own still runs closes once that
// loop has returned.
void CWaitWnd::OnTick()
{
    const bool loaded = !m_stillLoading || !m_stillLoading();
    const bool timeUp = !loaded && ::GetTickCount() - m_openedAt >= kWaitLimitMs;
    if (!loaded && !timeUp) {
        FollowOwnerVisibility();
        return;
    }
    if (!IsInnermostLoop())
        return;
    StopTimer();
    m_timeRanOut = timeUp;
    Close(loaded ? 1 : 0);
}

bool CWaitWnd::IsInnermostLoop() const
{
    const std::vector<HWND> loops = GetModalWindows();
    return !loops.empty() && loops.back() == m_hWnd;
}

void CWaitWnd::StopTimer()
{
    if (!m_timerRunning)
        return;
    ::KillTimer(m_hWnd, static_cast<UINT_PTR>(m_mode));
    m_timerRunning = false;
}

void CWaitWnd::FollowOwnerVisibility()
{
    const HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
    const bool ownerShown = owner != nullptr && ::IsWindowVisible(owner);
    const bool show = ownerShown && ::GetTickCount() - m_openedAt >= kQuietStartMs;
    if (show != (::IsWindowVisible(m_hWnd) != FALSE))
        ::ShowWindow(m_hWnd, show ? SW_SHOWNA : SW_HIDE);
}
