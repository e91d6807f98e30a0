#pragma once
// Folders named after the process that made them are judged by whether that
// process still runs; tests need the id of one that surely ended.

#include <windows.h>

// The id of a process that ran and has ended (this test program, asked for
// no tests); 0 when none could be started.
DWORD EndedProcessId();
