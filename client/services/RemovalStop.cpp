/*
 * In test builds, each CRemovalPace opens this process's pace semaphore and makes it the thread's
 * current pace, restoring the enclosing one when it ends; IsRemovalStopped then waits for a count
 * of it or for the stop event before reporting the stop request. Other builds only report the stop
 * request.
 */
#include "services/RemovalStop.h"

#include "services/WindowMultiThreadManager.h"

#ifdef CALVERIN_TEST_HOOKS
namespace {
thread_local HANDLE t_pace = nullptr;
}  // namespace

std::wstring CRemovalPace::RemovalPaceName(DWORD processId)
{
    return L"Local\\CalverinRemovalPace-" + std::to_wstring(processId);
}

CRemovalPace::CRemovalPace()
    : m_pace(OpenSemaphoreW(SYNCHRONIZE, FALSE, RemovalPaceName(GetCurrentProcessId()).c_str())), m_outer(t_pace)
{
    // Without the semaphore, an enclosing pace stays in force.
    if (m_pace)
        t_pace = m_pace;
}

CRemovalPace::~CRemovalPace()
{
    if (!m_pace)
        return;
    t_pace = m_outer;
    CloseHandle(m_pace);
}

bool IsRemovalStopped()
{
    if (t_pace) {
        const HANDLE stop = CWindowMultiThreadManager::GetStopEvent();
        const HANDLE handles[2] = {t_pace, stop};
        WaitForMultipleObjects(stop ? 2 : 1, handles, FALSE, INFINITE);
    }
    return CWindowMultiThreadManager::IsStopRequested();
}
#else
CRemovalPace::CRemovalPace() = default;
CRemovalPace::~CRemovalPace() = default;

bool IsRemovalStopped() { return CWindowMultiThreadManager::IsStopRequested(); }
#endif
