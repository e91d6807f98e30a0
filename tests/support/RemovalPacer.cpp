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

bool RemovalPacer::LetCounts(size_t count, const std::function<bool()>& ended, DWORD limitMs)
{
    const ULONGLONG start = GetTickCount64();
    for (size_t given = 0; given < count; ++given) {
        ReleaseSemaphore(m_pace, 1, nullptr);
        // A count that can be taken back is not taken yet: it goes back.
        while (WaitForSingleObject(m_pace, 0) == WAIT_OBJECT_0) {
            if (ended() || GetTickCount64() - start > limitMs)
                return false;
            ReleaseSemaphore(m_pace, 1, nullptr);
            Sleep(1);
        }
    }
    return true;
}
