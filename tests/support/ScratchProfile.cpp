/*
 * Points USERPROFILE at a "profile" folder inside a scratch folder for the object's life, makes
 * the folder tree that config.ini needs there, and restores the previous value on destruction.
 * Config writes first check that ConfigIniPath falls inside the scratch folder.
 */
#include "ScratchProfile.h"

#include "services/FileUtil.h"
#include "services/ItemFolderRecords.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

ScratchProfile::ScratchProfile()
{
    // 32768 characters is the largest value an environment variable can hold. A return of 0
    // (unset) leaves m_previous empty.
    std::vector<wchar_t> previous(32768);
    if (GetEnvironmentVariableW(L"USERPROFILE", previous.data(), static_cast<DWORD>(previous.size())) != 0)
        m_previous = previous.data();
    SetEnvironmentVariableW(L"USERPROFILE", m_scratch.File(L"profile").c_str());
    CreateFolderTree(GetFolderPart(ConfigIniPath()));
}

ScratchProfile::~ScratchProfile()
{
    // Passing nullptr removes the variable again when it was unset before.
    SetEnvironmentVariableW(L"USERPROFILE", m_previous.empty() ? nullptr : m_previous.c_str());
}

bool ScratchProfile::LinkOnHost(const std::wstring& path, const std::wstring& target)
{
    // File(L"") is the scratch root with its trailing backslash. The path must begin with it
    // exactly, case included, and the remainder is handed on as the name.
    const std::wstring root = m_scratch.File(L"");
    return path.compare(0, root.size(), root) == 0 && m_scratch.LinkOnHost(path.substr(root.size()), target);
}

void ScratchProfile::SetConfig(const wchar_t* section, const wchar_t* key, const std::wstring& value)
{
    // ASSERT returns from this void function, so nothing is written outside the scratch folder.
    ASSERT_TRUE(Holds(ConfigIniPath()));
    EXPECT_TRUE(WritePrivateProfileStringW(section, key, value.c_str(), ConfigIniPath().c_str()));
}

void ScratchProfile::AddFillerSections(int count)
{
    const std::wstring configIni = ConfigIniPath();
    ASSERT_TRUE(Holds(configIni));
    std::string text = ScratchFolder::ReadFile(configIni);
    for (int i = 0; i < count; ++i)
        text += "[calverin-test-filler-section-" + std::to_string(100000 + i) + "]\r\n";
    EXPECT_EQ(WriteStringToFile(text, configIni), 1);
}
