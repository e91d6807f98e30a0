#pragma once
// Finding a process's windows by class among every top-level window of the
// desktop, which other programs under test may share.

#include <windows.h>

// The first visible window of the class that the process owns; nullptr when none is.
HWND VisibleWindowOf(DWORD processId, LPCWSTR className);
