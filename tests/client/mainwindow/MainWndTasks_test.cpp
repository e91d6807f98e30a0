// Row tasks of the signed-in main window, started by posted clicks on the
// rows' buttons and run by the real workers against the reference service:
// the folder window, real downloads, checks and unpacking into scratch
// folders, what each result shows on the row and in its box, and the checks
// that stop a start before anything changes.

#include "MainWndRowsFixture.h"
#include "LongText.h"
#include "MsgBoxProbe.h"
#include "RefService.h"
#include "dialogs/DialogWnd.h"
#include "services/DownloadTasks.h"
#include "services/FileUtil.h"
#include "services/ImageCache.h"
#include "services/Md5A.h"
#include "services/UnpackedEntryList.h"
#include "services/Unzipper.h"
#include "ZipWriter.h"

#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <set>

namespace {

using namespace RefService;

constexpr char kXinghaiPackage[] = "/files/packages/xinghai_full.zip";
// The same path as the client sends it (the service's journal keeps it so).
constexpr char kXinghaiPackageSent[] = "/files/packages/xinghai%5Ffull.zip";
constexpr wchar_t kXinghaiCategory[] = L"1";

size_t FileRequests(const std::string& path) { return Journal(path).size(); }
size_t Gets(const std::string& path)
{
    size_t gets = 0;
    for (const Json::Value& entry : Journal(path))
        gets += entry["method"].asString() == "GET" ? 1 : 0;
    return gets;
}

// Types into a field of a dialog of the window under test.
struct DialogFields : CDialogWnd
{
    static void Set(HWND window, LPCWSTR control, const std::wstring& text)
    {
        auto* dialog =
            dynamic_cast<CDialogWnd*>(reinterpret_cast<CWindowWnd*>(GetWindowLongPtrW(window, GWLP_USERDATA)));
        if (dialog != nullptr)
            (dialog->*(&DialogFields::SetTextOf))(control, text);
    }
    static std::wstring Get(HWND window, LPCWSTR control)
    {
        auto* dialog =
            dynamic_cast<CDialogWnd*>(reinterpret_cast<CWindowWnd*>(GetWindowLongPtrW(window, GWLP_USERDATA)));
        return dialog != nullptr ? (dialog->*(&DialogFields::TextOf))(control) : L"<no dialog>";
    }
};

class MainWndTasks : public MainWndRows
{
public:
    // Once for the three suites of this program: the framework keeps the
    // first skin archive.
    static void SetUpTestSuite()
    {
        if (!archive.empty())
            return;
        UseSkin(BuildTreePath(L"client\\skin\\client.zip"));
        folderOk = SkinControlCentre(L"selpath.xml", L"ok_btn");
        folderClose = SkinControlCentre(L"selpath.xml", L"close_btn");
        bindClose = SkinControlCentre(L"bindjsq.xml", L"close_btn");
    }

    void SetUp() override
    {
        MainWndRows::SetUp();
        Json::Value user;
        user["mobile"] = "13800138000";
        user["software_username"] = "13900139000";
        user["software_id"] = "1";
        PutUser(user);
    }

    // The game page of a service category, as a tile click opens it.
    void OpenCategory(const std::wstring& categoryId)
    {
        auto* category = new CategoryInfo();
        category->category_id = categoryId;
        category->name = L"星海征途";
        mainWnd.PostMsg(mainWnd.GetWindowHandle(), &CMainWnd::OnOpenGamePage, reinterpret_cast<UINT_PTR>(category), 0);
    }
    bool PageShown(int games) { return RowCount(L"game_list") == games && IconsIn(L"game_list"); }

    void ClickRowButton(LPCWSTR list, int index, RowChild button)
    {
        const RECT& at = RowChildOf(Row(list, index), button)->GetPos();
        PostClick(mainWnd.GetWindowHandle(), {(at.left + at.right) / 2, (at.top + at.bottom) / 2});
    }
    RowFace Face(LPCWSTR list, int index) { return FaceOf(Row(list, index)); }
    std::wstring Status(LPCWSTR list, int index) { return Face(list, index).status; }

    // The folders the folder window proposes, as a former start left them.
    void Propose(const std::wstring& section, const std::wstring& download, const std::wstring& install)
    {
        config.Set(section, L"path", download);
        config.Set(section, L"install_path", install);
    }
    std::wstring ConfigValue(const std::wstring& section, LPCWSTR key)
    {
        wchar_t value[512] = {};
        GetPrivateProfileStringW(section.c_str(), key, L"", value, 512, g_sessionData.GetConfigIniPath().c_str());
        return value;
    }

    static Step ConfirmFolders()
    {
        return {ShownAWhile(L"CSetPathWnd"), [] { PostClick(OwnVisibleWindow(L"CSetPathWnd"), folderOk); }};
    }
    // Reads the box that comes, then closes it with the given button.
    static Step AnswerBox(std::wstring* title, std::wstring* text, POINT button)
    {
        return {ShownAWhile(L"CMsgBoxWnd"), [title, text, button] {
                    HWND box = OwnVisibleWindow(L"CMsgBoxWnd");
                    if (title != nullptr)
                        *title = MsgBoxText(box, L"msgbox_title");
                    if (text != nullptr)
                        *text = MsgBoxText(box, L"msgbox_text");
                    PostClick(box, button);
                }};
    }

    void TearDown() override
    {
        if (heldConfig != INVALID_HANDLE_VALUE)
            CloseHandle(heldConfig);
        CWindowMultiThreadManager::RefuseStartsOf({});
        MainWndRows::TearDown();
    }
    // Opens config.ini sharing only reading, so that every write fails.
    void HoldConfig()
    {
        heldConfig = CreateFileW(g_sessionData.GetConfigIniPath().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(heldConfig, INVALID_HANDLE_VALUE);
    }

    static inline POINT folderOk, folderClose, bindClose;
    ConfigSections config;
    HANDLE heldConfig = INVALID_HANDLE_VALUE;
};

// The whole road of a game: the folder window, a download slowed so that it
// shows its progress, a cancel that keeps the partial file, a second start
// that resumes it with a range request and no question, the check, the
// unpacking, and the row that stays installed when the page opens again.
TEST_F(MainWndTasks, AGameDownloadsResumesAfterACancelAndIsInstalled)
{
    const std::wstring download = folder.File(L"下载") + L"\\";
    const std::wstring install = folder.File(L"游戏") + L"\\";
    CreateDirectoryW(download.c_str(), nullptr);
    Propose(L"game_101", download, install);
    Json::Value slow = Fault(kXinghaiPackage, "throttle");
    slow["rate"] = 8000;
    AddFault(slow);

    RowFace running, cancelled, reopened;
    int64_t partialSize = 0;
    std::vector<std::wstring> statuses;
    auto recordStatus = [&] {
        const std::wstring status = Status(L"game_list", 0);
        if (statuses.empty() || statuses.back() != status)
            statuses.push_back(status);
    };
    Play({{[] { return true; }, [this] { OpenCategory(kXinghaiCategory); }},
          {[this] { return PageShown(2); }, [this] { ClickRowButton(L"game_list", 0, RowChild::kDownload); }},
          ConfirmFolders(),
          {[this] {
               const RowFace face = Face(L"game_list", 0);
               return face.status.rfind(L"已下载", 0) == 0 && face.barWidth > 0;
           },
           [&] { running = Face(L"game_list", 0); }},
          After(1500, [this] { ClickRowButton(L"game_list", 0, RowChild::kCancel); }),
          After(1500,
                [&] {
                    cancelled = Face(L"game_list", 0);
                    partialSize = GetLocalFileSize(download + L"xinghai_full.zip");
                    ClearFaults();
                    ClickRowButton(L"game_list", 0, RowChild::kDownload);
                }),
          ConfirmFolders(),
          {[&] {
               recordStatus();
               return Status(L"game_list", 0) == L"已安装";
           },
           [this] { OpenCategory(kXinghaiCategory); }},
          After(500, [] {}),
          {[this] { return PageShown(2); }, [&] { reopened = Face(L"game_list", 0); }}});

    EXPECT_FALSE(running.downloadShown);
    EXPECT_TRUE(running.cancelShown);
    EXPECT_EQ(running.background, kBusyRowColour);
    EXPECT_NE(running.speed.find(L"KB/S"), std::wstring::npos) << running.speed;
    EXPECT_NE(running.size.find(L"/"), std::wstring::npos) << running.size;
    EXPECT_GT(running.barWidth, 0);

    EXPECT_TRUE(cancelled.downloadShown);
    EXPECT_FALSE(cancelled.statusShown);
    EXPECT_FALSE(cancelled.cancelShown);
    EXPECT_GT(partialSize, 0) << "the cancel keeps the partial file";

    const Json::Value requests = Journal(kXinghaiPackageSent);
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(Header(requests[requests.size() - 1], "Range"), "bytes=" + std::to_string(partialSize) + "-");
    EXPECT_EQ(OwnVisibleWindow(L"CMsgBoxWnd"), nullptr);
    // After the resume the row showed only the task's stages, and ended
    // installed (the short waiting looks between them may pass unseen).
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.back(), L"已安装");
    for (const std::wstring& status : statuses) {
        const bool stage = status.rfind(L"已下载", 0) == 0 || status.rfind(L"校验中", 0) == 0 ||
                           status.rfind(L"解压中", 0) == 0 || status == L"等待开始" || status == L"等待校验" ||
                           status == L"等待解压" || status == L"已安装" ||
                           status == L"已取消";  // before the second start
        EXPECT_TRUE(stage) << Utf8(status);
    }
    EXPECT_TRUE(FileExists(install + L"XingHai\\XingHai.exe"));
    EXPECT_TRUE(FileExists(install + L"XingHai\\data\\地图\\星图.pak"));
    EXPECT_EQ(ConfigValue(L"game_101", L"installed"), L"1");
    EXPECT_EQ(reopened.status, L"已安装");
    EXPECT_TRUE(reopened.viewShown);
}

// A removal never crosses a running task: while a game's task downloads
// for the folder another installed game lies in, that game's removal is
// refused with a box and takes nothing; once the task has ended both games'
// files are there.
TEST_F(MainWndTasks, ARemovalOfAFolderThatATaskWritesIsRefused)
{
    const std::wstring download = folder.File(L"下载") + L"\\";
    const std::wstring shared = folder.File(L"游戏") + L"\\";
    CreateDirectoryW(download.c_str(), nullptr);
    CUnzipper unzipper;
    ASSERT_EQ(unzipper.Unzip(folder.WriteFile(L"p102.zip", PackageOf({"test.exe", "common.dll"})), shared, nullptr,
                             nullptr, nullptr),
              CUnzipper::kSuccess);
    ASSERT_TRUE(AddToEntryList(EntryListPath(shared, 102), unzipper.Unpacked()));
    config.Set(L"game_102", L"path", shared);
    config.Set(L"game_102", L"installed", L"1");
    Propose(L"game_101", download, shared);
    AddFault(Fault(kXinghaiPackage, "stall"));
    const POINT removeAt = SkinControlCentre(L"viewpath.xml", L"unstall_btn");

    std::wstring title, text;
    RowFace refused;
    Play({{[] { return true; }, [this] { OpenCategory(kXinghaiCategory); }},
          {[this] { return PageShown(2) && Status(L"game_list", 1) == L"已安装"; },
           [this] { ClickRowButton(L"game_list", 0, RowChild::kDownload); }},
          ConfirmFolders(),
          {[this] { return Face(L"game_list", 0).cancelShown; },
           [this] { ClickRowButton(L"game_list", 1, RowChild::kView); }},
          {ShownAWhile(L"CViewPathWnd"), [removeAt] { PostClick(OwnVisibleWindow(L"CViewPathWnd"), removeAt); }},
          AnswerBox(&title, &text, okAlone),
          {[] { return OwnVisibleWindow(L"CMsgBoxWnd") == nullptr; },
           [&] {
               refused = Face(L"game_list", 1);
               ClearFaults();
           }},
          {[this] { return Status(L"game_list", 0) == L"已安装"; }, [] {}}});

    EXPECT_EQ(title, L"星海征途 测试客户端");
    EXPECT_EQ(text, L"【" + shared + L"】正在安装，请等待安装完成后再试！");
    EXPECT_EQ(refused.status, L"已安装");
    EXPECT_EQ(ConfigValue(L"game_102", L"installed"), L"1");
    for (const wchar_t* file : {L"test.exe", L"common.dll", L"XingHai\\XingHai.exe"})
        EXPECT_TRUE(FileExists(shared + file)) << Utf8(file);
    EXPECT_TRUE(FileExists(EntryListPath(shared, 102)));
}

// A download cancelled in one folder and started again in another begins
// afresh there; its partial package in the first folder goes with the start.
TEST_F(MainWndTasks, ADownloadStartedAgainInAnotherFolderRemovesItsPartialPackage)
{
    const std::wstring first = folder.File(L"下载") + L"\\";
    const std::wstring second = folder.File(L"另一个下载") + L"\\";
    const std::wstring install = folder.File(L"游戏") + L"\\";
    CreateDirectoryW(first.c_str(), nullptr);
    Propose(L"game_101", first, install);
    Json::Value slow = Fault(kXinghaiPackage, "throttle");
    slow["rate"] = 8000;
    AddFault(slow);

    int64_t partialSize = 0;
    bool partialAtSecondStart = false;
    Play({{[] { return true; }, [this] { OpenCategory(kXinghaiCategory); }},
          {[this] { return PageShown(2); }, [this] { ClickRowButton(L"game_list", 0, RowChild::kDownload); }},
          ConfirmFolders(),
          {[this] { return Status(L"game_list", 0).rfind(L"已下载", 0) == 0; }, [] {}},
          After(1500, [this] { ClickRowButton(L"game_list", 0, RowChild::kCancel); }),
          {[this] { return Face(L"game_list", 0).downloadShown && Face(L"game_list", 0).downloadEnabled; },
           [&, this] {
               partialSize = GetLocalFileSize(first + L"xinghai_full.zip");
               ClearFaults();
               ClickRowButton(L"game_list", 0, RowChild::kDownload);
           }},
          {ShownAWhile(L"CSetPathWnd"),
           [&] {
               HWND window = OwnVisibleWindow(L"CSetPathWnd");
               DialogFields::Set(window, L"download_path_edit", second);
               partialAtSecondStart = FileExists(first + L"xinghai_full.zip");
               PostClick(window, folderOk);
           }},
          {[this] { return Status(L"game_list", 0) == L"已安装"; }, [] {}}});

    EXPECT_GT(partialSize, 0) << "the cancel kept the partial package";
    EXPECT_TRUE(partialAtSecondStart);
    EXPECT_FALSE(FileExists(first + L"xinghai_full.zip")) << "the partial package stayed behind";
    EXPECT_EQ(ConfigValue(L"game_101", L"path"), second);
    EXPECT_EQ(ConfigValue(L"game_101", L"installed"), L"1");
}

// Only a partial package that a download of this item left, as the client
// recorded it (folder, name, size), goes when the download starts again in
// another folder. A file of the package's name that no download left (the
// user's own), one that has changed since (another item's package in a
// shared folder), and one recorded in a folder that is not absolute (it
// would resolve against the current folder) all stay.
TEST_F(MainWndTasks, AStartInAnotherFolderLeavesFilesOfThePackagesNameThatItsDownloadDidNotLeave)
{
    struct Case
    {
        const char* what;
        std::wstring name;            // of the earlier folder, in the scratch folder
        bool absolute;                // as the earlier folder is stored
        const wchar_t* recordedSize;  // null: nothing recorded
    };
    const Case cases[] = {
        {"a file of the user's own", L"用户", true, nullptr},
        {"a file changed since the download left it", L"共享", true, L"10"},
        {"a download recorded in a relative folder", L"相对", false, L"20"},
    };
    const std::string fileBytes(20, 'u');
    const std::wstring second = folder.File(L"另一个下载") + L"\\";
    const std::wstring install = folder.File(L"游戏") + L"\\";
    // The relative folder resolves inside the scratch folder.
    const ScopedCurrentFolder current(folder.File(L""));
    Json::Value slow = Fault(kXinghaiPackage, "throttle");
    slow["rate"] = 8000;
    AddFault(slow);

    std::vector<bool> keptAtStart;
    std::vector<Step> steps = {{[] { return true; }, [this] { OpenCategory(kXinghaiCategory); }},
                               {[this] { return PageShown(2); }, [] {}}};
    for (const Case& c : cases) {
        const std::wstring earlier = (c.absolute ? folder.File(c.name) : c.name) + L"\\";
        const std::wstring left = folder.File(c.name) + L"\\xinghai_full.zip";
        steps.push_back(
            {[this] { return Face(L"game_list", 0).downloadShown && Face(L"game_list", 0).downloadEnabled; },
             [&c, &fileBytes, &install, earlier, left, this] {
                 CreateFolderTree(folder.File(c.name));
                 ASSERT_EQ(WriteStringToFile(fileBytes, left), 1);
                 Propose(L"game_101", earlier, install);
                 config.Set(L"game_101", L"partial_folder", c.recordedSize ? earlier : L"");
                 config.Set(L"game_101", L"partial_name", c.recordedSize ? L"xinghai_full.zip" : L"");
                 config.Set(L"game_101", L"partial_size", c.recordedSize ? c.recordedSize : L"");
                 ClickRowButton(L"game_list", 0, RowChild::kDownload);
             }});
        steps.push_back({ShownAWhile(L"CSetPathWnd"), [&second] {
                             HWND window = OwnVisibleWindow(L"CSetPathWnd");
                             DialogFields::Set(window, L"download_path_edit", second);
                             PostClick(window, folderOk);
                         }});
        steps.push_back({[this] { return Face(L"game_list", 0).cancelShown; },
                         [&keptAtStart, left, this] {
                             keptAtStart.push_back(FileExists(left));
                             ClickRowButton(L"game_list", 0, RowChild::kCancel);
                         }});
    }
    Play(std::move(steps));

    ASSERT_EQ(keptAtStart.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_TRUE(keptAtStart[i]) << cases[i].what;
}

// Right after a cancel the old worker still ends: the row's download button
// waits, disabled, and takes the click once the worker has gone. A result
// that lands just after a cancel tells of a game installed in full: the row
// shows it installed, as config.ini does.
TEST_F(MainWndTasks, AfterACancelTheDownloadWaitsForTheOldWorkerAndALateInstallShows)
{
    const std::wstring download = folder.File(L"下载") + L"\\";
    const std::wstring install = folder.File(L"游戏") + L"\\";
    CreateDirectoryW(download.c_str(), nullptr);
    Propose(L"game_101", download, install);
    Json::Value slow = Fault(kXinghaiPackage, "throttle");
    slow["rate"] = 8000;
    AddFault(slow);

    RowFace cancelled, released, restarted, late;
    auto downloading = [this] { return Status(L"game_list", 0).rfind(L"已下载", 0) == 0; };
    // The first cancel falls where the download has put part of the package
    // on disk: the row shows "已下载" from the transfer's start, and on a
    // busy machine a cancel then can reach the worker before its first byte.
    const std::wstring package = download + L"xinghai_full.zip";
    auto partOnDisk = [downloading, package] { return downloading() && GetLocalFileSize(package) > 0; };
    Play({{[] { return true; }, [this] { OpenCategory(kXinghaiCategory); }},
          {[this] { return PageShown(2); }, [this] { ClickRowButton(L"game_list", 0, RowChild::kDownload); }},
          ConfirmFolders(),
          {partOnDisk,
           [&, this] {
               mainWnd.OnGameCancelClick(RowChildOf(Row(L"game_list", 0), RowChild::kCancel));
               cancelled = Face(L"game_list", 0);
           }},
          {[this] { return Face(L"game_list", 0).downloadEnabled; },
           [&, this] {
               released = Face(L"game_list", 0);
               ClickRowButton(L"game_list", 0, RowChild::kDownload);
           }},
          ConfirmFolders(),
          {downloading,
           [&, this] {
               restarted = Face(L"game_list", 0);
               const auto* record = reinterpret_cast<const GameInfo*>(Row(L"game_list", 0)->GetTag());
               mainWnd.OnGameCancelClick(RowChildOf(Row(L"game_list", 0), RowChild::kCancel));
               mainWnd.PostMsg(mainWnd.GetWindowHandle(), &CMainWnd::OnGameInstallDone,
                               reinterpret_cast<UINT_PTR>(new GameInfo(*record)), 0);
           }},
          After(1000, [&, this] { late = Face(L"game_list", 0); })});

    EXPECT_EQ(cancelled.status, L"已取消");
    EXPECT_TRUE(cancelled.downloadShown);
    EXPECT_FALSE(cancelled.downloadEnabled) << "the old worker still ends";
    EXPECT_TRUE(released.downloadShown);
    EXPECT_FALSE(restarted.downloadShown) << "the click after the wait started the task";
    EXPECT_TRUE(restarted.cancelShown);
    EXPECT_EQ(late.status, L"已安装");
    EXPECT_TRUE(late.viewShown);
    EXPECT_FALSE(late.downloadShown);
    EXPECT_EQ(ConfigValue(L"game_101", L"installed"), L"1");
}

// A page left while its game downloads: the task's results change no row of
// the page shown instead, yet still mark the game installed; the page opened
// again shows the running task on its row, and then its end.
TEST_F(MainWndTasks, ResultsOfALeftPageChangeNoOtherRowAndStillMarkTheGame)
{
    const std::wstring download = folder.File(L"下载") + L"\\";
    const std::wstring install = folder.File(L"游戏") + L"\\";
    Propose(L"game_101", download, install);
    Json::Value slow = Fault(kXinghaiPackage, "throttle");
    slow["rate"] = 6000;
    AddFault(slow);

    RowFace otherBefore, otherAfter, reopened, ended;
    Play({{[] { return true; }, [this] { OpenCategory(kXinghaiCategory); }},
          {[this] { return PageShown(2); }, [this] { ClickRowButton(L"game_list", 0, RowChild::kDownload); }},
          ConfirmFolders(),
          {[this] { return Status(L"game_list", 0).rfind(L"已下载", 0) == 0; }, [this] { OpenCategory(L"2"); }},
          {[this] { return PageShown(1) && Face(L"game_list", 0).name.find(L"龙纹") != std::wstring::npos; },
           [&] { otherBefore = Face(L"game_list", 0); }},
          After(2500,
                [&] {
                    otherAfter = Face(L"game_list", 0);
                    OpenCategory(kXinghaiCategory);
                }),
          {[this] { return PageShown(2); }, [&] { reopened = Face(L"game_list", 0); }},
          {[this] { return Status(L"game_list", 0) == L"已安装"; }, [&] { ended = Face(L"game_list", 0); }},
          After(1000, [] {})});

    EXPECT_EQ(otherAfter.status, otherBefore.status);
    EXPECT_EQ(otherAfter.size, otherBefore.size);
    EXPECT_EQ(otherAfter.downloadShown, otherBefore.downloadShown);
    EXPECT_FALSE(otherAfter.cancelShown);
    EXPECT_TRUE(reopened.cancelShown) << "the reopened row shows its running task";
    EXPECT_FALSE(reopened.downloadShown);
    EXPECT_TRUE(ended.viewShown);
    EXPECT_EQ(ConfigValue(L"game_101", L"installed"), L"1");
    EXPECT_EQ(OwnVisibleWindow(L"CMsgBoxWnd"), nullptr);
}

// The window's thread copies a row's record whole (a start's copy) while
// the row's picture worker may be writing the record's local picture path:
// the two never overlap. Here a stand-in writer holds the picture paths: a
// start's copy waits for it, and so does a new page's picture worker.
TEST_F(MainWndTasks, RecordCopiesAndPictureWritesWaitForEachOther)
{
    Propose(L"game_101", folder.File(L"下载") + L"\\", folder.File(L"游戏") + L"\\");
    CCritLock& pictures = PicturePathLock();
    std::atomic<bool> held{false}, release{false};
    std::atomic<int> folderWindowWhileHeld{-1};
    std::thread writer;
    auto hold = [&](bool lookForFolderWindow) {
        held = false;
        release = false;
        writer = std::thread([&, lookForFolderWindow] {
            pictures.Enter();
            held = true;
            if (lookForFolderWindow) {
                // The click's start runs meanwhile on the window's thread.
                Sleep(1500);
                folderWindowWhileHeld = OwnVisibleWindow(L"CSetPathWnd") != nullptr ? 1 : 0;
            } else {
                for (int waited = 0; !release && waited < 30000; waited += 10)
                    Sleep(10);
            }
            pictures.Leave();
        });
        while (!held)
            Sleep(1);
    };
    const std::string iconPath =
        "/files/icons/" + CMd5A().GetFileMd5(SourceTreePath(L"tests\\refservice\\files\\icons\\longwen.png")) + ".png";
    auto iconFetched = [iconPath] {
        const Json::Value fetched = Journal(iconPath);
        return fetched.size() == 1 && !fetched[0]["status"].isNull();
    };
    bool iconWhileHeld = true;
    Play({{[] { return true; }, [this] { OpenCategory(kXinghaiCategory); }},
          {[this] { return PageShown(2); },
           [&] {
               hold(true);
               ClickRowButton(L"game_list", 0, RowChild::kDownload);
           }},
          {ShownAWhile(L"CSetPathWnd"),
           [&] {
               writer.join();
               PostClick(OwnVisibleWindow(L"CSetPathWnd"), folderClose);
           }},
          {[] { return OwnVisibleWindow(L"CSetPathWnd") == nullptr; },
           [&, this] {
               hold(false);
               OpenCategory(kCategoryWithoutPlugins);
           }},
          {iconFetched, [] {}},
          After(1000,
                [&, this] {
                    iconWhileHeld = RowCount(L"game_list") == 1 && IconsIn(L"game_list");
                    release = true;
                    writer.join();
                }),
          {[this] { return RowCount(L"game_list") == 1 && IconsIn(L"game_list"); }, [] {}}});
    if (writer.joinable()) {
        release = true;
        writer.join();
    }
    EXPECT_EQ(folderWindowWhileHeld, 0) << "the start copied the row's record while its picture was written";
    EXPECT_FALSE(iconWhileHeld) << "the picture worker wrote while a copy was made";
}

// The plug-in road: no folder is proposed, the AddOns folder of the game is
// found below the picked one, and the end removes the package and marks the
// plug-in installed.
TEST_F(MainWndTasks, APlugInIsInstalledIntoItsGamesAddOnsAndItsPackageGoes)
{
    const std::wstring download = folder.File(L"插件包") + L"\\";
    const std::wstring game = folder.File(L"游戏");
    CreateDirectoryW(game.c_str(), nullptr);
    CreateDirectoryW((game + L"\\Interface").c_str(), nullptr);
    const std::wstring addOns = game + L"\\Interface\\AddOns\\";
    Propose(L"plugin_1001", download, addOns);

    RowFace done;
    CTrayIcon::TakeBalloonsShown();
    Play({{[] { return true; }, [this] { OpenCategory(kXinghaiCategory); }},
          {[this] { return PageShown(2) && RowCount(L"plugin_list") == 1 && IconsIn(L"plugin_list"); },
           [this] { Row(L"plugin_list", 0); }},
          After(500, [this] { ClickRowButton(L"plugin_list", 0, RowChild::kDownload); }),
          ConfirmFolders(),
          {[this] { return Status(L"plugin_list", 0) == L"已安装"; }, [&] { done = Face(L"plugin_list", 0); }}});

    EXPECT_TRUE(done.viewShown);
    EXPECT_FALSE(done.downloadShown);
    EXPECT_EQ(ConfigValue(L"plugin_1001", L"installed"), L"1");
    EXPECT_EQ(ConfigValue(L"plugin_1001", L"install_path"), addOns);
    EXPECT_TRUE(FileExists(addOns + L"XingHaiHD\\高清材质.pak"));
    EXPECT_FALSE(FileExists(download + L"xinghai_hd.zip"));
    EXPECT_EQ(CTrayIcon::TakeBalloonsShown(), (std::vector<CTrayIcon::Balloon>{{L"安装成功！", done.name, 8000}}));
}

// A folder that no removal may take takes no install either, nor does the
// client's own folder: the start refuses it with a box naming it, before
// anything is written. The package stalls, so that a start let through
// writes nothing outside the scratch folder.
TEST_F(MainWndTasks, AStartIntoTheSystemsTheUsersOrTheClientsOwnFolderIsRefused)
{
    wchar_t windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    const std::wstring download = folder.File(L"下载") + L"\\";
    const std::wstring documents = WithFinalBackslash(KnownFolderPath(FOLDERID_Documents));
    const std::wstring root = download.substr(0, 3);
    struct Case
    {
        std::wstring download, install;
        const wchar_t* title;
        std::wstring named;
    };
    const std::vector<Case> cases = {
        {download, g_appFolder, L"无法安装到此目录", g_appFolder},
        {g_appFolder, download, L"无法下载到此目录", g_appFolder},
        {download, documents, L"无法安装到此目录", documents},
        {download, WithFinalBackslash(windows), L"无法安装到此目录", WithFinalBackslash(windows)},
        {download, root, L"无法安装到此目录", root},
    };
    ASSERT_FALSE(documents.empty());
    AddFault(Fault(kXinghaiPackage, "stall"));
    std::vector<std::wstring> titles(cases.size()), texts(cases.size());
    std::vector<bool> started(cases.size());
    std::vector<Step> steps = {{[] { return true; }, [this] { OpenCategory(kXinghaiCategory); }},
                               {[this] { return PageShown(2); }, [] {}}};
    for (size_t i = 0; i < cases.size(); ++i) {
        steps.push_back(After(300, [this, &cases, i] {
            Propose(L"game_101", cases[i].download, cases[i].install);
            ClickRowButton(L"game_list", 0, RowChild::kDownload);
        }));
        steps.push_back(ConfirmFolders());
        steps.push_back(
            {[this, boxShown = ShownAWhile(L"CMsgBoxWnd")] { return boxShown() || Face(L"game_list", 0).cancelShown; },
             [&, i, this] {
                 started[i] = Face(L"game_list", 0).cancelShown;
                 if (started[i])
                     return ClickRowButton(L"game_list", 0, RowChild::kCancel);
                 HWND box = OwnVisibleWindow(L"CMsgBoxWnd");
                 titles[i] = MsgBoxText(box, L"msgbox_title");
                 texts[i] = MsgBoxText(box, L"msgbox_text");
                 PostClick(box, okAlone);
             }});
        steps.push_back({[] { return OwnVisibleWindow(L"CMsgBoxWnd") == nullptr; }, [] {}});
    }
    Play(std::move(steps));

    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(Utf8(cases[i].download) + " " + Utf8(cases[i].install));
        EXPECT_FALSE(started[i]);
        EXPECT_EQ(titles[i], cases[i].title);
        EXPECT_EQ(texts[i].rfind(L"【" + cases[i].named + L"】", 0), 0u) << Utf8(texts[i]);
    }
    EXPECT_EQ(Gets(kXinghaiPackageSent), 0u);
    EXPECT_FALSE(FileExists(g_appFolder + L"xinghai_full.zip"));
    EXPECT_FALSE(FileExists(g_appFolder + L"XingHai"));
}

// A file of the package's name in the chosen download folder that no
// download of the game left is the user's: the start is refused with a box
// naming it, and the file stays as it was.
TEST_F(MainWndTasks, AUsersFileOfThePackagesNameIsNeitherResumedNorReplaced)
{
    const std::wstring download = folder.File(L"下载") + L"\\";
    const std::wstring install = folder.File(L"游戏") + L"\\";
    CreateDirectoryW(download.c_str(), nullptr);
    const std::string usersOwn(400 * 1024, 'u');
    folder.WriteFile(L"下载\\xinghai_full.zip", usersOwn);
    Propose(L"game_101", download, install);

    std::wstring title, text;
    RowFace after;
    Play({{[] { return true; }, [this] { OpenCategory(kXinghaiCategory); }},
          {[this] { return PageShown(2); }, [this] { ClickRowButton(L"game_list", 0, RowChild::kDownload); }},
          ConfirmFolders(),
          AnswerBox(&title, &text, okAlone),
          After(1000, [&] { after = Face(L"game_list", 0); })});

    EXPECT_EQ(title, L"无法下载到此目录");
    EXPECT_EQ(text,
              L"下载目录中已有同名文件【" + download +
                  L"xinghai_full.zip】，它不是此项下载留下的安装包，为避免覆盖，请移走该文件或选择其他下载目录！");
    EXPECT_TRUE(after.downloadShown);
    EXPECT_FALSE(after.cancelShown);
    EXPECT_TRUE(ScratchFolder::ReadFile(download + L"xinghai_full.zip") == usersOwn);
    EXPECT_EQ(Gets(kXinghaiPackageSent), 0u);
}

// An install folder holding a file of the user's where the package has one of
// that name: the unpacking stops before it writes anything, a box names the
// file, and the row is not installed.
TEST_F(MainWndTasks, AnInstallStopsAtAUsersFileAndNamesIt)
{
    const std::wstring download = folder.File(L"下载") + L"\\";
    const std::wstring install = folder.File(L"我的文件") + L"\\";
    ASSERT_TRUE(CreateFolderTree(install + L"XingHai"));
    folder.WriteFile(L"我的文件\\XingHai\\XingHai.exe", "the user's own XingHai");
    Propose(L"game_101", download, install);

    std::wstring title, text;
    RowFace failed;
    Play({{[] { return true; }, [this] { OpenCategory(kXinghaiCategory); }},
          {[this] { return PageShown(2); }, [this] { ClickRowButton(L"game_list", 0, RowChild::kDownload); }},
          ConfirmFolders(),
          AnswerBox(&title, &text, okAlone),
          {[] { return OwnVisibleWindow(L"CMsgBoxWnd") == nullptr; }, [&] { failed = Face(L"game_list", 0); }}});

    EXPECT_EQ(title, failed.name);
    EXPECT_EQ(text, L"【" + install + L"XingHai\\XingHai.exe】已存在，它不是本次安装的文件，为避免覆盖，安装已停止！");
    EXPECT_EQ(failed.status, L"解压失败");
    EXPECT_TRUE(failed.downloadShown);
    EXPECT_EQ(ScratchFolder::ReadFile(install + L"XingHai\\XingHai.exe"), "the user's own XingHai");
    EXPECT_FALSE(FileExists(install + L"XingHai\\说明.txt"));
    EXPECT_NE(ConfigValue(L"game_101", L"installed"), L"1");
}

// While one game's task runs, a second start that would unpack into the
// same folder, or download the same package file, is refused with a box.
TEST_F(MainWndTasks, TwoTasksNeverWriteOneFolderOrOnePackage)
{
    const std::wstring download = folder.File(L"下载") + L"\\";
    const std::wstring shared = folder.File(L"游戏") + L"\\";
    Propose(L"game_101", download, shared);
    AddFault(Fault(kXinghaiPackage, "stall"));
    // A test game whose package has the running one's file name.
    AddFile("other/xinghai_full.zip", "another game's package");
    Json::Value game;
    game["game_id"] = "9902";
    game["name"] = "同名安装包";
    game["file"] = "other/xinghai_full.zip";
    AddGame(Utf8(kXinghaiCategory), game);

    std::vector<std::wstring> texts;
    RowFace first;
    auto startAndRead = [&](int row) {
        return std::vector<Step>{After(300, [this, row] { ClickRowButton(L"game_list", row, RowChild::kDownload); }),
                                 ConfirmFolders(),
                                 {ShownAWhile(L"CMsgBoxWnd"), [&] {
                                      HWND box = OwnVisibleWindow(L"CMsgBoxWnd");
                                      texts.push_back(MsgBoxText(box, L"msgbox_title") + L"/" +
                                                      MsgBoxText(box, L"msgbox_text"));
                                      PostClick(box, okAlone);
                                  }}};
    };
    std::vector<Step> steps = {
        {[] { return true; }, [this] { OpenCategory(kXinghaiCategory); }},
        {[this] { return PageShown(3); }, [this] { ClickRowButton(L"game_list", 0, RowChild::kDownload); }},
        ConfirmFolders(),
        {[this] { return Face(L"game_list", 0).cancelShown; },
         [this, shared, download] {
             Propose(L"game_102", folder.File(L"下载102") + L"\\", shared);
             Propose(L"game_9902", download, folder.File(L"游戏9902") + L"\\");
         }}};
    for (int row : {1, 2})
        for (Step& step : startAndRead(row))
            steps.push_back(std::move(step));
    steps.push_back(After(500, [&] {
        first = Face(L"game_list", 0);
        ClickRowButton(L"game_list", 0, RowChild::kCancel);
    }));
    Play(std::move(steps));

    EXPECT_EQ(texts, (std::vector<std::wstring>{L"无法安装到此目录/【" + shared + L"】正在安装，请等待安装完成后再试！",
                                                L"无法下载到此目录/【" + download +
                                                    L"xinghai_full.zip】正在下载，请等待下载完成后再试！"}));
    EXPECT_TRUE(first.cancelShown) << "the first task went on";
    EXPECT_EQ(Gets("/files/other/xinghai_full.zip"), 0u);
}

// A game's install folder name becomes the folder proposed on a drive; one
// that no path can hold is proposed as no folder, neither whole nor cut.
TEST_F(MainWndTasks, AnInstallFolderNameNoPathCanHoldProposesNoFolder)
{
    const struct
    {
        const char* id;
        std::string folder;
    } games[] = {{"9903", "测试游戏"}, {"9904", std::string(100000, 'f')}};
    for (const auto& g : games) {
        Json::Value game;
        game["game_id"] = g.id;
        game["name"] = "远行";
        game["install_folder"] = g.folder;
        AddGame(Utf8(kXinghaiCategory), game);
    }
    std::vector<std::wstring> proposed;
    std::vector<Step> steps = {{[] { return true; }, [this] { OpenCategory(kXinghaiCategory); }},
                               {[this] { return PageShown(4); }, [] {}}};
    for (int row : {2, 3}) {
        steps.push_back({[] { return OwnVisibleWindow(L"CSetPathWnd") == nullptr; },
                         [this, row] { ClickRowButton(L"game_list", row, RowChild::kDownload); }});
        steps.push_back({ShownAWhile(L"CSetPathWnd"), [&proposed] {
                             HWND window = OwnVisibleWindow(L"CSetPathWnd");
                             proposed.push_back(DialogFields::Get(window, L"download_path_edit"));
                             PostClick(window, folderClose);
                         }});
    }
    steps.push_back({[] { return OwnVisibleWindow(L"CSetPathWnd") == nullptr; }, [] {}});
    Play(std::move(steps));

    ASSERT_EQ(proposed.size(), 2u);
    EXPECT_EQ(proposed[0], L"C:\\测试游戏\\") << "on the prefix's first fixed drive";
    EXPECT_TRUE(SameText(proposed[1], std::wstring()));
}

// "已安装" and the balloon only once config.ini holds the installed mark: an
// install whose mark cannot be written shows failed, with a box naming
// config.ini.
TEST_F(MainWndTasks, AnInstallWhoseMarkCannotBeWrittenIsNotShownInstalled)
{
    const std::wstring download = folder.File(L"下载") + L"\\";
    const std::wstring install = folder.File(L"游戏") + L"\\";
    Propose(L"game_101", download, install);
    Json::Value slow = Fault(kXinghaiPackage, "throttle");
    slow["rate"] = 20000;
    AddFault(slow);
    CTrayIcon::TakeBalloonsShown();

    std::wstring title, text;
    RowFace ended;
    Play({{[] { return true; }, [this] { OpenCategory(kXinghaiCategory); }},
          {[this] { return PageShown(2); }, [this] { ClickRowButton(L"game_list", 0, RowChild::kDownload); }},
          ConfirmFolders(),
          {[this] { return Status(L"game_list", 0).rfind(L"已下载", 0) == 0; },
           [this] {
               HoldConfig();
               ClearFaults();
           }},
          AnswerBox(&title, &text, okAlone),
          {[] { return OwnVisibleWindow(L"CMsgBoxWnd") == nullptr; }, [&] { ended = Face(L"game_list", 0); }}});

    EXPECT_EQ(title, ended.name);
    EXPECT_EQ(text, L"安装记录无法写入【" + g_sessionData.GetConfigIniPath() +
                        L"】，安装未完成，请检查磁盘空间和权限后重新安装！");
    EXPECT_EQ(ended.status, L"安装失败");
    EXPECT_TRUE(ended.downloadShown);
    EXPECT_FALSE(ended.viewShown);
    EXPECT_EQ(CTrayIcon::TakeBalloonsShown(), std::vector<CTrayIcon::Balloon>{});
}

// Every check of the start that fails ends it with the row, config.ini and
// the service untouched.
struct StopCase
{
    const char* name;
    // Prepares the case; the folders are the test's scratch folders.
    void (*arrange)(MainWndTasks& test, const std::wstring& scratch);
    // What the user does after the click until the start is over.
    enum class Answer
    {
        kCloseBinding,
        kCloseFolders,
        kDeclineOverwrite,
        kRefusedFolderThenClose,
        kConfirm,
        kConfirmThenNotice,
    } answer;
    const wchar_t* boxText;  // null: none; empty: any text
};

class MainWndTaskStops : public MainWndTasks, public testing::WithParamInterface<StopCase>
{};

void Unbind(MainWndTasks&, const std::wstring&)
{
    Json::Value user;
    user["mobile"] = "13800138000";
    user["software_username"] = "";
    PutUser(user);
}
void NoArrangement(MainWndTasks&, const std::wstring&) {}

const StopCase kStopCases[] = {
    {"UnboundAndBindingClosed", &Unbind, StopCase::Answer::kCloseBinding, nullptr},
    {"FolderWindowClosed", &NoArrangement, StopCase::Answer::kCloseFolders, nullptr},
    {"OtherFilesNotOverwritten",
     [](MainWndTasks& test, const std::wstring& scratch) {
         CreateDirectoryW((scratch + L"\\别的").c_str(), nullptr);
         HANDLE file =
             CreateFileW((scratch + L"\\别的\\存档.dat").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
         CloseHandle(file);
         test.Propose(L"game_101", scratch + L"\\别的\\", scratch + L"\\别的\\");
     },
     StopCase::Answer::kDeclineOverwrite, L"所选的下载目录不为空，可能会覆盖同名文件，是否继续？"},
    {"RelativeDownloadFolder",
     [](MainWndTasks& test, const std::wstring& scratch) { test.Propose(L"game_101", L"下载\\", scratch + L"\\"); },
     StopCase::Answer::kRefusedFolderThenClose, L""},
    {"ConfigNotWritable",
     [](MainWndTasks& test, const std::wstring& scratch) {
         CreateDirectoryW((scratch + L"\\空").c_str(), nullptr);
         test.Propose(L"game_101", scratch + L"\\空\\", scratch + L"\\空\\");
         test.HoldConfig();
     },
     StopCase::Answer::kConfirmThenNotice, L"下载设置写入失败，请检查磁盘空间和权限！"},
    {"WorkerCannotStart",
     [](MainWndTasks& test, const std::wstring& scratch) {
         CreateDirectoryW((scratch + L"\\空").c_str(), nullptr);
         test.Propose(L"game_101", scratch + L"\\空\\", scratch + L"\\空\\");
         CWindowMultiThreadManager::RefuseStartsOf({&DownloadGameThread<g_mainWnd>});
     },
     StopCase::Answer::kConfirm, nullptr},
};

TEST_P(MainWndTaskStops, NothingChanges)
{
    const StopCase& c = GetParam();
    c.arrange(*this, folder.File(L""));
    const std::wstring pathBefore = ConfigValue(L"game_101", L"path");
    std::wstring boxText;
    bool boxSeen = false;
    RowFace after;
    const POINT cancelBox = SkinControlCentre(L"msgbox.xml", L"msgbox_cancel");
    std::vector<Step> steps = {
        {[] { return true; }, [this] { OpenCategory(kXinghaiCategory); }},
        {[this] { return PageShown(2); }, [this] { ClickRowButton(L"game_list", 0, RowChild::kDownload); }}};
    auto closeWindow = [](LPCWSTR className, POINT at) {
        return Step{ShownAWhile(className), [className, at] { PostClick(OwnVisibleWindow(className), at); }};
    };
    switch (c.answer) {
    case StopCase::Answer::kCloseBinding:
        steps.push_back(closeWindow(L"CBindUsrWnd", bindClose));
        break;
    case StopCase::Answer::kCloseFolders:
        steps.push_back(closeWindow(L"CSetPathWnd", folderClose));
        break;
    case StopCase::Answer::kDeclineOverwrite:
        steps.push_back(ConfirmFolders());
        steps.push_back(AnswerBox(nullptr, &boxText, cancelBox));
        break;
    case StopCase::Answer::kRefusedFolderThenClose:
        steps.push_back(ConfirmFolders());
        steps.push_back(AnswerBox(nullptr, &boxText, okAlone));
        steps.push_back(closeWindow(L"CSetPathWnd", folderClose));
        break;
    case StopCase::Answer::kConfirm:
        steps.push_back(ConfirmFolders());
        break;
    case StopCase::Answer::kConfirmThenNotice:
        steps.push_back(ConfirmFolders());
        steps.push_back(AnswerBox(nullptr, &boxText, okAlone));
        break;
    }
    steps.push_back(After(800, [&] {
        boxSeen = OwnVisibleWindow(L"CMsgBoxWnd") != nullptr || OwnVisibleWindow(L"CSetPathWnd") != nullptr;
        after = Face(L"game_list", 0);
    }));
    Play(steps);

    if (c.boxText == nullptr)
        EXPECT_TRUE(boxText.empty()) << Utf8(boxText);
    else if (*c.boxText != L'\0')
        EXPECT_EQ(boxText, c.boxText);
    else
        EXPECT_FALSE(boxText.empty()) << "a box tells why the folder is refused";
    EXPECT_FALSE(boxSeen) << "nothing more is asked";
    EXPECT_TRUE(after.downloadShown);
    EXPECT_FALSE(after.cancelShown);
    EXPECT_NE(after.background, kBusyRowColour);
    EXPECT_EQ(ConfigValue(L"game_101", L"path"), pathBefore);
    EXPECT_EQ(FileRequests(kXinghaiPackageSent), 0u);
}

INSTANTIATE_TEST_SUITE_P(Checks, MainWndTaskStops, testing::ValuesIn(kStopCases),
                         [](const testing::TestParamInfo<StopCase>& info) { return info.param.name; });

// A failed stage shows on its row (never "已安装") and in its box; the
// package is kept or deleted as the failure needs.
struct FailureCase
{
    const char* name;
    // A test game listed after the two demo games, or none (game 101).
    const char* testGameFields;
    const char* faultKind;  // on the package's path; null: none
    const char* isOverseas;
    const wchar_t* status;
    const wchar_t* boxText;  // null: no box
    bool deleteAnswer;       // the game's check box: "删除" or "暂不删除"
    bool packageStays;
    // A complete package of the listed size but other bytes lies in the
    // download folder: nothing is fetched and the check fails.
    bool damagedOnDisk = false;
    // A second start after the box: the kept package is checked and unpacked
    // again without a new transfer, and fails the same way.
    bool startsAgain = false;
};

class MainWndTaskFailures : public MainWndTasks, public testing::WithParamInterface<FailureCase>
{};

const FailureCase kFailureCases[] = {
    {"SizeProbeNotFound", nullptr, "404", "0", L"下载失败", L"文件大小获取失败！", false, false},
    {"TransferCut", nullptr, "truncate", "0", L"下载失败", L"下载出错！", false, true},
    {"TransferCutOverseas", nullptr, "truncate", "1", L"下载失败", L"下载失败，请从网盘下载", false, true},
    {"TransferCutUnknownSetting", nullptr, "truncate", "", L"下载失败", nullptr, false, true},
    {"WrongDigestDeleted", nullptr, nullptr, "0", L"校验失败", L"校验失败，是否删除错误的安装包？", true, false, true},
    {"WrongDigestKept", nullptr, nullptr, "0", L"校验失败", L"校验失败，是否删除错误的安装包？", false, true, true},
    {"WrongZipPassword", R"({"zip_pwd": "not-the-password"})", nullptr, "0", L"解压失败", L"解压失败，请检查磁盘空间！",
     false, true, false, true},
};

TEST_P(MainWndTaskFailures, ShowOnTheRowAndInABox)
{
    const FailureCase& c = GetParam();
    Json::Value user;
    user["mobile"] = "13800138000";
    user["is_overseas"] = c.isOverseas;
    PutUser(user);
    int index = 0;
    std::string packagePath = kXinghaiPackage;
    std::wstring packageName = L"xinghai_full.zip", section = L"game_101";
    if (c.testGameFields != nullptr) {
        Json::Value game;
        Json::Reader().parse(c.testGameFields, game);
        game["game_id"] = "9901";
        game["name"] = "测试游戏";
        const Json::Value listed = AddGame("1", game);
        index = 2;
        section = L"game_9901";
        const std::string url = listed["file_url"].asString();
        packageName = Utf8ToWide(url.substr(url.rfind('/') + 1));
        packagePath = url.substr(url.find("/files/"));
    }
    if (c.faultKind != nullptr) {
        Json::Value fault =
            std::string(c.faultKind) == "404" ? Fault(packagePath, "status") : Fault(packagePath, c.faultKind);
        if (std::string(c.faultKind) == "404")
            fault["status"] = 404;
        AddFault(fault);
    }
    const std::wstring download = folder.File(L"下载") + L"\\";
    const std::wstring install = folder.File(L"游戏") + L"\\";
    Propose(section, download, install);
    const POINT answer = c.deleteAnswer ? okBeside : SkinControlCentre(L"msgbox.xml", L"msgbox_cancel");

    std::wstring title, text;
    RowFace failed;
    bool boxCame = false;
    std::vector<Step> steps = {
        {[] { return true; }, [this] { OpenCategory(kXinghaiCategory); }},
        {[this, index] { return PageShown(index == 0 ? 2 : 3); },
         [&, index] {
             if (c.damagedOnDisk) {
                 const auto* record = reinterpret_cast<const GameInfo*>(Row(L"game_list", index)->GetTag());
                 CreateDirectoryW(download.c_str(), nullptr);
                 folder.WriteFile(L"下载\\" + packageName,
                                  std::string(static_cast<size_t>(_wtoi64(record->size.c_str())), '\0'));
                 // As a download of the game left it.
                 config.Set(section, L"package_folder", download);
                 config.Set(section, L"package_name", packageName);
                 config.Set(section, L"package_size", record->size);
             }
             ClickRowButton(L"game_list", index, RowChild::kDownload);
         }},
        ConfirmFolders(),
        {[this, index, &c] { return Status(L"game_list", index) == c.status; },
         [&, index] { failed = Face(L"game_list", index); }}};
    if (c.boxText != nullptr)
        steps.push_back(AnswerBox(&title, &text, c.status == std::wstring(L"校验失败") ? answer : okAlone));
    size_t transfers = 0;
    std::wstring secondText;
    RowFace secondFailure;
    if (c.startsAgain) {
        steps.push_back(After(500, [&, index] {
            transfers = Gets(packagePath);
            ClickRowButton(L"game_list", index, RowChild::kDownload);
        }));
        steps.push_back(ConfirmFolders());
        steps.push_back(AnswerBox(nullptr, &secondText, okAlone));
        steps.push_back({[] { return true; }, [&, index] { secondFailure = Face(L"game_list", index); }});
    }
    steps.push_back(After(1000, [&] { boxCame = OwnVisibleWindow(L"CMsgBoxWnd") != nullptr; }));
    Play(steps);

    EXPECT_TRUE(failed.downloadShown);
    EXPECT_FALSE(failed.cancelShown);
    EXPECT_FALSE(failed.viewShown);
    if (c.boxText != nullptr) {
        EXPECT_EQ(text, c.boxText);
        EXPECT_EQ(title, failed.name);
    }
    EXPECT_FALSE(boxCame) << "one box at most";
    EXPECT_EQ(FileExists(download + packageName), c.packageStays);
    EXPECT_NE(ConfigValue(section, L"installed"), L"1");
    if (c.damagedOnDisk) {
        EXPECT_EQ(Gets(kXinghaiPackageSent), 0u) << "a complete package is only checked";
    }
    if (c.startsAgain) {
        EXPECT_EQ(transfers, 1u);
        EXPECT_EQ(Gets(packagePath), transfers) << "the kept package is unpacked again without a transfer";
        EXPECT_EQ(secondText, c.boxText);
        EXPECT_EQ(secondFailure.status, c.status);
    }
}

INSTANTIATE_TEST_SUITE_P(Results, MainWndTaskFailures, testing::ValuesIn(kFailureCases),
                         [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// Game 102 is fetched through a link the service gives. A refused link shows
// the service's own text, then the client's; the row fails without a file
// request. An expired sign-in there also stops the tasks that run and asks for
// a new sign-in.
class MainWndTaskLinks : public MainWndTasks
{
public:
    static constexpr int kLinkedGame = 1;  // game 102, second on the page

    void SetUp() override
    {
        MainWndTasks::SetUp();
        Propose(L"game_101", folder.File(L"下载") + L"\\", folder.File(L"游戏") + L"\\");
        // Folders of its own: one that holds game 101's package would bring
        // the overwrite question first.
        Propose(L"game_102", folder.File(L"下载2") + L"\\", folder.File(L"游戏2") + L"\\");
    }
    static void RefuseLink(int code, const char* message)
    {
        Json::Value refused = Fault("/Box/Game/getEncryLink", "code");
        refused["code"] = code;
        refused["message"] = message;
        AddFault(refused);
    }
    Step OpenPageAndStart(int index)
    {
        return {[this] { return PageShown(2); },
                [this, index] { ClickRowButton(L"game_list", index, RowChild::kDownload); }};
    }
    // Answers each box that comes (boxes may stack) with its only button,
    // keeping title and text, until the condition holds.
    Step AnswerBoxesUntil(std::function<bool()> done, std::vector<std::wstring>* texts)
    {
        auto answered = std::make_shared<std::set<HWND>>();
        auto shown = std::make_shared<std::function<bool()>>(ShownAWhile(L"CMsgBoxWnd"));
        return {[=] {
                    if (done())
                        return true;
                    HWND box = OwnVisibleWindow(L"CMsgBoxWnd");
                    if ((*shown)() && answered->insert(box).second) {
                        texts->push_back(MsgBoxText(box, L"msgbox_title") + L": " + MsgBoxText(box, L"msgbox_text"));
                        PostClick(box, okAlone);
                    }
                    return false;
                },
                [] {}};
    }
};

TEST_F(MainWndTaskLinks, ARefusedLinkShowsTheServicesTextAndFailsTheRow)
{
    RefuseLink(10007, "下载地址获取失败");
    std::vector<std::wstring> boxes;
    RowFace failed;
    bool boxLeft = true;
    Play({{[] { return true; }, [this] { OpenCategory(kXinghaiCategory); }},
          OpenPageAndStart(kLinkedGame),
          ConfirmFolders(),
          AnswerBoxesUntil([&] { return boxes.size() == 2 && Status(L"game_list", kLinkedGame) == L"下载失败"; },
                           &boxes),
          After(1000, [&] {
              failed = Face(L"game_list", kLinkedGame);
              boxLeft = OwnVisibleWindow(L"CMsgBoxWnd") != nullptr;
          })});

    std::sort(boxes.begin(), boxes.end());
    EXPECT_EQ(boxes, (std::vector<std::wstring>{L"Calverin: 下载地址获取失败", L"Calverin: 加密链接解析失败。"}));
    EXPECT_FALSE(boxLeft) << "the row's failure adds no box of its own";
    EXPECT_TRUE(failed.downloadShown);
    EXPECT_FALSE(failed.cancelShown);
    EXPECT_EQ(Journal("/Box/Game/getEncryLink").size(), 1u);
    for (const Json::Value& entry : Journal(""))
        EXPECT_EQ(entry["path"].asString().rfind("/files/packages/", 0), std::string::npos) << entry["path"];
    EXPECT_NE(ConfigValue(L"game_102", L"installed"), L"1");
}

TEST_F(MainWndTaskLinks, AnExpiredSignInOnTheLinkStopsTheTasksAndSignsInAgain)
{
    Json::Value slow = Fault(kXinghaiPackage, "throttle");
    slow["rate"] = 1500;
    AddFault(slow);
    RefuseLink(10011, "登录已失效");
    std::vector<std::wstring> boxes;
    size_t tasksAtSignIn = 1;
    bool signInShown = false;
    int rowsAtSignIn = -1;
    Play({{[] { return true; }, [this] { OpenCategory(kXinghaiCategory); }},
          OpenPageAndStart(0),
          ConfirmFolders(),
          {[this] { return Status(L"game_list", 0).rfind(L"已下载", 0) == 0; },
           [this] { ClickRowButton(L"game_list", kLinkedGame, RowChild::kDownload); }},
          ConfirmFolders(),
          AnswerBoxesUntil(ShownAWhile(L"CLoginWnd"), &boxes),
          {[] { return true; },
           [&] {
               signInShown = true;
               tasksAtSignIn = g_sessionData.GetTaskCount();
               rowsAtSignIn = RowCount(L"game_list");
               PostMessageW(OwnVisibleWindow(L"CLoginWnd"), WM_SYSCOMMAND, SC_CLOSE, 0);
           }}});

    EXPECT_TRUE(signInShown);
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(tasksAtSignIn, 0u) << "the running download stops before the sign-in";
    // The ended session's rows go with it, the stopped download's among them.
    EXPECT_EQ(rowsAtSignIn, 0);
    EXPECT_TRUE(g_sessionData.GetToken().empty());
    EXPECT_NE(ConfigValue(L"game_101", L"installed"), L"1");
}

// A task counts as running from its start, also while it still waits for
// its link: a sign-out then asks first and, confirmed, stops the task, so
// that nothing is fetched or written for the session that ended.
TEST_F(MainWndTaskLinks, ASignOutWhileTheLinkIsAwaitedAsksAndStopsTheTask)
{
    Json::Value slow = Fault("/Box/Game/getEncryLink", "slow");
    slow["seconds"] = 4;
    AddFault(slow);
    std::wstring question;
    bool signInShown = false;
    std::vector<std::string> fileRequests;
    std::function<void()> watch = [&] {
        RunFromTheLoopWhen(
            [] { return OwnVisibleWindow(L"CMsgBoxWnd") != nullptr || OwnVisibleWindow(L"CLoginWnd") != nullptr; },
            [&] {
                if (HWND box = OwnVisibleWindow(L"CMsgBoxWnd")) {
                    RunFromTheLoopIn(300, [&, box] {
                        question = MsgBoxText(box, L"msgbox_title") + L": " + MsgBoxText(box, L"msgbox_text");
                        PostClick(box, okBeside);
                        RunFromTheLoopWhen([box] { return !IsWindow(box); }, watch, [this] { mainWnd.Close(0); });
                    });
                    return;
                }
                signInShown = true;
                // The link comes at most the delay after the sign-out; a task
                // that went on would ask for its package at once then.
                RunFromTheLoopIn(7000, [&] {
                    for (const Json::Value& entry : Journal(""))
                        if (entry["path"].asString().rfind("/files/packages/", 0) == 0)
                            fileRequests.push_back(entry["path"].asString());
                    PostMessageW(OwnVisibleWindow(L"CLoginWnd"), WM_SYSCOMMAND, SC_CLOSE, 0);
                });
            },
            [this] { mainWnd.Close(0); });
    };
    Play({{[] { return true; }, [this] { OpenCategory(kXinghaiCategory); }},
          OpenPageAndStart(kLinkedGame),
          ConfirmFolders(),
          {[] { return Journal("/Box/Game/getEncryLink").size() == 1; },
           [&] {
               watch();
               mainWnd.Logout();
           }}});

    EXPECT_EQ(question, L"还有任务正在进行: 退出登录将停止全部任务，确定退出登录吗？");
    EXPECT_TRUE(signInShown);
    EXPECT_TRUE(fileRequests.empty()) << fileRequests.front();
    EXPECT_FALSE(FileExists(folder.File(L"下载2") + L"\\xinghai_test.zip"));
    EXPECT_EQ(g_sessionData.GetTaskCount(), 0u);
}

// A task given up while it waits for its link, by the row's cancel or by a
// confirmed sign-out, hears nothing of that link: its refusal (here an
// expired sign-in, as the service answers a token it does not know) brings
// no box and no sign-in window of its own.
struct GivenUpCase
{
    const char* name;
    bool signOut;  // else the row's cancel
};

class MainWndGivenUpLinks : public MainWndTaskLinks, public testing::WithParamInterface<GivenUpCase>
{};

const GivenUpCase kGivenUpCases[] = {{"Cancelled", false}, {"StoppedBySignOut", true}};

TEST_P(MainWndGivenUpLinks, ShowNoBoxForTheirRefusedLink)
{
    const bool signOut = GetParam().signOut;
    Json::Value slow = Fault("/Box/Game/getEncryLink", "slow");
    slow["seconds"] = 3;
    AddFault(slow);
    const POINT userButton = SkinControlCentre(L"main.xml", L"user_btn");
    const POINT signOutEntry = SkinControlCentre(L"main.xml", L"usermenu_logout");
    const POINT signOutOk = SkinControlCentre(L"logout.xml", L"ok_logout");
    HANDLE worker = nullptr;
    auto endedSince = std::make_shared<DWORD>(0);
    // The worker has returned a moment ago: whatever it queued has been run.
    auto workerEnded = [&worker, endedSince] {
        if (worker == nullptr || WaitForSingleObject(worker, 0) != WAIT_OBJECT_0)
            return false;
        if (*endedSince == 0)
            *endedSince = GetTickCount();
        return GetTickCount() - *endedSince >= 500;
    };
    std::wstring question;
    std::vector<std::wstring> boxes;
    bool signInShown = false;
    std::vector<Step> steps = {
        {[] { return true; }, [this] { OpenCategory(kXinghaiCategory); }},
        {[this] { return PageShown(2); },
         [this] {
             g_sessionData.SetToken("stale-token");
             ClickRowButton(L"game_list", kLinkedGame, RowChild::kDownload);
         }},
        ConfirmFolders(),
        {[this] {
             return Journal("/Box/Game/getEncryLink").size() == 1 && Face(L"game_list", kLinkedGame).cancelTag != 0;
         },
         [&, this] {
             worker = OpenThread(SYNCHRONIZE, FALSE, static_cast<DWORD>(Face(L"game_list", kLinkedGame).cancelTag));
             if (signOut)
                 PostClick(mainWnd.GetWindowHandle(), userButton);
             else
                 ClickRowButton(L"game_list", kLinkedGame, RowChild::kCancel);
         }}};
    if (signOut) {
        steps.push_back(After(500, [&, this] { PostClick(mainWnd.GetWindowHandle(), signOutEntry); }));
        steps.push_back({ShownAWhile(L"CLogoutWnd"), [&] { PostClick(OwnVisibleWindow(L"CLogoutWnd"), signOutOk); }});
        steps.push_back(AnswerBox(nullptr, &question, okBeside));
    }
    steps.push_back(AnswerBoxesUntil(workerEnded, &boxes));
    steps.push_back({[] { return true; },
                     [&] {
                         signInShown = OwnVisibleWindow(L"CLoginWnd") != nullptr;
                         if (signInShown)
                             PostMessageW(OwnVisibleWindow(L"CLoginWnd"), WM_SYSCOMMAND, SC_CLOSE, 0);
                     }});
    Play(steps);
    if (worker != nullptr)
        CloseHandle(worker);

    EXPECT_NE(worker, nullptr);
    EXPECT_EQ(boxes, std::vector<std::wstring>());
    EXPECT_EQ(signInShown, signOut) << "only the sign-out's own sign-in window";
    if (signOut) {
        EXPECT_EQ(question, L"退出登录将停止全部任务，确定退出登录吗？");
    }
    EXPECT_EQ(g_sessionData.GetTaskCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Links, MainWndGivenUpLinks, testing::ValuesIn(kGivenUpCases),
                         [](const testing::TestParamInfo<GivenUpCase>& info) { return info.param.name; });

}  // namespace
