// The built client ended while it removes a large game, driven from
// outside: signed in by a saved token, 星海征途 installed with 20,000 files,
// "查看" and "我要卸载", then the exit and, while the removal still runs, the
// client started again. From the tray menu, with the password window opened
// over the main window: the windows of the ending client go on answering (or
// go), the removal is recorded, and the second start comes up with a working
// client. By a close from outside, with several starts: exactly one of them
// becomes the next client.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "AnswerWatch.h"
#include "ClientProgram.h"
#include "Driver.h"
#include "GamePageSteps.h"
#include "ProcessWindows.h"
#include "RefService.h"
#include "ScratchFolder.h"
#include "services/FileUtil.h"
#include "services/RunningClient.h"
#include "services/SessionData.h"
#include "services/UnpackedEntryList.h"

namespace {

// The demo user, with no accelerator account bound.
const char kToken[] = "5f0c2a9e7b1d4c38a6e2f9d1b0c7a345";
const char kUsername[] = "13800138000";
const wchar_t kXinghaiSection[] = L"game_101";
constexpr uint32_t kXinghaiId = 101;
constexpr int kFolders = 200;
constexpr int kFilesPerFolder = 100;
// The user starts the client again this long after the exit.
constexpr DWORD kSecondStartAfterMs = 1500;
// Far past an answer of a window that handles its messages, even on a loaded
// machine, and far below the time the removal of 20,000 files takes: a
// window that waits for the removal stays silent past it.
constexpr DWORD kAnswerBoundMs = 5000;
// The ending client's waits and the second start's, with room to come up.
constexpr DWORD kEndLimitMs = kEndingClientWaitMs + kWaitLimitMs;
// Starts that come while the client ends, this far apart.
constexpr int kStartsDuringExit = 3;
constexpr DWORD kStartsApartMs = 400;

std::wstring GameFile(int folder, int file)
{
    return L"d" + std::to_wstring(folder) + L"\\" + std::to_wstring(file) + L".pak";
}

// The game's files and its entry list, as its unpacking leaves them.
void InstallManyFiles(const std::wstring& install)
{
    UnpackedEntries listed;
    for (int folder = 0; folder < kFolders; ++folder) {
        CreateFolderTree(install + L"d" + std::to_wstring(folder));
        for (int file = 0; file < kFilesPerFolder; ++file) {
            const std::wstring name = GameFile(folder, file);
            const HANDLE written =
                CreateFileW((install + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
            ASSERT_NE(written, INVALID_HANDLE_VALUE);
            CloseHandle(written);
            listed.files.push_back(name);
        }
    }
    ASSERT_TRUE(AddToEntryList(EntryListPath(install, kXinghaiId), listed));
}

// The game installed in folder's "星海" and the client begun to remove it:
// main is its main window once the first file has gone.
void BeginLongRemoval(Driver& driver, const ScratchFolder& folder, HWND& main)
{
    const std::wstring install = folder.File(L"星海") + L"\\";
    ASSERT_NO_FATAL_FAILURE(InstallManyFiles(install));
    const std::wstring ini = g_sessionData.GetConfigIniPath();
    WritePrivateProfileStringW(kXinghaiSection, L"path", (folder.File(L"下载") + L"\\").c_str(), ini.c_str());
    WritePrivateProfileStringW(kXinghaiSection, L"install_path", install.c_str(), ini.c_str());
    WritePrivateProfileStringW(kXinghaiSection, L"installed", L"1", ini.c_str());

    GamePageSteps steps{driver};
    driver.StartClient(kToken, kUsername);
    main = driver.WaitForMainWindow();
    ASSERT_NO_FATAL_FAILURE(steps.OpenXinghaiPage(main, 1));
    const ItemSpot xinghai = GamePageSteps::Row(RowKind::kGame, L"game_list", 0, 2);
    steps.ClickRowChild(main, RowKind::kGame, xinghai, RowChild::kView);
    HWND view = driver.WaitForDialog(L"CViewPathWnd");
    driver.ClickControl(view, L"viewpath.xml", L"unstall_btn");
    driver.WaitForWindowGone(view, "the folder view");
    WaitUntil(
        "the removal under way", [&] { return !FileExists(install + GameFile(0, 0)); }, kWaitLimitMs);
}

// Starts that come while the client ends all wait for its end; the first to
// go on becomes the next client and each later one brings that one forward.
TEST(ExitRoad, StartsDuringAnExitYieldExactlyOneClient)
{
    RefService::Reset();
    OwnSections sections{{kXinghaiSection}};
    ScratchFolder folder;
    const std::wstring lastFile = folder.File(L"星海") + L"\\" + GameFile(kFolders - 1, kFilesPerFolder - 1);
    Driver driver;
    HWND main = nullptr;
    ASSERT_NO_FATAL_FAILURE(BeginLongRemoval(driver, folder, main));

    PostMessageW(main, WM_CLOSE, 0, 0);
    std::vector<HANDLE> starts;
    for (int start = 0; start < kStartsDuringExit; ++start) {
        PumpFor(kStartsApartMs);
        starts.push_back(driver.StartAgain());
    }
    EXPECT_TRUE(FileExists(lastFile)) << "the removal had ended before the last start";
    EXPECT_EQ(driver.WaitForExit("the close during the removal", kEndLimitMs), 0u);

    // Each start ends, or shows a main window of its own.
    std::vector<HWND> clients;
    WaitUntil(
        "each start's end or its main window",
        [&] {
            clients.clear();
            for (HANDLE start : starts) {
                if (WaitForSingleObject(start, 0) == WAIT_OBJECT_0)
                    continue;
                const HWND window = VisibleWindowOf(GetProcessId(start), L"CMainWnd");
                if (window == nullptr)
                    return false;
                clients.push_back(window);
            }
            return true;
        },
        kEndLimitMs);
    ASSERT_EQ(clients.size(), 1u) << "clients that came up of " << kStartsDuringExit << " starts";
    for (HANDLE start : starts) {
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(start, &code);
        EXPECT_TRUE(code == 0 || code == STILL_ACTIVE) << code;
    }
    EXPECT_TRUE(StaysEnabled(clients[0], kPageSteadyMs)) << "the client's window does not settle";
    EXPECT_EQ(Driver::TrayIconCount(), 1);
    DWORD clientId = 0;
    GetWindowThreadProcessId(clients[0], &clientId);
    for (HANDLE start : starts) {
        if (GetProcessId(start) == clientId)
            EXPECT_EQ(CloseClient(clients[0], start), 0u);
    }
}

TEST(ExitRoad, AnExitDuringALongRemovalLeavesNoWindowSilentAndASecondStartComesUp)
{
    RefService::Reset();
    OwnSections sections{{kXinghaiSection}};
    ScratchFolder folder;
    const std::wstring install = folder.File(L"星海") + L"\\";
    const std::wstring lastFile = install + GameFile(kFolders - 1, kFilesPerFolder - 1);
    Driver driver;
    HWND main = nullptr;
    ASSERT_NO_FATAL_FAILURE(BeginLongRemoval(driver, folder, main));

    // The password window over the main window, as a user may have it open.
    WaitUntilEnabled(main, "the game page after the removal began");
    driver.ClickControl(main, L"main.xml", L"user_btn");
    PumpFor(300);
    driver.ClickControl(main, L"main.xml", L"usermenu_setpsd");
    HWND password = driver.WaitForDialog(L"CSetPsdWnd");
    ASSERT_TRUE(FileExists(lastFile)) << "the removal ended before the exit could come";

    AnswerWatch mainWatch(main), passwordWatch(password);
    driver.OpenTrayMenu();
    driver.PressKey(main, VK_END);
    driver.PressKey(main, VK_RETURN);
    const DWORD exitAt = GetTickCount();
    // The user starts the client again while the first one still removes
    // the game, whatever its windows do meanwhile.
    PumpFor(kSecondStartAfterMs);
    const bool removingAtSecondStart = FileExists(lastFile);
    const HANDLE second = driver.StartAgain();
    driver.WaitForWindowGone(password, "the password window", kEndLimitMs);
    const DWORD passwordGoneMs = GetTickCount() - exitAt;

    EXPECT_EQ(driver.WaitForExit("the exit during the removal", kEndLimitMs), 0u);
    const DWORD mainLongestMs = mainWatch.Stop();
    const DWORD passwordLongestMs = passwordWatch.Stop();
    HWND again = nullptr;
    WaitUntil(
        "the second start's main window, or its end",
        [&] {
            again = VisibleWindowOf(GetProcessId(second), L"CMainWnd");
            return again != nullptr || WaitForSingleObject(second, 0) == WAIT_OBJECT_0;
        },
        kEndLimitMs);
    ASSERT_NE(again, nullptr) << "the second start ended without a client";
    EXPECT_TRUE(StaysEnabled(again, kPageSteadyMs)) << "the second client's window does not settle";
    EXPECT_EQ(CloseClient(again, second), 0u);

    std::printf("removal still under way at the second start: %s; the main window's longest wait for an answer: "
                "%lu ms; the password window's: %lu ms, gone %lu ms after the exit\n",
                removingAtSecondStart ? "yes" : "no", static_cast<unsigned long>(mainLongestMs),
                static_cast<unsigned long>(passwordLongestMs), static_cast<unsigned long>(passwordGoneMs));
    EXPECT_TRUE(removingAtSecondStart) << "the removal had ended before the second start";
    EXPECT_LT(mainLongestMs, kAnswerBoundMs);
    EXPECT_LT(passwordLongestMs, kAnswerBoundMs);
    EXPECT_EQ(ConfigValue(kXinghaiSection, L"installed"), L"0");
    // All gone, or stopped at the exit's bound with the list kept for the rest.
    EXPECT_TRUE(!FileExists(lastFile) || FileExists(EntryListPath(install, kXinghaiId)));
}

}  // namespace
