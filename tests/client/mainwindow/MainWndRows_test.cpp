// The item rows of the signed-in main window in the test's own process, with
// the demo user against the reference service: list replies, installed
// states over real folders, config.ini and the registry, the progress
// figures, cancelling from a row, a running task on a rebuilt row, and
// sign-out. Replies and progress arrive as calls queued on the real window,
// as the workers queue them.

#include "MainWndRowsFixture.h"
#include "MsgBoxProbe.h"
#include "RefService.h"
#include "services/RequestProtocol.h"

namespace {

// Every suite deriving from this fixture gets the client's skin archive; because UseSkin loads an
// archive only while none is held, the first suite's archive serves the whole program.
class MainWndRowsTest : public MainWndRows
{
protected:
    // Runs once per suite: the archive is read only the first time, but the OK button centres are
    // measured again for each suite.
    static void SetUpTestSuite() { UseSkin(BuildTreePath(L"client\\skin\\client.zip")); }
};

// Each case pairs a size string with the text SizeTextOf gives it. The cases show whole-unit
// truncation (1023 bytes gives 0KB) and limits at 10 MiB and 2 GiB: 10485760 stays 10240KB but
// 11534336 gives 11MB, and 2147483648 stays 2048MB but 2148532224 gives 2.00GB. Negative, empty
// and non-numeric input give 0KB, and leading blanks are skipped. The 20-digit value comes out as
// 8589934592 GB, that is 2^63 bytes, so an overflowing count is capped there.
TEST(RowSizeText, ByteCountsShowInTheirUnit)
{
    struct Case
    {
        const wchar_t* bytes;
        const wchar_t* text;
    } cases[] = {
        {L"1023", L"0KB"},
        {L"-5", L"0KB"},
        {L"-2147483648000", L"0KB"},
        {L"", L"0KB"},
        {L"abc", L"0KB"},
        {L"  2048", L"2KB"},
        {L"10485760", L"10240KB"},
        {L"11534336", L"11MB"},
        {L"2147483648", L"2048MB"},
        {L"2148532224", L"2.00GB"},
        {L"99999999999999999999", L"8589934592.00GB"},
    };
    for (const Case& c : cases) {
        // Names the input string in any failure message, since the table shares one EXPECT.
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(SizeTextOf(c.bytes), c.text);
    }
}

// Installed means: config.ini says so and the install folder holds
// something; the section is named by the id's number.
TEST_F(MainWndRowsTest, GameRowsShowTheirItemsAndWhatIsInstalled)
{
    // Declared before the folders and the list so its destructor removes every section this test
    // writes, along with its removal note, once the test ends.
    ConfigSections config;
    // Four install paths: a folder holding a file, one holding only an empty subfolder, an empty
    // folder, and a plain file; the cases show that a subfolder alone is enough to count as
    // installed.
    const std::wstring full = folder.File(L"full");
    CreateDirectoryW(full.c_str(), nullptr);
    folder.WriteFile(L"full\\game.exe", "MZ");
    const std::wstring onlySub = folder.File(L"only-sub");
    CreateDirectoryW(onlySub.c_str(), nullptr);
    CreateDirectoryW((onlySub + L"\\empty").c_str(), nullptr);
    const std::wstring empty = folder.File(L"empty");
    CreateDirectoryW(empty.c_str(), nullptr);
    const std::wstring aFile = folder.WriteFile(L"a-file", "x");

    // One row per case, in list order; shownInstalled is what the row should show after config.ini
    // and the folder have both been checked.
    struct Case
    {
        const wchar_t* id;
        const wchar_t* installed;  // config.ini "installed"
        std::wstring installPath;
        bool shownInstalled;
    } cases[] = {
        {L"9701", L"1", full, true},
        {L"009702", L"1", onlySub, true},  // section "game_9702"
        {L"9703", L"1", empty, false},
        {L"9704", L"0", full, false},
        {L"9705", L"1", aFile, false},  // a path naming a file is empty
        {L"9706", L"1", folder.File(L"missing"), false},
        {L"9707", L"1", std::wstring(300, L'x'), false},
    };
    // Each case's section is named from the id's number, so "009702" writes game_9702 while its
    // entry keeps the id as written.
    std::string list = "[";
    for (const Case& c : cases) {
        const std::wstring section = L"game_" + std::to_wstring(_wtoi(c.id));
        config.Set(section, L"installed", c.installed);
        config.Set(section, L"install_path", c.installPath);
        list += GameEntry(c.id, std::wstring(L"游戏") + c.id, "11534336") + ",";
    }
    // Three trailing entries that are not objects: the test waits for exactly seven rows, so these
    // are skipped without the reply being refused.
    list += "17, \"text\", null]";

    // Filled from the window's loop and checked only after Play returns, so an assertion never
    // ends the test while the window is still open.
    std::vector<RowFace> seen;
    std::vector<std::wstring> userData;
    bool builtRight = true;
    // The first step queues the reply right away; the second reads every row once all seven are in
    // and their icons show.
    Play({{[] { return true; }, [&] { QueueGames(list); }},
          {[this] { return RowCount(L"game_list") == 7 && IconsIn(L"game_list"); },
           [&] {
               for (int i = 0; i < RowCount(L"game_list"); ++i) {
                   // Row first shows the game page, so the IsVisible values in FaceOf mean what
                   // the user sees.
                   CControlUI* row = Row(L"game_list", i);
                   seen.push_back(FaceOf(row));
                   userData.push_back(row->GetUserData().GetData());
                   // A row's tag points to the GameInfo it was built from; its id must be the
                   // case's id exactly as given, leading zeros included.
                   const auto* record = reinterpret_cast<const GameInfo*>(row->GetTag());
                   builtRight = builtRight && record != nullptr && record->game_id == cases[i].id &&
                                row->GetFixedWidth() == 840 && row->GetFixedHeight() == 64 &&
                                RowChildOf(row, RowChild::kDownload)->GetName() == L"game_download_btn" &&
                                RowChildOf(row, RowChild::kDownload)->GetText() == L"下载" &&
                                RowChildOf(row, RowChild::kView)->GetName() == L"game_unintall_btn" &&
                                RowChildOf(row, RowChild::kCancel)->GetName() == L"game_canceldownload_btn" &&
                                RowChildOf(row, RowChild::kDetail)->GetToolTip() == (record->name + L" 说明").c_str();
               }
           }}});
    // Guards the indexing below: if the reading step never ran, seen is empty.
    ASSERT_EQ(seen.size(), std::size(cases));
    EXPECT_TRUE(builtRight);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].id);
        EXPECT_EQ(userData[i], cases[i].id);
        // 11534336 bytes is exactly 11 MiB, which the size text shows as 11MB.
        EXPECT_EQ(seen[i].size, L"11MB");
        EXPECT_EQ(seen[i].statusShown, cases[i].shownInstalled);
        EXPECT_EQ(seen[i].status, cases[i].shownInstalled ? L"已安装" : L"");
        EXPECT_EQ(seen[i].downloadShown, !cases[i].shownInstalled);
        EXPECT_EQ(seen[i].viewShown, cases[i].shownInstalled);
        EXPECT_FALSE(seen[i].cancelShown || seen[i].barShown || seen[i].speedShown);
    }
}

// An unreadable reply keeps the rows with a box; "[]" empties the list; a
// second reply while the first one's icons load is dropped, but its plug-in
// request still goes out.
TEST_F(MainWndRowsTest, GameListRepliesReplaceDropOrKeepTheRows)
{
    // -1 marks a step that never ran, so it cannot pass for a real count.
    int boxes = 0;
    int rowsAfterBadReply = -1, rowsAfterEmptyReply = -1, rowsAfterTwoReplies = -1;
    std::wstring firstName;
    size_t pluginRequests = 0;
    // Order: one row, then an unreadable reply and its box, then "[]", then two replies queued
    // back to back, where the second lands while the first one's icons are still loading.
    Play({{[] { return true; }, [&] { QueueGames("[" + GameEntry(L"9711", L"甲") + "]"); }},
          {[this] { return RowCount(L"game_list") == 1 && IconsIn(L"game_list"); }, [&] { QueueGames("{not json"); }},
          // The box's own loop runs the answer.
          {[] { return OwnVisibleWindow(L"CMsgBoxWnd") != nullptr; },
           [&] {
               // The row count is read while the box is up, before OK is clicked.
               ++boxes;
               rowsAfterBadReply = RowCount(L"game_list");
               PostClick(OwnVisibleWindow(L"CMsgBoxWnd"), okAlone);
           }},
          After(500, [&] { QueueGames("[]"); }),
          After(1000,
                [&] {
                    rowsAfterEmptyReply = RowCount(L"game_list");
                    // The journal's count before the double reply; the final step subtracts it,
                    // leaving the requests sent by those two replies alone.
                    pluginRequests = RefService::Journal("/Box/Game/getGamesPlugins").size();
                    QueueGames("[" + GameEntry(L"9712", L"乙") + "," + GameEntry(L"9713", L"丙") + "]");
                    QueueGames("[" + GameEntry(L"9714", L"丁") + "]");
                }),
          {[this] { return RowCount(L"game_list") == 2 && IconsIn(L"game_list"); },
           [&] {
               rowsAfterTwoReplies = RowCount(L"game_list");
               firstName = RowChildOf(Row(L"game_list", 0), RowChild::kName)->GetText().GetData();
           }},
          After(1000,
                [&] { pluginRequests = RefService::Journal("/Box/Game/getGamesPlugins").size() - pluginRequests; })});
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(rowsAfterBadReply, 1);
    EXPECT_EQ(rowsAfterEmptyReply, 0);
    EXPECT_EQ(rowsAfterTwoReplies, 2);
    // The kept row is the first reply's 乙, which shows that the second reply was the one dropped.
    EXPECT_EQ(firstName, L"乙");
    EXPECT_EQ(pluginRequests, 2u);
}

// A list of more entries than the client reads, each as short as an entry
// can be.
std::string ListLongerThanTheClientReads()
{
    // kLongestList copies of "{}," plus a closing "{}" make kLongestList + 1 entries, one more
    // than the client reads; with kLongestList = 3 that is "[{},{},{},{}]".
    std::string text = "[";
    for (size_t i = 0; i < kLongestList; ++i)
        text += "{},";
    return text + "{}]";
}

// A game list longer than the client reads is as unreadable as one that is
// no JSON: its box, and the rows stay as they were.
TEST_F(MainWndRowsTest, AGameListLongerThanTheClientReadsIsABoxAndKeepsTheRows)
{
    // Filled from the box while it shows; checked after the window has closed.
    std::wstring text;
    int rowsAfterLongReply = -1;
    Play({{[] { return true; }, [&] { QueueGames("[" + GameEntry(L"9721", L"甲") + "]"); }},
          {[this] { return RowCount(L"game_list") == 1 && IconsIn(L"game_list"); },
           [&] { QueueGames(ListLongerThanTheClientReads()); }},
          {[] {
               // The box can be visible before its text is set, so the step waits for text as
               // well.
               HWND box = OwnVisibleWindow(L"CMsgBoxWnd");
               return box != nullptr && !MsgBoxText(box, L"msgbox_text").empty();
           },
           [&] {
               HWND box = OwnVisibleWindow(L"CMsgBoxWnd");
               text = MsgBoxText(box, L"msgbox_text");
               rowsAfterLongReply = RowCount(L"game_list");
               PostClick(box, okAlone);
           }},
          {[] { return OwnVisibleWindow(L"CMsgBoxWnd") == nullptr; }, [] {}}});
    EXPECT_EQ(text, L"游戏列表解析异常！");
    EXPECT_EQ(rowsAfterLongReply, 1);
}

// The longest game list the client reads, as the game page's own request
// brings it: the window takes its messages while the rows go in (seen from
// its own loop, which runs a step between two of them), and every row comes
// with its installed look as config.ini and its folder say.
TEST_F(MainWndRowsTest, TheLongestGameListGoesInWhileTheWindowTakesMessages)
{
    ConfigSections config;
    // The installed game is the last row of the longest list; its path ends in a backslash and
    // still counts.
    const std::wstring installedId = std::to_wstring(kLongestList - 1);
    const std::wstring full = folder.File(L"full");
    CreateDirectoryW(full.c_str(), nullptr);
    folder.WriteFile(L"full\\game.exe", "MZ");
    config.Set(L"game_" + installedId, L"installed", L"1");
    config.Set(L"game_" + installedId, L"install_path", full + L"\\");
    // The reference service answers the game list request with kLongestList generated entries; the
    // first row's name 游戏0 and the last row's name built from kLongestList - 1 show that {n} runs
    // from 0 upward.
    Json::Value fault = RefService::Fault("/Box/Game/getGames", "long_list_result");
    fault["entries"] = static_cast<Json::UInt>(kLongestList);
    fault["entry"] = R"({"game_id":"{n}","name":"游戏{n}","detail":"说明","size":"1048576"})";
    fault["count"] = 1;
    RefService::AddFault(fault);
    bool answeredBetweenRows = false;
    RowFace first, installed, another;
    Play({{[] { return true; },
           [this] {
               // Opens the game page the way a category click does, so the list comes from the
               // page's own request and not from QueueGames.
               auto* category = new CategoryInfo;
               category->category_id = kCategoryWithoutPlugins;
               mainWnd.PostMsg(mainWnd.GetWindowHandle(), &CMainWnd::OnOpenGamePage,
                               reinterpret_cast<UINT_PTR>(category), 0);
           }},
          {[&] {
               // The condition is polled from the window's loop; catching a row count between zero
               // and the full length proves the loop ran while rows were still being added.
               const int rows = RowCount(L"game_list");
               answeredBetweenRows = answeredBetweenRows || (rows > 0 && rows < static_cast<int>(kLongestList));
               // The page's loading flag must also be clear, so the rows are read only after the
               // page has finished.
               return rows == static_cast<int>(kLongestList) && !mainWnd.IsGamePageLoading();
           },
           [&] {
               // The first row, the installed last row and the row before it, which stays
               // uninstalled.
               first = FaceOf(Row(L"game_list", 0));
               installed = FaceOf(Row(L"game_list", static_cast<int>(kLongestList) - 1));
               another = FaceOf(Row(L"game_list", static_cast<int>(kLongestList) - 2));
           }}});
    EXPECT_TRUE(answeredBetweenRows);
    EXPECT_EQ(first.name, L"游戏0");
    EXPECT_FALSE(first.statusShown);
    EXPECT_EQ(installed.name, L"游戏" + installedId);
    EXPECT_TRUE(installed.statusShown);
    EXPECT_EQ(installed.status, L"已安装");
    EXPECT_FALSE(installed.downloadShown);
    EXPECT_FALSE(another.statusShown);
    EXPECT_TRUE(another.downloadShown);
}

// A plug-in or accelerator list that does not read, or holds more entries
// than the client reads, is a box, after which the client ends on its own:
// the window's loop returns with nobody closing it.
struct UnreadableListCase
{
    // name becomes the test's name, plugins picks the reply's handler, text is the box's expected
    // message and tooLong picks the over-long list over broken JSON.
    const char* name;
    bool plugins;
    const wchar_t* text;
    bool tooLong = false;
};

class MainWndUnreadableList : public MainWndRowsTest, public testing::WithParamInterface<UnreadableListCase>
{};

// Not built on Play: the client ends on its own here, so the waits are chained by hand, and close
// serves as the timeout of both.
TEST_P(MainWndUnreadableList, ShowsItsBoxAndEndsTheClient)
{
    const UnreadableListCase& c = GetParam();
    std::wstring title, text;
    bool stillOpen = false;
    auto close = [this] { mainWnd.Close(0); };
    // The same start condition Play uses: the service's three accelerator rows with their icons.
    RunFromTheLoopWhen([this] { return RowCount(L"jiasuqi_list") == 3 && IconsIn(L"jiasuqi_list"); },
                       [&] {
                           const std::string reply = c.tooLong ? ListLongerThanTheClientReads() : "{not json";
                           if (c.plugins)
                               QueuePlugins(reply);
                           else
                               QueueJiasuqis(reply);
                           RunFromTheLoopWhen(
                               [] {
                                   HWND box = OwnVisibleWindow(L"CMsgBoxWnd");
                                   return box != nullptr && !MsgBoxText(box, L"msgbox_text").empty();
                               },
                               [&] {
                                   HWND box = OwnVisibleWindow(L"CMsgBoxWnd");
                                   title = MsgBoxText(box, L"msgbox_title");
                                   text = MsgBoxText(box, L"msgbox_text");
                                   PostClick(box, okAlone);
                                   // Only when the client stays up after the box.
                                   RunFromTheLoopIn(10000, [&] {
                                       stillOpen = true;
                                       mainWnd.Close(0);
                                   });
                               },
                               close);
                       },
                       close, 20000);
    // A return of 0 comes both from the client ending itself and from the timed close; stillOpen
    // tells the two apart.
    EXPECT_EQ(mainWnd.ShowModal(), 0);
    // The timed action is still queued when the loop ends early, and it captures this test's
    // locals by reference, so it is discarded here.
    DropPendingLoopAction();
    EXPECT_EQ(title, L"数据错误");
    EXPECT_EQ(text, c.text);
    EXPECT_FALSE(stillOpen);
}

// Both kinds of failure on each list; the message depends only on which list it is.
const UnreadableListCase kUnreadableLists[] = {
    {"PluginList", true, L"插件列表解析异常！"},
    {"AcceleratorList", false, L"加速器列表解析异常！"},
    {"LongPluginList", true, L"插件列表解析异常！", true},
    {"LongAcceleratorList", false, L"加速器列表解析异常！", true},
};
// The case's name field becomes the test name, so each name must be unique and usable as an
// identifier.
INSTANTIATE_TEST_SUITE_P(ItemLists, MainWndUnreadableList, testing::ValuesIn(kUnreadableLists),
                         [](const testing::TestParamInfo<UnreadableListCase>& info) { return info.param.name; });

// Plug-in rows by config.ini, accelerator rows by the uninstall entry of
// their type in the registry.
TEST_F(MainWndRowsTest, PluginAndAcceleratorRowsShowWhatIsInstalled)
{
    ConfigSections config;
    const std::wstring full = folder.File(L"plugin");
    CreateDirectoryW(full.c_str(), nullptr);
    folder.WriteFile(L"plugin\\addon.lua", "--");
    // Plug-ins are read from config.ini's "path" key; games use "install_path".
    config.Set(L"plugin_9721", L"installed", L"1");
    config.Set(L"plugin_9721", L"path", full);
    const std::wstring tamsk = folder.File(L"tamsk");
    CreateDirectoryW(tamsk.c_str(), nullptr);
    folder.WriteFile(L"tamsk\\uninst.exe", "MZ");
    // An uninstall entry for type 3 whose UninstallString names an existing file; type 1 has no
    // entry.
    const std::wstring key = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\tamsk";
    const std::string uninstaller = WideToUtf8(tamsk + L"\\uninst.exe");
    ASSERT_TRUE(WriteRegValue(HKEY_LOCAL_MACHINE, WideToUtf8(key).c_str(), "UninstallString", REG_SZ, uninstaller,
                              static_cast<DWORD>(uninstaller.size())));

    std::vector<RowFace> plugins, accelerators;
    std::vector<std::wstring> pluginButtons;
    bool acceleratorRowsRight = true;
    Play({{[] { return true; },
           [&] {
               QueuePlugins("[" + PluginEntry(L"9721", L"插件甲") + "," + PluginEntry(L"9722", L"插件乙") + "]");
               // Rows 0 and 1 share software_id 3, the second with type " 3" as a string; row 2
               // has no type and row 3 is type 1. Only rows 0 and 1 are expected to show as
               // installed, so " 3" is read as type 3.
               QueueJiasuqis("[{\"software_id\":\"3\",\"type\":3,\"name\":\"Tamsk加速器\",\"size\":\"1048576\"},"
                             "{\"software_id\":\"3\",\"type\":\" 3\",\"name\":\"同一程序\"},"
                             "{\"software_id\":\"4\",\"name\":\"无类型\"},"
                             "{\"software_id\":\"1\",\"type\":1,\"name\":\"Ostrel加速器\"}]");
           }},
          {[this] {
               // Four accelerator rows means this reply has replaced the service's three.
               return RowCount(L"plugin_list") == 2 && IconsIn(L"plugin_list") && RowCount(L"jiasuqi_list") == 4 &&
                      IconsIn(L"jiasuqi_list");
           },
           [&] {
               for (int i = 0; i < 2; ++i) {
                   plugins.push_back(FaceOf(Row(L"plugin_list", i)));
                   pluginButtons.push_back(
                       RowChildOf(Row(L"plugin_list", i), RowChild::kDownload)->GetText().GetData());
               }
               for (int i = 0; i < 4; ++i) {
                   CControlUI* row = Row(L"jiasuqi_list", i);
                   accelerators.push_back(FaceOf(row));
                   // Accelerator rows are 1040 wide, carry no user data, and their view button
                   // shows 卸载.
                   acceleratorRowsRight = acceleratorRowsRight && row->GetFixedWidth() == 1040 &&
                                          row->GetUserData().IsEmpty() &&
                                          RowChildOf(row, RowChild::kView)->GetText() == L"卸载";
               }
           }}});
    // Removed before the assertions so that a failing ASSERT does not leave the entry in the
    // machine's registry.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, key.c_str());
    ASSERT_EQ(plugins.size(), 2u);
    EXPECT_TRUE(plugins[0].statusShown && plugins[0].viewShown && !plugins[0].downloadShown);
    EXPECT_TRUE(!plugins[1].statusShown && !plugins[1].viewShown && plugins[1].downloadShown);
    // Both plug-in rows show 安装 on their download button, installed or not.
    EXPECT_EQ(pluginButtons, (std::vector<std::wstring>{L"安装", L"安装"}));
    ASSERT_EQ(accelerators.size(), 4u);
    EXPECT_TRUE(acceleratorRowsRight);
    const bool installed[] = {true, true, false, false};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(accelerators[i].status, installed[i] ? L"已安装" : L"");
        EXPECT_EQ(accelerators[i].viewShown, installed[i]);
        EXPECT_EQ(accelerators[i].downloadShown, !installed[i]);
    }
    // 1048576 bytes is 1 MiB, below the 10 MiB limit, so it shows as 1024KB.
    EXPECT_EQ(accelerators[0].size, L"1024KB");
}

// The accelerator list of a first sign-in offers the binding window, and only
// when the list names programs to bind.
struct OfferCase
{
    const char* name;
    const char* list;
    UINT_PTR firstSignIn;
    bool offered;
};

class MainWndBindingOffer : public MainWndRowsTest, public testing::WithParamInterface<OfferCase>
{};

// The binding window is checked 1.5 seconds after the reply; when it is offered, it is closed
// through its close button and the test waits until the window no longer exists.
TEST_P(MainWndBindingOffer, OpensOnlyForAFirstSignInWithPrograms)
{
    const OfferCase& c = GetParam();
    const POINT bindClose = SkinControlCentre(L"bindjsq.xml", L"close_btn");
    bool offered = false;
    std::vector<Step> steps = {{[] { return true; }, [&] { QueueJiasuqis(c.list, c.firstSignIn); }},
                               After(1500, [&] { offered = OwnVisibleWindow(L"CBindUsrWnd") != nullptr; })};
    if (c.offered) {
        steps.push_back(After(300, [&] { PostClick(OwnVisibleWindow(L"CBindUsrWnd"), bindClose); }));
        steps.push_back({[] { return OwnWindow(L"CBindUsrWnd") == nullptr; }, [] {}});
    }
    Play(steps);
    EXPECT_EQ(offered, c.offered);
}

constexpr char kOneProgram[] = R"([{"software_id":"1","type":1,"name":"Ostrel加速器"}])";
// Only a first sign-in (1) with at least one program opens the binding window.
const OfferCase kOfferCases[] = {
    {"FirstSignInWithPrograms", kOneProgram, 1, true},
    {"LaterSignIn", kOneProgram, 0, false},
    {"FirstSignInEmptyList", "[]", 1, false},
};
INSTANTIATE_TEST_SUITE_P(AcceleratorLists, MainWndBindingOffer, testing::ValuesIn(kOfferCases),
                         [](const testing::TestParamInfo<OfferCase>& info) { return info.param.name; });

// The figures of queued progress calls, as the row shows them.
TEST_F(MainWndRowsTest, ProgressCallsShowSpeedSizesStageAndBand)
{
    // Rows are 840 wide and the bar is that width times done/total, truncated: a third gives 280,
    // 3/4 gives 630 and 1/2 gives 420. A total of 0 gives 0.0% and no bar rather than a division
    // by zero, and done past total is held at 100% and 840. Speeds up to 2048 KB/S show in KB and
    // 2049 shows 2.00 M/S.
    const uint64_t gb = 1024ull * 1024 * 1024;
    struct Case
    {
        const char* what;
        CMainWnd::Handler handler;
        uint64_t done, total;
        UINT_PTR speed;
        const wchar_t *speedText, *sizeText, *status;
        int bar;
    } cases[] = {
        {"a third downloaded", &CMainWnd::OnGameDownloadProgress, gb, 3 * gb, 2048, L"2048 KB/S", L"1024MB/3.00GB",
         L"已下载33.3%", 280},
        {"faster than 2 MB/s", &CMainWnd::OnGameDownloadProgress, gb, 3 * gb, 2049, L"2.00 M/S", L"1024MB/3.00GB",
         L"已下载33.3%", 280},
        {"checking", &CMainWnd::OnGameVerifyProgress, 3 * gb, 4 * gb, 0, L"0 KB/S", L"3.00GB/4.00GB", L"校验中75.0%",
         630},
        {"unpacking", &CMainWnd::OnGameUnzipProgress, 5 * 1024, 10 * 1024, 12, L"12 KB/S", L"5KB/10KB", L"解压中50.0%",
         420},
        {"a total of 0", &CMainWnd::OnGameVerifyProgress, 4096, 0, 1, L"1 KB/S", L"4KB/0KB", L"校验中0.0%", 0},
        {"bytes past the total", &CMainWnd::OnGameUnzipProgress, 3 * gb, gb, 1, L"1 KB/S", L"3.00GB/1024MB",
         L"解压中100.0%", 840},
    };
    GameInfo record;
    record.game_id = L"9731";
    GameInfo other;
    other.game_id = L"9732";
    TaskProgress progress, second;
    // The progress record's item points to a GameInfo whose game_id matches the row to update.
    progress.item = &record;
    progress.thread_id = 4242;
    progress.run_flag = 1;
    second.item = &other;
    second.thread_id = 4343;
    second.run_flag = 1;
    // The second row's download stays at 1024 of 4096, 25.0%.
    second.done = 1024;
    second.total = 4096;

    std::vector<RowFace> seen;
    RowFace otherRow, before;
    std::vector<Step> steps = {
        {[] { return true; },
         [&] { QueueGames("[" + GameEntry(L"9731", L"甲", "3221225472") + "," + GameEntry(L"9732", L"乙") + "]"); }},
        {[this] { return RowCount(L"game_list") == 2 && IconsIn(L"game_list"); },
         [&] { before = FaceOf(Row(L"game_list", 0)); }}};
    // One record is reused for every case: each step rewrites it and queues it, and the 100 ms
    // wait lets the handler read it before the next step rewrites it.
    for (const Case& c : cases) {
        steps.push_back({[] { return true; },
                         [&, c] {
                             progress.done = c.done;
                             progress.total = c.total;
                             QueueProgress(c.handler, progress, c.speed);
                             // The second item's progress is queued with each case, to show that
                             // the two rows update independently.
                             QueueProgress(&CMainWnd::OnGameDownloadProgress, second, 100);
                         }});
        steps.push_back(After(100, [&] {
            seen.push_back(FaceOf(Row(L"game_list", 0)));
            otherRow = FaceOf(Row(L"game_list", 1));
        }));
    }
    Play(std::move(steps));
    ASSERT_EQ(seen.size(), std::size(cases));
    // Before any progress arrives, the row shows its listed size; 3221225472 bytes is 3 GiB, shown
    // as 3.00GB.
    EXPECT_EQ(before.size, L"3.00GB");
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(seen[i].speed, cases[i].speedText);
        EXPECT_EQ(seen[i].size, cases[i].sizeText);
        EXPECT_EQ(seen[i].status, cases[i].status);
        EXPECT_EQ(seen[i].barWidth, cases[i].bar);
        EXPECT_TRUE(seen[i].speedShown && seen[i].statusShown && seen[i].barShown && seen[i].cancelShown);
        EXPECT_FALSE(seen[i].downloadShown || seen[i].viewShown);
        EXPECT_EQ(seen[i].background, kBusyRowColour);
        // The cancel button's tag holds the task's thread id, taken from the progress record.
        EXPECT_EQ(seen[i].cancelTag, 4242u);
    }
    // The other download runs beside it.
    EXPECT_EQ(otherRow.status, L"已下载25.0%");
    EXPECT_EQ(otherRow.cancelTag, 4343u);
}

// A cancel stops only its own item's task, also when its button keeps the
// thread id of an ended task that another item's task now has; nothing the
// task queued before changes the row afterwards; a row that shows no task
// stays as it is.
TEST_F(MainWndRowsTest, CancelStopsOnlyItsOwnItemsTask)
{
    StandInTask first(TaskItem{1, L"9741"});
    StandInTask second(TaskItem{1, L"9742"});
    GameInfo firstRecord;
    firstRecord.game_id = L"9741";
    TaskProgress lateProgress;
    lateProgress.item = &firstRecord;
    lateProgress.thread_id = first.ThreadId();
    lateProgress.run_flag = 1;
    TaskProgress secondProgress;
    GameInfo secondRecord;
    secondRecord.game_id = L"9742";
    secondProgress.item = &secondRecord;
    secondProgress.thread_id = second.ThreadId();
    secondProgress.run_flag = 1;
    secondProgress.total = 100;

    ConfigSections config;
    const std::wstring full = folder.File(L"installed");
    CreateDirectoryW(full.c_str(), nullptr);
    folder.WriteFile(L"installed\\game.exe", "MZ");
    // An installed third row and an idle fourth, to show that cancelling a row without a task
    // leaves it unchanged.
    config.Set(L"game_9743", L"installed", L"1");
    config.Set(L"game_9743", L"install_path", full);

    // Each flag starts as the opposite of what is expected, so a step that never runs fails the
    // check.
    bool secondRanAfterStaleCancel = false, firstRanAfterCancel = true, secondRanAfterItsCancel = true;
    RowFace staleCancelled, cancelled, afterLatePost, installedAfter, idleAfter, installedBefore, idleBefore;
    // Posts a click at the centre of the row's cancel button, so the cancel goes through the
    // window's own input handling.
    auto clickCancel = [this](int index) {
        CControlUI* cancel = RowChildOf(Row(L"game_list", index), RowChild::kCancel);
        const RECT& at = cancel->GetPos();
        PostClick(mainWnd.GetWindowHandle(), {(at.left + at.right) / 2, (at.top + at.bottom) / 2});
    };
    Play({{[] { return true; },
           [&] {
               // Shows the game page so the cancel buttons have positions the click can hit.
               static_cast<CTabLayoutUI*>(mainWnd.FindControl(L"maintable"))->SelectItem(0);
               QueueGames("[" + GameEntry(L"9741", L"甲", "2048") + "," + GameEntry(L"9742", L"乙") + "," +
                          GameEntry(L"9743", L"丙") + "," + GameEntry(L"9744", L"丁") + "]");
           }},
          {[this] { return RowCount(L"game_list") == 4 && IconsIn(L"game_list"); },
           [&] {
               installedBefore = FaceOf(Row(L"game_list", 2));
               idleBefore = FaceOf(Row(L"game_list", 3));
               // The first row's button still names the second row's thread.
               lateProgress.thread_id = second.ThreadId();
               QueueProgress(&CMainWnd::OnGameDownloadProgress, lateProgress, 10);
               lateProgress.thread_id = first.ThreadId();
           }},
          After(300, [&] { clickCancel(0); }),
          After(300,
                [&] {
                    // The stale cancel reset row 0, yet the second task, whose thread the tag
                    // named, is still running.
                    staleCancelled = FaceOf(Row(L"game_list", 0));
                    secondRanAfterStaleCancel = second.IsRunning();
                    // A new start of the first item, now with its own thread.
                    mainWnd.ForgetCancelledTask(TaskItem{1, L"9741"});
                    QueueProgress(&CMainWnd::OnGameDownloadProgress, lateProgress, 10);
                }),
          After(300,
                [&] {
                    // The click, and a progress call its task queued just before.
                    clickCancel(0);
                    // Queued right after the click, this progress arrives after the cancel has
                    // been handled; afterLatePost shows it does not bring the task back onto the
                    // row.
                    QueueProgress(&CMainWnd::OnGameDownloadProgress, lateProgress, 10);
                }),
          After(300,
                [&] {
                    firstRanAfterCancel = first.IsRunning();
                    afterLatePost = FaceOf(Row(L"game_list", 0));
                    // Puts the second task on row 1, so the cancel-all step below finds one row
                    // that shows a task.
                    QueueProgress(&CMainWnd::OnGameDownloadProgress, secondProgress, 10);
                }),
          After(300, [&] {
              // Every row is cancelled: only the one that shows a task
              // changes.
              for (int i = 1; i < 4; ++i)
                  mainWnd.OnGameCancelClick(RowChildOf(Row(L"game_list", i), RowChild::kCancel));
              secondRanAfterItsCancel = second.IsRunning();
              installedAfter = FaceOf(Row(L"game_list", 2));
              idleAfter = FaceOf(Row(L"game_list", 3));
          })});
    EXPECT_TRUE(secondRanAfterStaleCancel);
    EXPECT_EQ(staleCancelled.status, L"已取消");
    EXPECT_FALSE(staleCancelled.statusShown || staleCancelled.cancelShown || staleCancelled.barShown);
    EXPECT_TRUE(staleCancelled.downloadShown);
    // The reset row goes back to its listed size: 2048 bytes is 2KB.
    EXPECT_EQ(staleCancelled.size, L"2KB");
    EXPECT_EQ(staleCancelled.background, 0u);
    EXPECT_FALSE(firstRanAfterCancel);
    EXPECT_EQ(afterLatePost.status, L"已取消");
    EXPECT_FALSE(afterLatePost.cancelShown);
    EXPECT_FALSE(secondRanAfterItsCancel);
    EXPECT_EQ(installedAfter.status, installedBefore.status);
    EXPECT_TRUE(installedAfter.viewShown && installedAfter.statusShown && !installedAfter.downloadShown);
    EXPECT_EQ(idleAfter.status, idleBefore.status);
    EXPECT_EQ(idleAfter.downloadShown, idleBefore.downloadShown);
}

// Another game page and back: the item's running task shows on the new row
// with its last figures, and the new row's cancel stops it.
TEST_F(MainWndRowsTest, ARebuiltRowShowsItsRunningTaskWithAWorkingCancel)
{
    StandInTask task(TaskItem{1, L"9751"});
    GameInfo record;
    record.game_id = L"9751";
    TaskProgress progress;
    progress.item = &record;
    progress.thread_id = task.ThreadId();
    progress.run_flag = 1;
    // Half done, which the rebuilt row must still show as 已下载50.0% with its last speed.
    progress.done = 512;
    progress.total = 1024;
    const std::string page = "[" + GameEntry(L"9750", L"甲") + "," + GameEntry(L"9751", L"乙") + "]";

    RowFace rebuilt, cancelled;
    bool runningAfterCancel = true;
    // The task's progress shows, a one-row page replaces the list, and then the first page is
    // queued again, so row 1 is built anew while the task is still running.
    Play({{[] { return true; }, [&] { QueueGames(page); }},
          {[this] { return RowCount(L"game_list") == 2 && IconsIn(L"game_list"); },
           [&] { QueueProgress(&CMainWnd::OnGameDownloadProgress, progress, 64); }},
          After(200, [&] { QueueGames("[" + GameEntry(L"9760", L"别的游戏") + "]"); }),
          {[this] { return RowCount(L"game_list") == 1 && IconsIn(L"game_list"); }, [&] { QueueGames(page); }},
          {[this] { return RowCount(L"game_list") == 2 && IconsIn(L"game_list"); },
           [&] {
               rebuilt = FaceOf(Row(L"game_list", 1));
               // Calls the cancel handler directly with the rebuilt row's button, whose tag must
               // name the task's thread.
               mainWnd.OnGameCancelClick(RowChildOf(Row(L"game_list", 1), RowChild::kCancel));
               runningAfterCancel = task.IsRunning();
               cancelled = FaceOf(Row(L"game_list", 1));
           }}});
    EXPECT_EQ(rebuilt.status, L"已下载50.0%");
    EXPECT_EQ(rebuilt.speed, L"64 KB/S");
    EXPECT_TRUE(rebuilt.cancelShown);
    EXPECT_EQ(rebuilt.cancelTag, task.ThreadId());
    EXPECT_FALSE(runningAfterCancel);
    EXPECT_EQ(cancelled.status, L"已取消");
}

// Sign-out stops the running task; the rows of the ended session go with
// it, whatever they showed (a task, installed or idle), and so does the game
// page's title: the next user's lists are built anew.
TEST_F(MainWndRowsTest, SignOutStopsTheTaskAndLeavesNoRowOfTheSession)
{
    StandInTask task(TaskItem{3, L"1"});
    ConfigSections config;
    const std::wstring full = folder.File(L"installed");
    CreateDirectoryW(full.c_str(), nullptr);
    folder.WriteFile(L"installed\\game.exe", "MZ");
    config.Set(L"game_9771", L"installed", L"1");
    config.Set(L"game_9771", L"install_path", full);
    TaskProgress progress;
    bool running = true;
    int gameRows = -1, acceleratorRows = -1;
    // A value the window never shows, so an unread title cannot pass for an empty one.
    std::wstring title = L"unread";
    Play({{[] { return true; },
           [&] { QueueGames("[" + GameEntry(L"9771", L"已装") + "," + GameEntry(L"9772", L"未装") + "]"); }},
          {[this] { return RowCount(L"game_list") == 2 && IconsIn(L"game_list"); },
           [&] {
               // The accelerator row's tag is the record pointer that progress for that row must
               // carry.
               progress.item = reinterpret_cast<void*>(Row(L"jiasuqi_list", 0)->GetTag());
               progress.kind = 3;
               progress.thread_id = task.ThreadId();
               progress.run_flag = 1;
               progress.total = 10;
               QueueProgress(&CMainWnd::OnJiasuqiDownloadProgress, progress, 1);
           }},
          After(300, [&] {
              // The question first, then the sign-in window; each answered
              // from the loop that shows it.
              RunFromTheLoopWhen([] { return OwnVisibleWindow(L"CMsgBoxWnd") != nullptr; },
                                 [&] {
                                     // Scheduled before Logout, because Logout shows the question
                                     // box and runs its loop; okBeside is the OK beside cancel.
                                     // The sign-in wait is set up inside that answer so it runs
                                     // from the sign-in window's loop.
                                     PostClick(OwnVisibleWindow(L"CMsgBoxWnd"), okBeside);
                                     RunFromTheLoopWhen(
                                         [] { return OwnVisibleWindow(L"CLoginWnd") != nullptr; },
                                         [&] {
                                             running = task.IsRunning();
                                             gameRows = RowCount(L"game_list");
                                             acceleratorRows = RowCount(L"jiasuqi_list");
                                             title = mainWnd.FindControl(L"game_name_lab")->GetText().GetData();
                                             // Closing the sign-in window ends Logout's wait, and
                                             // then the remaining steps close the main window.
                                             PostMessageW(OwnVisibleWindow(L"CLoginWnd"), WM_SYSCOMMAND, SC_CLOSE, 0);
                                         },
                                         [] {});
                                 },
                                 [] {});
              mainWnd.Logout();
          })});
    EXPECT_FALSE(running);
    EXPECT_EQ(gameRows, 0);
    EXPECT_EQ(acceleratorRows, 0);
    // After sign-out the game page's title is empty.
    EXPECT_EQ(title, L"");
}

}  // namespace
