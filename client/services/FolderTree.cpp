#include "services/FolderTree.h"

#include "services/FileUtil.h"
#include "services/ListingProof.h"
#include "services/RemovalStop.h"
#include "services/SafeNames.h"
#include "services/WriteLogFile.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace {

bool IsDotEntry(const wchar_t* name) { return wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0; }

std::wstring InFolder(const std::wstring& folder, const std::wstring& name)
{
    return folder + (IsPathSeparator(folder.back()) ? L"" : L"\\") + name;
}

// Whether the path opened for a name in the folder leads to a file that is
// not that name in that folder.
bool OpensElsewhere(const std::wstring& opened, const std::wstring& folder, const std::wstring& resolvedFolder,
                    const std::wstring& name)
{
    const std::wstring resolved = ResolvedPath(opened);
    if (resolved.empty())
        return false;
    if (!resolvedFolder.empty() && SameFileName(resolved, InFolder(resolvedFolder, name)))
        return false;
    // The system may spell the folder's final name without its trailing dots
    // or spaces and the steps above it with them: where the name leads is
    // then asked of the folder that it names.
    FileIdentity resolvedParent;
    FileIdentity parent;
    return !(SameFileName(GetFileNamePart(resolved), name) &&
             IdentityOf(VerbatimPath(GetFolderPart(resolved)), resolvedParent) && IdentityOf(folder, parent) &&
             resolvedParent.Is(parent, Sameness::kCertain));
}

// The same for a name found in a verbatim folder, whose resolved path the
// caller holds (empty when it could not be resolved).
bool LeadsElsewhereFrom(const std::wstring& folder, const std::wstring& resolvedFolder, const std::wstring& name)
{
    return OpensElsewhere(InFolder(folder, name), folder, resolvedFolder, name);
}

// The file that a removal keeps: its name in its folder and what it is.
struct KeptFile
{
    std::wstring name;
    FileIdentity identity;
    bool known = false;
};

KeptFile KeptFileOf(const std::wstring& keep)
{
    KeptFile kept;
    const std::wstring path = keep.empty() ? keep : VerbatimPath(keep);
    WIN32_FIND_DATAW found;
    const HANDLE search = path.empty() ? INVALID_HANDLE_VALUE : FindFirstFileW(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return kept;
    FindClose(search);
    kept.name = found.cFileName;
    kept.known = IdentityOf(path, kept.identity);
    return kept;
}

// One removal's walk through the tree: what it keeps and what it left.
struct TreeWalk
{
    const CPathOwners& owners;
    KeptFile keep;
    std::vector<std::wstring>& left;
    const std::function<void()>& lastly;
    // The size of left when a stop cut the walk short; none while it runs on.
    std::optional<size_t> reached;
};

bool IsKept(const TreeWalk& walk, const std::wstring& path, const wchar_t* name)
{
    FileIdentity identity;
    if (walk.keep.known && SameFileName(name, walk.keep.name) && IdentityOf(path, identity) &&
        identity.Is(walk.keep.identity, Sameness::kPossible))
        return true;
    return !walk.owners.IsNamedOwn(path) ||
           (walk.owners.KeepsFiles() && walk.owners.OwnerOf(path) == PathOwner::kOtherItem);
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// What the walk did in a folder and below it.
struct Emptying
{
    bool keptSome = false;     // something stays on purpose (kept, or another item's)
    bool deletedSome = false;  // something went
};

// The recursion behind DeleteFolderTree, on a folder already accepted, by its
// verbatim path ending with "\"; hold, when given, keeps the folder from
// being moved or replaced until just before it is removed. The folder itself
// goes once empty where the walk deleted something in it or the owners'
// limit names it: an empty folder of the user's stays, on purpose.
Emptying DeleteContents(const std::wstring& folder, TreeWalk& walk, HANDLE hold = INVALID_HANDLE_VALUE)
{
    const size_t leftBefore = walk.left.size();
    Emptying done;
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW((folder + L"*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE && Exists(folder))
        walk.left.push_back(folder.substr(0, folder.size() - 1));  // a folder that cannot be listed stays whole
    bool stopped = false;
    // Resolved once, before its files: a folder swapped for a link meanwhile
    // then leads every file elsewhere, and they stay.
    const std::wstring listed = folder.substr(0, folder.size() - 1);
    const std::wstring resolvedFolder = search != INVALID_HANDLE_VALUE ? ResolvedPath(listed) : std::wstring();
    if (search != INVALID_HANDLE_VALUE) {
        do {
            // What the walk does not reach stays: this entry and every later one.
            if ((stopped = IsRemovalStopped())) {
                if (!walk.reached)
                    walk.reached = walk.left.size();
                do {
                    if (!IsDotEntry(entry.cFileName))
                        walk.left.push_back(folder + entry.cFileName);
                } while (FindNextFileW(search, &entry));
                break;
            }
            if (IsDotEntry(entry.cFileName))
                continue;
            const std::wstring path = folder + entry.cFileName;
            const bool isFolder = entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
            if (isFolder && IsLink(entry.dwFileAttributes)) {
                // No list names a link: where the owners' limit holds, it is
                // the user's and stays.
                if (!walk.owners.IsNamedOwn(path))
                    done.keptSome = true;
                else if (RemoveDirectoryW(path.c_str()))  // the link alone; what it points to stays
                    done.deletedSome = true;
                else
                    walk.left.push_back(path);
            } else if (isFolder) {
                const PathOwner owner = walk.owners.OwnerOf(path);
                if (owner == PathOwner::kRemovedItem) {
                    const Emptying inside = DeleteContents(path + L"\\", walk);
                    done.keptSome = done.keptSome || inside.keptSome;
                    done.deletedSome = done.deletedSome || inside.deletedSome;
                } else if (owner == PathOwner::kOtherItem) {
                    done.keptSome = true;
                } else {
                    walk.left.push_back(path);
                }
            } else if (LeadsElsewhereFrom(listed, resolvedFolder, entry.cFileName)) {
                walk.left.push_back(path);  // the link stays: deleting it would delete what it points to
            } else if (IsKept(walk, path, entry.cFileName)) {
                done.keptSome = true;
            } else if (DeleteFileEvenReadOnly(path, entry.dwFileAttributes) ||
                       ListingShowsGone(path, ListedAs::kEntry)) {
                done.deletedSome = true;
            } else {
                walk.left.push_back(path);
            }
        } while (FindNextFileW(search, &entry));
        FindClose(search);
    }
    if (hold != INVALID_HANDLE_VALUE && walk.lastly)
        walk.lastly();
    if (hold != INVALID_HANDLE_VALUE)
        CloseHandle(hold);
    if (!done.deletedSome && !walk.owners.IsNamedOwn(listed)) {
        done.keptSome = true;
        return done;
    }
    // A folder that stays although nothing in it stayed is named itself.
    if (RemoveDirectoryW(folder.c_str()))
        done.deletedSome = true;
    else if (!stopped && !done.keptSome && walk.left.size() == leftBefore &&
             !ListingShowsGone(listed, ListedAs::kEntry))
        walk.left.push_back(folder.substr(0, folder.size() - 1));
    return done;
}

// The folder opened for the removal: not to be moved, renamed or replaced
// while its contents go (deleting what is in it stays allowed).
HANDLE HoldFolder(const std::wstring& verbatim, BY_HANDLE_FILE_INFORMATION& information)
{
    const HANDLE hold = CreateFileW(verbatim.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (hold != INVALID_HANDLE_VALUE && !GetFileInformationByHandle(hold, &information)) {
        CloseHandle(hold);
        return INVALID_HANDLE_VALUE;
    }
    return hold;
}

}  // namespace

std::wstring ResolvedPath(const std::wstring& path)
{
    const std::wstring verbatim = VerbatimPath(path);
    const HANDLE file =
        verbatim.empty() ? INVALID_HANDLE_VALUE
                         : CreateFileW(verbatim.c_str(), FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::wstring();
    const std::wstring resolved = ResolvedPathOf(file);
    CloseHandle(file);
    return resolved;
}

std::wstring ResolvedPathOf(HANDLE file)
{
    std::vector<wchar_t> buffer(MAX_PATH);
    DWORD length = GetFinalPathNameByHandleW(file, buffer.data(), static_cast<DWORD>(buffer.size()), VOLUME_NAME_DOS);
    if (length >= buffer.size()) {
        buffer.resize(length + 1);
        length = GetFinalPathNameByHandleW(file, buffer.data(), static_cast<DWORD>(buffer.size()), VOLUME_NAME_DOS);
    }
    if (length == 0 || length >= buffer.size())
        return std::wstring();
    std::wstring resolved(buffer.data(), length);
    while (resolved.size() > FullPathRootLength(resolved) && IsPathSeparator(resolved.back()))
        resolved.pop_back();
    return resolved;
}

bool IsLink(DWORD attributes)
{
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool LeadsElsewhere(const std::wstring& path)
{
    const std::wstring full = VerbatimPath(path);
    const size_t separator = full.find_last_of(L'\\');
    if (full.empty() || separator < FullPathRootLength(full) - 1)
        return false;
    const std::wstring folder = full.substr(0, std::max(separator, FullPathRootLength(full)));
    // The name as written: one that the ordinary road trims ("readme.") opens
    // a file of another name, which is elsewhere too.
    const size_t written = path.find_last_of(L"\\/");
    const std::wstring writtenName = written == std::wstring::npos ? path : path.substr(written + 1);
    const std::wstring name = writtenName.empty() ? full.substr(separator + 1) : writtenName;
    return OpensElsewhere(full, folder, ResolvedPath(folder), name);
}

void DeleteFolderTree(const std::wstring& folder, const std::wstring& keep, bool& failed)
{
    DeleteFolderTree(folder, keep, CPathOwners(folder, RemovalScope::kWholeFolder), failed);
}

void DeleteFolderTree(const std::wstring& folder, const std::wstring& keep, const CPathOwners& owners, bool& failed)
{
    std::vector<std::wstring> left;
    DeleteFolderTree(folder, keep, owners, left);
    failed = failed || !left.empty();
}

bool DeleteFolderTree(const std::wstring& folder, const std::wstring& keep, const CPathOwners& owners,
                      std::vector<std::wstring>& left)
{
    size_t reached = 0;
    return DeleteFolderTree(folder, keep, owners, left, {}, reached);
}

bool DeleteFolderTree(const std::wstring& folder, const std::wstring& keep, const CPathOwners& owners,
                      std::vector<std::wstring>& left, const std::function<void()>& lastly, size_t& reached)
{
    reached = left.size();
    const std::wstring verbatim = VerbatimPath(folder);
    const PathPlace place = owners.PlaceOfEntry(folder);
    if (place.Known() && !place.missing.empty())
        return true;  // nothing there to delete
    const PathOwner owner = owners.OwnerOf(place);
    if (owner == PathOwner::kOtherItem)
        return true;
    if (owner != PathOwner::kRemovedItem) {
        WRITE_LOG_FORMAT(L"refused to delete the folder \"%s\"", folder.c_str());
        left.push_back(FullPath(folder));
        return false;
    }
    // Deleted only while it is the folder that was asked about, by the names
    // that were asked about, and never through a link.
    BY_HANDLE_FILE_INFORMATION information = {};
    const HANDLE hold = HoldFolder(verbatim, information);
    const FileIdentity held{information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow};
    if (hold == INVALID_HANDLE_VALUE || IsLink(information.dwFileAttributes) ||
        IsLink(GetFileAttributesW(verbatim.c_str())) || !place.existing.front().Is(held, Sameness::kCertain)) {
        if (hold != INVALID_HANDLE_VALUE)
            CloseHandle(hold);
        WRITE_LOG_FORMAT(L"refused to delete the folder \"%s\": it is a link or changed since it was checked",
                         folder.c_str());
        left.push_back(FullPath(folder));
        return false;
    }
    TreeWalk walk{owners, KeptFileOf(keep), left, lastly, std::nullopt};
    DeleteContents(verbatim + L"\\", walk, hold);
    reached = walk.reached.value_or(left.size());
    return true;
}
