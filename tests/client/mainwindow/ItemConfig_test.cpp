// An item's entries in the real config.ini of the test prefix: a value that
// does not fit is unreadable, never cut to what might name another folder.
// The names of sections and keys, from a file of the test's own.
#include "mainwindow/ItemConfig.h"
#include "services/SessionData.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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

// The names of sections and of a section's keys come whole, however many:
// hundreds of them fill several times the first buffer that reads them.
TEST(ItemConfig, TheNamesOfSectionsAndKeysComeWholeHoweverMany)
{
    const ScratchFolder scratch;
    const std::wstring file = scratch.File(L"names.ini");
    const std::wstring prefix = L"names_" + std::wstring(40, L'n') + L"_";
    const std::wstring keyed = prefix + L"keys";
    constexpr int kCount = 300;  // about 15000 characters of names
    for (int i = 0; i < kCount; ++i) {
        const std::wstring name = prefix + std::to_wstring(i);
        ASSERT_TRUE(WritePrivateProfileStringW(name.c_str(), L"k", L"v", file.c_str()));
        ASSERT_TRUE(WritePrivateProfileStringW(keyed.c_str(), name.c_str(), L"v", file.c_str()));
    }
    const std::vector<std::wstring> sections = ProfileSectionNames(file);
    const std::vector<std::wstring> keys = ProfileKeyNames(file, keyed);
    ASSERT_EQ(sections.size(), static_cast<size_t>(kCount + 1));
    EXPECT_EQ(std::count(sections.begin(), sections.end(), keyed), 1);
    EXPECT_EQ(sections.back(), prefix + std::to_wstring(kCount - 1));
    ASSERT_EQ(keys.size(), static_cast<size_t>(kCount));
    EXPECT_EQ(keys.front(), prefix + L"0");
    EXPECT_EQ(keys.back(), prefix + std::to_wstring(kCount - 1));
    EXPECT_TRUE(ProfileKeyNames(file, prefix + L"none").empty());
    EXPECT_TRUE(ProfileSectionNames(scratch.File(L"missing.ini")).empty());
}
