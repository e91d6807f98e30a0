#pragma once
// Whose is this path? The one answer that every removal asks before it
// deletes anything, in the client (a game's or plug-in's folder) and in the
// uninstaller (the client's listed files) alike. A path may belong to the
// system, to the user, to another item that the client installed, or to a
// task that is writing there right now; only what belongs to none of them is
// the removed item's own and may go.
//
// Whether two paths name the same folder, or one lies in the other, is asked
// of the file system, on both sides of every comparison: the folder is known
// by its volume and file identity, opened with links followed, so every road
// to it (another drive letter, a share of the same disk, a junction, a folder
// link, a short name, "\\?\" and "\\.\") leads to the same answer, and two
// names that the system keeps apart ("AddOns." after "\\?\" and "AddOns") stay
// apart. A path that does not exist yet is its nearest existing folder and
// the names below it. No network.

#include <windows.h>

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

// How sure a comparison of identities must be. A volume of 0 is one the
// system could not name (a share whose server tells none; this Wine answers
// so for a drive letter made while it runs): two files of such volumes with
// the same index may be one file, or two of different volumes.
enum class Sameness
{
    kCertain,   // both volumes named and the same: what lets a file or folder go as the removed item's own
    kPossible,  // an unnamed volume may be any: what refuses or keeps a file or folder
};

// What the file system says a file or folder is: its volume and its file
// index there.
struct FileIdentity
{
    DWORD volume = 0;
    DWORD indexHigh = 0;
    DWORD indexLow = 0;
    bool Is(const FileIdentity& other, Sameness sameness) const
    {
        const bool sameVolume = sameness == Sameness::kCertain
                                    ? volume != 0 && volume == other.volume
                                    : volume == other.volume || volume == 0 || other.volume == 0;
        return sameVolume && indexHigh == other.indexHigh && indexLow == other.indexLow;
    }
};

// The identity of what the path opens (links followed); false with the
// system's error when it cannot be opened.
bool IdentityOf(const std::wstring& path, FileIdentity& identity, DWORD* error = nullptr);

// A path as the file system places it: the identities of its nearest
// existing step and of every folder above it up to the root, along the road
// the path takes, and the names below that step that do not exist yet.
struct PathPlace
{
    std::vector<FileIdentity> existing;  // the nearest existing step first; empty when unknown
    std::vector<std::wstring> missing;   // from the top down

    bool Known() const { return !existing.empty(); }
};

// Where the path lies; unknown (no existing step) when the path has no full
// form or a step that exists cannot be asked.
PathPlace PlaceOf(const std::wstring& path);

// True when both places are known and name the same file or folder, as
// sure as asked.
bool IsSamePlace(const PathPlace& a, const PathPlace& b, Sameness sameness = Sameness::kPossible);
// True when both are known and path is folder or lies below it, as sure as
// asked.
bool IsSameOrBelowPlace(const PathPlace& folder, const PathPlace& path, Sameness sameness = Sameness::kPossible);

// The full form of a path in which it is written and shown (FullPath, with
// the verbatim prefix taken off where every name survives without it, and
// short 8.3 names spelled out where the path exists). Empty when the path is
// empty, relative ("dir", "\dir", "C:dir") or names no folder of a drive or
// share (a device such as "\\.\PhysicalDrive0" or "\\.\pipe\x"). Comparisons
// never go by this text: they ask PlaceOf.
std::wstring CanonicalPath(const std::wstring& path);

// True when the path begins with a verbatim "\\?\", device "\\.\" or
// object-manager "\??\" prefix, in either separator: a path that the system
// takes as written, past the checks and conversions of ordinary paths.
bool HasVerbatimOrDevicePrefix(const std::wstring& path);

// True when path names the folder itself or lies below it, as the file system
// places both and as sure as asked. False when either cannot be placed.
bool IsSameOrBelowFolder(const std::wstring& folder, const std::wstring& path, Sameness sameness = Sameness::kPossible);

// Who a path belongs to, in the order the question is answered.
enum class PathOwner
{
    kRemovedItem,     // nobody else: the removed item's own, it may go
    kNoFolder,        // empty, relative or a device: no folder that a removal may name
    kRoot,            // a drive or share root
    kCurrentFolder,   // is or holds the current folder
    kSystem,          // is, holds or lies in the system's folders, or is or holds a program folder
    kUser,            // is or holds the user's profile or one of the user's own folders
    kUnknownItems,    // the client's records of its items cannot be read: anything may be another item's
    kOtherItem,       // is, or lies in, a folder that the client records for another item
    kRunningTask,     // is, holds or lies in a folder that a running task is writing
    kUnreadProfiles,  // the accounts' profiles are not read yet: the folder may hold one
};

// What a removal takes of its own folder: every path below it, or only the
// names the removed item listed.
enum class RemovalScope
{
    kWholeFolder,    // whatever lies in the folder: another item's folder there or at it stays, and
                     // the files that an item recorded above it names as its own
    kListedEntries,  // only the item's listed names: another item's folder at or above the item's
                     // folder keeps nothing of them, the listed ones are the item's own
};

// How the profiles of every account of the machine are known: reading them
// (the system's list of profiles and the folder that holds them) asks the
// registry and the file system for each, so a window's check takes them as
// this process last read them, never reading them itself, and a worker
// reads them anew.
enum class ProfileReading
{
    kAsLastRead,   // as last read in this process; read now only when never read
    kAsReadSoFar,  // as last read in this process; before a read has ended, unknown (kUnreadProfiles)
    kAnew,         // read now, and kept as the last read
};

// Reads every account's profile for the checks to come: a worker started
// with the process, so that no window's check is the first to read them.
void ReadEveryProfileThread(void*);

// The folders that no removal may take, nor any folder holding them, asked of
// the system once and placed: the user's profile, desktop, documents,
// downloads, pictures, music, videos, saved games, favorites and
// application-data folders and their all-users counterparts; the program
// folders (the 64-bit ones too, whatever the process); and the system's
// trees, where nothing at, above or below may go: Windows and its system
// folders, the system's "Microsoft" folder of ProgramData, the Start menus.
struct ProtectedFolders
{
    explicit ProtectedFolders(ProfileReading reading = ProfileReading::kAsLastRead);
    // Why a removal may not take the placed folder whole; kRemovedItem when
    // nothing here refuses it.
    PathOwner RefusalOf(const PathPlace& place) const;

    std::vector<PathPlace> user;
    std::vector<PathPlace> programs;
    std::vector<PathPlace> systemTrees;
    bool profilesKnown = true;  // false: no read of every account's profile had ended (kAsReadSoFar)
};

// The answer for one removal: the removed item's folder, the folders that the
// client records for its other items, and the folders that running tasks are
// writing. Build it on the thread that knows them and hand it to the worker:
// it holds what the file system said of each when it was added, and asks
// nothing of the client.
class CPathOwners
{
public:
    CPathOwners(const std::wstring& ownFolder, RemovalScope scope,
                ProfileReading reading = ProfileReading::kAsLastRead);

    // The folders that the client records for items other than the removed
    // one(s), in any spelling; readable false when the records could not be
    // read whole, which makes every answer kUnknownItems.
    void AddOtherItemFolders(const std::vector<std::wstring>& folders, bool readable = true);
    // The folders that running tasks are writing now.
    void AddTaskFolders(const std::vector<std::wstring>& folders);
    // Files inside the removal that another item names as its own (a game's
    // bundled add-ons in a plug-in folder below the game's): they stay.
    // False when the worker was asked to stop on the way (IsRemovalStopped).
    [[nodiscard]] bool AddOtherItemFiles(const std::vector<std::wstring>& files);

    // Whose the removed item's own folder is: kRemovedItem when the removal
    // may begin. The system's, the user's, a root, the current folder, a
    // folder a running task writes at, above or below, unreadable records,
    // and (kWholeFolder) another item's folder at it refuse.
    PathOwner OwnerOfOwnFolder() const;

    // Whose a path inside the removal is: kOtherItem when it is or lies in
    // another item's folder that the scope keeps, or is a file another item
    // names, kRunningTask when it is, holds or lies in a folder being
    // written, kUnknownItems when the records are unreadable, the refusals of
    // OwnerOfOwnFolder for paths outside the own folder, kRemovedItem
    // otherwise. The path is placed by PlaceOfEntry.
    PathOwner OwnerOf(const std::wstring& path) const;
    // The same for a path already placed.
    PathOwner OwnerOf(const PathPlace& place) const;

    // Where a path lies, as PlaceOf answers, at the cost of one step: the
    // path itself is asked of the file system each time, the folders above
    // it once per removal (by the text of the road, so another road is
    // another folder to place). A file's volume is its folder's: a file is
    // no way onto another volume (links to files are refused before any
    // deletion by where their names lead). A path that does not exist is
    // placed whole, as PlaceOf does.
    PathPlace PlaceOfEntry(const std::wstring& path) const;

    // True when the folder holds, below it, a kept folder or file (another
    // item's, or one being written): it stays with what it holds, the rest of
    // it may go.
    bool HoldsKeptFolder(const std::wstring& folder) const;

    // Limits what the removal takes to the files and folders named (the
    // removed items' lists): a file that no list says is theirs stays,
    // silently, and so does a folder that no list names unless the removal
    // emptied it itself. Asks each named path what it is, which takes long
    // for many files: false when the worker was asked to stop on the way
    // (IsRemovalStopped), and the limit then names only what was asked.
    [[nodiscard]] bool LimitToNamedFiles(const std::vector<std::wstring>& files,
                                         const std::vector<std::wstring>& folders = {});
    // True when the file, or the folder that the removal deleted nothing
    // in, may go as far as the limit tells: every one without a limit, else
    // only one named when the limit was set.
    bool IsNamedOwn(const std::wstring& path) const;

    // True when another item names files inside the removal (AddOtherItemFiles).
    bool KeepsFiles() const { return !m_itemFiles.empty(); }
    // True when the removal keeps another item's folder (AddOtherItemFolders).
    bool KeepsFolders() const { return !m_itemFolders.empty(); }

    // The own folder's full form as given (FullPath); empty when it has none.
    const std::wstring& OwnFolder() const { return m_ownFolder; }

private:
    // The folder's place, asked of the file system the first time only; the
    // folder given by its verbatim path, without a trailing separator.
    PathPlace PlacedFolder(const std::wstring& verbatim) const;
    // Places again the awaited folders that the place met may be, or lie on
    // the road to: a folder that came after the check is judged as it is.
    void PlaceAwaitedFolders(const PathPlace& met) const;

    // Another item's folder that did not exist whole when it was recorded:
    // its place then hangs by names from its nearest existing folder, and an
    // entry met by the walk is no name, so it is placed again when the walk
    // comes near.
    struct AwaitedFolder
    {
        size_t index;  // in m_itemFolders
        std::wstring path;
    };

    ProtectedFolders m_protected;
    std::wstring m_ownFolder;  // FullPath
    PathPlace m_ownPlace;
    RemovalScope m_scope;
    PathOwner m_ownRefusal;  // of the own folder, before any item's records
    bool m_currentInOwn;     // the current folder lay in the own folder when asked
    bool m_itemsReadable = true;
    mutable std::vector<PathPlace> m_itemFolders;  // every other item's as recorded, where the scope keeps it
    std::vector<PathPlace> m_itemFiles;
    std::vector<PathPlace> m_taskFolders;
    mutable std::vector<AwaitedFolder> m_awaited;
    // The folders placed for PlaceOfEntry, by verbatim path; only ones that existed.
    mutable std::unordered_map<std::wstring, PathPlace> m_placedFolders;
    bool m_limitedToNamed = false;
    std::multimap<ULONGLONG, DWORD> m_named;  // file index → volume, of the named files and folders
};

// Why a folder may not be removed whole, asked without any item's records:
// the system's, the user's, a root, the current folder; kRemovedItem when
// nothing of that refuses it; every account's profile as the reading says.
PathOwner RefusalOf(const std::wstring& folder, ProfileReading reading = ProfileReading::kAsLastRead);

// True when RefusalOf finds nothing against the folder.
bool IsDeletableFolder(const std::wstring& folder);
