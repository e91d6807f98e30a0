#include "services/PathOwners.h"

#include "services/FileUtil.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <cwctype>
#include <vector>

namespace {

bool StartsWithIgnoringCase(const std::wstring& text, const wchar_t* prefix)
{
    const size_t length = wcslen(prefix);
    return text.size() >= length && _wcsnicmp(text.c_str(), prefix, length) == 0;
}

bool IsDriveStart(const std::wstring& path)
{
    return path.size() >= 2 && iswalpha(path[0]) && path[1] == L':' && (path.size() == 2 || path[2] == L'\\');
}

constexpr const wchar_t* kPrefixes[] = {L"\\\\?\\", L"\\\\.\\", L"\\??\\"};

std::wstring WithBackslashes(std::wstring path)
{
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
}

// The path with "\" separators and without a verbatim or device prefix; empty
// when what follows the prefix is no drive (a volume, a pipe, a disk).
std::wstring WithoutPrefix(const std::wstring& written)
{
    const std::wstring path = WithBackslashes(written);
    for (const wchar_t* unc : {L"\\\\?\\UNC\\", L"\\\\.\\UNC\\", L"\\??\\UNC\\"}) {
        if (StartsWithIgnoringCase(path, unc))
            return L"\\\\" + path.substr(wcslen(unc));
    }
    for (const wchar_t* prefix : kPrefixes) {
        if (!StartsWithIgnoringCase(path, prefix))
            continue;
        const std::wstring rest = path.substr(wcslen(prefix));
        if (!IsDriveStart(rest))
            return std::wstring();
        return rest.size() == 2 ? rest + L"\\" : rest;
    }
    return path;
}

// Length of "C:\" or "\\server\share\" at the start of a full path; 0 when it
// has neither.
size_t RootLength(const std::wstring& full)
{
    if (IsDriveStart(full) && full.size() >= 3)
        return 3;
    if (full.compare(0, 2, L"\\\\") != 0)
        return 0;
    const size_t server = full.find(L'\\', 2);
    if (server == std::wstring::npos || server == 2)
        return 0;
    const size_t share = full.find(L'\\', server + 1);
    if (share == server + 1)
        return 0;
    return share == std::wstring::npos ? full.size() : share + 1;
}

std::wstring FullPathName(const std::wstring& path)
{
    const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return std::wstring();
    std::vector<wchar_t> buffer(length + 1);
    if (GetFullPathNameW(path.c_str(), length + 1, buffer.data(), nullptr) == 0)
        return std::wstring();
    return buffer.data();
}

// Every step after the root without the trailing dots and spaces that the
// system drops when it opens the step, and without empty steps.
std::wstring WithPlainSteps(const std::wstring& full, size_t root)
{
    std::wstring result = full.substr(0, root);
    size_t start = root;
    while (start < full.size()) {
        size_t end = full.find(L'\\', start);
        if (end == std::wstring::npos)
            end = full.size();
        std::wstring step = full.substr(start, end - start);
        while (!step.empty() && (step.back() == L'.' || step.back() == L' '))
            step.pop_back();
        if (!step.empty()) {
            if (!IsPathSeparator(result.back()))
                result += L'\\';
            result += step;
        }
        start = end + 1;
    }
    return result;
}

// The path with the short names of its longest existing part spelled out; the
// rest, which does not exist, as written.
std::wstring LongForm(const std::wstring& full, size_t root)
{
    std::wstring head = full;
    std::wstring tail;
    while (head.size() > root) {
        const DWORD length = GetLongPathNameW(head.c_str(), nullptr, 0);
        if (length != 0) {
            std::vector<wchar_t> buffer(length + 1);
            const DWORD got = GetLongPathNameW(head.c_str(), buffer.data(), length + 1);
            return got == 0 || got > length ? full : std::wstring(buffer.data(), got) + tail;
        }
        const size_t separator = head.find_last_of(L'\\');
        tail = head.substr(separator) + tail;
        head.erase(separator);
    }
    return full;
}

bool SamePath(const std::wstring& a, const std::wstring& b)
{
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// Both canonical: true when path is folder or lies below it.
bool IsSameOrBelowCanonical(const std::wstring& folder, const std::wstring& path)
{
    if (folder.empty() || path.empty())
        return false;
    if (SamePath(folder, path))
        return true;
    const std::wstring prefix = IsPathSeparator(folder.back()) ? folder : folder + L"\\";
    return path.size() > prefix.size() && SamePath(path.substr(0, prefix.size()), prefix);
}

bool IsStrictlyBelowCanonical(const std::wstring& folder, const std::wstring& path)
{
    return IsSameOrBelowCanonical(folder, path) && !SamePath(folder, path);
}

bool IsRootCanonical(const std::wstring& canonical) { return RootLength(canonical) == canonical.size(); }

bool HoldsCurrentFolder(const std::wstring& canonical)
{
    const DWORD length = GetCurrentDirectoryW(0, nullptr);
    std::vector<wchar_t> current(length + 1);
    if (length == 0 || GetCurrentDirectoryW(length + 1, current.data()) == 0)
        return true;  // unknown: any folder might hold it
    return IsSameOrBelowCanonical(canonical, CanonicalPath(current.data()));
}

void AddCanonical(std::vector<std::wstring>& folders, const std::wstring& path)
{
    const std::wstring canonical = CanonicalPath(path);
    if (!canonical.empty())
        folders.push_back(canonical);
}

std::vector<std::wstring> CanonicalAll(const std::vector<std::wstring>& paths)
{
    std::vector<std::wstring> canonical;
    for (const std::wstring& path : paths)
        AddCanonical(canonical, path);
    return canonical;
}

// The folders of the programs: in a 32-bit process on 64-bit Windows the
// process's own program folders all name the "(x86)" ones, so the 64-bit
// ones are asked for by their own names too.
void AddProgramFolders(std::vector<std::wstring>& folders)
{
    for (int csidl :
         {CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86, CSIDL_PROGRAM_FILES_COMMON, CSIDL_PROGRAM_FILES_COMMONX86})
        AddCanonical(folders, ShellFolderPath(csidl));
    for (const GUID& id : {FOLDERID_ProgramFilesX64, FOLDERID_ProgramFilesCommonX64})
        AddCanonical(folders, KnownFolderPath(id));
    // Where the system gives no known folder to a 32-bit process.
    for (const wchar_t* variable : {L"ProgramW6432", L"CommonProgramW6432"}) {
        wchar_t value[MAX_PATH] = {};
        const DWORD length = GetEnvironmentVariableW(variable, value, MAX_PATH);
        if (length > 0 && length < MAX_PATH)
            AddCanonical(folders, value);
    }
}

// The user's own folders and their all-users counterparts.
std::vector<std::wstring> UserFolders()
{
    std::vector<std::wstring> folders;
    for (int csidl : {CSIDL_PROFILE, CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_PERSONAL,
                      CSIDL_COMMON_DOCUMENTS, CSIDL_APPDATA, CSIDL_LOCAL_APPDATA, CSIDL_COMMON_APPDATA})
        AddCanonical(folders, ShellFolderPath(csidl));
    for (const GUID& id : {FOLDERID_Downloads, FOLDERID_Pictures, FOLDERID_Music, FOLDERID_Videos, FOLDERID_SavedGames,
                           FOLDERID_Favorites, FOLDERID_PublicDownloads, FOLDERID_PublicPictures, FOLDERID_PublicMusic,
                           FOLDERID_PublicVideos})
        AddCanonical(folders, KnownFolderPath(id));
    return folders;
}

std::vector<std::wstring> ProgramFolders()
{
    std::vector<std::wstring> folders;
    AddProgramFolders(folders);
    return folders;
}

// The folders that are the system's all through: Windows with its system
// folders, the system's part of ProgramData and the Start menus (whose
// Start-up folders run what lies in them).
std::vector<std::wstring> SystemTrees()
{
    std::vector<std::wstring> trees;
    for (int csidl : {CSIDL_WINDOWS, CSIDL_SYSTEM, CSIDL_SYSTEMX86, CSIDL_COMMON_STARTMENU, CSIDL_STARTMENU})
        AddCanonical(trees, ShellFolderPath(csidl));
    const std::wstring programData = ShellFolderPath(CSIDL_COMMON_APPDATA);
    if (!programData.empty())
        AddCanonical(trees, programData + L"\\Microsoft");
    return trees;
}

bool HoldsAny(const std::wstring& canonical, const std::vector<std::wstring>& folders)
{
    for (const std::wstring& folder : folders) {
        if (IsSameOrBelowCanonical(canonical, folder))
            return true;
    }
    return false;
}

bool LiesInAny(const std::wstring& canonical, const std::vector<std::wstring>& folders)
{
    for (const std::wstring& folder : folders) {
        if (IsSameOrBelowCanonical(folder, canonical))
            return true;
    }
    return false;
}

}  // namespace

ProtectedFolders::ProtectedFolders() : user(UserFolders()), programs(ProgramFolders()), systemTrees(SystemTrees()) {}

PathOwner ProtectedFolders::RefusalOf(const std::wstring& canonical) const
{
    if (canonical.empty())
        return PathOwner::kNoFolder;
    if (IsRootCanonical(canonical))
        return PathOwner::kRoot;
    if (HoldsCurrentFolder(canonical))
        return PathOwner::kCurrentFolder;
    if (HoldsAny(canonical, programs) || HoldsAny(canonical, systemTrees) || LiesInAny(canonical, systemTrees))
        return PathOwner::kSystem;
    if (HoldsAny(canonical, user))
        return PathOwner::kUser;
    return PathOwner::kRemovedItem;
}

std::wstring CanonicalPath(const std::wstring& path)
{
    const std::wstring plain = WithoutPrefix(path);
    if (!IsAbsoluteFolder(plain))
        return std::wstring();
    const std::wstring full = FullPathName(plain);
    const size_t root = RootLength(full);
    if (root == 0)
        return std::wstring();
    if (root == full.size())
        return full.back() == L'\\' ? full : full + L'\\';
    return LongForm(WithPlainSteps(full, root), root);
}

bool HasVerbatimOrDevicePrefix(const std::wstring& path)
{
    const std::wstring plain = WithBackslashes(path);
    for (const wchar_t* prefix : kPrefixes) {
        if (StartsWithIgnoringCase(plain, prefix))
            return true;
    }
    return false;
}

bool IsSameOrBelowFolder(const std::wstring& folder, const std::wstring& path)
{
    return IsSameOrBelowCanonical(CanonicalPath(folder), CanonicalPath(path));
}

PathOwner RefusalOf(const std::wstring& folder) { return ProtectedFolders().RefusalOf(CanonicalPath(folder)); }

bool IsDeletableFolder(const std::wstring& folder) { return RefusalOf(folder) == PathOwner::kRemovedItem; }

CPathOwners::CPathOwners(const std::wstring& ownFolder, RemovalScope scope)
    : m_ownFolder(CanonicalPath(ownFolder)), m_scope(scope), m_ownRefusal(m_protected.RefusalOf(m_ownFolder))
{}

void CPathOwners::AddOtherItemFolders(const std::vector<std::wstring>& folders, bool readable)
{
    m_itemsReadable = m_itemsReadable && readable;
    for (const std::wstring& folder : CanonicalAll(folders)) {
        // Another item's folder at or above the own one keeps nothing of a
        // listed removal: the listed names are the removed item's own.
        const bool kept = m_scope == RemovalScope::kWholeFolder ? IsSameOrBelowCanonical(m_ownFolder, folder)
                                                                : IsStrictlyBelowCanonical(m_ownFolder, folder);
        if (kept || m_ownFolder.empty())
            m_itemFolders.push_back(folder);
    }
}

void CPathOwners::AddTaskFolders(const std::vector<std::wstring>& folders)
{
    for (const std::wstring& folder : CanonicalAll(folders))
        m_taskFolders.push_back(folder);
}

PathOwner CPathOwners::OwnerOfOwnFolder() const
{
    if (m_ownRefusal != PathOwner::kRemovedItem)
        return m_ownRefusal;
    if (!m_itemsReadable)
        return PathOwner::kUnknownItems;
    if (HoldsAny(m_ownFolder, m_taskFolders) || LiesInAny(m_ownFolder, m_taskFolders))
        return PathOwner::kRunningTask;
    for (const std::wstring& folder : m_itemFolders) {
        if (SamePath(folder, m_ownFolder))
            return PathOwner::kOtherItem;
    }
    return PathOwner::kRemovedItem;
}

PathOwner CPathOwners::OwnerOf(const std::wstring& path) const { return OwnerOfCanonical(CanonicalPath(path)); }

PathOwner CPathOwners::OwnerOfCanonical(const std::wstring& canonical) const
{
    if (canonical.empty())
        return PathOwner::kNoFolder;
    if (!m_itemsReadable)
        return PathOwner::kUnknownItems;
    if (LiesInAny(canonical, m_taskFolders) || HoldsAny(canonical, m_taskFolders))
        return PathOwner::kRunningTask;
    if (LiesInAny(canonical, m_itemFolders))
        return PathOwner::kOtherItem;
    // Below an accepted own folder nothing is the system's or the user's:
    // the own folder would have been refused.
    if (m_ownRefusal == PathOwner::kRemovedItem && IsStrictlyBelowCanonical(m_ownFolder, canonical))
        return HoldsCurrentFolder(canonical) ? PathOwner::kCurrentFolder : PathOwner::kRemovedItem;
    return m_protected.RefusalOf(canonical);
}

bool CPathOwners::HoldsKeptFolder(const std::wstring& folder) const
{
    const std::wstring canonical = CanonicalPath(folder);
    for (const std::vector<std::wstring>* kept : {&m_itemFolders, &m_taskFolders}) {
        for (const std::wstring& held : *kept) {
            if (IsStrictlyBelowCanonical(canonical, held))
                return true;
        }
    }
    return false;
}
