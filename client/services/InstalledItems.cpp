/*
 * Answers whether a list item shows installed, using one CInstalledItems per list. Its constructor
 * records ProfileWrites() and then config.ini's section names in lower case. Each IsInstalled
 * overload checks that set before reading the item's own "installed" value and looking into its
 * install folder. Launcher games and accelerator types are answered by outside lookups kept in
 * maps, so many rows of one kind cost one lookup.
 */
#include "services/InstalledItems.h"

#include <windows.h>

#include <cwchar>
#include <cwctype>
#include <vector>

#include "services/AcceleratorPrograms.h"
#include "services/FileUtil.h"
#include "services/LauncherFiles.h"
#include "services/ProfileValue.h"
#include "services/SessionData.h"

namespace {

// The two games whose rows install an outside launcher.
constexpr int kNexonLauncherGame = 13;
constexpr int kReflectionLauncherGame = 16;

// Lower-cases each character with towlower, so "Game_5" and "game_5" find the same entry in
// m_sections.
std::wstring Lowered(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

}  // namespace

bool IsMarkedInstalled(const std::wstring& section, const std::wstring& installFolder)
{
    return GetPrivateProfileIntW(section.c_str(), L"installed", 0, g_sessionData.GetConfigIniPath().c_str()) == 1 &&
           !IsFolderEmpty(installFolder);
}

// m_profileWrites is taken in the initializer list, before the names are read, so a write that
// lands during the read still shows as a change.
CInstalledItems::CInstalledItems() : m_profileWrites(ProfileWrites())
{
    for (const std::wstring& name : ProfileSectionNames(g_sessionData.GetConfigIniPath()))
        m_sections.insert(Lowered(name));
}

bool CInstalledItems::HasSection(const std::wstring& section) const { return m_sections.count(Lowered(section)) != 0; }

bool CInstalledItems::IsLauncherGameInstalled(int number)
{
    // The first call for a number asks IsLauncherPresent; later calls return the stored answer.
    auto known = m_launchers.find(number);
    if (known == m_launchers.end()) {
        // Any number but 13 means Reflection; IsInstalled only passes 13 and 16.
        const OutsideLauncher launcher =
            number == kNexonLauncherGame ? OutsideLauncher::Nexon : OutsideLauncher::Reflection;
        known = m_launchers.emplace(number, IsLauncherPresent(launcher)).first;
    }
    return known->second;
}

bool CInstalledItems::IsInstalled(const GameInfo& record)
{
    // _wtoi gives 0 for an id without leading digits, which is neither launcher game.
    const int number = _wtoi(record.game_id.c_str());
    if (number == kNexonLauncherGame || number == kReflectionLauncherGame)
        return IsLauncherGameInstalled(number);
    const std::wstring section = ConfigSection(L"game_", record.game_id);
    // HasSection goes first, so an item with no section of its own costs no further config.ini
    // read.
    return HasSection(section) && IsMarkedInstalled(section, g_sessionData.GetGameInstallPath(number));
}

bool CInstalledItems::IsInstalled(const PluginInfo& record)
{
    const std::wstring section = ConfigSection(L"plugin_", record.plugins_id);
    return HasSection(section) &&
           IsMarkedInstalled(section, g_sessionData.GetPluginInstallPath(_wtoi(record.plugins_id.c_str())));
}

bool CInstalledItems::IsInstalled(const JiasuqiInfo& record)
{
    // Kept by record.type, so every accelerator of one type shares one IsAcceleratorInstalled
    // answer.
    auto known = m_accelerators.find(record.type);
    if (known == m_accelerators.end())
        known = m_accelerators.emplace(record.type, IsAcceleratorInstalled(record.type)).first;
    return known->second;
}
