// The daily limit of SMS codes, as the registry of the test prefix keeps it.

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>

#include "dialogs/SmsCodeLimit.h"
#include "services/RegistryUtil.h"
#include "services/TextConvert.h"

namespace {

// The two values as a test sets them; nullopt: the value is missing.
void Store(const char* name, const std::optional<std::string>& digits)
{
    // A missing value is made by deleting it, which is the first-run case, not the same as an
    // empty string.
    if (!digits) {
        DeleteRegValue(HKEY_CURRENT_USER, kClientSettingsKey, name);
        return;
    }
    // The length passed is the digits' character count, so "" writes an empty value rather than
    // deleting it.
    WriteRegValue(HKEY_CURRENT_USER, kClientSettingsKey, name, REG_SZ, *digits, static_cast<DWORD>(digits->size()));
}

std::string Read(const char* name)
{
    std::wstring text;
    // The value is read as wide text and turned back into UTF-8 so it compares directly with the
    // cases' narrow strings.
    ReadRegValue(HKEY_CURRENT_USER, Utf8ToWide(kClientSettingsKey), Utf8ToWide(name), REG_SZ, text);
    return WideToUtf8(text);
}

TEST(SmsCodeLimit, FiveCodesADayAcrossEveryWindow)
{
    const std::string today = std::to_string(TodayAsDateNumber());
    const std::string yesterday = std::to_string(TodayAsDateNumber() - 1);
    const std::string nextYear = std::to_string(TodayAsDateNumber() + 10000);
    struct Case
    {
        const char* name;
        std::optional<std::string> date, count;
        bool limitReached;
        std::string countAfterASend;  // "": nothing written
    } cases[] = {
        {"first run: no values", std::nullopt, std::nullopt, false, "1"},
        {"empty values", "", "", false, "1"},
        {"an earlier day restarts at one", yesterday, "5", false, "1"},
        {"a later day (the clock was ahead) restarts at one", nextYear, "5", false, "1"},
        {"today, four so far", today, "4", false, "5"},
        {"today, five: refused, nothing counted", today, "5", true, ""},
        {"today, beyond five", today, "9", true, ""},
        {"unreadable count counts as none", today, "x7", false, "1"},
    };
    // Each case writes both values before it checks anything, so no case depends on what the one
    // before it left.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Store("send_date", c.date);
        Store("send_count", c.count);
        EXPECT_EQ(IsCodeLimitReached(), c.limitReached);

        // This holds what was stored before the send, for example "5" or "9", so a refused send
        // can be checked against it.
        const std::string countBefore = Read("send_count");
        CountCodeSent();
        if (c.countAfterASend.empty()) {
            EXPECT_EQ(Read("send_count"), countBefore);
        } else {
            // Each counted send also rewrites the date, for example yesterday's "5" becomes
            // today's "1".
            EXPECT_EQ(Read("send_date"), today);
            EXPECT_EQ(Read("send_count"), c.countAfterASend);
        }
    }
    // Both values are removed so later runs start from the missing-values case.
    DeleteRegValue(HKEY_CURRENT_USER, kClientSettingsKey, "send_date");
    DeleteRegValue(HKEY_CURRENT_USER, kClientSettingsKey, "send_count");
}

}  // namespace
