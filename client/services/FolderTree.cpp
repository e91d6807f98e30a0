#include "services/FolderTree.h"

#include "services/FileUtil.h"
#include "services/SafeNames.h"
#include "services/WindowMultiThreadManager.h"
#include "services/WriteLogFile.h"

#include <vector>

namespace {
// The absolute, normalised form with "\" separators and no trailing separator;
// empty when it cannot be formed.
std::wstring FullPathWithoutSeparator(const std::wstring& path)
{
    const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return std::wstring();
    std::vector<wchar_t> buffer(length + 1);
    if (GetFullPathNameW(path.c_str(), length + 1, buffer.data(), nullptr) == 0)
        return std::wstring();
    std::wstring full(buffer.data());
    while (!full.empty() && IsPathSeparator(full.back()))
        full.pop_back();
    return full;
}

bool IsDotEntry(const wchar_t* name) { return wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0; }

bool SamePath(const std::wstring& a, const std::wstring& b)
{
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

void DeleteOrFlag(const std::wstring& path, bool& failed)
{
    if (!DeleteFileW(path.c_str()))
        failed = true;
}

// True when the file's name resolves somewhere else than the folder's own
// resolved path and that name: a file link that the system follows even when
// deleting (Wine does), whose deletion would take its target instead.
bool IsFollowedFileLink(const std::wstring& resolvedFolder, const std::wstring& path, const wchar_t* name)
{
    if (resolvedFolder.empty())
        return false;
    const std::wstring resolved = ResolvedPath(path);
    return !resolved.empty() && !SamePath(resolved, resolvedFolder + L"\\" + name);
}

void DeleteContents(const std::wstring& folder, const std::wstring& resolvedFolder, const std::wstring& keep,
                    const CPathOwners& owners, bool& failed);

// A folder found inside: another item's stays whole, silently, with the
// folders holding it; anybody else's stays whole and counts as a failure.
void DeleteFolderEntry(const std::wstring& path, const std::wstring& resolvedPath, const std::wstring& keep,
                       const CPathOwners& owners, bool& failed)
{
    const PathOwner owner = owners.OwnerOf(path);
    if (owner == PathOwner::kRemovedItem)
        DeleteContents(path + L"\\", resolvedPath, keep, owners, failed);
    else if (owner != PathOwner::kOtherItem)
        failed = true;
}

// The recursion behind DeleteFolderTree, on a folder already accepted;
// resolvedFolder is where the system takes it (empty when unknown).
void DeleteContents(const std::wstring& folder, const std::wstring& resolvedFolder, const std::wstring& keep,
                    const CPathOwners& owners, bool& failed)
{
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW((folder + L"*.*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if (CWindowMultiThreadManager::IsStopRequested())
            break;
        if (IsDotEntry(entry.cFileName))
            continue;
        const std::wstring path = folder + entry.cFileName;
        const bool isFolder = entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
        if (isFolder && IsLink(entry.dwFileAttributes))
            RemoveDirectoryW(path.c_str());  // the link alone; what it points to stays
        else if (isFolder)
            DeleteFolderEntry(path, resolvedFolder.empty() ? resolvedFolder : resolvedFolder + L"\\" + entry.cFileName,
                              keep, owners, failed);
        else if (IsFollowedFileLink(resolvedFolder, path, entry.cFileName))
            failed = true;  // the link stays: deleting it here would delete what it points to
        else if (!SamePath(path, keep))
            DeleteOrFlag(path, failed);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    RemoveDirectoryW(folder.c_str());
}
}  // namespace

std::wstring ResolvedPath(const std::wstring& path)
{
    const HANDLE file =
        CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::wstring();
    std::vector<wchar_t> buffer(MAX_PATH);
    DWORD length = GetFinalPathNameByHandleW(file, buffer.data(), static_cast<DWORD>(buffer.size()), VOLUME_NAME_DOS);
    if (length >= buffer.size()) {
        buffer.resize(length + 1);
        length = GetFinalPathNameByHandleW(file, buffer.data(), static_cast<DWORD>(buffer.size()), VOLUME_NAME_DOS);
    }
    CloseHandle(file);
    if (length == 0 || length >= buffer.size())
        return std::wstring();
    std::wstring resolved(buffer.data(), length);
    if (resolved.compare(0, 8, L"\\\\?\\UNC\\") == 0)
        resolved = L"\\" + resolved.substr(7);
    else if (resolved.compare(0, 4, L"\\\\?\\") == 0)
        resolved = resolved.substr(4);
    return FullPathWithoutSeparator(resolved);
}

bool IsLink(DWORD attributes)
{
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

void DeleteFolderTree(const std::wstring& folder, const std::wstring& keep, bool& failed)
{
    DeleteFolderTree(folder, keep, CPathOwners(folder, RemovalScope::kWholeFolder), failed);
}

void DeleteFolderTree(const std::wstring& folder, const std::wstring& keep, const CPathOwners& owners, bool& failed)
{
    const PathOwner owner = owners.OwnerOf(folder);
    if (owner == PathOwner::kOtherItem)
        return;
    if (owner != PathOwner::kRemovedItem) {
        WRITE_LOG_FORMAT(L"refused to delete the folder \"%s\"", folder.c_str());
        failed = true;
        return;
    }
    // Both paths in the one compared form, so that a package named in another
    // spelling is still recognised and kept; the entries found below then
    // come in that form too.
    const std::wstring full = CanonicalPath(folder);
    const std::wstring fullKeep = keep.empty() ? keep : CanonicalPath(keep);
    if (IsLink(GetFileAttributesW(full.c_str())))
        RemoveDirectoryW(full.c_str());
    else
        DeleteContents(full + L"\\", ResolvedPath(full), fullKeep, owners, failed);
}
