#include "mainwindow/ItemConfig.h"

#include <windows.h>

#include <cwchar>

#include "services/ProfileValue.h"
#include "services/SessionData.h"

std::wstring ConfigSection(const wchar_t* prefix, const std::wstring& id)
{
    return prefix + std::to_wstring(_wtoi(id.c_str()));
}

std::wstring ReadItemConfig(const std::wstring& section, const wchar_t* key)
{
    return ReadProfileValue(g_sessionData.GetConfigIniPath(), section, key).value_or(std::wstring());
}

bool WriteItemConfig(const std::wstring& section, const wchar_t* key, const std::wstring& value)
{
    return ::WritePrivateProfileStringW(section.c_str(), key, value.c_str(),
                                        g_sessionData.GetConfigIniPath().c_str()) != FALSE;
}
