// The built client ended from outside while its work is cut short, and
// started again: a download whose package answer brought its headers and no
// byte, and the Nexon launcher's installer still at work. Signed in by a
// saved token for a user whose accelerator account is bound, so that a
// download starts without the binding window. The next start shows each
// item as it is and finishes what it offers.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "DemoService.h"
#include "Driver.h"
#include "GamePageSteps.h"
#include "HeldLauncherInstaller.h"
#include "RefService.h"
#include "ScratchFolder.h"
#include "mainwindow/ItemRows.h"
#include "services/FileUtil.h"
#include "services/SessionData.h"

namespace {

const wchar_t kNexonGameSection[] = L"game_12";
const wchar_t kNexonLauncherSection[] = L"game_13";
const wchar_t kNexonKey[] = L"SOFTWARE\\Nexon Launcher";
const wchar_t kNexonInstaller[] = L"NexonLauncherSetup.exe";
// The Nexon launcher's row: the last of Iron Harbor's three games.
constexpr int kIronHarborGames = 3;
constexpr int kNexonLauncherRow = 2;

class CutShortRoad : public testing::Test
{
protected:
    void SetUp() override
    {
        RefService::Reset();
        Json::Value user;
        user["mobile"] = kUsername;
        user["software_username"] = "13900139000";
        user["software_id"] = "1";
        RefService::PutUser(user);
        RegDeleteTreeW(HKEY_CURRENT_USER, kNexonKey);
    }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, kNexonKey); }

    // No box of the client's is open.
    bool NoBox() const { return FindWindowW(L"CMsgBoxWnd", nullptr) == nullptr; }

    // The client, ended with the driver, goes before its folders and sections.
    OwnSections sections{{kXinghaiSection, kNexonGameSection, kNexonLauncherSection}};
    ScratchFolder folder;
    Driver driver;
    GamePageSteps steps{driver};
};

TEST_F(CutShortRoad, ADownloadThatTheExitStoppedBeforeItsFirstByteDownloadsAtTheNextStart)
{
    RefService::AddFault(RefService::Fault(kXinghaiPackage, "stall"));
    const std::wstring download = folder.File(L"下载") + L"\\";
    const std::wstring install = folder.File(L"游戏") + L"\\";
    const std::wstring package = download + L"xinghai_full.zip";
    driver.StartClient(kToken, kUsername);
    HWND main = driver.WaitForMainWindow();
    ASSERT_NO_FATAL_FAILURE(steps.OpenXinghaiPage(main, 1));
    const ItemSpot xinghai = GamePageSteps::Row(RowKind::kGame, L"game_list", 0, 2);
    steps.ClickRowChild(main, RowKind::kGame, xinghai, RowChild::kDownload);
    steps.ConfirmFolders(driver.WaitForDialog(L"CSetPathWnd"), download, install);
    WaitUntil(
        "the package's download", [] { return !Downloads(kXinghaiPackage).empty(); }, kWaitLimitMs);
    // Its headers came and its body does not.
    PumpFor(1000);

    EXPECT_EQ(driver.CloseClient(main), 0u);
    EXPECT_FALSE(FileExists(package)) << "nothing came, and nothing stays";
    EXPECT_EQ(ConfigValue(kXinghaiSection, L"partial_name"), L"");

    RefService::ClearFaults();
    driver.RestartClient();
    main = driver.WaitForMainWindow();
    ASSERT_NO_FATAL_FAILURE(steps.OpenXinghaiPage(main, 2));
    steps.ClickRowChild(main, RowKind::kGame, xinghai, RowChild::kDownload);
    HWND folders = driver.WaitForDialog(L"CSetPathWnd");
    driver.ClickControl(folders, L"selpath.xml", L"ok_btn");
    driver.WaitForWindowGone(folders, "the folder window");
    WaitUntil(
        "\"installed\" in config.ini, or a box",
        [this] { return ConfigValue(kXinghaiSection, L"installed") == L"1" || !NoBox(); }, kInstallLimitMs);
    EXPECT_TRUE(NoBox()) << "the download was refused";
    EXPECT_EQ(RefService::Header(Downloads(kXinghaiPackage).back(), "Range"), "") << "the package came whole";
    EXPECT_TRUE(FileExists(install + L"XingHai\\XingHai.exe"));
    EXPECT_EQ(driver.CloseClient(main), 0u);
}

// The installer runs on after the exit, and ends once the next start shows
// the launcher's row: the row shows the launcher installed, which is
// recorded, and the game that needs it takes the launcher row's folders.
TEST_F(CutShortRoad, ALauncherInstallerThatOutlivesTheClientIsFoundByTheNextStart)
{
    const std::wstring download = folder.File(L"Nexon下载") + L"\\";
    const std::wstring launcher = folder.File(L"Nexon Launcher");
    const std::wstring ini = g_sessionData.GetConfigIniPath();
    WritePrivateProfileStringW(kNexonLauncherSection, L"path", download.c_str(), ini.c_str());
    WritePrivateProfileStringW(kNexonLauncherSection, L"install_path", (folder.File(L"Nexon") + L"\\").c_str(),
                               ini.c_str());
    CHeldLauncherInstaller installer(launcher);
    driver.StartClient(kToken, kUsername);
    HWND main = driver.WaitForMainWindow();
    const DWORD firstClient = GetProcessId(driver.Process());
    ASSERT_NO_FATAL_FAILURE(steps.OpenCategoryPage(main, "Iron Harbor", 1));
    const ItemSpot row = GamePageSteps::Row(RowKind::kGame, L"game_list", kNexonLauncherRow, kIronHarborGames);
    steps.ClickRowChild(main, RowKind::kGame, row, RowChild::kDownload);
    HWND folders = driver.WaitForDialog(L"CSetPathWnd");
    driver.ClickControl(folders, L"selpath.xml", L"ok_btn");
    driver.WaitForWindowGone(folders, "the folder window");
    WaitUntil(
        "the launcher's installer",
        [firstClient] { return CHeldLauncherInstaller::IsRunning(kNexonInstaller, firstClient); }, kInstallLimitMs);

    EXPECT_EQ(driver.CloseClient(main), 0u);
    ASSERT_TRUE(CHeldLauncherInstaller::IsRunning(kNexonInstaller, firstClient))
        << "the installer ended with the client";

    driver.RestartClient();
    main = driver.WaitForMainWindow();
    ASSERT_NO_FATAL_FAILURE(steps.OpenCategoryPage(main, "Iron Harbor", 2));
    EXPECT_FALSE(steps.StatusShown(main, RowKind::kGame, row)) << "the launcher shows installed before it is";
    installer.LetGo();
    WaitUntil(
        "the installer's end",
        [firstClient] { return !CHeldLauncherInstaller::IsRunning(kNexonInstaller, firstClient); }, kWaitLimitMs);
    ASSERT_TRUE(FileExists(launcher + L"\\nexon_launcher.exe"));
    WaitUntil(
        "the launcher recorded as installed", [] { return ConfigValue(kNexonLauncherSection, L"installed") == L"1"; },
        kWaitLimitMs);
    WaitUntil(
        "the launcher's row shown installed", [&] { return steps.StatusShown(main, RowKind::kGame, row); },
        kWaitLimitMs);
    EXPECT_EQ(ConfigValue(kNexonGameSection, L"path"), download);
    EXPECT_TRUE(NoBox());
    EXPECT_EQ(driver.CloseClient(main), 0u);
}

}  // namespace
