#pragma once
// Which installation the running uninstaller belongs to: the folder that the
// user started it from, known by what the file system said that folder was
// at the start. The relocated copy runs elsewhere, so the start that makes
// it writes its own folder into the copy's folder beside the list; the
// removal then acts only when the uninstall entry names that very folder.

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

// Writes a known origin into the copy's folder (ending with "\"); false when
// it cannot be written whole.
bool WriteOrigin(const ProgramOrigin& origin, const std::wstring& copyFolder);

// The running program's origin: what the start wrote beside a relocated copy
// (unknown when nothing readable is there), the program's own folder
// otherwise.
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
