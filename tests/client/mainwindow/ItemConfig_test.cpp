// An item's entries in the real config.ini of the test prefix: a value that
// does not fit is unreadable, never cut to what might name another folder.
#include "mainwindow/ItemConfig.h"
#include "services/SessionData.h"

#include <gtest/gtest.h>

#include <string>

// The folder "C:\<a...a>\" of 511 characters and a game's folder below it,
// 529 characters in all: cut at 511, it named exactly its parent.
TEST(ItemConfig, AValueLongerThanItsLimitIsUnreadableNotCut)
{
    const std::wstring config = g_sessionData.GetConfigIniPath();
    const std::wstring section = ConfigSection(L"game_", L"9201");
    const std::wstring parent = L"C:\\" + std::wstring(507, L'a') + L"\\";
    ASSERT_EQ(parent.size(), 511u);
    const struct
    {
        const wchar_t* key;
        std::wstring value, read;
    } cases[] = {
        {L"fits", parent, parent},
        {L"install_path", parent + L"MyGame-Longname01\\", L""},
        {L"one_over", parent + L"b", L""},
        {L"empty", L"", L""},
    };
    for (const auto& c : cases)
        ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), c.key, c.value.c_str(), config.c_str()));
    ASSERT_EQ(cases[1].value.size(), 529u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.size());
        EXPECT_EQ(ReadItemConfig(section, c.key), c.read);
    }
    EXPECT_EQ(ReadItemConfig(section, L"missing"), L"");
    WritePrivateProfileStringW(section.c_str(), nullptr, nullptr, config.c_str());
}
