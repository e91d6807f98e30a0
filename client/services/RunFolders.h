#pragma once
// The folders of their own that runs make under TEMP (MakeOwnFolder,
// TempFolder.h) outlive their runs when the program that ran from them could
// not delete them. A later start removes them once their runs have ended.

#include <string>

// Removes, with all they hold, the folders under TEMP whose long name is
// exactly the prefix (ignoring case) followed by "<process id>-<n>", as
// MakeOwnFolder names them, and whose run has ended: not the kept folder
// (ending with "\" or empty), not made by a process that still runs or that
// may not be opened (it may be filling the folder for a run about to start),
// and not kept by stays (a folder still in use, or one that the caller cannot
// show to be a run's). Any other folder with the prefix is someone else's and
// stays. Links are not followed.
void RemoveEndedRunFolders(const std::wstring& prefix, const std::wstring& keptFolder,
                           bool (*stays)(const std::wstring& folder));

// True while the program file cannot be opened for writing: the system holds
// a program so from its start (before it runs any code of its own) to its end.
bool IsProgramRunning(const std::wstring& program);
