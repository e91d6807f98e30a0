// The start's clean-up of run folders under TEMP (a scratch folder here):
// only folders named exactly as runs name their own, whose run has ended.
#include "services/RunFolders.h"

#include "EndedProcess.h"
#include "ScratchFolder.h"
#include "services/TextConvert.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr wchar_t kPrefix[] = L"CalverinUninstall-";

// Sets TEMP for the object's life.
class ScopedTemp
{
public:
    explicit ScopedTemp(const std::wstring& value)
    {
        wchar_t old[2048] = {};
        const DWORD length = GetEnvironmentVariableW(L"TEMP", old, 2048);
        if (length > 0 && length < 2048)
            m_old = std::wstring(old, length);
        SetEnvironmentVariableW(L"TEMP", value.c_str());
    }
    ~ScopedTemp() { SetEnvironmentVariableW(L"TEMP", m_old ? m_old->c_str() : nullptr); }
    ScopedTemp(const ScopedTemp&) = delete;
    ScopedTemp& operator=(const ScopedTemp&) = delete;

private:
    std::optional<std::wstring> m_old;
};

std::wstring g_claimed;
bool IsClaimed(const std::wstring& folder) { return fs::path(folder).filename() == fs::path(g_claimed).filename(); }

}  // namespace

// A run names its folder "<prefix><process id>-<n>": folders the user named
// alike (a backup, notes) stay with what they hold, as do the folders of a
// run still going, the kept one and one still in use.
TEST(RunFolders, OnlyEndedRunsFoldersOfTheirExactFormGo)
{
    ScratchFolder scratch;
    const std::wstring temp = scratch.File(L"temp");
    ASSERT_TRUE(CreateDirectoryW(temp.c_str(), nullptr));
    const DWORD ended = EndedProcessId();
    ASSERT_NE(ended, 0u);
    const std::wstring endedRun = kPrefix + std::to_wstring(ended);
    const std::wstring ownRun = kPrefix + std::to_wstring(GetCurrentProcessId());
    struct Case
    {
        std::wstring name;
        bool goes;
    } cases[] = {
        {endedRun + L"-0", true},
        {endedRun + L"-12", true},
        {ownRun + L"-0", false},
        {endedRun + L"-1", false},  // kept
        {endedRun + L"-2", false},  // still in use
        {L"CalverinUninstall-old", false},
        {L"CalverinUninstall-backup", false},
        {L"CalverinUninstall-2024 notes", false},
        {endedRun, false},
        {endedRun + L"-", false},
        {endedRun + L"-3 copy", false},
        {endedRun + L"-x", false},
        {kPrefix + std::wstring(L"0") + std::to_wstring(ended) + L"-0", false},
        {kPrefix + std::wstring(L"99999999999-0"), false},
    };
    for (const Case& c : cases) {
        const std::wstring folder = temp + L"\\" + c.name;
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << WideToUtf8(c.name);
        scratch.WriteFile(L"temp\\" + c.name + L"\\my notes.txt", "the user's");
    }
    g_claimed = temp + L"\\" + endedRun + L"-2";
    {
        const ScopedTemp setting(temp);
        RemoveEndedRunFolders(kPrefix, temp + L"\\" + endedRun + L"-1\\", &IsClaimed);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.name));
        const std::wstring notes = temp + L"\\" + c.name + L"\\my notes.txt";
        EXPECT_EQ(fs::exists(notes), !c.goes);
        EXPECT_EQ(fs::exists(temp + L"\\" + c.name), !c.goes);
    }
}
