#include "RemovalPacer.h"

#include "services/RemovalStop.h"

namespace {
// Long enough for a worker to take a count it waits for, on a loaded machine.
constexpr DWORD kCountTakingMs = 5;
// More than any removal of a test asks.
constexpr LONG kFreeCounts = 1 << 20;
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
        TakeBack();
        Give(1);
        Sleep(kCountTakingMs);
    }
    TakeBack();
    return true;
}

bool RemovalPacer::LetCounts(size_t count, const std::function<bool()>& ended, DWORD limitMs)
{
    const ULONGLONG start = GetTickCount64();
    for (size_t given = 0; given < count; ++given) {
        Give(1);
        // A count that can be taken back is not taken yet: it goes back.
        while (TakeBack()) {
            if (ended() || GetTickCount64() - start > limitMs)
                return false;
            Give(1);
            Sleep(1);
        }
    }
    return true;
}

void RemovalPacer::LetRunFreely() { Give(kFreeCounts); }

size_t RemovalPacer::Asked()
{
    // The count left is what a release finds before it; that one goes back.
    LONG left = 0;
    if (!ReleaseSemaphore(m_pace, 1, &left))
        return 0;
    WaitForSingleObject(m_pace, 0);
    return static_cast<size_t>(m_given - left);
}

bool RemovalPacer::Give(LONG counts)
{
    if (!ReleaseSemaphore(m_pace, counts, nullptr))
        return false;
    m_given += counts;
    return true;
}

bool RemovalPacer::TakeBack()
{
    if (WaitForSingleObject(m_pace, 0) != WAIT_OBJECT_0)
        return false;
    --m_given;
    return true;
}
