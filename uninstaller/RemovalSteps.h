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
// as a link. True when the path is gone afterwards; false when it was
// missing or something stayed.
bool DeletePath(const std::wstring& path, const CPathOwners& owners);

// What the deletion of the listed entries achieved.
struct ListRemoval
{
    bool listed = false;             // the list named at least one entry
    int deleted = 0;                 // entries that were there and are gone
    std::vector<std::wstring> left;  // full paths of entries that stayed, kept folders apart
    // Full paths of names skipped as reached through a link (PassesThroughLink)
    // that the install folder still shows once the list is done.
    std::vector<std::wstring> behindLinks;
};

// Deletes the entries of the list text (UTF-8 JSON, an array of objects with a
// "name" each) below the install folder (ending with "\"). The list ends at
// the first element that is not an object or whose "name" is missing, empty
// or not a string; text that is not a JSON array deletes nothing. Refused
// names (ResolveListedName, PassesThroughLink) are skipped, and those reached
// through a link that are still there at the end count as behindLinks; so is an entry at
// or below a folder recorded for another item below the install folder, and
// of a listed folder that holds one only the rest goes. A folder recorded at
// or above the install folder keeps nothing of the list: the listed names
// are the client's own.
ListRemoval DeleteListedItems(const std::wstring& installFolder, const std::string& listText,
                              const RecordedFolders& otherItems);

// How step 1 ended: only kRemoved lets the removal go on.
enum class FilesOutcome
{
    kRemoved,          // every listed entry is gone (or kept as the user's)
    kNoInstallFolder,  // the entry names no folder that may be taken
    kOtherCopy,        // the running uninstaller is not the one of the entry's folder, or cannot tell
    kEntryStays,       // the entry could not be deleted afterwards (MayDeleteRegKeyTree)
    kNoList,           // the list is missing, unreadable or names nothing
    kItemsUnknown,     // config.ini cannot be read: what is another item's is unknown
    kSomeLeft,         // entries stayed: in use, not deletable, or behind a link
};

struct FilesRemoval
{
    FilesOutcome outcome = FilesOutcome::kRemoved;
    std::vector<std::wstring> left;         // kSomeLeft: what stayed
    std::vector<std::wstring> behindLinks;  // kSomeLeft: what stayed behind a link
};

// Step 1: the list at listPath, below the install folder that the entry's
// UninstallString names (InstallFolderOf), keeping the other items' folders.
// Nothing is deleted unless the install folder is the running program's
// origin (IsOriginFolder): the list and the program are that folder's, and
// another folder's files are not theirs to take. Nothing is deleted either
// when the entry could not be deleted after them (the uninstaller it names
// would be gone, and with it the way to run the removal again), or when the
// other items' folders cannot be read.
[[nodiscard]] FilesRemoval DeleteInstalledFiles(const UninstallEntry& entry, const std::wstring& listPath,
                                                const ProgramOrigin& origin, const RecordedFolders& otherItems);

// What the user is told when step 1 did not remove the files; empty when it did.
std::wstring FilesRemovalMessage(const FilesRemoval& removal, const UninstallEntry& entry, const ProgramOrigin& origin);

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
