#pragma once
// The one question that every removal asks between two files, in its
// preparation as much as in its deletions: whether its worker is asked to
// stop (CWindowMultiThreadManager). A removal that stops says so in what it
// hands back, and counts what it did not reach as left.

#include <windows.h>

#include <string>

// True when the calling worker is asked to stop.
bool IsRemovalStopped();

// What a removal's worker holds while it runs. Test builds only: where the
// process holds a semaphore named RemovalPaceName(its own id), each
// IsRemovalStopped of the worker first takes one count of it, waiting for
// it or the stop, so that a test lets the removal go file by file and
// stops it where it wants. Elsewhere it holds nothing.
class CRemovalPace
{
public:
    CRemovalPace();
    ~CRemovalPace();
    CRemovalPace(const CRemovalPace&) = delete;
    CRemovalPace& operator=(const CRemovalPace&) = delete;

#ifdef CALVERIN_TEST_HOOKS
    static std::wstring RemovalPaceName(DWORD processId);

private:
    HANDLE m_pace = nullptr;
    HANDLE m_outer = nullptr;  // the pace of an enclosing removal of the thread
#endif
};
