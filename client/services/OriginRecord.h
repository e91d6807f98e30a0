#pragma once
// The record that a program writes into a folder of its own under TEMP when
// it makes it (MakeOwnFolder) to run a copy from: where the copy came from,
// and the identity of that very folder. A later start knows the folders it
// may remove by their records, never by their names: a user's folder, or
// another program's, may be named like a copy's. A record copied into
// another folder, or one reached through a link, proves nothing.

#include "services/PathOwners.h"

#include <string>

// The record's name in the copy's folder.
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
// made for that very folder, as a new file; false when the folder cannot be
// placed or the record cannot be written whole.
bool WriteOrigin(const ProgramOrigin& origin, const std::wstring& copyFolder);

// The origin that WriteOrigin recorded in the folder (ending with "\") for
// that very folder; unknown when the folder holds no such record: none, one
// that does not read whole, one whose name is a link (IsLinkedName), or one
// made for another folder (a copy of a copy's files, or a record that anyone
// else put there).
ProgramOrigin RecordedOrigin(const std::wstring& copyFolder);

// True when the folder (with or without its final separator, spelt in any
// way) holds the record made for it (RecordedOrigin): a folder that a copy
// was made to run from.
bool HoldsItsOriginRecord(const std::wstring& folder);
