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
    // It may still be answering its count-th, though: a stop asked for now
    // can reach that one or the next. False when `ended` (the removal is
    // over) holds, or `limitMs` passed, before they were taken.
    bool LetCounts(size_t count, const std::function<bool()>& ended, DWORD limitMs);
    // Leaves a count for every question the removal may still ask, so that
    // none of them waits, not even for a stop: each takes one count, the one
    // that answers the stop too, and Asked counts them all.
    void LetRunFreely();
    // Once the removal is over: how many questions it asked in all, where
    // none of them waited for a stop (LetRunFreely, or no stop at all). Cut
    // short by a stop in a walk of one folder, which asks nothing after, the
    // last one it asked is the one that answered it.
    size_t Asked();

private:
    // Release counts and take one back, keeping m_given.
    bool Give(LONG counts);
    bool TakeBack();

    HANDLE m_pace;
    LONG m_given = 0;  // counts released and not taken back
};
