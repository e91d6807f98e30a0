/*
 * Decides whose a path is before a removal deletes it, by asking the file system for identities
 * along the path's road rather than comparing text. PlaceOf turns a path into a PathPlace:
 * identities from the nearest existing step up to the root, plus the names not there yet.
 * IsSamePlace and IsSameOrBelowPlace compare two such places. ProtectedFolders gathers the shell,
 * program, system and profile folders and refuses places by how they relate to them, with every
 * account's profiles read behind a lock and shared as an immutable snapshot. CPathOwners adds the
 * removal's own folder, other items' folders and files, and running tasks' folders, then answers
 * OwnerOf per entry, placing entries through a cache of parent folders.
 */
#include "services/PathOwners.h"

#include "services/CritLock.h"
#include "services/FileUtil.h"
#include "services/RemovalStop.h"
#include "services/SafeNames.h"

#include <knownfolders.h>
#include <shlobj.h>
#include <winternl.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

namespace {

// Compares only the first wcslen(prefix) characters, without regard to case; a text shorter than
// the prefix never matches.
bool StartsWithIgnoringCase(const std::wstring& text, const wchar_t* prefix)
{
    const size_t length = wcslen(prefix);
    return text.size() >= length && _wcsnicmp(text.c_str(), prefix, length) == 0;
}

// Checked after forward slashes have become backslashes, so "//?/" matches the first entry too.
constexpr const wchar_t* kPrefixes[] = {L"\\\\?\\", L"\\\\.\\", L"\\??\\"};

// The two errors that mean a step is absent rather than present but unreadable; any other error
// makes PlaceOf give up on the whole path.
bool IsMissingError(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// By PlaceOf's walk, every existing path carries its root as the last identity, so a single
// identity with nothing missing is the root itself.
bool IsRootPlace(const PathPlace& place) { return place.existing.size() == 1 && place.missing.empty(); }

// Returns the first identity in the range that Is the given one at the chosen sureness;
// PlaceAwaitedFolders starts it past a place's own step.
std::vector<FileIdentity>::const_iterator Find(std::vector<FileIdentity>::const_iterator first,
                                               std::vector<FileIdentity>::const_iterator last,
                                               const FileIdentity& identity, Sameness sameness)
{
    return std::find_if(first, last, [&](const FileIdentity& other) { return other.Is(identity, sameness); });
}

bool Contains(const std::vector<FileIdentity>& identities, const FileIdentity& identity, Sameness sameness)
{
    return Find(identities.begin(), identities.end(), identity, sameness) != identities.end();
}

// Surely below: surely in it and not possibly the folder itself; possibly
// below: possibly in it and not surely the folder itself.
bool IsStrictlyBelowPlace(const PathPlace& folder, const PathPlace& path, Sameness sameness = Sameness::kPossible)
{
    // E.g. with kPossible, a path on an unnamed volume (0) sharing the folder's own index counts
    // as below: it is possibly in it, and not certainly the folder.
    const Sameness other = sameness == Sameness::kCertain ? Sameness::kPossible : Sameness::kCertain;
    return IsSameOrBelowPlace(folder, path, sameness) && !IsSamePlace(folder, path, other);
}

bool HoldsCurrentFolder(const PathPlace& place)
{
    // Asked with no buffer, the call returns the size needed including the terminator. A zero from
    // either call, or a current folder that cannot be placed, counts as held, so RefusalOf answers
    // kCurrentFolder.
    const DWORD length = GetCurrentDirectoryW(0, nullptr);
    std::vector<wchar_t> current(length + 1);
    if (length == 0 || GetCurrentDirectoryW(length + 1, current.data()) == 0)
        return true;  // unknown: any folder might hold it
    const PathPlace currentPlace = PlaceOf(current.data());
    return !currentPlace.Known() || IsSameOrBelowPlace(place, currentPlace);
}

void AddPlaced(std::vector<PathPlace>& places, const std::wstring& path)
{
    PathPlace place = PlaceOf(path);
    if (place.Known())
        places.push_back(std::move(place));
}

// The folders of the programs: in a 32-bit process on 64-bit Windows the
// process's own program folders all name the "(x86)" ones, so the 64-bit
// ones are asked for by their own names too.
std::vector<PathPlace> ProgramFolders()
{
    std::vector<PathPlace> folders;
    for (int csidl :
         {CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86, CSIDL_PROGRAM_FILES_COMMON, CSIDL_PROGRAM_FILES_COMMONX86})
        AddPlaced(folders, ShellFolderPath(csidl));
    for (const GUID& id : {FOLDERID_ProgramFilesX64, FOLDERID_ProgramFilesCommonX64})
        AddPlaced(folders, KnownFolderPath(id));
    // Where the system gives no known folder to a 32-bit process.
    for (const wchar_t* variable : {L"ProgramW6432", L"CommonProgramW6432"}) {
        wchar_t value[MAX_PATH] = {};
        const DWORD length = GetEnvironmentVariableW(variable, value, MAX_PATH);
        // GetEnvironmentVariableW returns the length without terminator when the value fits and
        // the size needed when it does not, so only a result below MAX_PATH is a whole value; zero
        // means unset.
        if (length > 0 && length < MAX_PATH)
            AddPlaced(folders, value);
    }
    return folders;
}

// The folders that every profile holds for its account's own files.
constexpr const wchar_t* kProfileFolders[] = {L"Desktop", L"Documents", L"Downloads",   L"Pictures",
                                              L"Music",   L"Videos",    L"Saved Games", L"Favorites"};

void AddProfile(std::vector<PathPlace>& folders, const std::wstring& profile)
{
    // A subfolder that does not exist is still kept, placed as the profile plus its missing name,
    // so a folder that holds where it would be is refused too.
    AddPlaced(folders, profile);
    for (const wchar_t* name : kProfileFolders)
        AddPlaced(folders, profile + L"\\" + name);
}

// The folder of one account's profile as the system lists it, its
// environment variables expanded; empty when it names none.
std::wstring ProfileImagePath(HKEY list, const wchar_t* account)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(list, account, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return std::wstring();
    wchar_t stored[MAX_PATH] = {};
    // One wchar_t is held back, so the zero-filled buffer stays terminated even when the stored
    // value has no terminator of its own.
    DWORD bytes = sizeof(stored) - sizeof(wchar_t);
    DWORD type = 0;
    const bool read = RegQueryValueExW(key, L"ProfileImagePath", nullptr, &type, reinterpret_cast<BYTE*>(stored),
                                       &bytes) == ERROR_SUCCESS &&
                      (type == REG_SZ || type == REG_EXPAND_SZ);
    RegCloseKey(key);
    wchar_t expanded[MAX_PATH] = {};
    // ExpandEnvironmentStringsW counts the terminator and returns more than MAX_PATH when the
    // buffer is too small; zero or such an overflow gives an empty path for the caller's
    // IsAbsoluteFolder test.
    const DWORD length = read ? ExpandEnvironmentStringsW(stored, expanded, MAX_PATH) : 0;
    return length == 0 || length > MAX_PATH ? std::wstring() : std::wstring(expanded);
}

// The profiles of every account of the machine, not only the signed-in
// user's: those the system lists, wherever they lie, and every folder of
// the folder that holds the profiles.
void AddEveryProfile(std::vector<PathPlace>& folders)
{
    HKEY list = nullptr;
    // The 64-bit view is asked so that a 32-bit process lists the same profiles as a 64-bit one.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList", 0,
                      KEY_READ | KEY_WOW64_64KEY, &list) == ERROR_SUCCESS) {
        wchar_t account[256];
        for (DWORD index = 0;; ++index) {
            // Reset before each call, since RegEnumKeyExW overwrites it with the name's length;
            // the loop ends at the first index that does not succeed.
            DWORD length = static_cast<DWORD>(std::size(account));
            if (RegEnumKeyExW(list, index, account, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            const std::wstring profile = ProfileImagePath(list, account);
            if (IsAbsoluteFolder(profile))
                AddProfile(folders, profile);
        }
        RegCloseKey(list);
    }
    const std::wstring profiles = KnownFolderPath(FOLDERID_UserProfiles);
    WIN32_FIND_DATAW entry;
    // Every folder in the folder that holds the profiles counts as a profile, even one the
    // registry list does not name; "." and ".." are skipped.
    const HANDLE search = profiles.empty() ? INVALID_HANDLE_VALUE : FindFirstFileW((profiles + L"\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = entry.cFileName;
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != L"." && name != L"..")
            AddProfile(folders, profiles + L"\\" + name);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
}

// Every account's profile and its folders as this process last read them;
// the read itself is made outside the lock. None with kAsReadSoFar before a
// read has ended.
std::shared_ptr<const std::vector<PathPlace>> EveryProfile(ProfileReading reading)
{
    // One lock and one snapshot for the whole process. A published snapshot is never changed, so a
    // caller keeps using the one it got while a later read replaces it.
    static CCritLock lock;
    static std::shared_ptr<const std::vector<PathPlace>> lastRead;
    // kAsLastRead returns the snapshot when there is one and otherwise falls through to read;
    // kAsReadSoFar returns it even when null; kAnew skips it.
    if (reading != ProfileReading::kAnew) {
        const CCritLockGuard guard(&lock);
        if (lastRead || reading == ProfileReading::kAsReadSoFar)
            return lastRead;
    }
    // The registry and folder walk run without the lock, so two reads may run at once; whichever
    // stores last becomes the snapshot.
    auto read = std::make_shared<std::vector<PathPlace>>();
    AddEveryProfile(*read);
    const CCritLockGuard guard(&lock);
    lastRead = read;
    return read;
}

// The user's own folders and their all-users counterparts, and the profiles
// of the other accounts; known false when the profiles are not.
std::vector<PathPlace> UserFolders(ProfileReading reading, bool& known)
{
    std::vector<PathPlace> folders;
    for (int csidl : {CSIDL_PROFILE, CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_PERSONAL,
                      CSIDL_COMMON_DOCUMENTS, CSIDL_APPDATA, CSIDL_LOCAL_APPDATA, CSIDL_COMMON_APPDATA})
        AddPlaced(folders, ShellFolderPath(csidl));
    for (const GUID& id : {FOLDERID_Downloads, FOLDERID_Pictures, FOLDERID_Music, FOLDERID_Videos, FOLDERID_SavedGames,
                           FOLDERID_Favorites, FOLDERID_PublicDownloads, FOLDERID_PublicPictures, FOLDERID_PublicMusic,
                           FOLDERID_PublicVideos})
        AddPlaced(folders, KnownFolderPath(id));
    const std::shared_ptr<const std::vector<PathPlace>> profiles = EveryProfile(reading);
    // Null profiles happen only with kAsReadSoFar before any read ended: the user's own folders
    // still count, and ProtectedFolders answers kUnreadProfiles where nothing else refuses.
    known = profiles != nullptr;
    if (known)
        folders.insert(folders.end(), profiles->begin(), profiles->end());
    return folders;
}

// The folders that are the system's all through: Windows with its system
// folders, the system's part of ProgramData and the Start menus (whose
// Start-up folders run what lies in them).
std::vector<PathPlace> SystemTrees()
{
    std::vector<PathPlace> trees;
    for (int csidl : {CSIDL_WINDOWS, CSIDL_SYSTEM, CSIDL_SYSTEMX86, CSIDL_COMMON_STARTMENU, CSIDL_STARTMENU})
        AddPlaced(trees, ShellFolderPath(csidl));
    // Only ProgramData's Microsoft folder is a system tree; ProgramData itself is among the user
    // folders, where only holding it refuses.
    const std::wstring programData = ShellFolderPath(CSIDL_COMMON_APPDATA);
    if (!programData.empty())
        AddPlaced(trees, programData + L"\\Microsoft");
    return trees;
}

bool HoldsAny(const PathPlace& place, const std::vector<PathPlace>& folders)
{
    // True when place is one of the folders or lies above it, so removing place would take that
    // folder.
    return std::any_of(folders.begin(), folders.end(),
                       [&place](const PathPlace& folder) { return IsSameOrBelowPlace(place, folder); });
}

bool LiesInAny(const PathPlace& place, const std::vector<PathPlace>& folders)
{
    // True when place is one of the folders or lies below it.
    return std::any_of(folders.begin(), folders.end(),
                       [&place](const PathPlace& folder) { return IsSameOrBelowPlace(folder, place); });
}

bool IsAny(const PathPlace& place, const std::vector<PathPlace>& places)
{
    return std::any_of(places.begin(), places.end(),
                       [&place](const PathPlace& other) { return IsSamePlace(place, other); });
}

// The identity of what the path opens (links followed), where a file takes
// the volume given and only its index is asked (the system's volume answer
// is what makes an identity dear); a folder is asked whole. False with the
// system's error when it cannot be opened.
bool EntryIdentityOf(const std::wstring& path, DWORD folderVolume, FileIdentity& identity, DWORD& error)
{
    // Access 0 asks no rights on contents, sharing every mode keeps files in use openable, and
    // backup semantics lets CreateFileW open a folder.
    const HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return false;
    }
    FILE_STANDARD_INFO standard = {};
    IO_STATUS_BLOCK status = {};
    FILE_INTERNAL_INFORMATION index = {};
    bool got = false;
    // A file has only its index asked, through NtQueryInformationFile, and takes its folder's
    // volume; a folder, or a file whose index query fails, goes through
    // GetFileInformationByHandle, which names the volume itself. The 64-bit index is split into
    // the high and low halves FileIdentity holds.
    if (GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof(standard)) && !standard.Directory &&
        NT_SUCCESS(NtQueryInformationFile(file, &status, &index, sizeof(index), FileInternalInformation))) {
        identity = {folderVolume, static_cast<DWORD>(index.IndexNumber.HighPart), index.IndexNumber.LowPart};
        got = true;
    } else {
        BY_HANDLE_FILE_INFORMATION information = {};
        got = GetFileInformationByHandle(file, &information);
        if (got)
            identity = {information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow};
    }
    if (!got)
        error = GetLastError();
    CloseHandle(file);
    return got;
}

}  // namespace

bool IdentityOf(const std::wstring& path, FileIdentity& identity, DWORD* error)
{
    // Unlike EntryIdentityOf, every success here asks the volume along with the index; the error
    // is stored only when the caller gives a place for it.
    const HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        if (error)
            *error = GetLastError();
        return false;
    }
    BY_HANDLE_FILE_INFORMATION information = {};
    const bool got = GetFileInformationByHandle(file, &information);
    if (!got && error)
        *error = GetLastError();
    CloseHandle(file);
    if (got)
        identity = {information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow};
    return got;
}

PathPlace PlaceOf(const std::wstring& path)
{
    // Every step opened by the names written, nothing trimmed: the road that
    // the path itself takes.
    PathPlace place;
    if (!IsAbsoluteFolder(path))
        return place;  // relative: where it lies depends on the moment's current folder
    std::wstring head = VerbatimPath(path);
    // The walk runs on the verbatim form so each step opens by its names as written; a root length
    // of zero means no root was recognized, and the place stays unknown.
    const size_t root = FullPathRootLength(head);
    if (root == 0)
        return place;
    std::vector<std::wstring> missing;
    for (;;) {
        FileIdentity identity;
        DWORD error = 0;
        // E.g. for C:\Games\New\Sub where only C:\Games exists, Sub then New are recorded missing,
        // then the identities of Games and the root; existing ends as [Games, root], missing as
        // [New, Sub].
        if (IdentityOf(head, identity, &error))
            place.existing.push_back(identity);
        else if (!place.existing.empty() || !IsMissingError(error) || head.size() <= root)
            return PathPlace();  // a step that is there but cannot be asked
        else
            missing.push_back(head.substr(head.find_last_of(L'\\') + 1));
        if (head.size() <= root)
            break;
        // Cuts the last name off but never into the root, so a path just below the root next asks
        // the root itself and then stops.
        head.erase(std::max(head.find_last_of(L'\\'), root));
    }
    // Names were gathered bottom up, so they are reversed to run top down.
    place.missing.assign(missing.rbegin(), missing.rend());
    return place;
}

bool IsSamePlace(const PathPlace& a, const PathPlace& b, Sameness sameness)
{
    // Only the nearest existing steps are compared, not the chains above them: two roads to one
    // folder (a junction, another drive letter) end at one identity though their chains differ.
    if (!a.Known() || !b.Known() || !a.existing.front().Is(b.existing.front(), sameness) ||
        a.missing.size() != b.missing.size())
        return false;
    for (size_t i = 0; i < a.missing.size(); ++i) {
        if (!SameFileName(a.missing[i], b.missing[i]))
            return false;
    }
    return true;
}

bool IsSameOrBelowPlace(const PathPlace& folder, const PathPlace& path, Sameness sameness)
{
    if (!folder.Known() || !path.Known())
        return false;
    if (folder.missing.empty())
        return Contains(path.existing, folder.existing.front(), sameness);
    // Nothing that exists lies in a folder that does not: both hang from the
    // same existing folder, by the folder's names first.
    if (!path.existing.front().Is(folder.existing.front(), sameness) || path.missing.size() < folder.missing.size())
        return false;
    // E.g. folder C:\Games\New (missing [New]) holds C:\Games\New\Sub (missing [New, Sub]), both
    // hanging from C:\Games, but not C:\Games\Other.
    for (size_t i = 0; i < folder.missing.size(); ++i) {
        if (!SameFileName(folder.missing[i], path.missing[i]))
            return false;
    }
    return true;
}

// Reads anew so that the snapshot later asked with kAsLastRead or kAsReadSoFar is already filled.
void ReadEveryProfileThread(void*) { EveryProfile(ProfileReading::kAnew); }

ProtectedFolders::ProtectedFolders(ProfileReading reading)
    : user(UserFolders(reading, profilesKnown)), programs(ProgramFolders()), systemTrees(SystemTrees())
{}

PathOwner ProtectedFolders::RefusalOf(const PathPlace& place) const
{
    if (!place.Known())
        return PathOwner::kNoFolder;
    if (IsRootPlace(place))
        return PathOwner::kRoot;
    if (HoldsCurrentFolder(place))
        return PathOwner::kCurrentFolder;
    // Program folders refuse only a place that is or holds one, so a folder inside Program Files
    // may go; system trees also refuse anything below them.
    if (HoldsAny(place, programs) || HoldsAny(place, systemTrees) || LiesInAny(place, systemTrees))
        return PathOwner::kSystem;
    if (HoldsAny(place, user))
        return PathOwner::kUser;
    // Nothing else refused; without every profile read, the place might still hold another
    // account's profile.
    return profilesKnown ? PathOwner::kRemovedItem : PathOwner::kUnreadProfiles;
}

std::wstring CanonicalPath(const std::wstring& path)
{
    if (!IsAbsoluteFolder(path))
        return std::wstring();
    std::wstring full = FullPath(path);
    if (full.empty())
        return full;
    // Without the prefix only when every name survives the ordinary road.
    const std::wstring verbatimDrive = L"\\\\?\\";
    const std::wstring verbatimShare = L"\\\\?\\UNC\\";
    // The prefix is dropped only when FullPath leaves the plain form unchanged, so a name ordinary
    // paths would alter (a trailing dot) keeps it; "\\?\UNC\" becomes "\\".
    if (StartsWithIgnoringCase(full, verbatimDrive.c_str())) {
        const std::wstring plain = StartsWithIgnoringCase(full, verbatimShare.c_str())
                                       ? L"\\\\" + full.substr(verbatimShare.size())
                                       : full.substr(verbatimDrive.size());
        if (FullPath(plain) == plain)
            full = plain;
    }
    const size_t root = FullPathRootLength(full);
    std::wstring head = full;
    std::wstring tail;
    // GetLongPathNameW fails on a path that does not exist, so names move one by one from head
    // into tail until an existing folder answers; its long form is joined with the names below,
    // unchanged.
    while (head.size() > root) {
        const DWORD length = GetLongPathNameW(head.c_str(), nullptr, 0);
        if (length != 0) {
            std::vector<wchar_t> buffer(length + 1);
            const DWORD got = GetLongPathNameW(head.c_str(), buffer.data(), length + 1);
            // A result longer than the size first returned means the path changed between the
            // calls; the full form is kept then.
            return got == 0 || got > length ? full : std::wstring(buffer.data(), got) + tail;
        }
        const size_t separator = head.find_last_of(L'\\');
        tail = head.substr(separator) + tail;
        head.erase(separator);
    }
    return full;
}

bool HasVerbatimOrDevicePrefix(const std::wstring& path)
{
    std::wstring plain = path;
    std::replace(plain.begin(), plain.end(), L'/', L'\\');
    for (const wchar_t* prefix : kPrefixes) {
        if (StartsWithIgnoringCase(plain, prefix))
            return true;
    }
    return false;
}

bool IsSameOrBelowFolder(const std::wstring& folder, const std::wstring& path, Sameness sameness)
{
    // Each call places both paths afresh, asking the file system for every step.
    return IsSameOrBelowPlace(PlaceOf(folder), PlaceOf(path), sameness);
}

PathOwner RefusalOf(const std::wstring& folder, ProfileReading reading)
{
    if (!IsAbsoluteFolder(folder))
        return PathOwner::kNoFolder;
    // Builds a ProtectedFolders each call, asking the shell for every folder again; a non-absolute
    // folder is refused before that.
    return ProtectedFolders(reading).RefusalOf(PlaceOf(folder));
}

bool IsDeletableFolder(const std::wstring& folder) { return RefusalOf(folder) == PathOwner::kRemovedItem; }

// Members initialize in declaration order, which matches the order here: m_ownRefusal needs
// m_protected and m_ownPlace first. A non-absolute own folder leaves the place unknown and the
// refusal kNoFolder.
CPathOwners::CPathOwners(const std::wstring& ownFolder, RemovalScope scope, ProfileReading reading)
    : m_protected(reading),
      m_ownFolder(IsAbsoluteFolder(ownFolder) ? FullPath(ownFolder) : std::wstring()),
      m_ownPlace(m_ownFolder.empty() ? PathPlace() : PlaceOf(m_ownFolder)),
      m_scope(scope),
      m_ownRefusal(m_protected.RefusalOf(m_ownPlace)),
      m_currentInOwn(HoldsCurrentFolder(m_ownPlace))
{
    // An own folder that exists whole seeds PlacedFolder's cache under its verbatim path.
    if (m_ownPlace.Known() && m_ownPlace.missing.empty())
        m_placedFolders.emplace(VerbatimPath(m_ownFolder), m_ownPlace);
}

void CPathOwners::AddOtherItemFolders(const std::vector<std::wstring>& folders, bool readable)
{
    // Once false it stays false for every later batch, and every OwnerOf then answers
    // kUnknownItems.
    m_itemsReadable = m_itemsReadable && readable;
    for (const std::wstring& folder : folders) {
        PathPlace place = PlaceOf(folder);
        if (!place.Known())
            continue;
        // Another item's folder at or above the own one keeps nothing of a
        // listed removal: the listed names are the removed item's own.
        const bool kept = m_scope == RemovalScope::kWholeFolder ? IsSameOrBelowPlace(m_ownPlace, place)
                                                                : IsStrictlyBelowPlace(m_ownPlace, place);
        // With kListedEntries another item's folder that is the own folder itself is dropped while
        // one below it stays. With the own folder unknown, every placed folder is kept.
        if (!kept && m_ownPlace.Known())
            continue;
        // A folder with names still missing is remembered by index so PlaceAwaitedFolders can
        // place it again once it exists.
        if (!place.missing.empty())
            m_awaited.push_back({m_itemFolders.size(), folder});
        m_itemFolders.push_back(std::move(place));
    }
}

void CPathOwners::AddTaskFolders(const std::vector<std::wstring>& folders)
{
    for (const std::wstring& folder : folders)
        AddPlaced(m_taskFolders, folder);
}

void CPathOwners::PlaceAwaitedFolders(const PathPlace& met) const
{
    // Only a place that exists whole can show that an awaited folder came.
    if (m_awaited.empty() || !met.Known() || !met.missing.empty())
        return;
    for (auto awaited = m_awaited.begin(); awaited != m_awaited.end();) {
        PathPlace& kept = m_itemFolders[awaited->index];
        // Only below the folder that it hangs from can the entry met be the
        // awaited folder or lie in it; one open tells whether it came.
        const auto from =
            Find(met.existing.begin() + 1, met.existing.end(), kept.existing.front(), Sameness::kPossible);
        FileIdentity came;
        // Re-placing costs a walk, so it happens only when the met place lies strictly below the
        // folder the awaited one hangs from and the awaited path now opens.
        if (from == met.existing.end() || !IdentityOf(VerbatimPath(awaited->path), came)) {
            ++awaited;
            continue;
        }
        PathPlace place = PlaceOf(awaited->path);
        if (place.Known())
            kept = std::move(place);
        // A folder still partly missing stays awaited with its newer place; one existing whole
        // leaves the list, whose erase returns the next entry.
        awaited = kept.missing.empty() ? m_awaited.erase(awaited) : awaited + 1;
    }
}

bool CPathOwners::AddOtherItemFiles(const std::vector<std::wstring>& files)
{
    for (const std::wstring& file : files) {
        // Checked before each file so a long list can be left early; files added so far stay.
        if (IsRemovalStopped())
            return false;
        PathPlace place = PlaceOf(file);
        // Only files that exist and lie strictly below the own folder are kept; an unknown own
        // folder keeps none.
        if (place.Known() && place.missing.empty() && IsStrictlyBelowPlace(m_ownPlace, place))
            m_itemFiles.push_back(std::move(place));
    }
    return true;
}

bool CPathOwners::LimitToNamedFiles(const std::vector<std::wstring>& files, const std::vector<std::wstring>& folders)
{
    // Set before any path is asked, so a stop part way leaves the limit on with only the paths
    // asked so far; a path that cannot be opened is named by nothing.
    m_limitedToNamed = true;
    for (const std::vector<std::wstring>* named : {&files, &folders}) {
        for (const std::wstring& path : *named) {
            if (IsRemovalStopped())
                return false;
            FileIdentity identity;
            if (IdentityOf(VerbatimPath(path), identity))
                m_named.emplace(ULONGLONG(identity.indexHigh) << 32 | identity.indexLow, identity.volume);
        }
    }
    return true;
}

bool CPathOwners::IsNamedOwn(const std::wstring& path) const
{
    FileIdentity identity;
    if (!m_limitedToNamed)
        return true;
    // With a limit, a path that cannot be opened may not go.
    if (!IdentityOf(path, identity))
        return false;
    // Each entry of the same index is compared at kCertain, so a file on a volume the system could
    // not name never matches, even when named.
    const auto named = m_named.equal_range(ULONGLONG(identity.indexHigh) << 32 | identity.indexLow);
    return std::any_of(named.first, named.second, [&identity](const auto& file) {
        return FileIdentity{file.second, identity.indexHigh, identity.indexLow}.Is(identity, Sameness::kCertain);
    });
}

PathOwner CPathOwners::OwnerOfOwnFolder() const
{
    // Refusals without records come first, then unreadable records, then tasks at, above or below.
    // Kept item folders lie at or below the own folder, so being the same is the only overlap
    // asked.
    if (m_ownRefusal != PathOwner::kRemovedItem)
        return m_ownRefusal;
    if (!m_itemsReadable)
        return PathOwner::kUnknownItems;
    if (HoldsAny(m_ownPlace, m_taskFolders) || LiesInAny(m_ownPlace, m_taskFolders))
        return PathOwner::kRunningTask;
    if (IsAny(m_ownPlace, m_itemFolders))
        return PathOwner::kOtherItem;
    return PathOwner::kRemovedItem;
}

PathOwner CPathOwners::OwnerOf(const std::wstring& path) const
{
    if (!IsAbsoluteFolder(path))
        return PathOwner::kNoFolder;
    // Placed through PlaceOfEntry, which reuses the cached parent folders.
    return OwnerOf(PlaceOfEntry(path));
}

PathOwner CPathOwners::OwnerOf(const PathPlace& place) const
{
    if (!place.Known())
        return PathOwner::kNoFolder;
    if (!m_itemsReadable)
        return PathOwner::kUnknownItems;
    // Awaited folders are placed again first, so an item folder made since it was recorded is met
    // by the checks below; tasks are asked before items.
    PlaceAwaitedFolders(place);
    if (LiesInAny(place, m_taskFolders) || HoldsAny(place, m_taskFolders))
        return PathOwner::kRunningTask;
    // Another item's file counts only when it is this very place, not for paths below it.
    if (LiesInAny(place, m_itemFolders) || IsAny(place, m_itemFiles))
        return PathOwner::kOtherItem;
    // Below an accepted own folder nothing is the system's or the user's:
    // the own folder would have been refused.
    if (m_ownRefusal == PathOwner::kRemovedItem && IsStrictlyBelowPlace(m_ownPlace, place, Sameness::kCertain))
        return m_currentInOwn && HoldsCurrentFolder(place) ? PathOwner::kCurrentFolder : PathOwner::kRemovedItem;
    // A path outside the own folder, or only possibly below it, gets the protected folders'
    // refusal.
    return m_protected.RefusalOf(place);
}

bool CPathOwners::HoldsKeptFolder(const std::wstring& folder) const
{
    const PathPlace place = PlaceOfEntry(folder);
    PlaceAwaitedFolders(place);
    const std::vector<PathPlace>* const keptPlaces[] = {&m_itemFolders, &m_taskFolders, &m_itemFiles};
    for (const std::vector<PathPlace>* kept : keptPlaces) {
        for (const PathPlace& held : *kept) {
            // Strictly below only: a kept folder that is this folder itself does not count here.
            if (IsStrictlyBelowPlace(place, held))
                return true;
        }
    }
    return false;
}

PathPlace CPathOwners::PlaceOfEntry(const std::wstring& path) const
{
    if (!IsAbsoluteFolder(path))
        return PathPlace();
    std::wstring verbatim = VerbatimPath(path);
    const size_t root = FullPathRootLength(verbatim);
    // Trailing separators go so the last name is the entry's own, not an empty one after a slash.
    while (verbatim.size() > root && IsPathSeparator(verbatim.back()))
        verbatim.pop_back();
    // A root, or a path with no recognized root, is placed whole.
    if (root == 0 || verbatim.size() <= root)
        return PlaceOf(path);
    // The parent is cut at the last separator but never into the root; a parent that is not cached
    // is placed by PlacedFolder.
    const PathPlace folder = PlacedFolder(verbatim.substr(0, std::max(verbatim.find_last_of(L'\\'), root)));
    if (!folder.Known() || !folder.missing.empty())
        return PlaceOf(path);  // no folder to hang from: the whole road is asked
    FileIdentity identity;
    DWORD error = 0;
    // E.g. for D:\Mods\a.dll with D:\Mods cached as [Mods, root], one open gives a.dll's index,
    // and the place becomes [a.dll, Mods, root] with Mods' volume.
    if (!EntryIdentityOf(verbatim, folder.existing.front().volume, identity, error))
        return IsMissingError(error) ? PlaceOf(path) : PathPlace();
    PathPlace place;
    place.existing.reserve(folder.existing.size() + 1);
    place.existing.push_back(identity);
    place.existing.insert(place.existing.end(), folder.existing.begin(), folder.existing.end());
    return place;
}

PathPlace CPathOwners::PlacedFolder(const std::wstring& verbatim) const
{
    const auto placed = m_placedFolders.find(verbatim);
    if (placed != m_placedFolders.end())
        return placed->second;
    // A miss places the folder through PlaceOfEntry, which asks PlacedFolder for its own parent in
    // turn, so each existing folder up the road is placed once.
    PathPlace place = PlaceOfEntry(verbatim);
    // Only a folder that exists is kept: one still to come is asked again.
    if (place.Known() && place.missing.empty())
        m_placedFolders.emplace(verbatim, place);
    return place;
}
