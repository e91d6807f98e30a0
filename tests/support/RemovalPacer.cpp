#include "RemovalPacer.h"

#include "services/RemovalStop.h"

namespace {
// Long enough for a worker to take a count it waits for, on a loaded machine.
constexpr DWORD kCountTakingMs = 5;
}  // namespace

RemovalPacer::RemovalPacer(DWORD processId)
    : m_pace(CreateSemaphoreW(nullptr, 0, MAXLONG, CRemovalPace::RemovalPaceName(processId).c_str()))
{}

RemovalPacer::~RemovalPacer()
{
    if (m_pace)
        CloseHandle(m_pace);
}

bool RemovalPacer::LetUntil(const std::function<bool()>& done, DWORD limitMs)
{
    const ULONGLONG start = GetTickCount64();
    while (!done()) {
        if (GetTickCount64() - start > limitMs)
            return false;
        // A count still there is taken back first: at most one waits.
        WaitForSingleObject(m_pace, 0);
        ReleaseSemaphore(m_pace, 1, nullptr);
        Sleep(kCountTakingMs);
    }
    WaitForSingleObject(m_pace, 0);
    return true;
}
