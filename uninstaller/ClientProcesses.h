#pragma once
// Ending the running client before its files go: a client that still runs
// holds its program and its open files, which would then stay behind. Only
// the removed installation's clients go: another installation's client, or
// a program that only shares the client's name, is not the removal's to end.

#include <windows.h>

#include <string>

// The client's executable name, compared ignoring case.
inline constexpr wchar_t kClientProgramName[] = L"calverinapp.exe";

// Ends every process whose executable name equals kClientProgramName ignoring
// case ("CalverinApp.exe" is the same program) and whose program lies in the
// install folder itself (ending with "\"), as the file system places both:
// surely that very folder, by whatever road the process was started. Then
// waits until they are gone, at most waitLimitMs and never past a stop
// request of the worker thread. Returns the number of processes it ended; 0
// also when the folder cannot be placed on a volume the system names or no
// snapshot of the processes could be taken. Processes that refuse to be
// opened, or to tell their program's path, keep running.
int EndClientsOf(const std::wstring& installFolder, DWORD waitLimitMs);
