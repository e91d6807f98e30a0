#pragma once
// The client's main window as another start of the client finds it, by its
// class and title; and the mark that an ending client sets on it, by which a
// start knows to wait for that client's end (bounded) before it starts as
// usual, instead of bringing forward a window that is going. Starts take
// turns (CStartTurn), so that of those that meet one ending client exactly
// one becomes the next client and every later one brings that one forward.

#include <windows.h>

// The main window's class, which a second start looks for with the title
// CALVERIN_DISPLAY_NAME.
inline constexpr wchar_t kClientWindowClass[] = L"CMainWnd";

// How long an ending client lets a removal under way run before it stops it,
// and how long it then waits for its workers, at each of its two waits (the
// removals stopped, the process's end).
constexpr DWORD kExitRemovalWaitMs = 30000;
constexpr DWORD kExitWorkerWaitMs = 5000;
// How long a start waits for an ending client: past all of that client's
// waits, so that it comes up after the client it would otherwise meet.
constexpr DWORD kEndingClientWaitMs = kExitRemovalWaitMs + 3 * kExitWorkerWaitMs;

// The first main window of a client, of those that are ending or of those
// that are not; null when there is none.
HWND FindClientWindow(bool ending);

// Marks the window as its client's, ending: from now on a start waits for the
// client's process to end.
void MarkClientEnding(HWND window);
bool IsClientEnding(HWND window);

// Opens the client's process to wait on; null when this start may not (a
// client that runs elevated keeps out a start that does not).
using ClientProcessOpener = HANDLE (*)(DWORD processId);
HANDLE OpenClientProcess(DWORD processId);

// Waits until the process that owns the window has ended, at most limitMs;
// true when it has (or the window is gone with its process). A process that
// cannot be opened is waited for by its window, which goes shortly before
// the process ends (the client's last step waits a bounded time for its
// workers).
bool WaitForClientEnd(HWND window, DWORD limitMs, ClientProcessOpener open = &OpenClientProcess);

// How long a start waits for its turn: past an earlier start's wait for an
// ending client and its own coming up.
constexpr DWORD kStartTurnWaitMs = 2 * kEndingClientWaitMs;

// The turn of one start of the client among every start on the machine: a
// named mutex, taken on construction (waiting at most kStartTurnWaitMs, and
// going on without it after that) and held until Release or destruction.
// A start holds it while it looks for a running client and, when it becomes
// the client itself, until its main window exists.
class CStartTurn
{
public:
    CStartTurn();
    ~CStartTurn();
    CStartTurn(const CStartTurn&) = delete;
    CStartTurn& operator=(const CStartTurn&) = delete;

    void Release();

private:
    HANDLE m_mutex;
    bool m_held = false;
};

// For a start that holds its turn: brings the running client's main window
// to the front (restored, raised above all others) and gives true, or gives
// false when this start is to become the client. A client that is ending is
// waited for, endingWaitMs in all, whichever window turns out to be ending;
// one that has still not gone then is left to end beside this start.
bool BringRunningClientForward(DWORD endingWaitMs, ClientProcessOpener open = &OpenClientProcess);
