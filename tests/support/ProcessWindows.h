#pragma once
// Finding a process's windows by class among every top-level window of the
// desktop, which other programs under test may share: a test that found
// another program's box would read or close that one, not its own.

#include <windows.h>

// The first visible window of the class that the process owns; nullptr when none is.
HWND VisibleWindowOf(DWORD processId, LPCWSTR className);

// How many windows of the class, shown or not, the process owns.
int WindowCountOf(DWORD processId, LPCWSTR className);

// This program's first window of the class, shown or not; nullptr when none is.
HWND OwnWindow(LPCWSTR className);

// This program's first visible window of the class; nullptr when none is.
HWND OwnVisibleWindow(LPCWSTR className);
