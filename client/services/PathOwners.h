#pragma once
// Whose is this path? The one answer that every removal asks before it
// deletes anything, in the client (a game's or plug-in's folder) and in the
// uninstaller (the client's listed files) alike. A path may belong to the
// system, to the user, to another item that the client installed, or to a
// task that is writing there right now; only what belongs to none of them is
// the removed item's own and may go.
//
// Every path is compared in one canonical form (CanonicalPath), on both sides
// of every comparison: a folder typed or recorded in any spelling that the
// system would open as the same folder is the same folder here. No network.

#include <string>
#include <vector>

// The one form in which paths are compared: absolute, with "\" separators,
// the verbatim "\\?\" and device "\\.\" prefixes taken off ("\\?\UNC\" read
// as "\\"), "." and ".." steps applied, trailing dots and spaces of a step
// dropped as the system drops them, short 8.3 names spelled out where the
// path exists, and no trailing separator (a root keeps its own: "C:\",
// "\\server\share\"). Case stays as written: comparisons ignore it, as the
// file system does. Links stay as they are written. Empty when the path is
// empty, relative ("dir", "\dir", "C:dir") or names no folder of a drive or
// share (a device such as "\\.\PhysicalDrive0" or "\\.\pipe\x").
std::wstring CanonicalPath(const std::wstring& path);

// True when the path begins with a verbatim "\\?\", device "\\.\" or
// object-manager "\??\" prefix, in either separator: a path that the system
// takes as written, past the checks and conversions of ordinary paths.
bool HasVerbatimOrDevicePrefix(const std::wstring& path);

// True when path names the folder itself or lies below it, both taken in
// their canonical form, ignoring case. False when either has no canonical
// form.
bool IsSameOrBelowFolder(const std::wstring& folder, const std::wstring& path);

// Who a path belongs to, in the order the question is answered.
enum class PathOwner
{
    kRemovedItem,    // nobody else: the removed item's own, it may go
    kNoFolder,       // empty, relative or a device: no folder that a removal may name
    kRoot,           // a drive or share root
    kCurrentFolder,  // is or holds the current folder
    kSystem,         // is, holds or lies in the system's folders, or is or holds a program folder
    kUser,           // is or holds the user's profile or one of the user's own folders
    kUnknownItems,   // the client's records of its items cannot be read: anything may be another item's
    kOtherItem,      // is, or lies in, a folder that the client records for another item
    kRunningTask,    // is, holds or lies in a folder that a running task is writing
};

// What a removal takes of its own folder: every path below it, or only the
// names the removed item listed.
enum class RemovalScope
{
    kWholeFolder,    // whatever lies in the folder: another item's folder there or at it stays
    kListedEntries,  // only the item's listed names: another item's folder at or above the item's
                     // folder keeps that item's files, never the listed ones
};

// The folders that no removal may take, nor any folder holding them, asked of
// the system once, in canonical form: the user's profile, desktop,
// documents, downloads, pictures, music, videos, saved games, favorites and
// application-data folders and their all-users counterparts; the program
// folders (the 64-bit ones too, whatever the process); and the system's
// trees, where nothing at, above or below may go: Windows and its system
// folders, the system's "Microsoft" folder of ProgramData, the Start menus.
struct ProtectedFolders
{
    ProtectedFolders();
    // Why a removal may not take the canonical folder whole; kRemovedItem
    // when nothing here refuses it.
    PathOwner RefusalOf(const std::wstring& canonical) const;

    std::vector<std::wstring> user;
    std::vector<std::wstring> programs;
    std::vector<std::wstring> systemTrees;
};

// The answer for one removal: the removed item's folder, the folders that the
// client records for its other items, and the folders that running tasks are
// writing. Build it on the thread that knows them and hand it to the worker:
// it holds copies, in canonical form, and asks nothing of the client.
class CPathOwners
{
public:
    CPathOwners(const std::wstring& ownFolder, RemovalScope scope);

    // The folders that the client records for items other than the removed
    // one(s), in any spelling; readable false when the records could not be
    // read whole, which makes every answer kUnknownItems.
    void AddOtherItemFolders(const std::vector<std::wstring>& folders, bool readable = true);
    // The folders that running tasks are writing now.
    void AddTaskFolders(const std::vector<std::wstring>& folders);

    // Whose the removed item's own folder is: kRemovedItem when the removal
    // may begin. The system's, the user's, a root, the current folder, a
    // folder a running task writes at, above or below, unreadable records,
    // and (kWholeFolder) another item's folder at or above it refuse.
    PathOwner OwnerOfOwnFolder() const;

    // Whose a path inside the removal is: kOtherItem when it is or lies in
    // another item's folder that the scope keeps, kRunningTask when it is,
    // holds or lies in a folder being written, kUnknownItems when the records
    // are unreadable, the refusals of OwnerOfOwnFolder for paths outside the
    // own folder, kRemovedItem otherwise.
    PathOwner OwnerOf(const std::wstring& path) const;

    // True when the folder holds, below it, a kept folder (another item's, or
    // one being written): it stays with what it holds, the rest of it may go.
    bool HoldsKeptFolder(const std::wstring& folder) const;

    // The canonical own folder; empty when it has no canonical form.
    const std::wstring& OwnFolder() const { return m_ownFolder; }

private:
    PathOwner OwnerOfCanonical(const std::wstring& canonical) const;

    ProtectedFolders m_protected;
    std::wstring m_ownFolder;  // canonical
    RemovalScope m_scope;
    PathOwner m_ownRefusal;  // of the own folder, before any item's records
    bool m_itemsReadable = true;
    std::vector<std::wstring> m_itemFolders;  // canonical, every other item's as recorded
    std::vector<std::wstring> m_taskFolders;  // canonical
};

// Why a folder may not be removed whole, asked without any item's records:
// the system's, the user's, a root, the current folder; kRemovedItem when
// nothing of that refuses it.
PathOwner RefusalOf(const std::wstring& folder);

// True when RefusalOf finds nothing against the folder.
bool IsDeletableFolder(const std::wstring& folder);
