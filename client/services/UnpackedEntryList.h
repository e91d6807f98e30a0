#pragma once
// A game's install folder is whatever the user typed: it may hold other
// programs and the user's own files beside the game. What unpacking the
// game's package put there is therefore written down in that folder, and an
// uninstall removes that and nothing else. Plug-ins share one folder by
// design and go with it whole; their lists only tell a later unpacking which
// files there are the plug-in's own to write over.

#include "services/PathOwners.h"
#include "services/Unzipper.h"

#include <cstdint>
#include <string>

// "<install folder>calverin_game_<id>.dat"; empty when the folder is not
// absolute.
std::wstring EntryListPath(const std::wstring& installFolder, uint32_t gameId);

// "<install folder>calverin_plugin_<id>.dat"; empty when the folder is not
// absolute.
std::wstring PluginEntryListPath(const std::wstring& installFolder, uint32_t pluginId);

// The first name of the plan (files, then folders; relative, as Unpacked
// gives them) with a step that is named as the client names an item's list,
// "calverin_*.dat" in any case: written there, a package's entry would be read
// as that item's list, and another item's install and removal would take
// what it names as their own. Empty when there is none.
std::wstring NameLikeAnItemList(const UnpackedEntries& planned);

// Of the names (relative to the folder), those that another item's list in
// the folder names too: files that the items share.
std::vector<std::wstring> NamedByOtherItems(const std::wstring& installFolder, const std::wstring& ownList,
                                            const std::vector<std::wstring>& names);

// One plug-in's list as read, with the full paths of the files it names.
struct ListedFiles
{
    std::wstring list;  // verbatim, as its folder's name is stored
    std::vector<std::wstring> files;
};

// What the plug-ins' lists name: their files, as a plug-in removal may take
// them, and the lists themselves, which go only once their files have.
struct PluginListFiles
{
    std::vector<std::wstring> files;    // full paths
    std::vector<std::wstring> folders;  // full paths of the folders that their unpacking made
    std::vector<ListedFiles> lists;     // the lists read
    std::wstring unreadable;            // a list that cannot be read: what it names is unknown
    std::vector<std::wstring> missing;  // expected lists that are not there
};

// Reads every plug-in list of the folder ("calverin_plugin_<id>.dat") and
// the expected ones (the lists of the plug-ins that go, wherever recorded).
PluginListFiles FilesOfPluginLists(const std::wstring& folder, const std::vector<std::wstring>& expected);

// What stands at the list's name.
enum class EntryListState
{
    kMissing,     // no list: an install of an older client, or none
    kRead,        // the list, read
    kUnreadable,  // a file of its own that is no list (cut short, emptied, names not in arrays) or cannot be read
    kNotOwn,      // a link or a folder: whatever it leads to is not the game's list
};

// Adds the entries to the list, keeping those of earlier unpackings into the
// same folder (a reinstall finds its folders made already). The list is
// written under a new name beside it and then moved over it, so that it
// replaces what stood at its name (a link, too) and never lies there cut
// short. With no entries an existing list stays as it is, and a missing one
// is written empty: the install is known to own nothing. False when the list cannot
// be written, or when it is unreadable: what it held is unknown, so it stays
// for the uninstall to refuse.
bool AddToEntryList(const std::wstring& listPath, const UnpackedEntries& entries);

// Writes the list as naming exactly the entries (each once), in the same way
// as AddToEntryList: what an unpacking wrote once it has ended, in place of
// what it was about to write. False when it cannot be written.
bool WriteEntryList(const std::wstring& listPath, const UnpackedEntries& entries);

// The entries of the list, when it is a plain file of its own that reads as
// a list.
EntryListState ReadEntryList(const std::wstring& listPath, UnpackedEntries& entries);

// Deletes the list when it is a plain file of its own (no link, which would
// lead to someone else's file); false when it stays.
bool DeleteEntryList(const std::wstring& listPath);

enum class UnpackedRemoval
{
    kRemoved,              // every entry that was there is gone
    kSomeStayed,           // a file could not be deleted, or was passed over and is still there
    kStopped,              // the worker was asked to stop: what it did not reach is still there
    kStoppedFirst,         // the worker was asked to stop before a file went: nothing deleted
    kUnknown,              // the folder names no place for a list: nothing deleted
    kNoList,               // no list (an older client's install): nothing deleted, nothing is known to be the game's
    kListUnreadable,       // the list is damaged or not a file of its own: nothing deleted
    kFolderIsLink,         // the install folder itself is a link: nothing deleted
    kOtherListUnreadable,  // another item's list in the folder is damaged: nothing deleted
};

// Removes from the install folder (ending with "\") what the game's package
// put there: the files of the game's entry list (without one, nothing: no
// file there is known to be the game's, not even those the package names),
// a read-only one too; then those of its folders that are empty now, the
// list, and the install folder itself when nothing else is left in it. A
// removal that does not end whole keeps the list, which then names what
// stayed and no longer what went; stayed, when given, gets the full paths
// of the listed files that stayed (with kStopped, those it did not reach
// too); stopped before a file went, it leaves the list as it was
// (kStoppedFirst). A file that
// another item's list in the folder also names stays, for that item, and so
// does whatever lies in a folder that owners keeps (another item's, recorded
// inside the install folder); another item's list there that cannot be read
// might name any of the files, so then nothing goes and otherList names it.
// Files missing already are no failure, and an install folder that the
// listing of the folder above it shows gone, list and all, is a whole
// removal; the package stays; nothing is deleted through a link, nor outside
// the folder, but a link in a folder above the install folder is followed as
// the install followed it. Ends early on a stop request of the worker
// thread (IsRemovalStopped), between two files.
UnpackedRemoval RemoveUnpackedGame(const std::wstring& installFolder, uint32_t gameId, const std::wstring& package,
                                   const CPathOwners& owners, std::wstring* otherList = nullptr,
                                   std::vector<std::wstring>* stayed = nullptr);
