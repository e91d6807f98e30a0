#pragma once
// Which installation the running uninstaller belongs to: the folder that the
// user started it from, known by what the file system said that folder was
// at the start. The relocated copy runs elsewhere, so the start that makes
// it writes its own folder into the copy's folder beside the list, with the
// copy folder it made; the removal then acts only when the uninstall entry
// names that very folder. The record is also what tells a copy from an
// installation: a folder's name tells nothing.

#include "services/PathOwners.h"

#include <string>

// The file beside the copy's list that tells where the copy came from.
inline constexpr wchar_t kOriginFileName[] = L"uninstall.origin";

struct ProgramOrigin
{
    bool known = false;   // false: where the program came from cannot be told
    std::wstring folder;  // as the program's own path spelled it, ending with "\"
    FileIdentity identity;
};

// The folder (ending with "\") as the file system places it now; unknown
// when it cannot be placed.
ProgramOrigin OriginOf(const std::wstring& folder);

// Writes a known origin into the copy's folder (ending with "\"), the record
// made for that very folder; false when the folder cannot be placed or the
// record cannot be written whole.
bool WriteOrigin(const ProgramOrigin& origin, const std::wstring& copyFolder);

// The origin that WriteOrigin recorded in the folder (ending with "\") for
// that very folder; unknown when the folder holds no such record: none, one
// that does not read whole, or one made for another folder (a copy of a
// copy's files, or a record that anyone else put there).
ProgramOrigin RecordedOrigin(const std::wstring& copyFolder);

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
