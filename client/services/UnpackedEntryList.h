#pragma once
// A game's install folder is whatever the user typed: it may hold other
// programs and the user's own files beside the game. What unpacking the
// game's package put there is therefore written down in that folder, and an
// uninstall removes that and nothing else. Plug-ins share one folder by
// design and go with it whole; they keep no list.

#include "services/Unzipper.h"

#include <cstdint>
#include <string>

// "<install folder>calverin_game_<id>.dat"; empty when the folder is not
// absolute.
std::wstring EntryListPath(const std::wstring& installFolder, uint32_t gameId);

// Adds the entries to the list, keeping those of earlier unpackings into the
// same folder (a reinstall finds its folders made already). Nothing is
// written when both are empty. False when the list cannot be written.
bool AddToEntryList(const std::wstring& listPath, const UnpackedEntries& entries);

// The entries of the list; false when it is missing or is no list.
bool ReadEntryList(const std::wstring& listPath, UnpackedEntries& entries);

enum class UnpackedRemoval
{
    kRemoved,     // every entry that was there is gone
    kSomeStayed,  // a file could not be deleted
    kUnknown,     // neither list nor package names the entries: nothing deleted
};

// Removes from the install folder (ending with "\") what the game's package
// put there: the files of the game's entry list, or, for an install without a
// list (made by an older client), the files of the package itself when it is
// still there; then those of its folders that are empty now, the list, and
// the install folder itself when nothing else is left in it. Files missing
// already are no failure; the package stays; nothing is deleted through a
// link, nor outside the folder. Ends early on a stop request of the worker
// thread.
UnpackedRemoval RemoveUnpackedGame(const std::wstring& installFolder, uint32_t gameId, const std::wstring& package);
