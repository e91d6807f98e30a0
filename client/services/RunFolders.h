#pragma once
// The folders of their own that runs make under TEMP (MakeOwnFolder,
// TempFolder.h) outlive their runs when the program that ran from them could
// not delete them. A later start removes them once their runs have ended.

#include <string>

// Removes, with all they hold, the folders under TEMP whose long name begins
// with the prefix (ignoring case) and whose run has ended: not the kept
// folder (ending with "\" or empty), not made by a process that still runs
// (the process id after the prefix; it may be filling the folder for a run
// about to start), and not claimed by stillInUse. Links are not followed.
void RemoveEndedRunFolders(const std::wstring& prefix, const std::wstring& keptFolder,
                           bool (*stillInUse)(const std::wstring& folder));
