// The client's end by each of its roads: the tray's exit with its question,
// a WM_CLOSE from outside, the end of the Windows session, and the process's
// end after the main window's loop. A removal under way runs on while the
// window goes on handling its messages, for a bounded time; then it is
// stopped between two files and recorded as what it took. Meanwhile the
// window is hidden and marked ending, so that a second start waits for this
// client instead of bringing forward a window that is going.

#include "mainwindow/MainWnd.h"

#include <algorithm>
#include <vector>

#include "services/RunningClient.h"
#include "services/WriteLogFile.h"

#include "dialogs/MsgBoxWnd.h"

namespace {

constexpr UINT_PTR kExitTimer = 0x4E03;
// How often the exit looks for the ends of its removals.
constexpr UINT kExitTickMs = 50;
// After WM_ENDSESSION the system may end the process at any moment.
constexpr DWORD kSessionEndWaitMs = 1000;

}  // namespace

void CMainWnd::ExitApp(UINT_PTR, UINT_PTR)
{
    if (m_ending)
        return;
    // The question is about the session's tasks: a session that ends while
    // it is open closes it, and the client stays for the next sign-in.
    const SessionScope session(*this);
    if (HasRunningTasks()) {
        const MsgBoxResult answer = ShowMsgBox(m_hWnd, L"还有任务正在进行", L"退出程序将停止全部任务，确定退出吗？",
                                               MsgBoxButtons::OkCancel, L"确定", L"取消");
        if (answer != MsgBoxResult::Ok || !session.Holds())
            return;
    }
    BeginExit();
}

void CMainWnd::BeginExit()
{
    if (m_ending)
        return;
    StopAllTasks();
    m_ending = true;
    // What is still queued (failure boxes and the like) is for a client that
    // is going: it must neither show nor run a loop that ends the window.
    StopDispatching();
    ShowWindow(false, true);
    m_tray.Remove();
    MarkClientEnding(m_hWnd);
    CloseModalWindows();
    m_exitDeadline = ::GetTickCount64() + kExitRemovalWaitMs;
    ::SetTimer(m_hWnd, kExitTimer, kExitTickMs, nullptr);
    ContinueExit();
}

bool CMainWnd::OnClose()
{
    if (m_closing)
        return false;
    // Whoever asks from outside (the task list, taskkill, an updater) cannot
    // be asked back: the tasks stop as after a confirmed exit.
    BeginExit();
    return true;
}

void CMainWnd::OnEndSession(bool sessionEnds)
{
    if (!sessionEnds)
        return;
    BeginExit();
    EndWorkers(kSessionEndWaitMs);
}

bool CMainWnd::OnExitTimer(UINT_PTR timer)
{
    if (timer != kExitTimer)
        return false;
    ContinueExit();
    return true;
}

void CMainWnd::ContinueExit()
{
    RecordEndedRemovals();
    // The exit's close comes after the loops over the main window's have
    // returned, or code after them would run against a destroyed window.
    const std::vector<HWND> loops = GetModalWindows();
    const bool loopsOver = std::all_of(loops.begin(), loops.end(), [this](HWND loop) { return loop == m_hWnd; });
    if (!m_pendingRemovals.empty() || !loopsOver) {
        const ULONGLONG now = ::GetTickCount64();
        if (now < m_exitDeadline)
            return;
        if (!m_removalsStopped) {
            // Each stops between two files; its end is recorded as it comes.
            WRITE_LOG_FORMAT(L"the exit stops %u removals that did not end in time",
                             static_cast<unsigned>(m_pendingRemovals.size()));
            m_threads.RequestStop();
            m_removalsStopped = true;
            m_exitDeadline = now + kExitWorkerWaitMs;
            return;
        }
    }
    ::KillTimer(m_hWnd, kExitTimer);
    m_closing = true;
    Close(0);
}

bool CMainWnd::EndWorkers(DWORD limitMs)
{
    const bool ended = m_threads.TerminateAll(limitMs);
    m_ending = true;
    RecordEndedRemovals();
    for (const PendingRemoval& removal : m_pendingRemovals)
        WRITE_LOG_FORMAT(L"%ls: the removal of %ls did not end with the client; the item stays recorded as installed "
                         L"and its entry list names what is left",
                         removal.name.c_str(), removal.folder.c_str());
    if (!ended)
        WRITE_LOG(L"workers did not end with the client: the process ends without them (a picture being decoded, a "
                  L"transfer or a removal under way stops where it stands)");
    return ended;
}

// Each loop ends on its own window's WM_CLOSE; posted innermost first, they
// end with 0 before the exit closes the main window.
void CMainWnd::CloseModalWindows()
{
    const std::vector<HWND> loops = GetModalWindows();
    for (auto it = loops.rbegin(); it != loops.rend(); ++it) {
        if (*it != m_hWnd)
            ::PostMessageW(*it, WM_CLOSE, 0, 0);
    }
}

void CMainWnd::KeepHiddenWhileEnding(WINDOWPOS& position) const
{
    if (m_ending)
        position.flags &= ~SWP_SHOWWINDOW;
}
