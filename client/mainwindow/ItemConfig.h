#pragma once
// The main window's entries of an item in config.ini, in the item's section
// (ConfigSection).

#include <string>

#include "services/ProfileValue.h"

// The section of what the next start tells of removals that the user did
// not hear the end of: one key per item, named by the item's section.
inline constexpr wchar_t kRemovalNotesSection[] = L"removal_notes";

// The value; empty when it is missing or too long to read whole
// (ReadProfileValue).
std::wstring ReadItemConfig(const std::wstring& section, const wchar_t* key);
// False when config.ini could not be written.
bool WriteItemConfig(const std::wstring& section, const wchar_t* key, const std::wstring& value);
