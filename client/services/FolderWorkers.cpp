#include "services/FolderWorkers.h"

#include "services/FileUtil.h"
#include "services/InstallPlaces.h"
#include "services/RemovalStop.h"
#include "services/SafeNames.h"
#include "services/UnpackedEntryList.h"

#include <algorithm>
#include <cstddef>
#include <tuple>
#include <utility>

namespace {

std::wstring LinkMessage(const std::wstring& folder)
{
    return L"【" + folder + L"】是指向别处的链接，没有删除任何文件，请手动删除！";
}

// A removal stopped before its first deletion took nothing.
std::wstring StoppedFirstMessage(const std::wstring& folder)
{
    return L"【" + folder + L"】的卸载在删除文件之前就被中断了，没有删除任何文件，可再次点击“查看”→“我要卸载”！";
}

// What became of the game's own files, and what the user is told of it.
std::pair<RemovalResult, std::wstring> RemoveGameEntries(const FolderDeletionParam& removal, const CPathOwners& owners)
{
    std::wstring otherList;
    std::vector<std::wstring> stayed;
    switch (RemoveUnpackedGame(removal.folder, removal.gameId, removal.keep, owners, &otherList, &stayed)) {
    case UnpackedRemoval::kRemoved:
        return {RemovalResult::kAllGone, std::wstring()};
    case UnpackedRemoval::kSomeStayed:
        return {RemovalResult::kListedStayed, DeleteFailedMessage(removal.folder, stayed)};
    case UnpackedRemoval::kStopped:
        return {RemovalResult::kListedStayed, RemovalStoppedMessage(removal.folder, stayed.size())};
    case UnpackedRemoval::kStoppedFirst:
        return {RemovalResult::kNothingRemoved, StoppedFirstMessage(removal.folder)};
    case UnpackedRemoval::kListUnreadable:
        return {RemovalResult::kNothingRemoved,
                L"游戏的文件清单【" + EntryListPath(removal.folder, removal.gameId) +
                    L"】已损坏，无法确定哪些是游戏的文件，没有删除任何文件，请手动删除！"};
    case UnpackedRemoval::kFolderIsLink:
        return {RemovalResult::kNothingRemoved, LinkMessage(removal.folder)};
    case UnpackedRemoval::kOtherListUnreadable:
        return {RemovalResult::kNothingRemoved, L"文件清单【" + otherList + L"】已损坏，无法确定【" + removal.folder +
                                                    L"】里哪些是其他游戏或插件的文件，没有删除任何文件，请手动删除！"};
    case UnpackedRemoval::kNoList:
        return {RemovalResult::kSomeStayed,
                L"没有找到游戏的文件清单【" + EntryListPath(removal.folder, removal.gameId) + L"】，无法确定【" +
                    removal.folder + L"】里哪些是游戏的文件，没有删除任何文件，请手动删除游戏的文件！"};
    case UnpackedRemoval::kUnknown:
        break;
    }
    return {RemovalResult::kNothingRemoved,
            L"无法确定【" + removal.folder + L"】里哪些是游戏的文件，没有删除任何文件，请手动删除！"};
}

}  // namespace

std::wstring DeleteFailedMessage(const std::wstring& folder, const std::vector<std::wstring>& left)
{
    // The box names at most this many of what stayed.
    constexpr size_t kNamedLeftovers = 10;
    std::wstring text = L"【" + folder + L"】里面有部分文件删除失败，请手动删除！";
    for (size_t index = 0; index < left.size() && index < kNamedLeftovers; ++index) {
        const std::wstring shown = CanonicalPath(left[index]);
        text += L"\n" + (shown.empty() ? left[index] : shown);
    }
    if (left.size() > kNamedLeftovers)
        text += L"\n……共" + std::to_wstring(left.size()) + L"项";
    return text;
}

std::wstring RemovalStoppedMessage(const std::wstring& folder, size_t filesLeft)
{
    const std::wstring left = filesLeft == 0 ? L"" : L"还有" + std::to_wstring(filesLeft) + L"个文件没有删除，";
    return L"【" + folder + L"】的卸载没有完成就被中断了，" + left + L"可再次点击“查看”→“我要卸载”继续卸载！";
}

std::wstring RemovalNotStartedMessage(const std::wstring& folder)
{
    return L"【" + folder + L"】的删除没能开始，没有删除任何文件，请稍后再试！";
}

bool WaitForProcessEnd(HANDLE process)
{
    const HANDLE stop = CWindowMultiThreadManager::GetStopEvent();
    const HANDLE handles[2] = {process, stop};
    const DWORD result = WaitForMultipleObjects(stop ? 2 : 1, handles, FALSE, INFINITE);
    return result != WAIT_OBJECT_0 + 1;
}

bool HoldsProgramFolder(const std::wstring& folder) { return IsSameOrBelowFolder(folder, GetModuleFolder()); }

namespace {

std::wstring RefusalText(const std::wstring& folder, PathOwner owner)
{
    const std::wstring named = L"【" + folder + L"】";
    switch (owner) {
    case PathOwner::kRemovedItem:
        break;
    case PathOwner::kNoFolder:
        return folder.empty() ? L"没有记录安装目录，无法删除！" : named + L"不是完整的路径，无法删除！";
    case PathOwner::kRoot:
        return named + L"是磁盘的根目录，无法删除！";
    case PathOwner::kCurrentFolder:
        return named + L"是或包含程序的当前目录，无法删除！";
    case PathOwner::kSystem:
    case PathOwner::kUser:
        return named + L"是或包含系统或用户的文件夹，无法删除！";
    case PathOwner::kUnknownItems:
        return L"无法读取设置文件config.ini，无法确定" + named + L"里哪些是其他游戏或插件的文件，没有删除任何文件！";
    case PathOwner::kOtherItem:
        return named + L"也是其他游戏或插件的目录，无法删除！";
    case PathOwner::kRunningTask:
        return named + L"正在安装，请等待安装完成后再试！";
    case PathOwner::kUnreadProfiles:
        return L"还无法确定" + named + L"是否包含用户的文件夹，没有删除任何文件，请稍后再试！";
    }
    if (HoldsProgramFolder(folder))
        return named + L"是或包含Calverin的程序目录，无法删除！";
    return IsClientDataPlace(folder) ? named + L"是或包含Calverin的设置目录，无法删除！" : std::wstring();
}

// Another installed game at or above the folder whose list is missing (an
// older client's install) may own any file there, the listed ones too.
std::wstring UnlistedGameAbove(const FolderDeletionParam& removal)
{
    for (const std::wstring& list : removal.otherGameLists) {
        UnpackedEntries entries;
        const std::wstring folder = GetFolderPart(list);
        if (IsSameOrBelowFolder(folder, removal.folder) && ReadEntryList(list, entries) == EntryListState::kMissing)
            return folder;
    }
    return std::wstring();
}

// The plug-ins' files go, nothing else: the user's own files and a game's
// that lists nothing stay. Empty when the removal may go on; else the
// message of a removal that took nothing.
std::wstring LimitToPluginFiles(const FolderDeletionParam& removal, const std::vector<std::wstring>& lists,
                                CPathOwners& owners, PluginListFiles& named)
{
    named = FilesOfPluginLists(removal.folder, lists);
    if (!named.unreadable.empty())
        return L"插件的文件清单【" + named.unreadable + L"】已损坏，无法确定【" + removal.folder +
               L"】里哪些是插件的文件，没有删除任何文件，请手动删除！";
    if (!owners.LimitToNamedFiles(named.files, named.folders))
        return StoppedFirstMessage(removal.folder);
    return std::wstring();
}

using PathSet = std::set<std::wstring, FileNameLess>;

// A file whose folder says it is not there; one that cannot be asked may be.
bool IsSurelyMissing(const std::wstring& file)
{
    if (GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES)
        return false;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Whether the file (verbatim) is among what the walk left, or is there in a
// folder that it left (one it could not list, or did not reach), up to the
// removed folder itself (verbatim, that long).
bool LeftWith(const PathSet& left, const std::wstring& file, size_t folderLength)
{
    if (left.count(file) != 0)
        return true;
    for (std::wstring folder = file;;) {
        const size_t separator = folder.find_last_of(L'\\');
        if (folder.size() <= folderLength || separator == std::wstring::npos || separator < folderLength)
            return false;
        folder.resize(separator);
        if (left.count(folder) != 0)
            return !IsSurelyMissing(file);
    }
}

// The plug-in whose list it is, by its name "calverin_plugin_<id>.dat"; -1
// for another name.
int PluginOfList(const std::wstring& list)
{
    const std::wstring prefix = L"calverin_plugin_";
    const std::wstring name = GetFileNamePart(list);
    const int id = name.size() > prefix.size() ? _wtoi(name.c_str() + prefix.size()) : -1;
    return id >= 0 && SameFileName(PluginEntryListPath(GetFolderPart(list), static_cast<uint32_t>(id)), list) ? id : -1;
}

// The removed folder's empty folders from the list's up, once the list went.
void RemoveFoldersEmptiedByList(const std::wstring& list, const std::wstring& removedFolder)
{
    for (std::wstring folder = GetFolderPart(list); IsSameOrBelowFolder(removedFolder, folder, Sameness::kCertain);
         folder = GetFolderPart(folder)) {
        if (IsLink(GetFileAttributesW(VerbatimPath(folder).c_str())) || !RemoveDirectoryW(VerbatimPath(folder).c_str()))
            return;
    }
}

// Every list whose files all went goes, with the folders that it alone held;
// one that names a file that stayed stays, and with it its plug-in. Gives
// the plug-ins staying; filesLeft counts the listed files that stayed.
std::set<int> SettleLists(const std::wstring& removedFolder, const std::vector<ListedFiles>& lists,
                          const std::vector<std::wstring>& left, size_t& filesLeft)
{
    PathSet leftPaths;
    for (const std::wstring& path : left)
        leftPaths.insert(VerbatimPath(path));
    const size_t folderLength = VerbatimPath(removedFolder).size();
    std::set<int> staying;
    filesLeft = 0;
    for (const ListedFiles& listed : lists) {
        const size_t stayed =
            static_cast<size_t>(std::count_if(listed.files.begin(), listed.files.end(), [&](const std::wstring& file) {
                return LeftWith(leftPaths, VerbatimPath(file), folderLength);
            }));
        filesLeft += stayed;
        if (stayed != 0) {
            if (const int id = PluginOfList(listed.list); id >= 0)
                staying.insert(id);
        } else if (DeleteEntryList(listed.list)) {
            RemoveFoldersEmptiedByList(listed.list, removedFolder);
        }
    }
    return staying;
}

// The worker's own answer: the profiles as they are now.
CPathOwners OwnersOf(const FolderDeletionParam& removal)
{
    CPathOwners owners(removal.folder,
                       removal.mode == RemovalMode::kWholeFolder ? RemovalScope::kWholeFolder
                                                                 : RemovalScope::kListedEntries,
                       ProfileReading::kAnew);
    owners.AddOtherItemFolders(removal.otherItems.folders, removal.otherItems.readable);
    owners.AddTaskFolders(removal.taskFolders);
    return owners;
}

// A folder of a volume that the system cannot name is never surely the one
// checked, so its tree never goes: said before anything is asked of it.
bool IsOnUnnamedVolume(const std::wstring& folder)
{
    FileIdentity identity;
    return IdentityOf(VerbatimPath(folder), identity) && identity.volume == 0;
}

// The other installed plug-ins whose folder is, as surely as the file system
// tells, the removed folder or lies in it: they go with it. Their lists join
// the removal's.
std::set<int> PluginsGoingWith(const FolderDeletionParam& removal, std::vector<std::wstring>& lists)
{
    std::set<int> going;
    for (const auto& [id, folder] : removal.otherPlugins) {
        if (!IsSameOrBelowFolder(removal.folder, folder, Sameness::kCertain))
            continue;
        going.insert(id);
        const std::wstring list = PluginEntryListPath(folder, static_cast<uint32_t>(id));
        if (!list.empty())
            lists.push_back(list);
    }
    return going;
}

// The games' lists in a folder recorded for another item at or above the
// removed one name that game's files, which may lie in the removed folder (a
// game's bundled add-ons in the plug-in folder below it): they stay. Empty
// when the removal may go on; else the message of a removal that took
// nothing: one of the lists cannot be read (what it names is unknown), or the
// worker was asked to stop.
std::wstring AddFilesOfItemsAbove(const FolderDeletionParam& removal, CPathOwners& owners)
{
    for (const std::wstring& recorded : removal.otherItems.folders) {
        if (!IsSameOrBelowFolder(recorded, removal.folder))
            continue;
        const std::wstring folder = FullPath(recorded);
        const std::wstring separated = folder.empty() || IsPathSeparator(folder.back()) ? folder : folder + L"\\";
        WIN32_FIND_DATAW found;
        const HANDLE search = FindFirstFileW((separated + L"calverin_game_*.dat").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            continue;
        std::wstring message;
        do {
            const std::wstring list = separated + found.cFileName;
            UnpackedEntries entries;
            if (ReadEntryList(list, entries) != EntryListState::kRead) {
                message = L"文件清单【" + list + L"】已损坏，无法确定【" + removal.folder +
                          L"】里哪些是其他游戏的文件，没有删除任何文件，请手动删除！";
                break;
            }
            std::vector<std::wstring> files;
            for (const std::wstring& name : entries.files) {
                const std::wstring path = ResolveListedName(separated, name);
                if (!path.empty())
                    files.push_back(path);
            }
            if (!owners.AddOtherItemFiles(files)) {
                message = StoppedFirstMessage(removal.folder);
                break;
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
        if (!message.empty())
            return message;
    }
    return std::wstring();
}

}  // namespace

std::wstring RemovalRefusal(const std::wstring& folder) { return RefusalText(folder, RefusalOf(folder)); }

CRemovalOutcome::CRemovalOutcome() : m_closed(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

CRemovalOutcome::~CRemovalOutcome()
{
    if (m_closed)
        CloseHandle(m_closed);
}

void CRemovalOutcome::Set(const RemovalEnd& end) { m_end = end; }

void CRemovalOutcome::Close()
{
    if (m_closed)
        SetEvent(m_closed);
}

bool CRemovalOutcome::IsClosed() const { return m_closed && WaitForSingleObject(m_closed, 0) == WAIT_OBJECT_0; }

std::optional<RemovalEnd> CRemovalOutcome::End() const { return IsClosed() ? m_end : std::nullopt; }

RemovalEnd RemoveAndLeaveOutcome(const FolderDeletionParam& removal)
{
    struct Closing
    {
        CRemovalOutcome* outcome;
        ~Closing()
        {
            if (outcome)
                outcome->Close();
        }
    } const closing{removal.outcome.get()};
    RemovalEnd end = RemoveInstalledItem(removal);
    if (removal.outcome)
        removal.outcome->Set(end);
    return end;
}

RemovalEnd RemoveInstalledItem(const FolderDeletionParam& removal)
{
    const CRemovalPace pace;
    // Asked here only: placing the folders may take long (a share that
    // does not answer), which the window must not wait for.
    CPathOwners owners = OwnersOf(removal);
    RemovalEnd end{removal.removal, removal.folder, RemovalResult::kNothingRemoved,
                   RefusalText(removal.folder, owners.OwnerOfOwnFolder())};
    if (!end.message.empty())
        return end;
    if (removal.mode == RemovalMode::kGameEntries) {
        if (const std::wstring unlisted = UnlistedGameAbove(removal); !unlisted.empty()) {
            end.message = L"【" + unlisted + L"】里另有一个游戏没有文件清单，无法确定【" + removal.folder +
                          L"】里哪些文件也是它的，没有删除任何文件，请先卸载那个游戏或手动删除！";
            return end;
        }
        std::tie(end.result, end.message) = RemoveGameEntries(removal, owners);
        return end;
    }
    // A link goes nowhere near what it leads to, nor does it go alone while
    // the row would say that the item is gone.
    if (IsLink(GetFileAttributesW(VerbatimPath(removal.folder).c_str()))) {
        end.message = LinkMessage(removal.folder);
        return end;
    }
    if (IsOnUnnamedVolume(removal.folder)) {
        end.message = L"【" + removal.folder +
                      L"】所在的磁盘没有卷序列号，无法确认要删除的是哪个文件夹，没有删除任何文件，请手动删除！";
        return end;
    }
    end.message = AddFilesOfItemsAbove(removal, owners);
    if (!end.message.empty())
        return end;
    std::vector<std::wstring> lists = removal.pluginLists;
    end.plugins = PluginsGoingWith(removal, lists);
    PluginListFiles named;
    end.message = LimitToPluginFiles(removal, lists, owners, named);
    if (!end.message.empty())
        return end;
    std::vector<std::wstring> left;
    size_t filesLeft = 0;
    size_t reached = 0;
    // The lists go last, and only where what they name went.
    const auto settle = [&] { end.pluginsStaying = SettleLists(removal.folder, named.lists, left, filesLeft); };
    if (!DeleteFolderTree(removal.folder, removal.keep, owners, left, settle, reached)) {
        end.message = L"【" + removal.folder + L"】已不是卸载前检查过的文件夹，没有删除任何文件，请手动删除！";
        return end;
    }
    // Cut short is what the walk did not reach, whenever the stop came: one
    // after the walk cut nothing short. What the walk reached and could not
    // delete is a failure; what it did not reach is none, and where no list
    // names it, it would have stayed anyway.
    const bool stopped = reached < left.size();
    const std::vector<std::wstring> failed(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(reached));
    if (!end.pluginsStaying.empty()) {
        end.result = RemovalResult::kListedStayed;
        end.message =
            stopped ? RemovalStoppedMessage(removal.folder, filesLeft) : DeleteFailedMessage(removal.folder, left);
    } else if (!failed.empty()) {
        end.result = RemovalResult::kSomeStayed;
        end.message = DeleteFailedMessage(removal.folder, failed);
    } else if (!named.missing.empty()) {
        end.result = RemovalResult::kSomeStayed;
        end.message = L"没有找到插件的文件清单【" + named.missing.front() + L"】，无法确定【" + removal.folder +
                      L"】里哪些是它的文件，这些文件没有删除，请手动删除！";
    } else {
        end.result = RemovalResult::kAllGone;
        end.message.clear();
    }
    return end;
}
