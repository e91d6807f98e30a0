#pragma once
// The steps of the removal of an installed client, in the order the window
// shows them: the listed files, the registered shortcut, the registry
// entries and the Start-menu folder. Every deletion is silent and final (no
// recycle bin). Names that would reach outside what they claim are skipped
// with a log line; links are deleted as links, never followed. Folders that
// the client's settings record as a game's or plug-in's stay whole, with the
// folders that hold them: the user may have put them anywhere. Each step
// checks the worker's stop request between its entries.

#include "services/ItemFolderRecords.h"
#include "services/PathOwners.h"
#include "uninstaller/ProgramOrigin.h"
#include "uninstaller/UninstallEntry.h"

#include <string>
#include <vector>

// Deletes one file or one folder tree but what owners keeps in it; a link goes
// as a link. True when the system confirmed the deletion or the listing of
// the path's folder shows it gone (ListingShowsGone); false when it was
// missing to begin with, or something stayed.
bool DeletePath(const std::wstring& path, const CPathOwners& owners);

// The names of the installer's list, read whole before anything goes.
struct ListedNames
{
    bool readable = false;            // the text is a JSON array
    std::vector<std::wstring> names;  // in the list's order; complete only when nothing is damaged
    // From 1: the first element that names nothing usable (no object, or a
    // "name" missing, empty or not a string); 0 when there is none. What
    // the list names from there on is unknown.
    size_t damagedElement = 0;
};

// Reads the list text (UTF-8 JSON with comments, an array of objects with a
// "name" each; other members ignored). Text that is not a JSON array, or
// goes on past its end, is unreadable.
ListedNames ReadListedNames(const std::string& listText);

// What the deletion of the listed entries achieved.
struct ListRemoval
{
    int deleted = 0;  // entries that were there and are gone
    // Full paths of entries that stayed, kept folders apart: entries that the
    // listing of their folder does not show gone (a folder that cannot be
    // listed shows nothing), and names that Windows would trim.
    std::vector<std::wstring> left;
    // Full paths of names skipped as reached through a link (PassesThroughLink)
    // that the install folder still shows once the list is done.
    std::vector<std::wstring> behindLinks;
};

// Deletes the listed names below the install folder (ending with ""). Refused
// names (ResolveListedName, PassesThroughLink) are skipped, and those reached
// through a link that are still there at the end count as behindLinks; so is
// an entry at or below a folder recorded for another item below the install
// folder, and of a listed folder that holds one only the rest goes. A folder
// recorded at or above the install folder keeps nothing of the list: the
// listed names are the client's own. A name that Windows would trim
// (NameWindowsTrims) is left, untouched: the file of that very name is not
// the one that its spelled path reaches.
ListRemoval DeleteListedItems(const std::wstring& installFolder, const std::vector<std::wstring>& names,
                              const RecordedFolders& otherItems);

// How step 1 ended: only kRemoved lets the removal go on.
enum class FilesOutcome
{
    kRemoved,          // every listed entry is gone (or kept as the user's)
    kNoInstallFolder,  // the entry names no folder that may be taken
    kOtherCopy,        // the running uninstaller is not the one of the entry's folder, or cannot tell
    kEntryStays,       // the entry could not be deleted afterwards (MayDeleteRegKeyTree)
    kNoList,           // the list is missing, unreadable or names nothing
    kDamagedList,      // an element of the list names nothing usable: what the list names is unknown
    kItemsUnknown,     // config.ini cannot be read: what is another item's is unknown
    kSomeLeft,         // entries stayed: in use, not deletable, or behind a link
};

struct FilesRemoval
{
    FilesOutcome outcome = FilesOutcome::kRemoved;
    std::vector<std::wstring> left;           // kSomeLeft: what stayed
    std::vector<std::wstring> behindLinks;    // kSomeLeft: what stayed behind a link
    OriginMatch origin = OriginMatch::kSame;  // kOtherCopy: how the entry's folder stands to the origin
    size_t damagedElement = 0;                // kDamagedList: ListedNames::damagedElement
};

// What step 1 finds before it deletes anything: the install folder, the
// list's names and the other items' folders, or in refusal why nothing may
// go.
struct FilesRemovalCheck
{
    FilesRemoval refusal;  // outcome kRemoved: the removal may begin
    std::wstring installFolder;
    std::vector<std::wstring> names;
    RecordedFolders otherItems;
};

// Step 1's checks, in this order: the install folder that the entry's
// UninstallString names (InstallFolderOf); that folder is the running
// program's origin (MatchOrigin): the list and the program are that folder's,
// and another folder's files are not theirs to take; the entry can be deleted
// after the files (the uninstaller it names would be gone, and with it the
// way to run the removal again); the list at listPath, read whole, names
// entries and every element of it is readable; the other items' folders
// that config.ini records (otherItems, read by the caller) are known.
// Deletes nothing, ends nothing: every refusal of the removal comes from
// here.
[[nodiscard]] FilesRemovalCheck CheckFilesRemoval(const UninstallEntry& entry, const std::wstring& listPath,
                                                  const ProgramOrigin& origin, const RecordedFolders& otherItems);

// Step 1 once its checks let it begin: the checked names below the checked
// folder, keeping the other items' folders that the check read and those
// recordedSince adds (the installation's clients, ended after the check, may
// have recorded one meanwhile); recordedSince is passed over when config.ini
// could no longer be read whole.
[[nodiscard]] FilesRemoval DeleteInstalledFiles(const FilesRemovalCheck& check, const RecordedFolders& recordedSince);

// What the user is told when step 1 did not remove the files; empty when it did.
std::wstring FilesRemovalMessage(const FilesRemoval& removal, const UninstallEntry& entry, const ProgramOrigin& origin);
// The last page's short account of what stayed when step 1 did not remove
// the files: the first entry that stayed and how many did, or
// kNothingDeleted; empty when the files went.
std::wstring WhatStayed(const FilesRemoval& removal);
inline constexpr wchar_t kNothingDeleted[] = L"没有删除任何文件";

// Step 2: the entry's DisplayShortcut, when it is an absolute path, reached
// through no link, of a ".lnk" file that is no link itself. A folder never
// goes here. Always true: whatever stays, the removal goes on.
bool DeleteDisplayShortcut(const UninstallEntry& entry);

// Step 3: the uninstall entry (in its own view) and the client's key
// "Software\calverin" of the current user, each with everything below it;
// the result of the first: false when the entry stayed.
bool DeleteRegistryKeys(const UninstallEntry& entry);

// Step 4: DeleteStartMenuShortcuts on the Start-menu folder "Calverin".
void DeleteStartMenuFolder();
// The two shortcuts of the folder, each unless it is a link, then the folder
// when nothing else is left in it; nothing when the folder is a link.
void DeleteStartMenuShortcuts(const std::wstring& folder);
