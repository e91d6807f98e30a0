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

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "AnswerWatch.h"
#include "ClientProgram.h"
#include "DemoService.h"
#include "Driver.h"
#include "GamePageSteps.h"
#include "ProcessWindows.h"
#include "RefService.h"
#include "RemovalPacer.h"
#include "ScratchFolder.h"
#include "SkinPlaces.h"
#include "TestPaths.h"
#include "mainwindow/ItemConfig.h"
#include "services/FileUtil.h"
#include "services/RunningClient.h"
#include "services/SessionData.h"
#include "services/TextConvert.h"
#include "services/UnpackedEntryList.h"

namespace {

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
    // All gone, or stopped at the exit's bound with the list kept for the
    // rest and the game installed, to be removed again.
    const bool allGone = !FileExists(lastFile);
    EXPECT_EQ(ConfigValue(kXinghaiSection, L"installed"), allGone ? L"0" : L"1");
    EXPECT_TRUE(allGone || FileExists(EntryListPath(install, kXinghaiId)));
}

// The roads out of the client that cut a removal short.
enum class CutShortBy
{
    kCloseFromOutside,  // a WM_CLOSE from another process: the removals get the exit's bound
    kSessionEnd,        // WM_QUERYENDSESSION and WM_ENDSESSION: they are stopped at once
};

constexpr uint32_t kPluginId = 1001;
// Files of each item: the removals are held between two files from outside,
// so a few hundred show every road.
constexpr int kItemFolders = 3;
constexpr int kItemFilesPerFolder = 100;
constexpr size_t kItemFiles = kItemFolders * kItemFilesPerFolder;
// Files that each removal takes before the exit comes.
constexpr size_t kGoneBeforeExit = 20;

std::vector<std::wstring> ItemFiles()
{
    std::vector<std::wstring> files;
    for (int folder = 0; folder < kItemFolders; ++folder) {
        for (int file = 0; file < kItemFilesPerFolder; ++file)
            files.push_back(L"d" + std::to_wstring(folder) + L"\\" + std::to_wstring(file) + L".pak");
    }
    return files;
}

// The files written and named by the list, as an unpacking leaves them.
void InstallListed(const std::wstring& folder, const std::wstring& list)
{
    UnpackedEntries listed;
    for (const std::wstring& name : ItemFiles()) {
        ASSERT_TRUE(CreateFolderTree(GetFolderPart(folder + name)));
        const HANDLE written = CreateFileW((folder + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(written, INVALID_HANDLE_VALUE);
        CloseHandle(written);
        listed.files.push_back(name);
    }
    ASSERT_TRUE(AddToEntryList(list, listed));
}

void RecordInstalled(const std::wstring& section, const std::wstring& folder)
{
    const std::wstring ini = g_sessionData.GetConfigIniPath();
    WritePrivateProfileStringW(section.c_str(), L"path", folder.c_str(), ini.c_str());
    WritePrivateProfileStringW(section.c_str(), L"install_path", folder.c_str(), ini.c_str());
    WritePrivateProfileStringW(section.c_str(), L"installed", L"1", ini.c_str());
}

// The item's files still there, as its list names them.
std::vector<std::wstring> FilesThere(const std::wstring& folder)
{
    std::vector<std::wstring> there;
    for (const std::wstring& name : ItemFiles()) {
        if (FileExists(folder + name))
            there.push_back(name);
    }
    return there;
}

size_t Count(const std::wstring& text, const std::wstring& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// "查看", then "我要卸载" (and, for the plug-in, the confirmation).
void AskRemoval(Driver& driver, HWND main, RowKind kind, const ItemSpot& row)
{
    GamePageSteps(driver).ClickRowChild(main, kind, row, RowChild::kView);
    HWND view = driver.WaitForDialog(L"CViewPathWnd");
    driver.ClickControl(view, L"viewpath.xml", L"unstall_btn");
    driver.WaitForWindowGone(view, "the folder view");
    if (kind != RowKind::kPlugin)
        return;
    HWND confirmation = driver.WaitForDialog(L"CMsgBoxWnd");
    driver.ClickControl(confirmation, L"msgbox.xml", L"msgbox_ok");
    driver.WaitForWindowGone(confirmation, "the plug-in removal's confirmation");
}

// The game page's list of games or of plug-ins.
void ShowList(Driver& driver, HWND main, LPCWSTR option)
{
    driver.ClickControl(main, L"main.xml", option);
    PumpFor(500);
}

// 星海征途's page opened and its one plug-in's removal asked for.
void AskPluginRemoval(Driver& driver, HWND main)
{
    ASSERT_NO_FATAL_FAILURE(GamePageSteps(driver).OpenXinghaiPage(main, 1));
    ShowList(driver, main, L"plugin_opt");
    AskRemoval(driver, main, RowKind::kPlugin, GamePageSteps::Row(RowKind::kPlugin, L"plugin_list", 0, 1));
}

class RemovalCutShort : public testing::TestWithParam<CutShortBy>
{};

// 星海征途 and its plug-in, 300 files each, are being removed when the
// client is ended from outside; the removals are held between two files, so
// that the exit cuts them short whatever the machine's speed. What went is
// gone, what stayed stays listed, both stay installed, the log tells a stop
// and no failure. The next start tells once what the removals left, its rows
// offer "查看" and "我要卸载", and those finish the removals.
TEST_P(RemovalCutShort, LeavesTheItemsInstalledTellsOnceAndIsFinishedAtTheNextStart)
{
    RefService::Reset();
    OwnSections sections{{kXinghaiSection, kPluginSection}};
    ScratchFolder folder;
    const std::wstring game = folder.File(L"星海") + L"\\";
    const std::wstring addOns = folder.File(L"插件") + L"\\";
    ASSERT_NO_FATAL_FAILURE(InstallListed(game, EntryListPath(game, kXinghaiId)));
    ASSERT_NO_FATAL_FAILURE(InstallListed(addOns, PluginEntryListPath(addOns, kPluginId)));
    RecordInstalled(kXinghaiSection, game);
    RecordInstalled(kPluginSection, addOns);
    const ItemSpot xinghai = GamePageSteps::Row(RowKind::kGame, L"game_list", 0, 2);
    const ItemSpot plugin = GamePageSteps::Row(RowKind::kPlugin, L"plugin_list", 0, 1);

    Driver first;
    first.StartClient(kToken, kUsername);
    HWND main = first.WaitForMainWindow();
    RemovalPacer pacer(GetProcessId(first.Process()));
    // The plug-in's first: before its first file it asks every named file
    // what it is.
    ASSERT_NO_FATAL_FAILURE(AskPluginRemoval(first, main));
    ASSERT_TRUE(
        pacer.LetUntil([&] { return FilesThere(addOns).size() <= kItemFiles - kGoneBeforeExit; }, kInstallLimitMs));
    ShowList(first, main, L"game_opt");
    AskRemoval(first, main, RowKind::kGame, xinghai);
    ASSERT_TRUE(
        pacer.LetUntil([&] { return FilesThere(game).size() <= kItemFiles - kGoneBeforeExit; }, kInstallLimitMs));

    if (GetParam() == CutShortBy::kCloseFromOutside) {
        PostMessageW(main, WM_CLOSE, 0, 0);
    } else {
        DWORD_PTR answer = 0;
        EXPECT_NE(
            SendMessageTimeoutW(main, WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP, SMTO_NORMAL, kWaitLimitMs, &answer),
            0);
        SendNotifyMessageW(main, WM_ENDSESSION, TRUE, ENDSESSION_CLOSEAPP);
    }
    EXPECT_EQ(first.WaitForExit("the exit during both removals", kEndLimitMs), 0u);

    const std::vector<std::wstring> gameLeft = FilesThere(game);
    const std::vector<std::wstring> pluginLeft = FilesThere(addOns);
    EXPECT_GT(gameLeft.size(), 0u) << "the game's removal ended before the exit";
    EXPECT_GT(pluginLeft.size(), 0u) << "the plug-in's removal ended before the exit";
    EXPECT_EQ(ConfigValue(kXinghaiSection, L"installed"), L"1");
    EXPECT_EQ(ConfigValue(kPluginSection, L"installed"), L"1");
    UnpackedEntries gameListed, pluginListed;
    ASSERT_EQ(ReadEntryList(EntryListPath(game, kXinghaiId), gameListed), EntryListState::kRead);
    ASSERT_EQ(ReadEntryList(PluginEntryListPath(addOns, kPluginId), pluginListed), EntryListState::kRead);
    std::sort(gameListed.files.begin(), gameListed.files.end());
    std::vector<std::wstring> sortedLeft = gameLeft;
    std::sort(sortedLeft.begin(), sortedLeft.end());
    EXPECT_EQ(gameListed.files, sortedLeft) << "the game's list names exactly what stayed";
    const std::wstring endedLog = first.LogText();
    EXPECT_EQ(Count(endedLog, L"删除失败"), 0u) << "a stop is no failure";
    EXPECT_EQ(Count(endedLog, L"的卸载没有完成就被中断了，还有"), 2u) << WideToUtf8(endedLog);
    EXPECT_FALSE(ConfigValue(kRemovalNotesSection, kXinghaiSection).empty());
    EXPECT_FALSE(ConfigValue(kRemovalNotesSection, kPluginSection).empty());

    // The next start: one box says what both removals left, once.
    Driver next;
    next.StartClient(kToken, kUsername);
    main = next.WaitForMainWindow();
    HWND told = next.WaitForDialog(L"CMsgBoxWnd");
    const std::wstring toldLog = next.LogText();
    EXPECT_EQ(Count(toldLog, L"told at the start: 上次卸载【星海征途 完整客户端】时：【" + game), 1u)
        << WideToUtf8(toldLog);
    EXPECT_EQ(Count(toldLog, L"told at the start: 上次卸载【"), 2u) << WideToUtf8(toldLog);
    next.ClickAt(told, SkinControlCentre(L"msgbox.xml", L"msgbox_ok", {L"msgbox_cancel"}));
    next.WaitForWindowGone(told, "the box of the earlier removals");
    EXPECT_TRUE(ConfigValue(kRemovalNotesSection, kXinghaiSection).empty()) << "told once";
    EXPECT_TRUE(ConfigValue(kRemovalNotesSection, kPluginSection).empty()) << "told once";

    // The rows offer the removal again, and it takes the rest.
    ASSERT_NO_FATAL_FAILURE(GamePageSteps(next).OpenXinghaiPage(main, 2));
    AskRemoval(next, main, RowKind::kGame, xinghai);
    WaitUntil(
        "the rest of the game removed", [&] { return ConfigValue(kXinghaiSection, L"installed") == L"0"; },
        kInstallLimitMs);
    EXPECT_TRUE(FilesThere(game).empty());
    EXPECT_FALSE(FileExists(EntryListPath(game, kXinghaiId)));
    ShowList(next, main, L"plugin_opt");
    AskRemoval(next, main, RowKind::kPlugin, plugin);
    WaitUntil(
        "the rest of the plug-in removed", [&] { return ConfigValue(kPluginSection, L"installed") == L"0"; },
        kInstallLimitMs);
    EXPECT_FALSE(FileExists(addOns));
    EXPECT_EQ(next.CloseClient(main), 0u);
}

// The exit stops a plug-in removal whose walk has taken every listed file
// and has met a folder of the user's that cannot be listed, but has not yet
// reached the user's own files after it. The plug-in is gone; the folder
// that could not be listed is a failure the user hears of at the next
// start, and the files the walk did not reach are none.
TEST(RemovalStoppedAfterItsListedFiles, IsRecordedGoneAndItsFailureIsTold)
{
    RefService::Reset();
    OwnSections sections{{kXinghaiSection, kPluginSection}};
    ScratchFolder folder;
    const std::wstring addOns = folder.File(L"插件") + L"\\";
    std::vector<std::wstring> users;
    for (int file = 0; file < 10; ++file)
        users.push_back(L"u" + std::to_wstring(file) + L".txt");
    ASSERT_TRUE(CreateFolderTree(addOns + L"held"));
    for (const std::wstring& name : std::vector<std::wstring>{L"a.lua", L"b.lua", L"held\\mine.txt"})
        ASSERT_EQ(WriteStringToFile("x", addOns + name), 1) << WideToUtf8(name);
    for (const std::wstring& name : users)
        ASSERT_EQ(WriteStringToFile("x", addOns + name), 1);
    ASSERT_TRUE(AddToEntryList(PluginEntryListPath(addOns, kPluginId), {{L"a.lua", L"b.lua"}, {}}));
    RecordInstalled(kPluginSection, addOns);
    // The walk's order is the folder's: the listed files, the list, the
    // folder that cannot be listed, then the user's files.
    const std::vector<std::wstring> order = EntryNamesOf(addOns);
    ASSERT_GE(order.size(), 7u);
    ASSERT_EQ(std::vector<std::wstring>(order.begin() + 2, order.begin() + 7),
              (std::vector<std::wstring>{L"a.lua", L"b.lua", L"calverin_plugin_1001.dat", L"held", L"u0.txt"}));
    const HANDLE held = CreateFileW((addOns + L"held").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    Driver first;
    first.StartClient(kToken, kUsername);
    HWND main = first.WaitForMainWindow();
    RemovalPacer pacer(GetProcessId(first.Process()));
    ASSERT_NO_FATAL_FAILURE(AskPluginRemoval(first, main));
    ASSERT_TRUE(pacer.LetUntil([&] { return !FileExists(addOns + L"a.lua") && !FileExists(addOns + L"b.lua"); },
                               kInstallLimitMs));
    // Past the list and the folder that cannot be listed (one further at
    // most): the walk waits before a file of the user's.
    ASSERT_TRUE(pacer.LetCounts(
        2, [] { return false; }, kWaitLimitMs));
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(first.WaitForExit("the exit during the removal", kEndLimitMs), 0u);
    CloseHandle(held);

    for (const std::wstring& name : users)
        EXPECT_TRUE(FileExists(addOns + name)) << WideToUtf8(name);
    EXPECT_EQ(ConfigValue(kPluginSection, L"installed"), L"0") << "every listed file went";
    const std::wstring note = ConfigValue(kRemovalNotesSection, kPluginSection);
    EXPECT_NE(note.find(L"【" + addOns + L"】里面有部分文件删除失败"), std::wstring::npos)
        << "the failure is not told: \"" << WideToUtf8(note) << "\"";
    const std::wstring endedLog = first.LogText();
    EXPECT_EQ(Count(endedLog, L"\n" + addOns + L"held"), 1u) << WideToUtf8(endedLog);
    EXPECT_EQ(Count(endedLog, L".txt"), 0u) << "a file the walk did not reach is told";
}

INSTANTIATE_TEST_SUITE_P(Roads, RemovalCutShort,
                         testing::Values(CutShortBy::kCloseFromOutside, CutShortBy::kSessionEnd),
                         [](const testing::TestParamInfo<CutShortBy>& road) {
                             return road.param == CutShortBy::kCloseFromOutside ? "CloseFromOutside" : "SessionEnd";
                         });

}  // namespace
