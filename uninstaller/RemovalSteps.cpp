/*
 * Carries out the uninstaller's removal steps and turns their outcomes into text for the user.
 * CheckFilesRemoval refuses before anything is deleted unless the entry names an install folder,
 * that folder is surely the program's origin, the entry key may be deleted, the list reads
 * completely and the item folders are known. DeleteInstalledFiles then hands the checked names to
 * DeleteListedItems. That function keeps any path that leaves the install folder, passes through a
 * link, would be trimmed by Windows or lies in another item's folder. FilesRemovalMessage and
 * WhatStayed render the result for the message box and the finished page, and the remaining
 * functions remove the registered shortcut, the registry keys and the Start-menu shortcuts.
 */
#include "uninstaller/RemovalSteps.h"

#include "services/FileUtil.h"
#include "services/FolderTree.h"
#include "services/ListingProof.h"
#include "services/TextConvert.h"
#include "services/WindowMultiThreadManager.h"
#include "services/WriteLogFile.h"
#include "services/SafeNames.h"

#include <shlobj.h>

#include <json/json.h>

#include <memory>
#include <utility>

namespace {

constexpr wchar_t kClientSettingsKeyW[] = L"Software\\calverin";
constexpr wchar_t kStartMenuFolderName[] = L"Calverin";
constexpr const wchar_t* kStartMenuShortcuts[] = {L"启动Calverin.lnk", L"卸载Calverin.lnk"};
// The box names at most this many entries that stayed.
constexpr size_t kNamedLeftovers = 10;

bool IsFolder(DWORD attributes)
{
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so it has to be ruled
    // out first.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool HasShortcutExtension(const std::wstring& path)
{
    // The path must be longer than four characters, so a bare ".lnk" with nothing before it is not
    // taken for a shortcut.
    return path.size() > 4 && SameFileName(path.substr(path.size() - 4), L".lnk");
}

Json::Value ParseList(const std::string& text)
{
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    // Text after the array is more of the list, whose names are unknown.
    builder["failIfExtra"] = true;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value list;
    std::string errors;
    // The reader throws, rather than fails, on nesting deeper than its limit:
    // such a list is as unreadable as one that is no JSON at all.
    try {
        // A well-formed document that is not an array is treated like unparsable text: both give a
        // null value, which callers see as not an array.
        if (!reader->parse(text.data(), text.data() + text.size(), &list, &errors) || !list.isArray())
            return Json::Value();
    } catch (const Json::Exception&) {
        return Json::Value();
    }
    return list;
}

// The element's "name", empty when it names nothing usable.
std::string ListedName(const Json::Value& element)
{
    if (!element.isObject())
        return std::string();
    // Indexing a const Json::Value by a missing key yields a null value, so a missing, null or
    // non-string name all give an empty string.
    const Json::Value& name = element["name"];
    return name.isString() ? name.asString() : std::string();
}

// The uninstaller's road to the one proof of the removals: the list names
// files and folders alike, by paths that may not be verbatim.
bool IsShownGone(const std::wstring& path)
{
    // A path that cannot be made verbatim counts as not shown gone.
    const std::wstring verbatim = VerbatimPath(path);
    return !verbatim.empty() && ListingShowsGone(verbatim, ListedAs::kEntry);
}

// True when all that is at the path is other items' folders and the folders
// that hold them: what the removal left on purpose.
bool HoldsOnlyKeptFolders(const std::wstring& path, const CPathOwners& owners)
{
    // A path owned by another item counts as kept without looking inside it.
    if (owners.OwnerOf(path) == PathOwner::kOtherItem)
        return true;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // A file, a missing path or a linked folder is something left, not a kept folder.
    if (!IsFolder(attributes) || IsLink(attributes))
        return false;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
    // A folder that cannot be listed cannot be shown to hold only kept folders.
    if (search == INVALID_HANDLE_VALUE)
        return false;
    // An empty folder counts as kept, since only "." and ".." are found; the loop stops at the
    // first child that is not kept.
    bool onlyKept = true;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            onlyKept = HoldsOnlyKeptFolders(path + L"\\" + name, owners);
    } while (onlyKept && FindNextFileW(search, &found));
    FindClose(search);
    return onlyKept;
}

// The heading, then at most kNamedLeftovers of the paths, one a line, and
// their count when there are more.
std::wstring NamedPaths(const wchar_t* heading, const std::vector<std::wstring>& paths)
{
    std::wstring text = heading;
    for (size_t index = 0; index < paths.size() && index < kNamedLeftovers; ++index)
        text += L"\n" + paths[index];
    // Thirteen paths give the heading, the first ten paths and a last line with the count 13.
    if (paths.size() > kNamedLeftovers)
        text += L"\n……共" + std::to_wstring(paths.size()) + L"项";
    return text;
}

// Where the entry's folder holds an uninstaller, the user is sent to it.
std::wstring RunTheEntrysUninstaller(const std::wstring& installFolder)
{
    if (FileExists(installFolder + L"uninstall.exe"))
        return L"请运行【" + installFolder + L"】中的uninstall.exe卸载！";
    return L"【" + installFolder + L"】中没有uninstall.exe，请手动卸载！";
}

std::wstring OtherCopyMessage(OriginMatch match, const ProgramOrigin& origin, const std::wstring& installFolder)
{
    const std::wstring kept = L"没有删除任何文件，系统中的卸载信息也保留了。";
    const std::wstring from = L"此卸载程序来自【" + origin.folder + L"】，";
    const std::wstring recorded = L"系统记录的Calverin安装目录";
    switch (match) {
    case OriginMatch::kOriginUnknown:
        return L"无法确定此卸载程序来自哪个目录，" + kept + RunTheEntrysUninstaller(installFolder);
    case OriginMatch::kFolderMissing:
        return recorded + L"【" + installFolder + L"】已不存在（可能已被移动、改名或删除），" + from + kept + L"若【" +
               origin.folder + L"】就是移动后的安装目录，请将它移回【" + installFolder +
               L"】后重新运行卸载程序，否则请手动卸载！";
    case OriginMatch::kUnreachable:
        return L"无法访问" + recorded + L"【" + installFolder + L"】，无法确认它就是此卸载程序所在的【" +
               origin.folder + L"】，" + kept + L"请在能访问该目录时重新运行卸载程序！";
    case OriginMatch::kUnconfirmed:
        return from + L"而" + recorded + L"是【" + installFolder +
               L"】，系统无法识别它们所在的磁盘卷，无法确认两者是同一目录，" + kept + L"请手动卸载！";
    // kSame and kOther share the final text; CheckFilesRemoval records kOtherCopy only with a
    // match other than kSame.
    case OriginMatch::kSame:
    case OriginMatch::kOther:
        break;
    }
    return from + L"而" + recorded + L"是【" + installFolder + L"】，两者不是同一目录，" + kept +
           RunTheEntrysUninstaller(installFolder);
}

}  // namespace

bool DeletePath(const std::wstring& path, const CPathOwners& owners)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // An absent path gives false here; DeleteListedItems then asks IsShownGone and does not count
    // it as deleted.
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    bool deleted = false;
    // A linked folder is removed as the link alone, so nothing behind it is touched.
    if (IsLink(attributes) && IsFolder(attributes)) {
        deleted = RemoveDirectoryW(path.c_str()) != FALSE;
    } else if (IsFolder(attributes)) {
        // The walk names whatever stayed that should have gone, the folder
        // itself included where the listing above does not show it gone:
        // what stands after a walk that named nothing is kept on purpose.
        std::vector<std::wstring> left;
        DeleteFolderTree(path, L"", owners, left);
        // Success needs both no leftovers and the folder gone; kept folders still standing make
        // this false, and the caller's HoldsOnlyKeptFolders then decides whether the path counts
        // as left.
        return left.empty() && GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES;
    } else {
        // DeleteFileW fails on a read-only file, so the flag is cleared first.
        if (attributes & FILE_ATTRIBUTE_READONLY)
            SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
        deleted = DeleteFileW(path.c_str()) != FALSE;
    }
    // A failed delete still counts as success when the listing shows the path gone.
    return deleted || IsShownGone(path);
}

ListedNames ReadListedNames(const std::string& listText)
{
    const Json::Value list = ParseList(listText);
    ListedNames read;
    // readable tells an unparsable list from an empty one, even though both leave names empty.
    read.readable = list.isArray();
    if (!read.readable)
        return read;
    read.names.reserve(list.size());
    for (Json::ArrayIndex index = 0; index < list.size(); ++index) {
        const std::string name = ListedName(list[index]);
        if (name.empty()) {
            // The index is 1-based: a failing third element gives 3, and the two names read before
            // it are never used, since callers refuse the whole list.
            read.damagedElement = index + 1;
            return read;
        }
        read.names.push_back(Utf8ToWide(name));
    }
    return read;
}

ListRemoval DeleteListedItems(const std::wstring& installFolder, const std::vector<std::wstring>& names,
                              const RecordedFolders& otherItems)
{
    // The owners decide for each path whether it belongs to the removed program or lies in a
    // folder recorded for another item.
    CPathOwners owners(installFolder, RemovalScope::kListedEntries);
    owners.AddOtherItemFolders(otherItems.folders, otherItems.readable);
    ListRemoval removal;
    std::vector<std::wstring> throughLinks;
    for (const std::wstring& name : names) {
        // A stop request ends the loop; names not yet reached are neither deleted nor reported as
        // left.
        if (CWindowMultiThreadManager::IsStopRequested())
            break;
        const std::wstring path = ResolveListedName(installFolder, name);
        if (path.empty()) {
            WRITE_LOG_FORMAT(L"skipped the listed name \"%s\": it leads outside the install folder", name.c_str());
            continue;
        }
        // Spelled in a path, the name reaches another (or none): the file
        // of that very name stays, and so does the one it would reach.
        if (!NameWindowsTrims(name).empty()) {
            WRITE_LOG_FORMAT(L"kept the listed name \"%s\": Windows would trim it to another name", name.c_str());
            removal.left.push_back(path);
            continue;
        }
        // Paths reached through a link are only collected here and are judged after the loop.
        if (PassesThroughLink(installFolder, path)) {
            WRITE_LOG_FORMAT(L"skipped the listed name \"%s\": it is reached through a link", name.c_str());
            throughLinks.push_back(path);
            continue;
        }
        const PathOwner owner = owners.OwnerOf(path);
        if (owner == PathOwner::kOtherItem) {
            WRITE_LOG_FORMAT(L"kept the listed name \"%s\": it lies in a game's or plug-in's folder", name.c_str());
            continue;
        }
        // Only paths owned by the removed item are deleted; one that fails, or that has another
        // owner, is reported left unless it is shown gone or holds only kept folders.
        if (owner == PathOwner::kRemovedItem && DeletePath(path, owners))
            ++removal.deleted;
        else if (!IsShownGone(path) && !HoldsOnlyKeptFolders(path, owners))
            removal.left.push_back(path);
    }
    // A link listed after the names behind it may have gone since: only what
    // the install folder still shows stayed.
    for (const std::wstring& path : throughLinks) {
        if (!IsShownGone(path))
            removal.behindLinks.push_back(path);
    }
    return removal;
}

FilesRemovalCheck CheckFilesRemoval(const UninstallEntry& entry, const std::wstring& listPath,
                                    const ProgramOrigin& origin, const RecordedFolders& otherItems)
{
    FilesRemovalCheck check;
    // names and otherItems are filled only when every check passes; DeleteInstalledFiles reads any
    // other outcome as a refusal.
    check.installFolder = InstallFolderOf(entry.uninstallString);
    if (check.installFolder.empty()) {
        WRITE_LOG_FORMAT(L"no install folder in the uninstall entry \"%s\": no listed file deleted",
                         entry.uninstallString.c_str());
        check.refusal.outcome = FilesOutcome::kNoInstallFolder;
        return check;
    }
    // The folder is compared by identity, so one renamed or replaced since the start does not
    // match.
    const OriginMatch match = MatchOrigin(origin, check.installFolder);
    if (match != OriginMatch::kSame) {
        WRITE_LOG_FORMAT(L"the uninstaller came from \"%s\", not surely from the install folder \"%s\": "
                         L"no file deleted",
                         origin.folder.c_str(), check.installFolder.c_str());
        check.refusal.outcome = FilesOutcome::kOtherCopy;
        check.refusal.origin = match;
        return check;
    }
    // Files are deleted only when the entry can go as well, so no entry stays behind pointing at
    // files that are gone.
    if (!MayDeleteRegKeyTree(HKEY_LOCAL_MACHINE, kUninstallEntryKey, entry.view)) {
        WRITE_LOG(L"the uninstall entry cannot be deleted: no listed file deleted");
        check.refusal.outcome = FilesOutcome::kEntryStays;
        return check;
    }
    ListedNames list = ReadListedNames(ReadFileToString(listPath));
    // A damaged element refuses the whole list, even though the names before it were read.
    if (list.damagedElement != 0) {
        WRITE_LOG_FORMAT(L"element %d of the list names nothing usable: no listed file deleted",
                         static_cast<int>(list.damagedElement));
        check.refusal.outcome = FilesOutcome::kDamagedList;
        check.refusal.damagedElement = list.damagedElement;
        return check;
    }
    // An unreadable list and an empty array both end here.
    if (list.names.empty()) {
        check.refusal.outcome = FilesOutcome::kNoList;
        return check;
    }
    if (!otherItems.readable) {
        WRITE_LOG(L"config.ini cannot be read: no listed file deleted");
        check.refusal.outcome = FilesOutcome::kItemsUnknown;
        return check;
    }
    check.names = std::move(list.names);
    check.otherItems = otherItems;
    return check;
}

FilesRemoval DeleteInstalledFiles(const FilesRemovalCheck& check, const RecordedFolders& recordedSince)
{
    // A refusal from the check passes through unchanged.
    if (check.refusal.outcome != FilesOutcome::kRemoved)
        return check.refusal;
    RecordedFolders otherItems = check.otherItems;
    // Recorded folders only add protection: if config.ini can no longer be read, the folders known
    // at the check still guard and the deletion goes on.
    if (recordedSince.readable)
        otherItems.folders.insert(otherItems.folders.end(), recordedSince.folders.begin(), recordedSince.folders.end());
    else
        WRITE_LOG(L"config.ini can no longer be read: the folders it recorded at the check are kept");
    ListRemoval removal = DeleteListedItems(check.installFolder, check.names, otherItems);
    // Either a left path or a path reached through a link makes the outcome kSomeLeft.
    if (!removal.left.empty() || !removal.behindLinks.empty())
        return FilesRemoval{FilesOutcome::kSomeLeft, std::move(removal.left), std::move(removal.behindLinks)};
    return FilesRemoval{};
}

std::wstring FilesRemovalMessage(const FilesRemoval& removal, const UninstallEntry& entry, const ProgramOrigin& origin)
{
    switch (removal.outcome) {
    case FilesOutcome::kRemoved:
        return std::wstring();
    case FilesOutcome::kOtherCopy:
        return OtherCopyMessage(removal.origin, origin, InstallFolderOf(entry.uninstallString));
    case FilesOutcome::kNoInstallFolder:
        return entry.uninstallString.empty()
                   ? L"没有找到Calverin的安装目录，没有删除任何文件，请手动卸载！"
                   : L"无法从【" + entry.uninstallString + L"】确定Calverin的安装目录，没有删除任何文件，请手动卸载！";
    case FilesOutcome::kEntryStays:
        return L"无法删除系统中Calverin的卸载信息，没有删除任何文件，请以管理员身份重新运行卸载程序！";
    case FilesOutcome::kNoList:
        return L"uninstall.dat文件无法读取或没有列出文件，没有删除任何文件，请手动卸载！";
    case FilesOutcome::kDamagedList:
        return L"uninstall.dat文件已损坏，其中第" + std::to_wstring(removal.damagedElement) +
               L"项无法读取，无法确定要删除哪些文件，没有删除任何文件，系统中的卸载信息也保留了，请手动卸载！";
    case FilesOutcome::kItemsUnknown:
        return L"无法读取Calverin的设置文件config.ini，无法确定哪些文件属于已安装的游戏或插件，没有删除任何文件。"
               L"请关闭使用它的程序后重新运行卸载程序！";
    case FilesOutcome::kSomeLeft:
        break;
    }
    // Left files and files behind links each get their own heading, with a blank line between them
    // when both occur.
    std::wstring text;
    if (!removal.left.empty())
        text = NamedPaths(L"以下文件没有删除，请关闭使用它们的程序后重新运行卸载程序：", removal.left);
    if (!removal.behindLinks.empty())
        text += (text.empty() ? L"" : L"\n\n") +
                NamedPaths(L"以下文件位于链接（联接或符号链接）之后，卸载程序不经过链接删除文件，没有删除：",
                           removal.behindLinks);
    return text;
}

std::wstring WhatStayed(const FilesRemoval& removal)
{
    if (removal.outcome == FilesOutcome::kRemoved)
        return std::wstring();
    if (removal.outcome != FilesOutcome::kSomeLeft)
        return kNothingDeleted;
    // kSomeLeft is set only when at least one of the two lists holds a path, so front() has an
    // element here.
    const std::wstring& first = removal.left.empty() ? removal.behindLinks.front() : removal.left.front();
    const size_t count = removal.left.size() + removal.behindLinks.size();
    // Two left paths and one behind a link name the first left path and a count of 3.
    return L"没有删除：" + first + (count > 1 ? L" 等" + std::to_wstring(count) + L"项" : L"");
}

bool DeleteDisplayShortcut(const UninstallEntry& entry)
{
    // No registered shortcut, or one already absent, leaves nothing to do; every way through
    // returns true.
    if (entry.displayShortcut.empty())
        return true;
    const std::wstring path = FullPath(entry.displayShortcut);
    const DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return true;
    // The shortcut must be named by an absolute path, be a plain file with the shortcut extension
    // and be reached through no link; anything else is logged and kept.
    const bool accepted = IsAbsoluteFolder(entry.displayShortcut) && !IsFolder(attributes) && !IsLink(attributes) &&
                          HasShortcutExtension(path) && !AbsolutePathPassesThroughLink(path);
    if (accepted)
        DeletePath(path, CPathOwners(GetFolderPart(path), RemovalScope::kListedEntries));
    else
        WRITE_LOG_FORMAT(L"refused to delete the registered shortcut \"%s\"", entry.displayShortcut.c_str());
    return true;
}

bool DeleteRegistryKeys(const UninstallEntry& entry)
{
    // The settings key under HKEY_CURRENT_USER is deleted whatever happens to the entry; only the
    // entry's deletion is reported.
    const bool entryDeleted = entry.found && DeleteRegKeyTree(HKEY_LOCAL_MACHINE, kUninstallEntryKey, entry.view);
    DeleteRegKeyTree(HKEY_CURRENT_USER, kClientSettingsKeyW, 0);
    return entryDeleted;
}

void DeleteStartMenuFolder()
{
    wchar_t startMenu[MAX_PATH] = {};
    // CSIDL_STARTMENU is the current user's Start menu; if it cannot be resolved, nothing is
    // deleted.
    if (SHGetSpecialFolderPathW(nullptr, startMenu, CSIDL_STARTMENU, FALSE))
        DeleteStartMenuShortcuts(std::wstring(startMenu) + L"\\" + kStartMenuFolderName);
}

void DeleteStartMenuShortcuts(const std::wstring& folder)
{
    // A linked folder is left alone completely, so nothing behind it is deleted.
    if (IsLink(GetFileAttributesW(folder.c_str())))
        return;
    for (const wchar_t* shortcut : kStartMenuShortcuts) {
        const std::wstring path = folder + L"\\" + shortcut;
        if (IsLinkedName(path))
            WRITE_LOG_FORMAT(L"refused to delete the Start-menu shortcut \"%s\": it is a link", path.c_str());
        else
            DeleteFileW(path.c_str());
    }
    // RemoveDirectoryW fails on a folder that is not empty, so any other files keep the folder in
    // place.
    RemoveDirectoryW(folder.c_str());
}
