#pragma once
// Which installation the running uninstaller belongs to: the folder that the
// user started it from, known by what the file system said that folder was
// at the start. The relocated copy runs elsewhere, so the start that makes
// it writes its own folder into the copy's folder beside the list, with the
// copy folder it made; the removal then acts only when the uninstall entry
// names that very folder. The record is also what tells a copy from an
// installation: a folder's name tells nothing.

#include "services/OriginRecord.h"

// The running program's origin: what the start recorded for the relocated
// copy's folder (RecordedOrigin), the program's own folder where there is
// no such record.
ProgramOrigin RunningProgramOrigin();

// How a folder stands to the program's origin, as the file system places it
// now.
enum class OriginMatch
{
    kSame,           // that very folder, whatever its spelling, and no other since put in its place
    kOriginUnknown,  // where the program came from cannot be told
    kFolderMissing,  // the folder no longer exists: moved, renamed or deleted
    kUnreachable,    // the folder cannot be asked what it is (no such drive, no access)
    kUnconfirmed,    // the same index, but a volume the system could not name: it may be another volume's
    kOther,          // surely another folder
};

// kSame only when the origin is known and the folder is surely that very
// folder; otherwise why not.
OriginMatch MatchOrigin(const ProgramOrigin& origin, const std::wstring& folder);
