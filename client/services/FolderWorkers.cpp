#include "services/FolderWorkers.h"

#include "services/FileUtil.h"
#include "services/InstallPlaces.h"
#include "services/SafeNames.h"
#include "services/UnpackedEntryList.h"

#include <tuple>
#include <utility>

namespace {

std::wstring LinkMessage(const std::wstring& folder)
{
    return L"【" + folder + L"】是指向别处的链接，没有删除任何文件，请手动删除！";
}

// What became of the game's own files, and what the user is told of it.
std::pair<RemovalResult, std::wstring> RemoveGameEntries(const FolderDeletionParam& removal, const CPathOwners& owners)
{
    std::wstring otherList;
    switch (RemoveUnpackedGame(removal.folder, removal.gameId, removal.keep, owners, &otherList)) {
    case UnpackedRemoval::kRemoved:
        return {RemovalResult::kAllGone, std::wstring()};
    case UnpackedRemoval::kSomeStayed:
        return {RemovalResult::kSomeStayed, DeleteFailedMessage(removal.folder)};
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
                                CPathOwners& owners, std::vector<std::wstring>& missing)
{
    PluginListFiles named = FilesOfPluginLists(removal.folder, lists);
    if (!named.unreadable.empty())
        return L"插件的文件清单【" + named.unreadable + L"】已损坏，无法确定【" + removal.folder +
               L"】里哪些是插件的文件，没有删除任何文件，请手动删除！";
    owners.LimitToNamedFiles(named.files, named.folders);
    missing = std::move(named.missing);
    return std::wstring();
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
// game's bundled add-ons in the plug-in folder below it): they stay. False,
// with the list, when one of them cannot be read: what it names is unknown.
bool AddFilesOfItemsAbove(const FolderDeletionParam& removal, CPathOwners& owners, std::wstring& unreadable)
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
        do {
            const std::wstring list = separated + found.cFileName;
            UnpackedEntries entries;
            if (ReadEntryList(list, entries) != EntryListState::kRead) {
                unreadable = list;
                FindClose(search);
                return false;
            }
            std::vector<std::wstring> files;
            for (const std::wstring& name : entries.files) {
                const std::wstring path = ResolveListedName(separated, name);
                if (!path.empty())
                    files.push_back(path);
            }
            owners.AddOtherItemFiles(files);
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    return true;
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
    std::wstring unreadableList;
    if (!AddFilesOfItemsAbove(removal, owners, unreadableList)) {
        end.message = L"文件清单【" + unreadableList + L"】已损坏，无法确定【" + removal.folder +
                      L"】里哪些是其他游戏的文件，没有删除任何文件，请手动删除！";
        return end;
    }
    std::vector<std::wstring> lists = removal.pluginLists;
    end.plugins = PluginsGoingWith(removal, lists);
    std::vector<std::wstring> missingLists;
    end.message = LimitToPluginFiles(removal, lists, owners, missingLists);
    if (!end.message.empty())
        return end;
    std::vector<std::wstring> left;
    if (!DeleteFolderTree(removal.folder, removal.keep, owners, left)) {
        end.message = L"【" + removal.folder + L"】已不是卸载前检查过的文件夹，没有删除任何文件，请手动删除！";
        return end;
    }
    if (!left.empty()) {
        end.result = RemovalResult::kSomeStayed;
        end.message = DeleteFailedMessage(removal.folder, left);
    } else if (!missingLists.empty()) {
        end.result = RemovalResult::kSomeStayed;
        end.message = L"没有找到插件的文件清单【" + missingLists.front() + L"】，无法确定【" + removal.folder +
                      L"】里哪些是它的文件，这些文件没有删除，请手动删除！";
    } else {
        end.result = RemovalResult::kAllGone;
    }
    return end;
}
