#pragma once
// The client's settings as a test lays them out before the client reads them.

#include <string>

// Writes `value` as the client's REG_SZ setting `name` under HKCU.
void PutSetting(const char* name, const std::string& value);
