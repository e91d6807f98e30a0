#include "uninstaller/RemovalSteps.h"

#include "services/FileUtil.h"
#include "services/FolderTree.h"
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
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool HasShortcutExtension(const std::wstring& path)
{
    return path.size() > 4 && SameFileName(path.substr(path.size() - 4), L".lnk");
}

Json::Value ParseList(const std::string& text)
{
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value list;
    std::string errors;
    // The reader throws, rather than fails, on nesting deeper than its limit:
    // such a list is as unreadable as one that is no JSON at all.
    try {
        if (!reader->parse(text.data(), text.data() + text.size(), &list, &errors) || !list.isArray())
            return Json::Value();
    } catch (const Json::Exception&) {
        return Json::Value();
    }
    return list;
}

// The element's "name", empty when the list ends at this element.
std::string ListedName(const Json::Value& list, Json::ArrayIndex index)
{
    if (!list.isValidIndex(index))
        return std::string();
    const Json::Value& element = list[index];
    if (!element.isObject())
        return std::string();
    const Json::Value& name = element["name"];
    return name.isString() ? name.asString() : std::string();
}

// True when all that is at the path is other items' folders and the folders
// that hold them: what the removal left on purpose.
bool HoldsOnlyKeptFolders(const std::wstring& path, const CPathOwners& owners)
{
    if (owners.OwnerOf(path) == PathOwner::kOtherItem)
        return true;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (!IsFolder(attributes) || IsLink(attributes))
        return false;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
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
    if (paths.size() > kNamedLeftovers)
        text += L"\n……共" + std::to_wstring(paths.size()) + L"项";
    return text;
}

std::wstring OtherCopyMessage(const ProgramOrigin& origin, const std::wstring& installFolder)
{
    const std::wstring kept = L"没有删除任何文件，系统中的卸载信息也保留了。";
    if (!origin.known)
        return L"无法确定此卸载程序来自哪个目录，" + kept + L"请运行Calverin安装目录【" + installFolder +
               L"】中的uninstall.exe卸载！";
    return L"此卸载程序来自【" + origin.folder + L"】，而系统记录的Calverin安装目录是【" + installFolder +
           L"】，两者不是同一目录，" + kept + L"请运行【" + installFolder + L"】中的uninstall.exe卸载！";
}

}  // namespace

bool DeletePath(const std::wstring& path, const CPathOwners& owners)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    if (IsLink(attributes) && IsFolder(attributes)) {
        RemoveDirectoryW(path.c_str());
    } else if (IsFolder(attributes)) {
        bool failed = false;
        DeleteFolderTree(path, L"", owners, failed);
    } else {
        if (attributes & FILE_ATTRIBUTE_READONLY)
            SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
        DeleteFileW(path.c_str());
    }
    return GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES;
}

ListRemoval DeleteListedItems(const std::wstring& installFolder, const std::string& listText,
                              const RecordedFolders& otherItems)
{
    CPathOwners owners(installFolder, RemovalScope::kListedEntries);
    owners.AddOtherItemFolders(otherItems.folders, otherItems.readable);
    const Json::Value list = ParseList(listText);
    ListRemoval removal;
    std::vector<std::wstring> throughLinks;
    for (Json::ArrayIndex index = 0; !CWindowMultiThreadManager::IsStopRequested(); ++index) {
        const std::string name = ListedName(list, index);
        if (name.empty())
            break;
        removal.listed = true;
        const std::wstring wideName = Utf8ToWide(name);
        const std::wstring path = ResolveListedName(installFolder, wideName);
        if (path.empty()) {
            WRITE_LOG_FORMAT(L"skipped the listed name \"%s\": it leads outside the install folder", wideName.c_str());
            continue;
        }
        if (PassesThroughLink(installFolder, path)) {
            WRITE_LOG_FORMAT(L"skipped the listed name \"%s\": it is reached through a link", wideName.c_str());
            throughLinks.push_back(path);
            continue;
        }
        const PathOwner owner = owners.OwnerOf(path);
        if (owner == PathOwner::kOtherItem) {
            WRITE_LOG_FORMAT(L"kept the listed name \"%s\": it lies in a game's or plug-in's folder", wideName.c_str());
            continue;
        }
        if (owner == PathOwner::kRemovedItem && DeletePath(path, owners))
            ++removal.deleted;
        else if (FileExists(path) && !HoldsOnlyKeptFolders(path, owners))
            removal.left.push_back(path);
    }
    // A link listed after the names behind it may have gone since: only what
    // the install folder still shows stayed.
    for (const std::wstring& path : throughLinks) {
        if (FileExists(path))
            removal.behindLinks.push_back(path);
    }
    return removal;
}

FilesRemoval DeleteInstalledFiles(const UninstallEntry& entry, const std::wstring& listPath,
                                  const ProgramOrigin& origin, const RecordedFolders& otherItems)
{
    const std::wstring installFolder = InstallFolderOf(entry.uninstallString);
    if (installFolder.empty()) {
        WRITE_LOG_FORMAT(L"no install folder in the uninstall entry \"%s\": no listed file deleted",
                         entry.uninstallString.c_str());
        return FilesRemoval{FilesOutcome::kNoInstallFolder};
    }
    if (!IsOriginFolder(origin, installFolder)) {
        WRITE_LOG_FORMAT(L"the uninstaller came from \"%s\", not from the install folder \"%s\": no file deleted",
                         origin.folder.c_str(), installFolder.c_str());
        return FilesRemoval{FilesOutcome::kOtherCopy};
    }
    if (!MayDeleteRegKeyTree(HKEY_LOCAL_MACHINE, kUninstallEntryKey, entry.view)) {
        WRITE_LOG(L"the uninstall entry cannot be deleted: no listed file deleted");
        return FilesRemoval{FilesOutcome::kEntryStays};
    }
    if (!otherItems.readable) {
        WRITE_LOG(L"config.ini cannot be read: no listed file deleted");
        return FilesRemoval{FilesOutcome::kItemsUnknown};
    }
    ListRemoval removal = DeleteListedItems(installFolder, ReadFileToString(listPath), otherItems);
    if (!removal.listed)
        return FilesRemoval{FilesOutcome::kNoList};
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
        return OtherCopyMessage(origin, InstallFolderOf(entry.uninstallString));
    case FilesOutcome::kNoInstallFolder:
        return entry.uninstallString.empty()
                   ? L"没有找到Calverin的安装目录，没有删除任何文件，请手动卸载！"
                   : L"无法从【" + entry.uninstallString + L"】确定Calverin的安装目录，没有删除任何文件，请手动卸载！";
    case FilesOutcome::kEntryStays:
        return L"无法删除系统中Calverin的卸载信息，没有删除任何文件，请以管理员身份重新运行卸载程序！";
    case FilesOutcome::kNoList:
        return L"uninstall.dat文件无法读取或没有列出文件，没有删除任何文件，请手动卸载！";
    case FilesOutcome::kItemsUnknown:
        return L"无法读取Calverin的设置文件config.ini，无法确定哪些文件属于已安装的游戏或插件，没有删除任何文件。"
               L"请关闭使用它的程序后重新运行卸载程序！";
    case FilesOutcome::kSomeLeft:
        break;
    }
    std::wstring text;
    if (!removal.left.empty())
        text = NamedPaths(L"以下文件没有删除，请关闭使用它们的程序后重新运行卸载程序：", removal.left);
    if (!removal.behindLinks.empty())
        text += (text.empty() ? L"" : L"\n\n") +
                NamedPaths(L"以下文件位于链接（联接或符号链接）之后，卸载程序不经过链接删除文件，没有删除：",
                           removal.behindLinks);
    return text;
}

bool DeleteDisplayShortcut(const UninstallEntry& entry)
{
    if (entry.displayShortcut.empty())
        return true;
    const std::wstring path = FullPath(entry.displayShortcut);
    const DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return true;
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
    const bool entryDeleted = entry.found && DeleteRegKeyTree(HKEY_LOCAL_MACHINE, kUninstallEntryKey, entry.view);
    DeleteRegKeyTree(HKEY_CURRENT_USER, kClientSettingsKeyW, 0);
    return entryDeleted;
}

void DeleteStartMenuFolder()
{
    wchar_t startMenu[MAX_PATH] = {};
    if (SHGetSpecialFolderPathW(nullptr, startMenu, CSIDL_STARTMENU, FALSE))
        DeleteStartMenuShortcuts(std::wstring(startMenu) + L"\\" + kStartMenuFolderName);
}

void DeleteStartMenuShortcuts(const std::wstring& folder)
{
    if (IsLink(GetFileAttributesW(folder.c_str())))
        return;
    for (const wchar_t* shortcut : kStartMenuShortcuts) {
        const std::wstring path = folder + L"\\" + shortcut;
        if (IsLinkedName(path))
            WRITE_LOG_FORMAT(L"refused to delete the Start-menu shortcut \"%s\": it is a link", path.c_str());
        else
            DeleteFileW(path.c_str());
    }
    RemoveDirectoryW(folder.c_str());
}
