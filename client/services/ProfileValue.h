#pragma once
// config.ini holds the folders that downloads, unpacking and removal act on.
// A value cut at the end of a buffer could name another folder (a 529-
// character folder cut at 511 named exactly its parent), so a value longer
// than the limit reads as unreadable, never cut; the folder window refuses a
// folder that would not fit.

#include <optional>
#include <string>
#include <vector>

// An item's section: the prefix ("game_", "plugin_") followed by the id's
// decimal number, so that "007" and "7" are one item everywhere.
std::wstring ConfigSection(const wchar_t* prefix, const std::wstring& id);

// The longest value that reads back whole.
inline constexpr size_t kMaxProfileValueChars = 511;

// The value of the key in the section of the file; empty when missing,
// nullopt when longer than kMaxProfileValueChars.
std::optional<std::wstring> ReadProfileValue(const std::wstring& file, const std::wstring& section,
                                             const std::wstring& key);

// The names of the file's sections, and those of one section's keys, all of
// them however many there are; none when the file is missing.
std::vector<std::wstring> ProfileSectionNames(const std::wstring& file);
std::vector<std::wstring> ProfileKeyNames(const std::wstring& file, const std::wstring& section);

// Writes the value and counts the write, so that what was read of the file
// before can be known to be out of date. False when the file could not be
// written.
bool WriteProfileValue(const std::wstring& file, const std::wstring& section, const std::wstring& key,
                       const std::wstring& value);
// The writes WriteProfileValue has made in this process; any thread.
unsigned ProfileWrites();
