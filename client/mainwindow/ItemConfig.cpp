/*
 * Reads and writes an item's values in the session's config.ini; a missing or unreadable value
 * reads as empty text, and a write reports failure.
 */
#include "mainwindow/ItemConfig.h"

#include "services/SessionData.h"

std::wstring ReadItemConfig(const std::wstring& section, const wchar_t* key)
{
    return ReadProfileValue(g_sessionData.GetConfigIniPath(), section, key).value_or(std::wstring());
}

bool WriteItemConfig(const std::wstring& section, const wchar_t* key, const std::wstring& value)
{
    return WriteProfileValue(g_sessionData.GetConfigIniPath(), section, key, value);
}
