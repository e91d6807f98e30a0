/*
 * Stores a test's setting for the client as a string value under the current user's calverin key.
 */
#include "ClientSettings.h"

#include "services/RegistryUtil.h"

#include <windows.h>

void PutSetting(const char* name, const std::string& value)
{
    WriteRegValue(HKEY_CURRENT_USER, "Software\\calverin", name, REG_SZ, value, static_cast<DWORD>(value.size()));
}
