#include "services/UnpackedEntryList.h"

#include "services/FileUtil.h"
#include "services/ListingProof.h"
#include "services/RemovalStop.h"
#include "services/SafeNames.h"
#include "services/TextConvert.h"
#include "services/WriteLogFile.h"

#include <json/json.h>
#include <windows.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string_view>

namespace {

// The reader throws, rather than fails, on nesting deeper than its limit: a
// damaged list must never end the worker that reads it.
bool ParseListText(const std::string& text, Json::Value& root)
{
    Json::CharReaderBuilder builder;
    // Text after the list is more of it, whose names are unknown.
    builder["failIfExtra"] = true;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    try {
        return reader->parse(text.data(), text.data() + text.size(), &root, &errors);
    } catch (const Json::Exception&) {
        return false;
    }
}

// What every list of the folder is named like, as the search for other
// items' lists finds them.
constexpr wchar_t kListPattern[] = L"calverin_*.dat";
constexpr wchar_t kListNameStart[] = L"calverin_";
constexpr wchar_t kListNameEnd[] = L".dat";

bool IsNamedLikeAList(std::wstring_view step)
{
    const size_t start = wcslen(kListNameStart);
    const size_t end = wcslen(kListNameEnd);
    return step.size() >= start + end && _wcsnicmp(step.data(), kListNameStart, start) == 0 &&
           _wcsnicmp(step.data() + step.size() - end, kListNameEnd, end) == 0;
}

bool HasStepNamedLikeAList(const std::wstring& name)
{
    size_t start = 0;
    for (;;) {
        const size_t end = name.find(L'\\', start);
        if (IsNamedLikeAList(std::wstring_view(name).substr(start, end - start)))
            return true;
        if (end == std::wstring::npos)
            return false;
        start = end + 1;
    }
}

constexpr char kFilesKey[] = "files";
constexpr char kFoldersKey[] = "folders";

// False when the value is no array of names: what the list held is unknown.
bool AppendNames(const Json::Value& names, std::vector<std::wstring>& to)
{
    if (!names.isArray())
        return false;
    for (const Json::Value& name : names) {
        if (!name.isString())
            return false;
        if (!name.asString().empty())
            to.push_back(Utf8ToWide(name.asString()));
    }
    return true;
}

Json::Value NamesOf(const std::vector<std::wstring>& names)
{
    Json::Value list(Json::arrayValue);
    for (const std::wstring& name : names)
        list.append(WideToUtf8(name));
    return list;
}

// The names once each, ignoring case as the file system does, in their order.
std::vector<std::wstring> Distinct(const std::vector<std::wstring>& names)
{
    std::set<std::wstring, FileNameLess> seen;
    std::vector<std::wstring> distinct;
    for (const std::wstring& name : names) {
        if (seen.insert(name).second)
            distinct.push_back(name);
    }
    return distinct;
}

bool IsLinkOrMissing(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The full paths of listed files, in the verbatim form (VerbatimPath).
using PathSet = std::set<std::wstring, FileNameLess>;

// The listed name's path below the folder; empty when it may not be touched:
// a name that leads out, or a path through a link that the user made since.
std::wstring RemovablePath(const std::wstring& folder, const std::wstring& name)
{
    const std::wstring path = ResolveListedName(folder, name);
    return path.empty() || PassesThroughLink(folder, path) ? std::wstring() : path;
}

// What the other items' lists in the folder name: those files are theirs as
// much as this item's. A list that cannot be read names nothing; unreadable,
// when given, gets the first such list.
PathSet NamedByOtherLists(const std::wstring& folder, const std::wstring& ownList, std::wstring* unreadable = nullptr)
{
    PathSet named;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((folder + kListPattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return named;
    do {
        const std::wstring list = folder + found.cFileName;
        UnpackedEntries entries;
        if (SameFileName(list, ownList))
            continue;
        const EntryListState state = ReadEntryList(list, entries);
        if (state == EntryListState::kUnreadable && unreadable != nullptr && unreadable->empty())
            *unreadable = list;
        if (state != EntryListState::kRead)
            continue;
        for (const std::wstring& name : entries.files) {
            const std::wstring path = ResolveListedName(folder, name);
            if (!path.empty())
                named.insert(VerbatimPath(path));
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return named;
}

// True when the path lies in a folder that the owners keep for another
// item, which may have been installed inside this one's since.
bool KeptForOthers(const CPathOwners& owners, const std::wstring& path)
{
    return owners.KeepsFolders() && owners.OwnerOf(path) != PathOwner::kRemovedItem;
}

// The listed name as Windows stores it when spelled in a path: every step
// without its trailing dots and blanks.
std::wstring TrimmedAsWindowsStores(const std::wstring& name)
{
    std::wstring trimmed;
    size_t stepStart = 0;
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && !IsPathSeparator(name[i]))
            continue;
        std::wstring step = name.substr(stepStart, i - stepStart);
        if (step != L"." && step != L"..")
            step.erase(step.find_last_not_of(L". ") + 1);
        trimmed += (stepStart == 0 ? L"" : L"\\") + step;
        stepStart = i + 1;
    }
    return trimmed;
}

// folder: the install folder in the verbatim form that reaches its names
// as stored, trailing dots and blanks and long paths included; spared: the
// full paths that stay (the package, other games' files). A listed file
// counts as gone only where it is surely gone; one that the listings cannot
// show gone, or whose name the list spells otherwise than the unpacking
// stores names, stays told: its name joins stayed. False when the worker
// was asked to stop: every name it did not reach stays too. tookSome tells
// whether a file went.
bool RemoveFiles(const std::wstring& folder, const std::vector<std::wstring>& files, const PathSet& spared,
                 const CPathOwners& owners, std::vector<std::wstring>& stayed, bool& tookSome)
{
    for (auto name = files.begin(); name != files.end(); ++name) {
        if (IsRemovalStopped()) {
            stayed.insert(stayed.end(), name, files.end());
            return false;
        }
        // A name that leads out was never the unpacking's.
        const std::wstring path = ResolveListedName(folder, *name);
        if (path.empty() || spared.count(VerbatimPath(path)) != 0 || KeptForOthers(owners, path))
            continue;
        // The unpacking records names as the file system stores them: one
        // that Windows would trim is not the name of the file found there
        // (an earlier client's list names "readme." for "readme"). Where
        // neither is found, nothing stays: the list must not keep the game
        // installed for ever.
        if (!NameWindowsTrims(*name).empty()) {
            const std::wstring trimmed = ResolveListedName(folder, TrimmedAsWindowsStores(*name));
            if (FileExists(path) || FileExists(trimmed) || !ListingShowsGone(path, ListedAs::kFile))
                stayed.push_back(*name);
            continue;
        }
        const DWORD attributes = GetFileAttributesW(path.c_str());
        // Where a folder stands now, the file went long ago.
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            if (!ListingShowsGone(path, ListedAs::kFile))
                stayed.push_back(*name);
            continue;
        }
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        // Deleting through a link would reach what it leads to: the file
        // stays, and with it the uninstall is not whole.
        if (PassesThroughLink(folder, path) ||
            (!DeleteFileEvenReadOnly(path, attributes) && !ListingShowsGone(path, ListedAs::kFile)))
            stayed.push_back(*name);
        else
            tookSome = true;
    }
    return true;
}

// Deepest first, so that a folder emptied by its sub-folders' removal goes
// too; a folder that still holds something stays. False when the worker was
// asked to stop on the way.
bool RemoveEmptyFolders(const std::wstring& folder, std::vector<std::wstring> folders, const CPathOwners& owners)
{
    std::sort(folders.begin(), folders.end(), [](const std::wstring& a, const std::wstring& b) {
        return std::count(a.begin(), a.end(), L'\\') > std::count(b.begin(), b.end(), L'\\');
    });
    for (const std::wstring& name : folders) {
        if (IsRemovalStopped())
            return false;
        const std::wstring path = RemovablePath(folder, name);
        if (!path.empty() && !IsLinkOrMissing(path) && !KeptForOthers(owners, path))
            RemoveDirectoryW(path.c_str());
    }
    return true;
}

// True when the folder has an entry of that name, a link whose target is
// gone included, which the file's attributes would not show.
bool NameExists(const std::wstring& path)
{
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    return true;
}

// A file named like the list that the folder holds itself: no link, which
// would lead to someone else's file (this Wine follows a file link even when
// asked for the link itself, so only where the name leads shows it), and no
// folder.
bool IsOwnPlainFile(const std::wstring& listPath)
{
    const DWORD attributes = GetFileAttributesW(listPath.c_str());
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    const std::wstring folder = GetFolderPart(listPath) + L"\\";
    return !PassesThroughLink(folder, listPath);
}

// Written under a new name beside the list and moved over it: the move
// replaces whatever stands at the list's name, a link included, where
// writing in place would write where the link leads; and a write cut short
// leaves the old list whole.
bool ReplaceList(const std::string& text, const std::wstring& listPath)
{
    constexpr int kNameTries = 100;
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        const std::wstring fresh =
            listPath + L"." + std::to_wstring(GetCurrentThreadId()) + L"-" + std::to_wstring(attempt) + L".new";
        if (!WriteStringToNewFile(text, fresh)) {
            if (NameExists(fresh))
                continue;  // a name taken already
            return false;
        }
        if (MoveFileExW(fresh.c_str(), listPath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        DeleteFileW(fresh.c_str());
        return false;
    }
    return false;
}

std::wstring ListPathIn(const std::wstring& installFolder, const wchar_t* prefix, uint32_t id)
{
    if (!IsAbsoluteFolder(installFolder))
        return std::wstring();
    const bool separated = IsPathSeparator(installFolder.back());
    return installFolder + (separated ? L"" : L"\\") + prefix + std::to_wstring(id) + L".dat";
}

}  // namespace

std::wstring EntryListPath(const std::wstring& installFolder, uint32_t gameId)
{
    return ListPathIn(installFolder, L"calverin_game_", gameId);
}

std::wstring PluginEntryListPath(const std::wstring& installFolder, uint32_t pluginId)
{
    return ListPathIn(installFolder, L"calverin_plugin_", pluginId);
}

std::wstring NameLikeAnItemList(const UnpackedEntries& planned)
{
    for (const std::vector<std::wstring>* names : {&planned.files, &planned.folders}) {
        for (const std::wstring& name : *names) {
            if (HasStepNamedLikeAList(name))
                return name;
        }
    }
    return std::wstring();
}

std::vector<std::wstring> NamedByOtherItems(const std::wstring& installFolder, const std::wstring& ownList,
                                            const std::vector<std::wstring>& names)
{
    const std::wstring folder = WithFinalBackslash(installFolder);
    const PathSet named = NamedByOtherLists(folder, ownList);
    std::vector<std::wstring> shared;
    for (const std::wstring& name : names) {
        const std::wstring path = ResolveListedName(folder, name);
        if (!path.empty() && named.count(VerbatimPath(path)) != 0)
            shared.push_back(name);
    }
    return shared;
}

PluginListFiles FilesOfPluginLists(const std::wstring& folder, const std::vector<std::wstring>& expected)
{
    std::vector<std::wstring> lists = expected;
    const std::wstring separated = WithFinalBackslash(folder);
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((separated + L"calverin_plugin_*.dat").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do
            lists.push_back(separated + found.cFileName);
        while (FindNextFileW(search, &found));
        FindClose(search);
    }
    PluginListFiles named;
    for (const std::wstring& list : Distinct(lists)) {
        UnpackedEntries entries;
        const EntryListState state = ReadEntryList(list, entries);
        if (state == EntryListState::kMissing) {
            named.missing.push_back(list);
            continue;
        }
        if (state != EntryListState::kRead) {
            named.unreadable = list;
            return named;
        }
        // Its folder as the list's path spells it, verbatim, so that a
        // trailing dot or blank of its name stays.
        const std::wstring listFolder = WithFinalBackslash(VerbatimPath(list.substr(0, list.find_last_of(L"\\/") + 1)));
        ListedFiles listed{listFolder + GetFileNamePart(list), {}};
        for (const std::wstring& name : entries.files) {
            const std::wstring path = ResolveListedName(listFolder, name);
            if (!path.empty())
                listed.files.push_back(path);
        }
        for (const std::wstring& name : entries.folders) {
            const std::wstring path = ResolveListedName(listFolder, name);
            if (!path.empty())
                named.folders.push_back(path);
        }
        named.files.insert(named.files.end(), listed.files.begin(), listed.files.end());
        named.lists.push_back(std::move(listed));
    }
    return named;
}

EntryListState ReadEntryList(const std::wstring& listPath, UnpackedEntries& entries)
{
    if (!NameExists(listPath))
        return EntryListState::kMissing;
    if (!IsOwnPlainFile(listPath))
        return EntryListState::kNotOwn;
    const std::string text = ReadFileToString(listPath);
    Json::Value root;
    if (text.empty() || !ParseListText(text, root) || !root.isObject() ||
        !AppendNames(root[kFilesKey], entries.files) || !AppendNames(root[kFoldersKey], entries.folders))
        return EntryListState::kUnreadable;
    return EntryListState::kRead;
}

bool DeleteEntryList(const std::wstring& listPath)
{
    return NameExists(listPath) && IsOwnPlainFile(listPath) && DeleteFileW(listPath.c_str());
}

bool AddToEntryList(const std::wstring& listPath, const UnpackedEntries& entries)
{
    UnpackedEntries all;
    const EntryListState state = ReadEntryList(listPath, all);
    if (state == EntryListState::kUnreadable) {
        WRITE_LOG_FORMAT(L"the entry list %s cannot be read and stays as it is", listPath.c_str());
        return false;
    }
    // An install that wrote nothing of its own still says so: without a list
    // its removal could not tell its files from the user's copies.
    if (state == EntryListState::kRead && entries.files.empty() && entries.folders.empty())
        return true;
    all.files.insert(all.files.end(), entries.files.begin(), entries.files.end());
    all.folders.insert(all.folders.end(), entries.folders.begin(), entries.folders.end());
    return WriteEntryList(listPath, all);
}

bool WriteEntryList(const std::wstring& listPath, const UnpackedEntries& entries)
{
    Json::Value root(Json::objectValue);
    root[kFilesKey] = NamesOf(Distinct(entries.files));
    root[kFoldersKey] = NamesOf(Distinct(entries.folders));
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    writer["emitUTF8"] = true;
    if (ReplaceList(Json::writeString(writer, root), listPath))
        return true;
    WRITE_LOG_FORMAT(L"cannot write the entry list %s", listPath.c_str());
    return false;
}

UnpackedRemoval RemoveUnpackedGame(const std::wstring& installFolder, uint32_t gameId, const std::wstring& package,
                                   const CPathOwners& owners, std::wstring* otherList,
                                   std::vector<std::wstring>* stayed)
{
    const std::wstring folder =
        installFolder.empty() || IsPathSeparator(installFolder.back()) ? installFolder : installFolder + L"\\";
    // Every name goes by the folder as the system stores it, verbatim: a
    // spelled folder whose name Windows trims ("XingHai.." is stored as
    // "XingHai.") and its full form part ways, and a spelled path reaches no
    // further than the length that Windows spells.
    const std::wstring verbatim = VerbatimPath(folder);
    const std::wstring stored = verbatim.empty() ? folder : WithFinalBackslash(verbatim);
    const std::wstring listPath = EntryListPath(stored, gameId);
    // Below a link that stands for the install folder lies someone else's
    // folder; a link above it is the user's own layout.
    if (!listPath.empty() && FileExists(verbatim) && IsLinkOrMissing(verbatim))
        return UnpackedRemoval::kFolderIsLink;
    UnpackedEntries entries;
    const EntryListState list = listPath.empty() ? EntryListState::kMissing : ReadEntryList(listPath, entries);
    if (list == EntryListState::kUnreadable || list == EntryListState::kNotOwn) {
        WRITE_LOG_FORMAT(L"the entry list %s cannot be read: nothing deleted", listPath.c_str());
        return UnpackedRemoval::kListUnreadable;
    }
    if (listPath.empty()) {
        WRITE_LOG_FORMAT(L"no entries known of the game %u in %s", gameId, folder.c_str());
        return UnpackedRemoval::kUnknown;
    }
    // Without a list no file there is known to be the game's: the package's
    // names may as well be the user's copies or another game's files.
    if (list == EntryListState::kMissing) {
        // A folder that the listing above it shows gone (the user deleted
        // it) took every file of the game with it.
        if (ListingShowsGone(verbatim, ListedAs::kFolder))
            return UnpackedRemoval::kRemoved;
        WRITE_LOG_FORMAT(L"no entry list of the game %u in %s: nothing deleted", gameId, folder.c_str());
        return UnpackedRemoval::kNoList;
    }
    std::wstring unreadable;
    PathSet spared = NamedByOtherLists(stored, listPath, &unreadable);
    if (!unreadable.empty()) {
        WRITE_LOG_FORMAT(L"the entry list %s cannot be read: nothing deleted", unreadable.c_str());
        // Told as the user knows the folder.
        if (otherList != nullptr)
            *otherList = folder + GetFileNamePart(unreadable);
        return UnpackedRemoval::kOtherListUnreadable;
    }
    spared.insert(VerbatimPath(package));
    std::vector<std::wstring> stayedNames;
    bool tookSome = false;
    const bool finished = RemoveFiles(stored, entries.files, spared, owners, stayedNames, tookSome) &&
                          RemoveEmptyFolders(stored, entries.folders, owners);
    // Stopped before it took a file, the game is as it was.
    if (!finished && !tookSome)
        return UnpackedRemoval::kStoppedFirst;
    if (finished && stayedNames.empty()) {
        DeleteFileW(listPath.c_str());
        RemoveDirectoryW(stored.c_str());
        return UnpackedRemoval::kRemoved;
    }
    // The list keeps what stayed and forgets what went: a later removal
    // takes the rest, and nothing of the game's is left unlisted.
    if (stayedNames.size() < entries.files.size())
        WriteEntryList(listPath, {stayedNames, entries.folders});
    if (stayed != nullptr) {
        for (const std::wstring& name : stayedNames) {
            const std::wstring path = ResolveListedName(folder, name);
            stayed->push_back(path.empty() ? folder + name : path);
        }
    }
    return finished ? UnpackedRemoval::kSomeStayed : UnpackedRemoval::kStopped;
}
