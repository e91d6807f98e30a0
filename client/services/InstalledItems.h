#pragma once
// Whether the items of a list reply show installed when their rows are first
// built. A list can hold thousands of items and every read of config.ini
// costs about as much as reading the whole file, so a list reads the names
// of its sections once, and only an item that has a section of its own is
// read further. Each outside launcher and each accelerator type is looked up
// once per list as well. A list is read on a worker, long before the window
// builds its rows; ProfileWrites() tells the window whether config.ini has
// changed since.

#include <cstdint>
#include <map>
#include <string>
#include <unordered_set>

#include "services/ItemRecords.h"

// config.ini marks the section installed and the install folder holds
// something.
bool IsMarkedInstalled(const std::wstring& section, const std::wstring& installFolder);

class CInstalledItems
{
public:
    // Reads config.ini's section names.
    CInstalledItems();
    CInstalledItems(const CInstalledItems&) = delete;
    CInstalledItems& operator=(const CInstalledItems&) = delete;

    // Games 13 and 16 are installed when their outside launcher is present.
    bool IsInstalled(const GameInfo& record);
    bool IsInstalled(const PluginInfo& record);
    bool IsInstalled(const JiasuqiInfo& record);
    // ProfileWrites() before config.ini was read.
    unsigned ProfileWritesRead() const { return m_profileWrites; }

private:
    bool HasSection(const std::wstring& section) const;
    bool IsLauncherGameInstalled(int number);

    unsigned m_profileWrites = 0;
    std::unordered_set<std::wstring> m_sections;  // lower case, as config.ini's names compare
    std::map<int, bool> m_launchers;              // by game number
    std::map<int32_t, bool> m_accelerators;       // by type
};
