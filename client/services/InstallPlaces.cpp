#include "services/InstallPlaces.h"

#include "services/AppFolder.h"
#include "services/FileUtil.h"
#include "services/ItemFolderRecords.h"
#include "services/PathOwners.h"
#include "services/SafeNames.h"

namespace {

std::wstring Named(const std::wstring& folder, const wchar_t* why) { return L"【" + folder + L"】" + why; }

// What the client itself writes below its folder: the picture cache, the
// updater's copy, the accelerators' installers. Anything else below it holds
// no file of the client's.
constexpr const wchar_t* kClientSubFolders[] = {L"cache", L"update", L"installers"};

// The client's folder, a folder holding it, or one of its own sub-folders or
// what lies in them.
bool IsClientsOwn(const std::wstring& folder)
{
    if (g_appFolder.empty())
        return false;
    if (IsSameOrBelowFolder(folder, g_appFolder))
        return true;
    for (const wchar_t* name : kClientSubFolders) {
        if (IsSameOrBelowFolder(g_appFolder + name, folder))
            return true;
    }
    return false;
}

}  // namespace

std::wstring TrimmedNameRefusal(const std::wstring& folder)
{
    const std::wstring trimmed = NameWindowsTrims(folder);
    if (trimmed.empty())
        return std::wstring();
    return L"【" + folder + L"】中的文件夹名“" + trimmed +
           L"”以“.”或空格结尾，Windows会去掉结尾的“."
           L"”和空格，文件将无法按同一个名称安装和卸载，请去掉它们或选择其他目录！";
}

std::wstring InstallFolderRefusal(const std::wstring& folder, ProfileReading reading)
{
    if (std::wstring trimmed = TrimmedNameRefusal(folder); !trimmed.empty())
        return trimmed;
    switch (RefusalOf(folder, reading)) {
    // A folder that is empty or relative names no place to ask about: the
    // download and the unpacking refuse it themselves.
    case PathOwner::kRemovedItem:
    case PathOwner::kNoFolder:
        break;
    case PathOwner::kRoot:
        return Named(folder, L"是磁盘根目录，请在其中选择或新建一个文件夹！");
    case PathOwner::kUser:
        return Named(folder, L"是用户的个人目录，请在其中选择或新建一个文件夹！");
    case PathOwner::kUnreadProfiles:
        return L"还无法确定" + Named(folder, L"是否包含用户的个人目录，请稍后再试！");
    default:
        return Named(folder, L"是系统或正在使用的目录，不能下载或安装到这里，请选择其他目录！");
    }
    if (IsClientsOwn(folder) || IsClientDataPlace(folder))
        return Named(folder, L"是Calverin客户端自己的目录，不能下载或安装到这里，请选择其他目录！");
    return std::wstring();
}

bool IsClientDataPlace(const std::wstring& folder)
{
    const std::wstring data = GetFolderPart(ConfigIniPath());
    return IsSameOrBelowFolder(data, folder) || IsSameOrBelowFolder(folder, data);
}
