#include "services/UnpackedEntryList.h"

#include "services/FileUtil.h"
#include "services/SafeNames.h"
#include "services/TextConvert.h"
#include "services/WindowMultiThreadManager.h"
#include "services/WriteLogFile.h"

#include <json/json.h>
#include <windows.h>

#include <algorithm>
#include <memory>
#include <set>

namespace {

constexpr char kFilesKey[] = "files";
constexpr char kFoldersKey[] = "folders";

void AppendNames(const Json::Value& names, std::vector<std::wstring>& to)
{
    for (const Json::Value& name : names) {
        if (name.isString() && !name.asString().empty())
            to.push_back(Utf8ToWide(name.asString()));
    }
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

// The listed name's path below the folder; empty when it may not be touched:
// a name that leads out, or a path through a link that the user made since.
std::wstring RemovablePath(const std::wstring& folder, const std::wstring& name)
{
    const std::wstring path = ResolveListedName(folder, name);
    return path.empty() || PassesThroughLink(folder, path) ? std::wstring() : path;
}

void RemoveFiles(const std::wstring& folder, const std::vector<std::wstring>& files, const std::wstring& keep,
                 bool& failed)
{
    const std::wstring keptPath = FullPath(keep);
    for (const std::wstring& name : files) {
        if (CWindowMultiThreadManager::IsStopRequested())
            return;
        const std::wstring path = RemovablePath(folder, name);
        if (path.empty() || SameFileName(FullPath(path), keptPath))
            continue;
        const DWORD attributes = GetFileAttributesW(path.c_str());
        // Where a folder stands now, the file went long ago.
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        if (!DeleteFileW(path.c_str()) && FileExists(path))
            failed = true;
    }
}

// Deepest first, so that a folder emptied by its sub-folders' removal goes
// too; a folder that still holds something stays.
void RemoveEmptyFolders(const std::wstring& folder, std::vector<std::wstring> folders)
{
    std::sort(folders.begin(), folders.end(), [](const std::wstring& a, const std::wstring& b) {
        return std::count(a.begin(), a.end(), L'\\') > std::count(b.begin(), b.end(), L'\\');
    });
    for (const std::wstring& name : folders) {
        const std::wstring path = RemovablePath(folder, name);
        if (!path.empty() && !IsLinkOrMissing(path))
            RemoveDirectoryW(path.c_str());
    }
}

}  // namespace

std::wstring EntryListPath(const std::wstring& installFolder, uint32_t gameId)
{
    if (!IsAbsoluteFolder(installFolder))
        return std::wstring();
    const bool separated = IsPathSeparator(installFolder.back());
    return installFolder + (separated ? L"" : L"\\") + L"calverin_game_" + std::to_wstring(gameId) + L".dat";
}

bool ReadEntryList(const std::wstring& listPath, UnpackedEntries& entries)
{
    const std::string text = ReadFileToString(listPath);
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    if (text.empty() || !reader->parse(text.data(), text.data() + text.size(), &root, &errors) || !root.isObject())
        return false;
    AppendNames(root[kFilesKey], entries.files);
    AppendNames(root[kFoldersKey], entries.folders);
    return true;
}

bool AddToEntryList(const std::wstring& listPath, const UnpackedEntries& entries)
{
    UnpackedEntries all;
    ReadEntryList(listPath, all);
    all.files.insert(all.files.end(), entries.files.begin(), entries.files.end());
    all.folders.insert(all.folders.end(), entries.folders.begin(), entries.folders.end());
    if (all.files.empty() && all.folders.empty())
        return true;
    Json::Value root(Json::objectValue);
    root[kFilesKey] = NamesOf(Distinct(all.files));
    root[kFoldersKey] = NamesOf(Distinct(all.folders));
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    writer["emitUTF8"] = true;
    if (WriteStringToFile(Json::writeString(writer, root), listPath) == 1)
        return true;
    WRITE_LOG_FORMAT(L"cannot write the entry list %s", listPath.c_str());
    return false;
}

UnpackedRemoval RemoveUnpackedGame(const std::wstring& installFolder, uint32_t gameId, const std::wstring& package)
{
    const std::wstring folder =
        installFolder.empty() || IsPathSeparator(installFolder.back()) ? installFolder : installFolder + L"\\";
    const std::wstring listPath = EntryListPath(folder, gameId);
    UnpackedEntries entries;
    if (listPath.empty() ||
        (!ReadEntryList(listPath, entries) && (package.empty() || !CUnzipper::ListEntries(package, entries)))) {
        WRITE_LOG_FORMAT(L"no entries known of the game %u in %s", gameId, folder.c_str());
        return UnpackedRemoval::kUnknown;
    }
    bool failed = false;
    RemoveFiles(folder, entries.files, package, failed);
    // A removal stopped on the way keeps its list for what is left.
    if (CWindowMultiThreadManager::IsStopRequested())
        return UnpackedRemoval::kSomeStayed;
    RemoveEmptyFolders(folder, entries.folders);
    if (!failed)
        DeleteFileW(listPath.c_str());
    RemoveDirectoryW(folder.c_str());
    return failed ? UnpackedRemoval::kSomeStayed : UnpackedRemoval::kRemoved;
}
