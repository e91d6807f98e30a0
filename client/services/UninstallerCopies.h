#pragma once
// An accelerator's uninstaller removes the folder it lies in, so the client
// runs it from a copy in a folder of its own under TEMP. The folder stays
// when the client cannot remove it after the run: the client ended while the
// uninstaller ran, or nothing could wait for it. The copy runs from its
// folder, so the folder can go only once that run has ended. A folder is the
// client's only by the record made for that very folder when the client made
// it (RecordedOrigin, OriginRecord.h), never by its name.

#include "services/CommandLine.h"

#include <string>

// The copies' folders under TEMP begin with this prefix and hold the copy
// under this name.
inline constexpr wchar_t kUninstallerCopyPrefix[] = L"CalverinAccelerator-";
inline constexpr wchar_t kUninstallerCopyName[] = L"unins000.exe";

// The registered uninstaller made ready to run: when TEMP names an existing
// absolute folder, the program is copied as "unins000.exe" into a new folder
// of its own there, which holds its record (WriteOrigin, the program's folder
// as the origin), with "unins000.dat" from the program's folder beside it
// (whether or not that copy succeeds); the arguments stay. A folder whose
// record could not be written stays the client's to remove after the run
// alone. With TEMP unset, empty, relative or missing, or when the program
// cannot be copied, the registered program runs in place. copyFolder is the
// new folder, or empty.
struct UninstallerRun
{
    CommandLine command;
    std::wstring copyFolder;
};
UninstallerRun PrepareUninstallerCopy(const CommandLine& registered);

// Removes every copy folder of an earlier run of the client whose copy no
// longer runs; for the client's start. One merely named like it, a user's or
// another program's, stays, and so does one that an earlier version made
// before there were records.
void RemoveEndedUninstallerCopies();
