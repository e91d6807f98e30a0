#pragma once
// A process's removals let go file by file: the semaphore that a test build's
// removal worker takes one count of before each file (CRemovalPace), made
// for the process of the client under test (the test's own, or a driven
// one). While it stands and no count is left, every removal of that process
// waits between two files until a count comes or its worker is asked to
// stop: a removal stopped part-way, whatever the machine's speed.

#include <windows.h>

#include <functional>

class RemovalPacer
{
public:
    explicit RemovalPacer(DWORD processId = GetCurrentProcessId());
    ~RemovalPacer();
    RemovalPacer(const RemovalPacer&) = delete;
    RemovalPacer& operator=(const RemovalPacer&) = delete;

    // Lets the removals go one count at a time until `done` holds, and
    // leaves no count for them then; false when `limitMs` passed first.
    bool LetUntil(const std::function<bool()>& done, DWORD limitMs);
    // Lets exactly `count` counts be taken, one after the other, and leaves
    // none: the removal then waits at its next question, its count+1st.
    // False when `ended` (the removal is over) holds, or `limitMs` passed,
    // before they were taken.
    bool LetCounts(size_t count, const std::function<bool()>& ended, DWORD limitMs);

private:
    HANDLE m_pace;
};
