#pragma once
// The client's main window as another start of the client finds it, by its
// class and title; and the mark that an ending client sets on it, by which a
// start knows to wait for that client's end (bounded) before it starts as
// usual, instead of bringing forward a window that is going.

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

// Waits until the process that owns the window has ended, at most limitMs;
// true when it has (or the window is gone with its process).
bool WaitForClientEnd(HWND window, DWORD limitMs);
