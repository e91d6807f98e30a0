// Uninstalling from the rows of the signed-in main window in the test's own
// process: the folder view window and the removal of a game's or its
// plug-ins' install folder, the Nexon Launcher's uninstaller, and the
// accelerator programs' own uninstallers (the reference service's
// stand-ins), over real folders, config.ini and the prefix's registry.
// Windows are answered by posted clicks. The balloons cannot be seen under
// Wine and the tray icon offers no hook: a removal's end shows here in the
// rows and the boxes only.

#include "AnswerWatch.h"
#include "DialogTexts.h"
#include "MainWndRowsFixture.h"
#include "PrefixRoads.h"
#include "RefService.h"
#include "RemovalPacer.h"
#include "ShellLinkFile.h"
#include "ThreadTimerAction.h"
#include "dialogs/DialogWnd.h"
#include "mainwindow/ItemConfig.h"
#include "services/AcceleratorPrograms.h"
#include "services/DesktopShortcuts.h"
#include "services/DownloadTasks.h"
#include "services/FileUtil.h"
#include "services/FolderWorkers.h"
#include "services/OriginRecord.h"
#include "services/ProfileValue.h"
#include "services/UnpackedEntryList.h"
#include "services/Unzipper.h"
#include "ZipWriter.h"

#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <optional>

namespace {

namespace fs = std::filesystem;

// Unpacks the package into the folder as the game's task does, with the
// game's entry list.
void InstallGame(const std::wstring& package, const std::wstring& folder, uint32_t gameId)
{
    CUnzipper unzipper;
    ASSERT_EQ(unzipper.Unzip(package, folder, nullptr, nullptr, nullptr), CUnzipper::kSuccess);
    ASSERT_TRUE(AddToEntryList(EntryListPath(folder, gameId), unzipper.Unpacked()));
}

// An environment value for the test's life (and its children's), then the
// previous one again.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const wchar_t* name, const std::optional<std::wstring>& value) : m_name(name)
    {
        wchar_t previous[32768] = {};
        if (GetEnvironmentVariableW(name, previous, 32768) != 0)
            m_previous = previous;
        Set(value);
    }
    ~ScopedEnvironment() { Set(m_previous); }
    void Set(const std::optional<std::wstring>& value)
    {
        SetEnvironmentVariableW(m_name, value ? value->c_str() : nullptr);
    }

private:
    const wchar_t* m_name;
    std::optional<std::wstring> m_previous;
};

// Sees what a row shows before each message of the test's thread is
// handled: a look that lasts only until the next queued call is seen too.
class RowWatch
{
public:
    explicit RowWatch(std::function<CControlUI*()> row) : m_row(std::move(row))
    {
        s_current = this;
        m_hook = SetWindowsHookExW(WH_GETMESSAGE, &Hook, nullptr, GetCurrentThreadId());
    }
    ~RowWatch()
    {
        UnhookWindowsHookEx(m_hook);
        s_current = nullptr;
    }
    RowWatch(const RowWatch&) = delete;
    RowWatch& operator=(const RowWatch&) = delete;

    // Each face the row showed, in order, once per change of its status.
    std::vector<RowFace> faces;
    std::vector<std::wstring> Statuses() const
    {
        std::vector<std::wstring> statuses;
        for (const RowFace& face : faces)
            statuses.push_back(face.status);
        return statuses;
    }
    // The first face with that status; an empty face when there was none.
    RowFace First(const std::wstring& status) const
    {
        for (const RowFace& face : faces) {
            if (face.status == status)
                return face;
        }
        return RowFace();
    }

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        if (code >= 0 && s_current != nullptr)
            s_current->Look();
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    void Look()
    {
        CControlUI* row = m_row();
        if (row == nullptr)
            return;
        const RowFace face = FaceOf(row);
        if (faces.empty() || faces.back().status != face.status)
            faces.push_back(face);
    }

    std::function<CControlUI*()> m_row;
    HHOOK m_hook = nullptr;
    static inline RowWatch* s_current = nullptr;
};

int InstalledFlag(const std::wstring& section)
{
    return GetPrivateProfileIntW(section.c_str(), L"installed", -1, g_sessionData.GetConfigIniPath().c_str());
}

class MainWndUninstallTest : public MainWndRows
{
protected:
    static void SetUpTestSuite()
    {
        UseSkin(BuildTreePath(L"client\\skin\\client.zip"));
        removeAt = SkinControlCentre(L"viewpath.xml", L"unstall_btn");
        cancelAt = SkinControlCentre(L"msgbox.xml", L"msgbox_cancel");
    }

    // The row's page shown and laid out first: a page just selected has
    // its places only after the window has painted it.
    void ClickView(LPCWSTR list, int index)
    {
        CControlUI* row = Row(list, index);
        RedrawWindow(mainWnd.GetWindowHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        const RECT& at = RowChildOf(row, RowChild::kView)->GetPos();
        PostClick(mainWnd.GetWindowHandle(), {(at.left + at.right) / 2, (at.top + at.bottom) / 2});
    }
    // Whatever row the list holds at that place when the watch looks.
    std::function<CControlUI*()> RowAt(LPCWSTR list, int index)
    {
        return [this, list, index] {
            CContainerUI* rows = List(list);
            return rows != nullptr && index < rows->GetCount() ? rows->GetItemAt(index) : nullptr;
        };
    }
    std::wstring Status(LPCWSTR list, int index)
    {
        return RowChildOf(Row(list, index), RowChild::kStatus)->GetText().GetData();
    }

    // Once the window of the class shows: `seen` with it, then the click.
    // The window has stood for a moment, so that it has laid out its
    // buttons where the click goes.
    static Step Answer(LPCWSTR className, POINT at, std::function<void(HWND)> seen = nullptr)
    {
        auto since = std::make_shared<std::pair<HWND, DWORD>>(nullptr, 0);
        return Step{[className, since] {
                        const HWND window = OwnVisibleWindow(className);
                        if (window != since->first)
                            *since = {window, GetTickCount()};
                        return window != nullptr && GetTickCount() - since->second >= 300;
                    },
                    [className, at, seen] {
                        const HWND window = OwnVisibleWindow(className);
                        if (seen)
                            seen(window);
                        PostClick(window, at);
                    }};
    }
    // A box's title and text, then OK.
    static Step ReadBox(std::wstring& title, std::wstring& text)
    {
        return Answer(L"CMsgBoxWnd", okAlone, [&title, &text](HWND box) {
            title = DialogTexts::Of(box, L"msgbox_title");
            text = DialogTexts::Of(box, L"msgbox_text");
        });
    }
    // A list reply, once the list's icons of the previous one are in.
    Step Rebuild(LPCWSTR list, std::function<void()> queue)
    {
        return Step{[this, list] { return IconsIn(list); }, std::move(queue)};
    }

    static inline POINT removeAt, cancelAt;
};

// "查看" shows both folders; the removal takes what the game's package put
// into the install folder but the downloaded package, resets the flag and
// the shortcut at once, and the row waits with "等待卸载" until the deletion
// has ended. With its own download folder the install folder
// goes whole; a list reply while the view window is open changes nothing of
// that. A file held open stays, a box names it instead of the success, and
// the game stays installed with its list naming that file, to be removed
// again.
// A sign-in while a removal of this client still runs (the session ended,
// or the user signed out and in) tells of no removal: the client did not end
// before that removal, whose end the user will hear of as usual.
TEST_F(MainWndUninstallTest, ASignInDuringARemovalTellsNothingOfIt)
{
    ConfigSections config;
    const std::wstring install = folder.File(L"g321\\");
    InstallGame(folder.WriteFile(L"p321.zip", PackageOf({"a.pak", "b.pak"})), install, 321);
    config.Set(L"game_321", L"path", folder.File(L"d321\\"));
    config.Set(L"game_321", L"install_path", install);
    config.Set(L"game_321", L"installed", L"1");
    RemovalPacer pacer;
    std::wstring toldTitle, toldText;
    Play(
        {{[] { return true; }, [&] { QueueGames("[" + GameEntry(L"321", L"龙纹三二一") + "]"); }},
         {[this] { return RowCount(L"game_list") == 1 && IconsIn(L"game_list"); }, [&] { ClickView(L"game_list", 0); }},
         Answer(L"CViewPathWnd", removeAt),
         {[this] { return Status(L"game_list", 0) == L"等待卸载"; },
          [&] {
              RunFromTheLoopWhen([] { return OwnVisibleWindow(L"CMsgBoxWnd") != nullptr; },
                                 [&] {
                                     const HWND box = OwnVisibleWindow(L"CMsgBoxWnd");
                                     toldTitle = DialogTexts::Of(box, L"msgbox_title");
                                     toldText = DialogTexts::Of(box, L"msgbox_text");
                                     PostClick(box, okAlone);
                                 },
                                 [] {}, 3000);
              // What every sign-in does once it is through.
              mainWnd.TellEarlierRemovals();
          }},
         {[] { return OwnVisibleWindow(L"CMsgBoxWnd") == nullptr; },
          [&] { ASSERT_TRUE(pacer.LetUntil([&] { return !FileExists(install + L"b.pak"); }, 60000)); }},
         {[this] { return Status(L"game_list", 0) == L"已卸载"; }, [] {}}});

    EXPECT_EQ(toldText, L"") << "told at a sign-in: " << WideToUtf8(toldTitle) << " / " << WideToUtf8(toldText);
    EXPECT_EQ(InstalledFlag(L"game_321"), 0);
    EXPECT_EQ(ReadItemConfig(kRemovalNotesSection, L"game_321"), L"");
}

// A config.ini whose removal notes grew by thousands (damaged, or edited by
// hand) is told a box's page at a time, and the window is not held for long
// before the box answers: the told notes go from config.ini at once, not in
// one write of the whole file each, and the rest wait for a later start.
TEST_F(MainWndUninstallTest, ThousandsOfRemovalNotesAreToldAPageAtATimeWithoutHoldingTheWindow)
{
    constexpr int kNotes = 8000;
    // Far past the time the notes take to read and show: a window held so
    // long has stopped answering.
    constexpr DWORD kHangMs = 30000;
    const std::wstring note =
        L"上次卸载【龙纹】时：Calverin在卸载完成前就结束了，【D:\\Games\\XingHai\\】里可能还有它的"
        L"文件没有删除，可点击“查看”→“我要卸载”继续卸载！";
    std::wstring section;
    for (int i = 0; i < kNotes; ++i)
        section += L"game_" + std::to_wstring(900000 + i) + L"=" + note + L'\0';
    section += L'\0';
    const std::wstring ini = g_sessionData.GetConfigIniPath();
    DWORD heldMs = 0;
    std::wstring toldText;
    Play({{[] { return true; },
           [&] {
               // After the sign-in, which told what config.ini held then.
               ASSERT_TRUE(WritePrivateProfileSectionW(kRemovalNotesSection, section.c_str(), ini.c_str()));
               const DWORD calledAt = GetTickCount();
               // Runs from the box's loop: the window's thread takes
               // messages again.
               RunFromTheLoopWhen(
                   [] {
                       const HWND box = OwnVisibleWindow(L"CMsgBoxWnd");
                       return box != nullptr && !DialogTexts::Of(box, L"msgbox_text").empty();
                   },
                   [&, calledAt] {
                       heldMs = GetTickCount() - calledAt;
                       const HWND box = OwnVisibleWindow(L"CMsgBoxWnd");
                       toldText = DialogTexts::Of(box, L"msgbox_text");
                       PostClick(box, okAlone);
                   },
                   [] {}, 600000);
               mainWnd.TellEarlierRemovals();
           }}});
    size_t toldNotes = 0;
    for (size_t at = toldText.find(note); at != std::wstring::npos; at = toldText.find(note, at + note.size()))
        ++toldNotes;
    const auto isLeft = [](int i) {
        const std::wstring key = L"game_" + std::to_wstring(900000 + i);
        return !ReadItemConfig(kRemovalNotesSection, key.c_str()).empty();
    };
    const size_t leftNotes = ProfileKeyNames(ini, kRemovalNotesSection).size();
    const bool toldGone = toldNotes > 0 && !isLeft(0) && !isLeft(static_cast<int>(toldNotes) - 1);
    const bool untoldKept = isLeft(static_cast<int>(toldNotes)) && isLeft(kNotes - 1);
    WritePrivateProfileStringW(kRemovalNotesSection, nullptr, nullptr, ini.c_str());
    EXPECT_LT(heldMs, kHangMs) << "the window was held that long before the box";
    EXPECT_GT(toldNotes, size_t(1)) << "a box shows several notes";
    EXPECT_LT(toldText.size(), size_t(2000)) << "a box shows a page, not a book";
    EXPECT_EQ(leftNotes, size_t(kNotes) - toldNotes) << "what was told goes, the rest waits for a later start";
    EXPECT_TRUE(toldGone) << "the told notes went";
    EXPECT_TRUE(untoldKept) << "the notes not told stayed";
    std::printf("the window was held %lu ms before the box of %zu notes\n", static_cast<unsigned long>(heldMs),
                toldNotes);
}

TEST_F(MainWndUninstallTest, GameFolderGoesButItsPackageAndTheRowWaitsForTheEnd)
{
    ConfigSections config;
    // 301: one folder for both, laid out by an older client.
    const std::wstring both = folder.File(L"g301\\");
    CreateDirectoryW(both.c_str(), nullptr);
    CreateDirectoryW((both + L"data").c_str(), nullptr);
    std::vector<std::string> files301 = {"game.exe"};
    for (int i = 0; i < 20; ++i) {
        folder.WriteFile(L"g301\\data\\" + std::to_wstring(i) + L".pak", "x");
        files301.push_back("data/" + std::to_string(i) + ".pak");
    }
    folder.WriteFile(L"g301\\p.zip", PackageOf(files301));
    folder.WriteFile(L"g301\\game.exe", "MZ");
    UnpackedEntries listed301;
    for (const std::string& file : files301)
        listed301.files.push_back(Utf8ToWide(file));
    ASSERT_TRUE(AddToEntryList(EntryListPath(both, 301), listed301));
    config.Set(L"game_301", L"path", both);
    config.Set(L"game_301", L"installed", L"1");
    const std::wstring shortcut =
        ShellFolderPath(CSIDL_DESKTOPDIRECTORY) + L"\\" + ShortcutFileName(L"龙纹三零一", L"301");
    // The client's own shortcut: it leads into the game's folder.
    ASSERT_TRUE(WriteShellLinkFile(shortcut, both + L"game.exe"));
    // 302: downloads elsewhere.
    const std::wstring downloads = folder.File(L"d302\\");
    const std::wstring install = folder.File(L"i302\\");
    CreateDirectoryW(downloads.c_str(), nullptr);
    InstallGame(folder.WriteFile(L"d302\\p.zip", PackageOf({"game.exe", "data/a.pak"})), install, 302);
    config.Set(L"game_302", L"path", downloads);
    config.Set(L"game_302", L"install_path", install);
    config.Set(L"game_302", L"installed", L"1");
    // 303: a file in use.
    const std::wstring held = folder.File(L"g303\\");
    InstallGame(folder.WriteFile(L"p303.zip", PackageOf({"a.txt", "in-use.dll"})), held, 303);
    const std::wstring inUsePath = held + L"in-use.dll";
    config.Set(L"game_303", L"path", held);
    config.Set(L"game_303", L"installed", L"1");
    HANDLE inUse = CreateFileW(inUsePath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(inUse, INVALID_HANDLE_VALUE);

    const std::string list = "[" + GameEntry(L"301", L"龙纹三零一") + "," + GameEntry(L"302", L"龙纹三零二") + "," +
                             GameEntry(L"303", L"龙纹三零三") + "]";
    std::wstring shownDownload, shownInstall, boxTitle, boxText;
    RowFace removed302, removed303;
    RowWatch watch(RowAt(L"game_list", 0));
    int flagAtEnd = -1;
    bool shortcutGoneAtEnd = false;
    CTrayIcon::TakeBalloonsShown();
    Play(
        {{[] { return true; }, [&] { QueueGames(list); }},
         {[this] { return RowCount(L"game_list") == 3 && IconsIn(L"game_list"); }, [&] { ClickView(L"game_list", 0); }},
         Answer(L"CViewPathWnd", removeAt,
                [&](HWND view) {
                    shownDownload = DialogTexts::Of(view, L"download_path_edit");
                    shownInstall = DialogTexts::Of(view, L"install_path_edit");
                }),
         {[this] { return Status(L"game_list", 0) == L"已卸载"; },
          [&] {
              flagAtEnd = InstalledFlag(L"game_301");
              shortcutGoneAtEnd = !FileExists(shortcut);
              ClickView(L"game_list", 1);
          }},
         // The rows are built anew while the view window is open.
         {[] { return OwnVisibleWindow(L"CViewPathWnd") != nullptr; }, [&] { QueueGames(list); }},
         After(800, [&] { PostClick(OwnVisibleWindow(L"CViewPathWnd"), removeAt); }),
         {[this] { return RowCount(L"game_list") == 3 && Status(L"game_list", 1) == L"已卸载"; },
          [&] { removed302 = FaceOf(Row(L"game_list", 1)); }},
         Rebuild(L"game_list", [] {}),
         {[] { return true; }, [&] { ClickView(L"game_list", 2); }},
         Answer(L"CViewPathWnd", removeAt),
         ReadBox(boxTitle, boxText),
         {[this] { return OwnVisibleWindow(L"CMsgBoxWnd") == nullptr; },
          [&] { removed303 = FaceOf(Row(L"game_list", 2)); }}});
    CloseHandle(inUse);
    DeleteFileW(shortcut.c_str());

    EXPECT_EQ(shownDownload, both);
    EXPECT_EQ(shownInstall, both);
    const std::vector<std::wstring> statuses = watch.Statuses();
    ASSERT_GE(statuses.size(), 3u);
    EXPECT_EQ(std::vector<std::wstring>(statuses.begin(), statuses.begin() + 3),
              (std::vector<std::wstring>{L"已安装", L"等待卸载", L"已卸载"}));
    const RowFace waiting = watch.First(L"等待卸载");
    const RowFace removed301 = watch.First(L"已卸载");
    EXPECT_TRUE(waiting.statusShown);
    EXPECT_FALSE(waiting.downloadShown || waiting.viewShown || waiting.cancelShown || waiting.barShown);
    EXPECT_EQ(flagAtEnd, 0);
    EXPECT_TRUE(shortcutGoneAtEnd);
    EXPECT_TRUE(removed301.statusShown && removed301.downloadShown);
    EXPECT_FALSE(removed301.viewShown || removed301.cancelShown || removed301.barShown);
    EXPECT_EQ(FilesIn(both), std::vector<std::string>{"p.zip"});

    EXPECT_EQ(removed302.status, L"已卸载");
    EXPECT_FALSE(fs::exists(install));
    EXPECT_EQ(FilesIn(downloads), std::vector<std::string>{"p.zip"});
    EXPECT_EQ(InstalledFlag(L"game_302"), 0);

    EXPECT_EQ(boxTitle, L"龙纹三零三");
    EXPECT_EQ(boxText, L"【" + held + L"】里面有部分文件删除失败，请手动删除！\n" + held + L"in-use.dll");
    EXPECT_EQ(removed303.status, L"已安装");
    EXPECT_TRUE(removed303.viewShown && !removed303.downloadShown);
    // The list stays with what stayed.
    EXPECT_EQ(FilesIn(held), (std::vector<std::string>{"calverin_game_303.dat", "in-use.dll"}));
    UnpackedEntries listed303;
    ASSERT_EQ(ReadEntryList(EntryListPath(held, 303), listed303), EntryListState::kRead);
    EXPECT_EQ(listed303.files, std::vector<std::wstring>{L"in-use.dll"});
    EXPECT_EQ(InstalledFlag(L"game_303"), 1);
    // The removals that left nothing say so in a balloon; the third has its box.
    EXPECT_EQ(CTrayIcon::TakeBalloonsShown(), (std::vector<CTrayIcon::Balloon>{{L"卸载成功！", L"龙纹三零一", 8000},
                                                                               {L"卸载成功！", L"龙纹三零二", 8000}}));
}

// The roads out of the client while a removal runs.
enum class ExitRoad
{
    kTray,        // the tray menu's "退出程序"
    kOutside,     // a WM_CLOSE from outside: the task list, taskkill, an updater
    kSessionEnd,  // the Windows session ends
};

class MainWndExitDuringRemoval : public MainWndUninstallTest, public testing::WithParamInterface<ExitRoad>
{};

// An exit while a game's removal runs, by each road: the tray's exit and a
// WM_CLOSE from outside let the removal end while the hidden window goes on
// answering (and stays hidden when shown from outside): every file of the
// game but one in use goes. The end of the Windows session leaves no time:
// the removal stops between two files. Either way what it took is recorded
// and nothing asks or shows: the desktop shortcut goes, the list names
// exactly what stayed, the game stays installed to be removed again, and the
// next start is left a word of it.
TEST_P(MainWndExitDuringRemoval, LetsItEndAndRecordsIt)
{
    ConfigSections config;
    std::vector<std::string> files;
    // Enough files that the removal is still under way when the exit comes,
    // few enough that it ends well within the exit's wait on a loaded machine.
    for (int folderIndex = 0; folderIndex < 10; ++folderIndex) {
        for (int fileIndex = 0; fileIndex < 100; ++fileIndex)
            files.push_back("d" + std::to_string(folderIndex) + "/" + std::to_string(fileIndex) + ".pak");
    }
    const std::wstring install = folder.File(L"g311\\");
    const std::wstring lastFile = install + L"d9\\99.pak";
    InstallGame(folder.WriteFile(L"p311.zip", PackageOf(files)), install, 311);
    config.Set(L"game_311", L"path", folder.File(L"d311\\"));
    config.Set(L"game_311", L"install_path", install);
    config.Set(L"game_311", L"installed", L"1");
    const std::wstring shortcut =
        ShellFolderPath(CSIDL_DESKTOPDIRECTORY) + L"\\" + ShortcutFileName(L"龙纹三一一", L"311");
    ASSERT_TRUE(WriteShellLinkFile(shortcut, install + L"d0\\0.pak"));
    HANDLE inUse = CreateFileW((install + L"d0\\1.pak").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               0, nullptr);
    ASSERT_NE(inUse, INVALID_HANDLE_VALUE);

    // The exit comes as soon as the row shows the removal under way. From
    // then on a thread of the test's own sees whether the hidden window
    // answers while the removal still runs, and shows it from outside once,
    // as a second start would.
    const HWND window = mainWnd.GetWindowHandle();
    bool exitAsked = false, lastFileThereAtExit = false;
    std::atomic<bool> answeredWhileRemoving{false}, shownAgain{false}, triedToShow{false};
    std::unique_ptr<AnswerWatch> watch;
    CTrayIcon::TakeBalloonsShown();
    Play(
        {{[] { return true; }, [&] { QueueGames("[" + GameEntry(L"311", L"龙纹三一一") + "]"); }},
         {[this] { return RowCount(L"game_list") == 1 && IconsIn(L"game_list"); }, [&] { ClickView(L"game_list", 0); }},
         Answer(L"CViewPathWnd", removeAt),
         {[this] { return Status(L"game_list", 0) == L"等待卸载"; },
          [&] {
              exitAsked = true;
              lastFileThereAtExit = FileExists(lastFile);
              watch = std::make_unique<AnswerWatch>(window, [&] {
                  if (IsWindowVisible(window) || !FileExists(lastFile))
                      return;
                  answeredWhileRemoving = true;
                  if (!triedToShow.exchange(true)) {
                      ShowWindow(window, SW_RESTORE);
                      shownAgain = IsWindowVisible(window) != FALSE;
                  }
              });
              switch (GetParam()) {
              case ExitRoad::kTray:
                  mainWnd.ExitApp(0, 0);
                  break;
              case ExitRoad::kOutside:
                  PostMessageW(window, WM_CLOSE, 0, 0);
                  break;
              case ExitRoad::kSessionEnd:
                  SendMessageW(window, WM_ENDSESSION, TRUE, ENDSESSION_CLOSEAPP);
                  break;
              }
          }}});
    const DWORD longestSilenceMs = watch->Stop();
    const bool shortcutThere = FileExists(shortcut);
    CloseHandle(inUse);
    DeleteFileW(shortcut.c_str());

    ASSERT_TRUE(exitAsked);
    EXPECT_TRUE(lastFileThereAtExit) << "the removal had ended before the exit came";
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(InstalledFlag(L"game_311"), 1);
    // The shortcut goes with the first file; the session's end may stop the
    // removal before it.
    const bool someWent = std::any_of(files.begin(), files.end(),
                                      [&](const std::string& file) { return !FileExists(install + Utf8ToWide(file)); });
    EXPECT_EQ(shortcutThere, !someWent);
    EXPECT_TRUE(CTrayIcon::TakeBalloonsShown().empty());
    EXPECT_EQ(OwnWindow(L"CMsgBoxWnd"), nullptr);
    EXPECT_EQ(ReadItemConfig(kRemovalNotesSection, L"game_311").rfind(L"上次卸载【龙纹三一一】时：【" + install, 0), 0u)
        << WideToUtf8(ReadItemConfig(kRemovalNotesSection, L"game_311"));
    std::vector<std::string> left = FilesIn(install);
    const auto list = std::find(left.begin(), left.end(), "calverin_game_311.dat");
    ASSERT_NE(list, left.end()) << "the list stays for what is left";
    left.erase(list);
    UnpackedEntries listed;
    ASSERT_EQ(ReadEntryList(EntryListPath(install, 311), listed), EntryListState::kRead);
    std::vector<std::string> named;
    for (const std::wstring& name : listed.files) {
        std::string file = WideToUtf8(name);
        std::replace(file.begin(), file.end(), '\\', '/');
        named.push_back(file);
    }
    std::sort(named.begin(), named.end());
    EXPECT_EQ(named, left) << "the list names exactly what stayed";
    if (GetParam() == ExitRoad::kSessionEnd)
        return;
    EXPECT_TRUE(answeredWhileRemoving) << "the window answered nothing while the removal ran";
    EXPECT_FALSE(shownAgain) << "an ending window came back when shown from outside";
    EXPECT_EQ(left, std::vector<std::string>{"d0/1.pak"});
    std::printf("the ending window's longest silence: %lu ms\n", static_cast<unsigned long>(longestSilenceMs));
}

INSTANTIATE_TEST_SUITE_P(Roads, MainWndExitDuringRemoval,
                         testing::Values(ExitRoad::kTray, ExitRoad::kOutside, ExitRoad::kSessionEnd),
                         [](const testing::TestParamInfo<ExitRoad>& road) {
                             switch (road.param) {
                             case ExitRoad::kTray:
                                 return "TrayExit";
                             case ExitRoad::kOutside:
                                 return "CloseFromOutside";
                             case ExitRoad::kSessionEnd:
                                 return "SessionEnd";
                             }
                             return "";
                         });

// An install folder typed by hand may hold other programs and the user's
// own files beside the game: the uninstall takes the game's files and the
// folders it made, and everything else stays as it was, also in a folder
// that the game's package shares. Without the game's list nothing there is
// known to be the game's, not even what its package names (an older
// client's install): nothing is deleted, a box says so, and the game is no
// longer recorded installed.
TEST_F(MainWndUninstallTest, AGameInAFolderItSharesTakesOnlyItsOwnFiles)
{
    ConfigSections config;
    const std::vector<std::string> gameFiles = {"game.exe", "data/level1.dat", "bin/x.dll", "bin/sub/y.dll",
                                                "readme.txt"};
    const std::vector<std::pair<std::wstring, std::string>> others = {
        {L"Other\\other.exe", "another program"},
        {L"Other\\data\\x.dat", std::string("\0\1\2 its data", 12)},
        {L"notes.txt", "the user's notes"},
        {L"data\\mine.sav", "the user's own save"},
    };
    auto put = [this](const std::wstring& name, const std::string& bytes) {
        fs::create_directories(fs::path(folder.File(name)).parent_path());
        return folder.WriteFile(name, bytes);
    };
    auto layOthers = [&](const std::wstring& root) {
        for (const auto& [name, bytes] : others)
            put(root + name, bytes);
    };
    // 306: the game unpacked into the user's folder of games.
    const std::wstring games = folder.File(L"Games\\");
    layOthers(L"Games\\");
    const std::wstring package = put(L"d306\\p.zip", PackageOf(gameFiles));
    InstallGame(package, games, 306);
    ASSERT_TRUE(FileExists(games + L"bin\\sub\\y.dll"));
    config.Set(L"game_306", L"path", folder.File(L"d306\\"));
    config.Set(L"game_306", L"install_path", games);
    config.Set(L"game_306", L"installed", L"1");
    // 307: an older client's install into the same kind of folder, its
    // package downloaded there.
    const std::wstring older = folder.File(L"Older\\");
    layOthers(L"Older\\");
    CUnzipper unzipper;
    ASSERT_EQ(unzipper.Unzip(folder.WriteFile(L"Older\\p.zip", PackageOf(gameFiles)), older, nullptr, nullptr, nullptr),
              CUnzipper::kSuccess);
    config.Set(L"game_307", L"path", older);
    config.Set(L"game_307", L"installed", L"1");
    // 308: neither list nor package.
    const std::wstring unknown = folder.File(L"Unknown\\");
    layOthers(L"Unknown\\");
    folder.WriteFile(L"Unknown\\game.exe", "game.exe");
    config.Set(L"game_308", L"path", folder.File(L"d308\\"));
    config.Set(L"game_308", L"install_path", unknown);
    config.Set(L"game_308", L"installed", L"1");

    const std::string list = "[" + GameEntry(L"306", L"龙纹三零六") + "," + GameEntry(L"307", L"龙纹三零七") + "," +
                             GameEntry(L"308", L"龙纹三零八") + "]";
    std::wstring boxTitle, boxText, olderTitle, olderText;
    CTrayIcon::TakeBalloonsShown();
    Play(
        {{[] { return true; }, [&] { QueueGames(list); }},
         {[this] { return RowCount(L"game_list") == 3 && IconsIn(L"game_list"); }, [&] { ClickView(L"game_list", 0); }},
         Answer(L"CViewPathWnd", removeAt),
         {[this] { return Status(L"game_list", 0) == L"已卸载"; }, [&] { ClickView(L"game_list", 1); }},
         Answer(L"CViewPathWnd", removeAt),
         ReadBox(olderTitle, olderText),
         {[this] { return OwnVisibleWindow(L"CMsgBoxWnd") == nullptr && Status(L"game_list", 1) == L"已卸载"; },
          [&] { ClickView(L"game_list", 2); }},
         Answer(L"CViewPathWnd", removeAt),
         ReadBox(boxTitle, boxText),
         {[this] { return OwnVisibleWindow(L"CMsgBoxWnd") == nullptr && Status(L"game_list", 2) == L"已卸载"; },
          [] {}}});

    for (const std::wstring& root : {games, older, unknown}) {
        SCOPED_TRACE(WideToUtf8(root));
        for (const auto& [name, bytes] : others)
            EXPECT_EQ(ScratchFolder::ReadFile(root + name), bytes) << WideToUtf8(name);
    }
    const std::vector<std::string> othersLeft = {"Other/data/x.dat", "Other/other.exe", "data/mine.sav", "notes.txt"};
    EXPECT_EQ(FilesIn(games), othersLeft);
    EXPECT_FALSE(fs::exists(games + L"bin"));
    // The older client's files stay, the user's copies among them.
    EXPECT_TRUE(FileExists(older + L"bin\\sub\\y.dll"));
    EXPECT_TRUE(FileExists(older + L"p.zip"));
    std::vector<std::string> unknownLeft = othersLeft;
    unknownLeft.insert(unknownLeft.begin() + 3, "game.exe");
    EXPECT_EQ(FilesIn(unknown), unknownLeft);
    EXPECT_EQ(olderTitle, L"龙纹三零七");
    EXPECT_EQ(olderText, L"没有找到游戏的文件清单【" + older + L"calverin_game_307.dat】，无法确定【" + older +
                             L"】里哪些是游戏的文件，没有删除任何文件，请手动删除游戏的文件！");
    EXPECT_EQ(boxTitle, L"龙纹三零八");
    EXPECT_EQ(boxText, L"没有找到游戏的文件清单【" + unknown + L"calverin_game_308.dat】，无法确定【" + unknown +
                           L"】里哪些是游戏的文件，没有删除任何文件，请手动删除游戏的文件！");
    for (const wchar_t* section : {L"game_306", L"game_307", L"game_308"})
        EXPECT_EQ(InstalledFlag(section), 0) << WideToUtf8(section);
    EXPECT_EQ(CTrayIcon::TakeBalloonsShown(), (std::vector<CTrayIcon::Balloon>{{L"卸载成功！", L"龙纹三零六", 8000}}));
}

// A game whose id reads as 0 is a game like any other: its uninstall takes
// what its package put there, never the whole folder.
TEST_F(MainWndUninstallTest, AGameNumberedZeroTakesOnlyItsOwnFiles)
{
    ConfigSections config;
    const std::wstring games = folder.File(L"Games\\");
    CreateDirectoryW(games.c_str(), nullptr);
    folder.WriteFile(L"Games\\notes.txt", "the user's notes");
    InstallGame(folder.WriteFile(L"p0.zip", PackageOf({"game.exe", "data/a.pak"})), games, 0);
    config.Set(L"game_0", L"path", folder.File(L"d0\\"));
    config.Set(L"game_0", L"install_path", games);
    config.Set(L"game_0", L"installed", L"1");
    Play(
        {{[] { return true; }, [&] { QueueGames("[" + GameEntry(L"0", L"零号") + "]"); }},
         {[this] { return RowCount(L"game_list") == 1 && IconsIn(L"game_list"); }, [&] { ClickView(L"game_list", 0); }},
         Answer(L"CViewPathWnd", removeAt),
         {[this] { return Status(L"game_list", 0) == L"已卸载"; }, [] {}}});
    EXPECT_EQ(FilesIn(games), std::vector<std::string>{"notes.txt"});
}

// A recorded install folder that is relative, or holds the current folder
// (also when written with ".."), is never handed to the deletion: a box says
// why, as nothing was deleted, and flag and files stay. Nothing goes through
// a link inside, and what stays behind it is told.
TEST_F(MainWndUninstallTest, RefusedFoldersStayAndLinksAreNotFollowed)
{
    ConfigSections config;
    const std::wstring current = folder.File(L"cur\\inner\\");
    CreateFolderTree(current);
    folder.WriteFile(L"cur\\inner\\keep.txt", "k");
    ScopedCurrentFolder inInner(folder.File(L"cur"));
    const std::wstring refused[] = {L"inner", folder.File(L"cur"), folder.File(L"cur\\inner\\..\\")};
    const std::wstring reasons[] = {L"不是完整的路径，无法删除！", L"是或包含程序的当前目录，无法删除！",
                                    L"是或包含程序的当前目录，无法删除！"};
    for (size_t i = 0; i < std::size(refused); ++i) {
        ASSERT_TRUE(folder.Holds(refused[i]));
        config.Set(L"game_31" + std::to_wstring(i), L"install_path", refused[i]);
        config.Set(L"game_31" + std::to_wstring(i), L"installed", L"1");
    }
    const std::wstring outside = folder.File(L"outside\\");
    CreateDirectoryW(outside.c_str(), nullptr);
    folder.WriteFile(L"outside\\theirs.txt", "t");
    folder.WriteFile(L"outside\\slot.dat", "theirs too");
    // The game's folder of saves replaced by a link since the install.
    const std::wstring linked = folder.File(L"linked\\");
    InstallGame(folder.WriteFile(L"p319.zip", PackageOf({"game.exe", "saves/slot.dat"})), linked, 319);
    fs::remove_all(linked + L"saves");
    ASSERT_TRUE(folder.LinkOnHost(L"linked\\saves", HostPathOf(folder.File(L"outside"))));
    config.Set(L"game_319", L"install_path", linked);
    config.Set(L"game_319", L"installed", L"1");

    std::string list = "[";
    for (size_t i = 0; i < std::size(refused); ++i)
        list += GameEntry(L"31" + std::to_wstring(i), L"拒绝" + std::to_wstring(i)) + ",";
    list += GameEntry(L"319", L"链接") + "]";
    std::vector<std::wstring> titles(std::size(refused)), texts(std::size(refused)), statuses(std::size(refused));
    std::vector<Step> steps = {{[] { return true; }, [&] { QueueGames(list); }},
                               {[this] { return RowCount(L"game_list") == 4 && IconsIn(L"game_list"); }, [] {}}};
    for (size_t i = 0; i < std::size(refused); ++i) {
        steps.push_back({[] { return OwnVisibleWindow(L"CMsgBoxWnd") == nullptr; },
                         [this, i] { ClickView(L"game_list", static_cast<int>(i)); }});
        steps.push_back(Answer(L"CViewPathWnd", removeAt));
        steps.push_back(ReadBox(titles[i], texts[i]));
        steps.push_back(After(300, [&, i] { statuses[i] = Status(L"game_list", static_cast<int>(i)); }));
    }
    std::wstring linkStatus, linkTitle, linkText;
    steps.push_back({[] { return true; }, [this] { ClickView(L"game_list", 3); }});
    steps.push_back(Answer(L"CViewPathWnd", removeAt));
    steps.push_back(ReadBox(linkTitle, linkText));
    steps.push_back(
        {[] { return OwnVisibleWindow(L"CMsgBoxWnd") == nullptr; }, [&] { linkStatus = Status(L"game_list", 3); }});
    Play(std::move(steps));

    for (size_t i = 0; i < std::size(refused); ++i) {
        SCOPED_TRACE(WideToUtf8(refused[i]));
        EXPECT_EQ(titles[i], L"拒绝" + std::to_wstring(i));
        EXPECT_EQ(texts[i], L"【" + refused[i] + L"】" + reasons[i]);
        EXPECT_EQ(statuses[i], L"已安装");
        EXPECT_EQ(InstalledFlag(L"game_31" + std::to_wstring(i)), 1);
    }
    EXPECT_EQ(FilesIn(current), std::vector<std::string>{"keep.txt"});
    // The game's file that the link hides stays unknown: the user hears of
    // it, and the game stays installed with its list naming it.
    EXPECT_EQ(linkStatus, L"已安装");
    EXPECT_EQ(InstalledFlag(L"game_319"), 1);
    EXPECT_EQ(linkTitle, L"链接");
    EXPECT_EQ(linkText, L"【" + linked + L"】里面有部分文件删除失败，请手动删除！\n" + linked + L"saves\\slot.dat");
    // (This Wine cannot delete a host link, so the link and its folder stay.)
    EXPECT_FALSE(FileExists(linked + L"game.exe"));
    EXPECT_EQ(FilesIn(outside), (std::vector<std::string>{"slot.dat", "theirs.txt"}));
}

// Every installed plug-in of the clicked one's folder goes with it: the
// folder spelled in another case, with "/" or without the trailing
// separator, a folder below it, and plug-ins the page does not list; what
// their lists name goes, and the user's own file in the folder stays. A
// cancelled confirmation changes nothing.
TEST_F(MainWndUninstallTest, PluginsOfTheFolderGoTogether)
{
    ConfigSections config;
    const std::wstring shared = folder.File(L"Plugins\\");
    CreateFolderTree(shared + L"sub");
    folder.WriteFile(L"Plugins\\a.lua", "--");
    folder.WriteFile(L"Plugins\\sub\\b.lua", "--");
    // The user's own file in the folder typed for plug-ins: no list names it.
    folder.WriteFile(L"Plugins\\thesis.docx", "the user's thesis");
    const std::wstring other = folder.File(L"other\\");
    CreateDirectoryW(other.c_str(), nullptr);
    folder.WriteFile(L"other\\c.lua", "--");
    std::wstring slashed = folder.File(L"PLUGINS");
    std::replace(slashed.begin(), slashed.end(), L'\\', L'/');
    const struct
    {
        const wchar_t* id;
        std::wstring path;
        bool goes;
    } plugins[] = {{L"401", shared, true},
                   {L"402", slashed, true},
                   {L"403", shared + L"sub", true},
                   {L"404", other, false},
                   {L"405", folder.File(L"plugins"), true}};  // not on the page
    for (const auto& p : plugins) {
        config.Set(std::wstring(L"plugin_") + p.id, L"path", p.path);
        config.Set(std::wstring(L"plugin_") + p.id, L"installed", L"1");
        ASSERT_TRUE(AddToEntryList(PluginEntryListPath(p.path, static_cast<uint32_t>(_wtoi(p.id))), {}));
    }
    ASSERT_TRUE(AddToEntryList(PluginEntryListPath(shared, 401), {{L"a.lua"}, {}}));
    ASSERT_TRUE(AddToEntryList(PluginEntryListPath(shared + L"sub", 403), {{L"b.lua"}, {}}));
    ASSERT_TRUE(AddToEntryList(PluginEntryListPath(other, 404), {{L"c.lua"}, {}}));
    std::vector<std::wstring> before, after;
    CTrayIcon::TakeBalloonsShown();
    Play({{[] { return true; },
           [&] {
               QueuePlugins("[" + PluginEntry(L"401", L"插件一") + "," + PluginEntry(L"402", L"插件二") + "," +
                            PluginEntry(L"403", L"插件三") + "," + PluginEntry(L"404", L"插件四") + "]");
           }},
          {[this] { return RowCount(L"plugin_list") == 4 && IconsIn(L"plugin_list"); },
           [&] { ClickView(L"plugin_list", 0); }},
          Answer(L"CViewPathWnd", removeAt),
          Answer(L"CMsgBoxWnd", cancelAt),
          After(500,
                [&] {
                    for (int i = 0; i < 4; ++i)
                        before.push_back(Status(L"plugin_list", i));
                    ClickView(L"plugin_list", 0);
                }),
          Answer(L"CViewPathWnd", removeAt),
          Answer(L"CMsgBoxWnd", okBeside),
          {[this] { return Status(L"plugin_list", 0) == L"已卸载"; },
           [&] {
               for (int i = 0; i < 4; ++i)
                   after.push_back(Status(L"plugin_list", i));
           }}});
    EXPECT_EQ(before, (std::vector<std::wstring>{L"已安装", L"已安装", L"已安装", L"已安装"}));
    EXPECT_EQ(after, (std::vector<std::wstring>{L"已卸载", L"已卸载", L"已卸载", L"已安装"}));
    for (const auto& p : plugins) {
        SCOPED_TRACE(WideToUtf8(p.id));
        EXPECT_EQ(InstalledFlag(std::wstring(L"plugin_") + p.id), p.goes ? 0 : 1);
    }
    EXPECT_EQ(FilesIn(shared), std::vector<std::string>{"thesis.docx"});
    EXPECT_EQ(ScratchFolder::ReadFile(shared + L"thesis.docx"), "the user's thesis");
    EXPECT_EQ(FilesIn(other), (std::vector<std::string>{"c.lua", "calverin_plugin_404.dat"}));
    EXPECT_EQ(CTrayIcon::TakeBalloonsShown(), (std::vector<CTrayIcon::Balloon>{{L"卸载成功！", L"插件一", 8000}}));
}

// A game that the user installed inside a plug-in folder is the game's:
// removing the plug-ins takes their files and leaves the game's folder
// whole, its saves with it, and the game installed, whatever spelling
// config.ini records it in.
TEST_F(MainWndUninstallTest, APluginRemovalKeepsAGameInstalledInsideItsFolder)
{
    ConfigSections config;
    const std::wstring shared = folder.File(L"Plugins\\");
    CreateFolderTree(shared + L"MyGame\\saves");
    CreateFolderTree(shared + L"Other Game");
    folder.WriteFile(L"Plugins\\a.lua", "--");
    folder.WriteFile(L"Plugins\\MyGame\\game.exe", "MZ");
    folder.WriteFile(L"Plugins\\MyGame\\saves\\1.sav", "mine");
    folder.WriteFile(L"Plugins\\Other Game\\other.exe", "MZ");
    ASSERT_TRUE(AddToEntryList(PluginEntryListPath(shared, 411), {{L"a.lua"}, {}}));
    config.Set(L"plugin_411", L"path", shared);
    config.Set(L"plugin_411", L"installed", L"1");
    config.Set(L"game_412", L"install_path", L"\\\\?\\" + shared + L"MyGame");
    config.Set(L"game_412", L"installed", L"1");
    config.Set(L"game_413", L"path", shared + L"OTHER GAME\\.\\");
    Play({{[] { return true; }, [&] { QueuePlugins("[" + PluginEntry(L"411", L"插件一") + "]"); }},
          {[this] { return RowCount(L"plugin_list") == 1 && IconsIn(L"plugin_list"); },
           [&] { ClickView(L"plugin_list", 0); }},
          Answer(L"CViewPathWnd", removeAt),
          Answer(L"CMsgBoxWnd", okBeside),
          {[this] { return Status(L"plugin_list", 0) == L"已卸载"; }, [] {}}});
    EXPECT_EQ(FilesIn(shared),
              (std::vector<std::string>{"MyGame/game.exe", "MyGame/saves/1.sav", "Other Game/other.exe"}));
    EXPECT_EQ(InstalledFlag(L"game_412"), 1);
    EXPECT_EQ(InstalledFlag(L"plugin_411"), 0);
}

// Items installed through a drive letter whose volume the system may not
// name (one made while this Wine runs): each removal either takes the item's
// files and says "已卸载", or takes nothing, keeps the item installed and
// says why in a box; never a success with the files still there.
TEST_F(MainWndUninstallTest, ARemovalOnAnUnnamedVolumeEndsAsItsFilesDo)
{
    ConfigSections config;
    const PrefixRoad letter = PrefixRoad::DriveLetter(folder.File(L""));
    ASSERT_FALSE(letter.Root().empty());
    const std::wstring game = letter.Root() + L"g531\\";
    InstallGame(folder.WriteFile(L"p531.zip", PackageOf({"game.exe", "data/a.pak"})), game, 531);
    config.Set(L"game_531", L"path", game);
    config.Set(L"game_531", L"installed", L"1");
    const std::wstring plugins = letter.Root() + L"AddOns\\";
    CreateDirectoryW(plugins.c_str(), nullptr);
    folder.WriteFile(L"AddOns\\a.lua", "--");
    folder.WriteFile(L"AddOns\\notes.txt", "the user's");
    ASSERT_TRUE(AddToEntryList(PluginEntryListPath(plugins, 532), {{L"a.lua"}, {}}));
    config.Set(L"plugin_532", L"path", plugins);
    config.Set(L"plugin_532", L"installed", L"1");

    const struct
    {
        LPCWSTR list;
        const char* kind;
        std::wstring section;
        std::wstring file;
    } cases[] = {{L"game_list", "game", L"game_531", game + L"game.exe"},
                 {L"plugin_list", "plug-in", L"plugin_532", plugins + L"a.lua"}};
    std::wstring statuses[std::size(cases)], texts[std::size(cases)];
    std::vector<Step> steps;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const bool plugin = i == 1;
        steps.push_back({[] { return true; },
                         [this, plugin] {
                             if (plugin)
                                 QueuePlugins("[" + PluginEntry(L"532", L"无名卷插件") + "]");
                             else
                                 QueueGames("[" + GameEntry(L"531", L"无名卷游戏") + "]");
                         }});
        steps.push_back(
            {[this, &c] { return RowCount(c.list) == 1 && IconsIn(c.list); }, [this, &c] { ClickView(c.list, 0); }});
        steps.push_back(Answer(L"CViewPathWnd", removeAt));
        if (plugin)
            steps.push_back(Answer(L"CMsgBoxWnd", okBeside));
        steps.push_back({[this, &c] {
                             // The plug-ins' question may still stand: the end's box is another.
                             const HWND box = OwnVisibleWindow(L"CMsgBoxWnd");
                             const std::wstring text = box ? DialogTexts::Of(box, L"msgbox_text") : L"";
                             return Status(c.list, 0) == L"已卸载" ||
                                    (Status(c.list, 0) != L"等待卸载" && !text.empty() &&
                                     text != L"您将删除所有插件，确定要继续吗？");
                         },
                         [this, &c, &statuses, &texts, i] {
                             statuses[i] = Status(c.list, 0);
                             if (const HWND box = OwnVisibleWindow(L"CMsgBoxWnd")) {
                                 texts[i] = DialogTexts::Of(box, L"msgbox_text");
                                 PostClick(box, okAlone);
                             }
                         }});
        steps.push_back(After(500, [] {}));
    }
    Play(steps);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.kind);
        if (statuses[i] == L"已卸载") {
            EXPECT_FALSE(FileExists(c.file)) << WideToUtf8(texts[i]);
            EXPECT_EQ(InstalledFlag(c.section), 0);
        } else {
            EXPECT_NE(texts[i].find(L"没有删除任何文件"), std::wstring::npos)
                << WideToUtf8(statuses[i]) << ": " << WideToUtf8(texts[i]);
            // Nothing changed the folder since its check: the box says what held the removal back.
            EXPECT_EQ(texts[i].find(L"已不是卸载前检查过的文件夹"), std::wstring::npos) << WideToUtf8(texts[i]);
            EXPECT_TRUE(FileExists(c.file));
            EXPECT_EQ(InstalledFlag(c.section), 1);
        }
    }
    EXPECT_EQ(ScratchFolder::ReadFile(folder.File(L"AddOns\\notes.txt")), "the user's");
}

// A plug-in folder that is a link (add-ons that two copies of a game share):
// nothing goes, neither the link nor what it leads to, the row and config.ini
// keep the plug-in installed, and the box says why.
TEST_F(MainWndUninstallTest, APluginFolderThatIsALinkStaysInstalled)
{
    ConfigSections config;
    const std::wstring shared = folder.File(L"SharedAddOns\\");
    CreateDirectoryW(shared.c_str(), nullptr);
    folder.WriteFile(L"SharedAddOns\\a.lua", "--");
    ASSERT_TRUE(folder.LinkOnHost(L"AddOns", HostPathOf(folder.File(L"SharedAddOns"))));
    const std::wstring linked = folder.File(L"AddOns\\");
    config.Set(L"plugin_421", L"path", linked);
    config.Set(L"plugin_421", L"installed", L"1");
    std::wstring title, text, status;
    Play({{[] { return true; }, [&] { QueuePlugins("[" + PluginEntry(L"421", L"插件一") + "]"); }},
          {[this] { return RowCount(L"plugin_list") == 1 && IconsIn(L"plugin_list"); },
           [&] { ClickView(L"plugin_list", 0); }},
          Answer(L"CViewPathWnd", removeAt),
          Answer(L"CMsgBoxWnd", okBeside),
          ReadBox(title, text),
          {[] { return OwnVisibleWindow(L"CMsgBoxWnd") == nullptr; }, [&] { status = Status(L"plugin_list", 0); }}});
    EXPECT_EQ(title, L"插件一");
    EXPECT_EQ(text, L"【" + linked + L"】是指向别处的链接，没有删除任何文件，请手动删除！");
    EXPECT_EQ(status, L"已安装");
    EXPECT_EQ(InstalledFlag(L"plugin_421"), 1);
    EXPECT_EQ(FilesIn(shared), std::vector<std::string>{"a.lua"});
    EXPECT_TRUE(EntryExists(folder.File(L"AddOns")));
}

// Game 13's row runs the Nexon Launcher's own Uninstall.exe: without one
// only the flag goes; one that cannot start leaves row and flag with a box.
TEST_F(MainWndUninstallTest, NexonLauncherRowRunsItsUninstaller)
{
    ConfigSections config;
    config.Set(L"game_13", L"installed", L"1");
    const std::wstring launcher = folder.File(L"Nexon");
    CreateDirectoryW(launcher.c_str(), nullptr);
    folder.WriteFile(L"Nexon\\nexon_launcher.exe", "MZ");
    const std::string directory = WideToUtf8(launcher);
    ASSERT_TRUE(WriteRegValue(HKEY_CURRENT_USER, "SOFTWARE\\Nexon Launcher", "Install Directory", REG_SZ, directory,
                              static_cast<DWORD>(directory.size())));
    const std::string list = "[" + GameEntry(L"13", L"Nexon Launcher") + "]";
    int flagWithout = -1, flagUnstartable = -1;
    bool viewWithout = true;
    std::wstring statusUnstartable, boxTitle, boxText, statusRemoved;
    Play(
        {{[] { return true; }, [&] { QueueGames(list); }},
         {[this] { return RowCount(L"game_list") == 1 && IconsIn(L"game_list"); }, [&] { ClickView(L"game_list", 0); }},
         After(1000,
               [&] {
                   viewWithout = OwnVisibleWindow(L"CViewPathWnd") != nullptr;
                   flagWithout = InstalledFlag(L"game_13");
                   config.Set(L"game_13", L"installed", L"1");
                   folder.WriteFile(L"Nexon\\Uninstall.exe", "not a program");
                   ClickView(L"game_list", 0);
               }),
         Answer(L"CViewPathWnd", removeAt),
         ReadBox(boxTitle, boxText),
         After(300,
               [&] {
                   flagUnstartable = InstalledFlag(L"game_13");
                   statusUnstartable = Status(L"game_list", 0);
                   CopyFileW(BuildTreePath(L"refservice\\files\\installers\\NexonLauncherSetup.exe").c_str(),
                             (launcher + L"\\Uninstall.exe").c_str(), FALSE);
                   ClickView(L"game_list", 0);
               }),
         Answer(L"CViewPathWnd", removeAt),
         {[this] { return Status(L"game_list", 0) == L"已卸载"; }, [&] { statusRemoved = Status(L"game_list", 0); }},
         {[] {
              std::wstring left;
              return !ReadRegValue(HKEY_CURRENT_USER, L"SOFTWARE\\Nexon Launcher", L"Install Directory", REG_SZ, left);
          },
          [] {}}});
    RegDeleteTreeW(HKEY_CURRENT_USER, L"SOFTWARE\\Nexon Launcher");
    EXPECT_FALSE(viewWithout);
    EXPECT_EQ(flagWithout, 0);
    EXPECT_EQ(boxTitle, L"Nexon Launcher");
    EXPECT_EQ(boxText, L"【" + launcher + L"\\Uninstall.exe】无法启动，请手动卸载！");
    EXPECT_EQ(flagUnstartable, 1);
    EXPECT_EQ(statusUnstartable, L"已安装");
    EXPECT_EQ(statusRemoved, L"已卸载");
    EXPECT_EQ(InstalledFlag(L"game_13"), 0);
}

// An accelerator's "卸载" runs the program's registered uninstaller from a
// copy in a new folder under TEMP (in place when TEMP is unset) and waits;
// the row says how it ended, and no copy's folder stays behind.
TEST_F(MainWndUninstallTest, AcceleratorUninstallersAreRunAndWaitedFor)
{
    enum class Before
    {
        Nothing,
        FolderGone,
        Cancel,
        Unstartable,
        ClickTwice,
        TempUnset
    };
    const struct Case
    {
        const char* what;
        Before before;
        const wchar_t* status;  // the row's end
        bool box;               // "未检测到卸载成功"
        bool programLeft;
    } cases[] = {
        {"removed", Before::Nothing, L"已卸载", false, false},
        {"folder gone already", Before::FolderGone, L"已卸载", false, false},
        {"cancelled", Before::Cancel, L"已安装", true, true},
        {"not startable", Before::Unstartable, L"已安装", true, true},
        {"clicked twice", Before::ClickTwice, L"已卸载", false, false},
        {"TEMP unset", Before::TempUnset, L"已卸载", false, false},
    };
    const std::wstring key = AcceleratorUninstallKey(3);
    const std::string list = "[{\"software_id\":\"3\",\"type\":3,\"name\":\"Tamsk加速器\",\"size\":\"1048576\"}]";
    ScopedEnvironment cancel(L"CALVERIN_STANDIN_CANCEL", std::nullopt);
    ScopedEnvironment temp(L"TEMP", std::nullopt);
    ScopedEnvironment installRoot(L"CALVERIN_STANDIN_INSTALL_ROOT", std::nullopt);

    struct Seen
    {
        std::wstring status, boxTitle, boxText;
        std::vector<std::wstring> statuses;  // from the click on
        bool argsInPlace = false;
        int copies = -1;  // folders under TEMP
    };
    std::vector<Seen> seen(std::size(cases));
    RowWatch watch(RowAt(L"jiasuqi_list", 0));
    std::vector<Step> steps;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::wstring root = folder.File(L"acc" + std::to_wstring(i));
        const std::wstring tempFolder = folder.File(L"temp" + std::to_wstring(i));
        const std::wstring program = root + L"\\tamsk";
        steps.push_back(Rebuild(L"jiasuqi_list", [&, root, tempFolder, list, c] {
            // The old row says nothing until the new list replaces it.
            if (RowCount(L"jiasuqi_list") > 0)
                RowChildOf(Row(L"jiasuqi_list", 0), RowChild::kStatus)->SetText(L"");
            CreateDirectoryW(root.c_str(), nullptr);
            CreateDirectoryW(tempFolder.c_str(), nullptr);
            cancel.Set(std::nullopt);
            temp.Set(tempFolder);
            installRoot.Set(root);
            const HANDLE setup = StartProgram({BuildTreePath(L"refservice\\files\\installers\\tamsk_setup.exe"), L""});
            WaitForSingleObject(setup, 60000);
            CloseHandle(setup);
            QueueJiasuqis(list);
        }));
        steps.push_back({[this] { return RowCount(L"jiasuqi_list") == 1 && Status(L"jiasuqi_list", 0) == L"已安装"; },
                         [&, c, program] {
                             if (c.before == Before::FolderGone)
                                 fs::remove_all(program);
                             if (c.before == Before::Cancel)
                                 cancel.Set(L"1");
                             if (c.before == Before::Unstartable)
                                 WriteStringToFile("not a program", program + L"\\unins000.exe");
                             if (c.before == Before::TempUnset)
                                 temp.Set(std::nullopt);
                             watch.faces.clear();
                             ClickView(L"jiasuqi_list", 0);
                             if (c.before == Before::ClickTwice)
                                 ClickView(L"jiasuqi_list", 0);
                         }});
        if (c.box)
            steps.push_back(ReadBox(seen[i].boxTitle, seen[i].boxText));
        steps.push_back({[this, c] { return Status(L"jiasuqi_list", 0) == c.status; },
                         [&, i, tempFolder, program] {
                             seen[i].status = Status(L"jiasuqi_list", 0);
                             seen[i].statuses = watch.Statuses();
                             seen[i].argsInPlace = FileExists(program + L"\\unins000.exe.args");
                             seen[i].copies = 0;
                             for (const auto& entry : fs::directory_iterator(tempFolder))
                                 seen[i].copies += entry.is_directory() ? 1 : 0;
                         }});
        steps.push_back(After(300, [&key] {
            for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY})
                RegDeleteKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), view, 0);
        }));
    }
    Play(std::move(steps));

    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const bool waits = c.before != Before::FolderGone && c.before != Before::Unstartable;
        const auto& statuses = seen[i].statuses;
        EXPECT_EQ(std::find(statuses.begin(), statuses.end(), L"等待卸载") != statuses.end(), waits);
        EXPECT_EQ(seen[i].status, c.status);
        EXPECT_EQ(seen[i].boxTitle, c.box ? L"Tamsk加速器" : L"");
        EXPECT_EQ(seen[i].boxText, c.box ? L"未检测到卸载成功" : L"");
        EXPECT_EQ(seen[i].copies, 0);
        EXPECT_EQ(seen[i].argsInPlace, c.before == Before::TempUnset);
    }
}

// An accelerator's uninstaller copy under TEMP that its run could not remove
// (the client ended while the uninstaller ran, or nothing could wait for it)
// goes at a later start, once its uninstaller has ended. A copy whose
// uninstaller still runs stays, and so do the folders of a client that still
// runs and everything else in TEMP. Each holds the record that the client
// writes into a copy's folder (what makes a folder the client's at all).
TEST_F(MainWndUninstallTest, UninstallerCopiesOfEndedRunsGoAtTheNextStart)
{
    const std::wstring tempFolder = folder.File(L"temp");
    CreateDirectoryW(tempFolder.c_str(), nullptr);
    ScopedEnvironment temp(L"TEMP", tempFolder);
    const std::wstring holdName = L"CalverinUninstallerHold" + std::to_wstring(GetCurrentProcessId());
    const HANDLE hold = CreateEventW(nullptr, TRUE, FALSE, holdName.c_str());
    ScopedEnvironment held(L"CALVERIN_STANDIN_UNINSTALL_HOLD", holdName);
    const std::wstring ownPid = std::to_wstring(GetCurrentProcessId());
    const struct Copy
    {
        std::wstring name;
        bool running;  // its unins000.exe runs
        bool stays;
    } copies[] = {
        {L"CalverinAccelerator-4294967290-0", false, false}, {L"calveriNaccelerator-4294967290-1", false, false},
        {L"CalverinAccelerator-4294967291-0", true, true},   {L"CalverinAccelerator-" + ownPid + L"-0", false, true},
        {L"CalverinAcceleratorNotes", false, true},          {L"OtherProgram-4294967290-0", false, true},
    };
    HANDLE uninstaller = nullptr;
    for (const Copy& copy : copies) {
        const std::wstring at = tempFolder + L"\\" + copy.name;
        CreateDirectoryW(at.c_str(), nullptr);
        ASSERT_TRUE(WriteOrigin(OriginOf(tempFolder + L"\\"), at + L"\\"));
        WriteStringToFile("data", at + L"\\unins000.dat");
        if (!copy.running) {
            WriteStringToFile("program", at + L"\\unins000.exe");
            continue;
        }
        ASSERT_TRUE(CopyFileW(BuildTreePath(L"refservice\\files\\installers\\tamsk_setup.exe").c_str(),
                              (at + L"\\unins000.exe").c_str(), FALSE));
        uninstaller = StartProgram({at + L"\\unins000.exe", L""});
        ASSERT_NE(uninstaller, nullptr);
    }
    std::vector<bool> present;
    Play({{[] { return true; },
           [&] {
               for (const Copy& copy : copies)
                   present.push_back(FileExists(tempFolder + L"\\" + copy.name + L"\\unins000.dat"));
           }}});
    SetEvent(hold);
    WaitForSingleObject(uninstaller, 60000);
    CloseHandle(uninstaller);
    CloseHandle(hold);

    ASSERT_EQ(present.size(), std::size(copies));
    for (size_t i = 0; i < std::size(copies); ++i) {
        SCOPED_TRACE(Utf8(copies[i].name));
        EXPECT_EQ(present[i], copies[i].stays);
        if (!copies[i].stays)
            EXPECT_FALSE(fs::exists(tempFolder + L"\\" + copies[i].name));
    }
}

// Holds back the calls that workers queue on the window: the window's
// wake-up messages reach it as nothing while the hold lasts, and the calls
// wait in the queue. A removal whose end is held back runs on, as a long
// one does, for as long as the test needs.
class QueuedCallsHold
{
public:
    explicit QueuedCallsHold(HWND window) : m_window(window)
    {
        s_current = this;
        m_hook = SetWindowsHookExW(WH_GETMESSAGE, &Hook, nullptr, GetCurrentThreadId());
    }
    ~QueuedCallsHold() { Release(); }
    QueuedCallsHold(const QueuedCallsHold&) = delete;
    QueuedCallsHold& operator=(const QueuedCallsHold&) = delete;

    void Release()
    {
        if (m_hook == nullptr)
            return;
        UnhookWindowsHookEx(m_hook);
        m_hook = nullptr;
        s_current = nullptr;
        PostMessageW(m_window, kDispatchFirstMessage, 0, 0);
    }

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        auto* message = reinterpret_cast<MSG*>(lParam);
        if (code >= 0 && s_current != nullptr && message->hwnd == s_current->m_window &&
            IsDispatchMessage(message->message))
            message->message = WM_NULL;
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    HWND m_window;
    HHOOK m_hook = nullptr;
    static inline QueuedCallsHold* s_current = nullptr;
};

// While a game's folder is being removed, a list rebuilt meanwhile shows
// the game's row removing, not installable, and its start does nothing; a
// start of another game into that folder is refused with a box. Only the
// removal's end makes the row "已卸载".
TEST_F(MainWndUninstallTest, ARemovalThatStillRunsHoldsItsGameAndItsFolder)
{
    ConfigSections config;
    const std::wstring removed = folder.File(L"g401\\");
    InstallGame(folder.WriteFile(L"p401.zip", PackageOf({"game.exe", "data/a.pak"})), removed, 401);
    config.Set(L"game_401", L"path", removed);
    config.Set(L"game_401", L"installed", L"1");
    // 402, not installed, would download and unpack into that folder.
    config.Set(L"game_402", L"path", removed);
    config.Set(L"game_402", L"install_path", removed);
    Json::Value user;
    user["mobile"] = "13800138000";
    user["software_username"] = "13900139000";
    user["software_id"] = "1";
    RefService::PutUser(user);
    const POINT folderOk = SkinControlCentre(L"selpath.xml", L"ok_btn");
    // A start that got through would find no worker: nothing downloads into
    // the folder, and the window can close without asking.
    CWindowMultiThreadManager::RefuseStartsOf({&DownloadGameThread<g_mainWnd>});

    const std::string list = "[" + GameEntry(L"401", L"龙纹四零一") + "," + GameEntry(L"402", L"龙纹四零二") + "]";
    std::unique_ptr<QueuedCallsHold> hold;
    RowFace rebuilt, afterItsStart, otherAfterRefusal, ended;
    bool setPathAfterItsStart = true;
    std::wstring boxTitle, boxText;
    auto clickDownload = [this](int index) {
        CControlUI* row = Row(L"game_list", index);
        RedrawWindow(mainWnd.GetWindowHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        const RECT& at = RowChildOf(row, RowChild::kDownload)->GetPos();
        PostClick(mainWnd.GetWindowHandle(), {(at.left + at.right) / 2, (at.top + at.bottom) / 2});
    };
    Play(
        {{[] { return true; }, [&] { QueueGames(list); }},
         {[this] { return RowCount(L"game_list") == 2 && IconsIn(L"game_list"); }, [&] { ClickView(L"game_list", 0); }},
         Answer(L"CViewPathWnd", removeAt,
                [&](HWND) { hold = std::make_unique<QueuedCallsHold>(mainWnd.GetWindowHandle()); }),
         {[this] { return Status(L"game_list", 0) == L"等待卸载"; },
          [&] {
              // The list comes again while the removal runs.
              CategoryInfo category;
              category.category_id = kCategoryWithoutPlugins;
              mainWnd.OnGameListReply(reinterpret_cast<UINT_PTR>(new CategoryInfo(category)),
                                      reinterpret_cast<UINT_PTR>(new ReadItemList<GameInfo>(ReadGameList(list))));
              rebuilt = FaceOf(Row(L"game_list", 0));
              // Reached only by a row that offers no download: the start
              // must still do nothing.
              if (!rebuilt.downloadShown) {
                  mainWnd.OnGameDownloadClick(RowChildOf(Row(L"game_list", 0), RowChild::kDownload));
                  setPathAfterItsStart = OwnVisibleWindow(L"CSetPathWnd") != nullptr;
                  afterItsStart = FaceOf(Row(L"game_list", 0));
              }
              clickDownload(1);
          }},
         Answer(L"CSetPathWnd", folderOk),
         ReadBox(boxTitle, boxText),
         {[] { return OwnVisibleWindow(L"CMsgBoxWnd") == nullptr; },
          [&] {
              otherAfterRefusal = FaceOf(Row(L"game_list", 1));
              hold->Release();
          }},
         {[this] { return Status(L"game_list", 0) == L"已卸载"; }, [&] { ended = FaceOf(Row(L"game_list", 0)); }}});
    hold.reset();
    CWindowMultiThreadManager::RefuseStartsOf({});

    EXPECT_EQ(rebuilt.status, L"等待卸载");
    EXPECT_TRUE(rebuilt.statusShown);
    EXPECT_FALSE(rebuilt.downloadShown || rebuilt.viewShown || rebuilt.cancelShown);
    EXPECT_FALSE(setPathAfterItsStart) << "the start of a game being removed went on";
    EXPECT_EQ(afterItsStart.status, L"等待卸载");
    EXPECT_EQ(boxTitle, L"无法下载到此目录");
    EXPECT_EQ(boxText, L"【" + removed + L"】正在卸载，请等待卸载完成后再试！");
    EXPECT_TRUE(otherAfterRefusal.downloadShown);
    EXPECT_NE(otherAfterRefusal.status, L"等待开始");
    EXPECT_EQ(ended.status, L"已卸载");
    EXPECT_TRUE(ended.downloadShown);
    EXPECT_FALSE(fs::exists(removed + L"game.exe"));
}

// A game's removal that a user started ends after that user's session has
// ended: the game is recorded as removed all the same, but the sign-in
// window's user hears nothing of it, neither by a balloon nor by a box.
TEST_F(MainWndUninstallTest, ARemovalOfAnEndedSessionEndsWithoutAWord)
{
    ConfigSections config;
    const std::wstring removed = folder.File(L"g411\\");
    InstallGame(folder.WriteFile(L"p411.zip", PackageOf({"game.exe", "data/a.pak"})), removed, 411);
    config.Set(L"game_411", L"path", removed);
    config.Set(L"game_411", L"installed", L"1");
    std::vector<CTrayIcon::Balloon> balloons = {{L"unread", L"", 0}};
    int boxes = -1, flag = -1;
    CWindowMultiThreadManager::HoldStartsOf({&DeleteFolderThread<g_mainWnd>});
    Play(
        {{[] { return true; }, [&] { QueueGames("[" + GameEntry(L"411", L"龙纹四一一") + "]"); }},
         {[this] { return RowCount(L"game_list") == 1 && IconsIn(L"game_list"); }, [&] { ClickView(L"game_list", 0); }},
         Answer(L"CViewPathWnd", removeAt),
         {[] { return CWindowMultiThreadManager::HeldStarts().size() == 1; },
          [this] {
              CTrayIcon::TakeBalloonsShown();
              mainWnd.PostMsg(mainWnd.GetWindowHandle(), &CMainWnd::OnSessionExpired, 0, 0);
          }},
         {ShownAWhile(L"CLoginWnd"),
          [] {
              CWindowMultiThreadManager::HoldStartsOf({});
              for (DWORD held : CWindowMultiThreadManager::HeldStarts())
                  CWindowMultiThreadManager::LetGo(held);
          }},
         {[] { return InstalledFlag(L"game_411") == 0; }, [] {}},
         After(1000, [&] {
             balloons = CTrayIcon::TakeBalloonsShown();
             boxes = WindowCountOf(GetCurrentProcessId(), L"CMsgBoxWnd");
             for (HWND box; (box = OwnWindow(L"CMsgBoxWnd")) != nullptr;)
                 DestroyWindow(box);
             flag = InstalledFlag(L"game_411");
             PostMessageW(OwnVisibleWindow(L"CLoginWnd"), WM_CLOSE, 0, 0);
         })});
    CWindowMultiThreadManager::HoldStartsOf({});
    EXPECT_EQ(balloons, std::vector<CTrayIcon::Balloon>{});
    EXPECT_EQ(boxes, 0);
    EXPECT_EQ(flag, 0) << "what went is recorded";
    EXPECT_FALSE(fs::exists(removed + L"game.exe"));
}

// A removal that takes nothing of the game (its list damaged, its folder a
// link to elsewhere, another game's list beside it damaged, another game
// installed beside it without a list) leaves it as installed as it was: its flag, its desktop
// shortcut and a row that offers the removal again, with a box saying why.
TEST_F(MainWndUninstallTest, ARemovalThatTakesNothingLeavesTheGameInstalled)
{
    ConfigSections config;
    const std::wstring damaged = folder.File(L"g321\\");
    InstallGame(folder.WriteFile(L"p321.zip", PackageOf({"game.exe"})), damaged, 321);
    ASSERT_EQ(WriteStringToFile("{\"files\":[\"ga", EntryListPath(damaged, 321)), 1);
    const std::wstring real = folder.File(L"real322\\");
    InstallGame(folder.WriteFile(L"p322.zip", PackageOf({"game.exe"})), real, 322);
    ASSERT_TRUE(folder.LinkOnHost(L"g322", HostPathOf(folder.File(L"real322"))));
    const std::wstring linked = folder.File(L"g322\\");
    const std::wstring shared = folder.File(L"g323\\");
    InstallGame(folder.WriteFile(L"p323.zip", PackageOf({"game.exe"})), shared, 323);
    ASSERT_EQ(WriteStringToFile("{\"files\":[\"game.exe\",\"ot", EntryListPath(shared, 324)), 1);
    // 325 shares its folder with 326, an older client's install without a list.
    const std::wstring unlisted = folder.File(L"g325\\");
    InstallGame(folder.WriteFile(L"p325.zip", PackageOf({"game.exe"})), unlisted, 325);
    config.Set(L"game_326", L"path", unlisted);
    config.Set(L"game_326", L"installed", L"1");
    const struct
    {
        const wchar_t* id;
        const wchar_t* name;
        std::wstring install;
        std::wstring text;
    } games[] = {
        {L"321", L"清单损坏", damaged,
         L"游戏的文件清单【" + EntryListPath(damaged, 321) +
             L"】已损坏，无法确定哪些是游戏的文件，没有删除任何文件，请手动删除！"},
        {L"322", L"链接目录", linked, L"【" + linked + L"】是指向别处的链接，没有删除任何文件，请手动删除！"},
        {L"323", L"他人清单损坏", shared,
         L"文件清单【" + EntryListPath(shared, 324) + L"】已损坏，无法确定【" + shared +
             L"】里哪些是其他游戏或插件的文件，没有删除任何文件，请手动删除！"},
        {L"325", L"旧游戏同目录", unlisted,
         L"【" + folder.File(L"g325") + L"】里另有一个游戏没有文件清单，无法确定【" + unlisted +
             L"】里哪些文件也是它的，没有删除任何文件，请先卸载那个游戏或手动删除！"},
    };
    std::string list = "[";
    std::vector<std::wstring> shortcuts;
    for (const auto& game : games) {
        const std::wstring section = std::wstring(L"game_") + game.id;
        config.Set(section, L"path", game.install);
        config.Set(section, L"installed", L"1");
        shortcuts.push_back(ShellFolderPath(CSIDL_DESKTOPDIRECTORY) + L"\\" + ShortcutFileName(game.name, game.id));
        ASSERT_TRUE(WriteShellLinkFile(shortcuts.back(), game.install + L"game.exe"));
        list += (list.size() > 1 ? "," : "") + GameEntry(game.id, game.name);
    }
    list += "]";

    std::vector<std::wstring> titles(std::size(games)), texts(std::size(games));
    std::vector<RowFace> faces(std::size(games));
    std::vector<bool> shortcutsLeft(std::size(games));
    std::vector<Step> steps = {{[] { return true; }, [&] { QueueGames(list); }},
                               {[this, &games] {
                                    return RowCount(L"game_list") == static_cast<int>(std::size(games)) &&
                                           IconsIn(L"game_list");
                                },
                                [] {}}};
    for (size_t i = 0; i < std::size(games); ++i) {
        const int index = static_cast<int>(i);
        steps.push_back({[] { return OwnVisibleWindow(L"CMsgBoxWnd") == nullptr; },
                         [this, index] { ClickView(L"game_list", index); }});
        steps.push_back(Answer(L"CViewPathWnd", removeAt));
        steps.push_back(ReadBox(titles[i], texts[i]));
        steps.push_back({[this, index] {
                             return OwnVisibleWindow(L"CMsgBoxWnd") == nullptr &&
                                    Status(L"game_list", index) != L"等待卸载";
                         },
                         [&, i, index] {
                             faces[i] = FaceOf(Row(L"game_list", index));
                             shortcutsLeft[i] = FileExists(shortcuts[i]);
                         }});
    }
    Play(std::move(steps));
    for (const std::wstring& shortcut : shortcuts)
        DeleteFileW(shortcut.c_str());

    for (size_t i = 0; i < std::size(games); ++i) {
        SCOPED_TRACE(WideToUtf8(games[i].id));
        EXPECT_EQ(titles[i], games[i].name);
        EXPECT_EQ(texts[i], games[i].text);
        EXPECT_EQ(faces[i].status, L"已安装");
        EXPECT_TRUE(faces[i].viewShown) << "the removal cannot be tried again from the row";
        EXPECT_FALSE(faces[i].downloadShown);
        EXPECT_TRUE(shortcutsLeft[i]);
        EXPECT_EQ(InstalledFlag(std::wstring(L"game_") + games[i].id), 1);
    }
    EXPECT_TRUE(FileExists(damaged + L"game.exe"));
    EXPECT_TRUE(FileExists(real + L"game.exe"));
    EXPECT_TRUE(FileExists(shared + L"game.exe"));
    EXPECT_TRUE(FileExists(unlisted + L"game.exe"));
}

// Two games in one folder: while the first one's removal still runs, the
// second one's is refused with a box, and it stays installed with the list
// that names its files; the first removal's end finishes the first row only.
TEST_F(MainWndUninstallTest, ASecondRemovalInAFolderBeingRemovedIsRefused)
{
    ConfigSections config;
    const std::wstring shared = folder.File(L"Shared\\");
    InstallGame(folder.WriteFile(L"p331.zip", PackageOf({"one.exe", "common.dll"})), shared, 331);
    InstallGame(folder.WriteFile(L"p332.zip", PackageOf({"two.exe", "common.dll"})), shared, 332);
    for (const wchar_t* section : {L"game_331", L"game_332"}) {
        config.Set(section, L"path", shared);
        config.Set(section, L"installed", L"1");
    }
    const std::string list = "[" + GameEntry(L"331", L"同目录一") + "," + GameEntry(L"332", L"同目录二") + "]";
    std::unique_ptr<QueuedCallsHold> hold;
    std::wstring boxTitle, boxText;
    RowFace secondRefused, firstEnded, secondEnded;
    Play(
        {{[] { return true; }, [&] { QueueGames(list); }},
         {[this] { return RowCount(L"game_list") == 2 && IconsIn(L"game_list"); }, [&] { ClickView(L"game_list", 0); }},
         Answer(L"CViewPathWnd", removeAt,
                [&](HWND) { hold = std::make_unique<QueuedCallsHold>(mainWnd.GetWindowHandle()); }),
         {[this] { return Status(L"game_list", 0) == L"等待卸载"; }, [&] { ClickView(L"game_list", 1); }},
         Answer(L"CViewPathWnd", removeAt),
         ReadBox(boxTitle, boxText),
         After(300,
               [&] {
                   secondRefused = FaceOf(Row(L"game_list", 1));
                   hold->Release();
               }),
         {[this] { return Status(L"game_list", 0) == L"已卸载"; },
          [&] {
              firstEnded = FaceOf(Row(L"game_list", 0));
              secondEnded = FaceOf(Row(L"game_list", 1));
          }}});
    hold.reset();

    EXPECT_EQ(boxTitle, L"同目录二");
    EXPECT_EQ(boxText, L"【" + shared + L"】正在卸载，请等待卸载完成后再试！");
    EXPECT_EQ(secondRefused.status, L"已安装");
    EXPECT_TRUE(secondRefused.viewShown);
    EXPECT_EQ(firstEnded.status, L"已卸载");
    EXPECT_EQ(secondEnded.status, L"已安装");
    EXPECT_EQ(InstalledFlag(L"game_331"), 0);
    EXPECT_EQ(InstalledFlag(L"game_332"), 1);
    EXPECT_FALSE(FileExists(shared + L"one.exe"));
    EXPECT_TRUE(FileExists(shared + L"two.exe"));
    // The second game's list still names what it put there.
    EXPECT_TRUE(FileExists(EntryListPath(shared, 332)));
}

// Asks the window, from another thread, for an empty answer again and again
// while it stands: the longest wait for one is how long the window did not
// answer the user.
class AnswerWatch
{
public:
    explicit AnswerWatch(HWND window) : m_window(window)
    {
        m_thread = CreateThread(nullptr, 0, &Run, this, 0, nullptr);
    }
    ~AnswerWatch() { Stop(); }
    AnswerWatch(const AnswerWatch&) = delete;
    AnswerWatch& operator=(const AnswerWatch&) = delete;

    // The longest wait, in milliseconds.
    DWORD Stop()
    {
        if (m_thread != nullptr) {
            m_stop = true;
            // The last ask may be on its way to this very thread: answered here.
            while (MsgWaitForMultipleObjects(1, &m_thread, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
                MSG message;
                PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            }
            CloseHandle(m_thread);
            m_thread = nullptr;
        }
        return m_longest;
    }

private:
    static DWORD WINAPI Run(void* param)
    {
        auto* watch = static_cast<AnswerWatch*>(param);
        while (!watch->m_stop) {
            const DWORD start = GetTickCount();
            DWORD_PTR result = 0;
            SendMessageTimeoutW(watch->m_window, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &result);
            watch->m_longest = std::max<DWORD>(watch->m_longest, GetTickCount() - start);
            Sleep(20);
        }
        return 0;
    }

    HWND m_window;
    HANDLE m_thread = nullptr;
    std::atomic<bool> m_stop{false};
    std::atomic<DWORD> m_longest{0};
};

// A folder the given number of levels deep below the parent (made): placing
// it asks the file system for every level, as slowly as a share that
// answers late.
std::wstring DeepFolder(const std::wstring& parent, int levels)
{
    std::wstring folder = parent;
    for (int level = 0; level < levels; ++level) {
        folder += L"d\\";
        CreateDirectoryW(folder.c_str(), nullptr);
    }
    return folder;
}

// The removal's check places every folder that config.ini records, which
// takes as long as the file system takes to answer: the window answers
// meanwhile, and the removal goes on as ever.
TEST_F(MainWndUninstallTest, TheWindowAnswersWhileTheRemovalPlacesItsFolders)
{
    ConfigSections config;
    const std::wstring removed = folder.File(L"g521\\");
    InstallGame(folder.WriteFile(L"p521.zip", PackageOf({"game.exe", "data/a.pak"})), removed, 521);
    config.Set(L"game_521", L"path", removed);
    config.Set(L"game_521", L"installed", L"1");
    // Other games recorded deep down: each is placed step by step.
    const std::wstring deep = DeepFolder(folder.File(L""), 60);
    for (int game = 530; game < 545; ++game)
        config.Set(L"game_" + std::to_wstring(game), L"path", deep);

    std::unique_ptr<AnswerWatch> watch;
    DWORD longest = 0;
    Play(
        {{[] { return true; }, [&] { QueueGames("[" + GameEntry(L"521", L"深处一") + "]"); }},
         {[this] { return RowCount(L"game_list") == 1 && IconsIn(L"game_list"); }, [&] { ClickView(L"game_list", 0); }},
         Answer(L"CViewPathWnd", removeAt,
                [&](HWND) { watch = std::make_unique<AnswerWatch>(mainWnd.GetWindowHandle()); }),
         {[this] { return Status(L"game_list", 0) == L"已卸载"; }, [&] { longest = watch->Stop(); }}});

    EXPECT_LT(longest, 1000u) << "the window did not answer while the removal was checked";
    EXPECT_FALSE(FileExists(removed + L"game.exe"));
    EXPECT_EQ(InstalledFlag(L"game_521"), 0);
}

// Runs the action once from the thread's next turn of whatever loop runs:
// an action that opens a box must not run inside a step, whose next step,
// the one that answers the box, waits for the step's end.
void RunOnTheNextTurn(std::function<void()> action)
{
    static std::function<void()> pending;
    pending = std::move(action);
    struct Timer
    {
        static void CALLBACK Fire(HWND, UINT, UINT_PTR id, DWORD)
        {
            KillTimer(nullptr, id);
            const std::function<void()> run = std::move(pending);
            run();
        }
    };
    SetTimer(nullptr, 0, 10, &Timer::Fire);
}

// The Nexon launcher's end starts no game 12 into a removal that still
// runs: neither during the game's own removal nor when its folders lie in
// another game's folder being removed, which a box names.
TEST_F(MainWndUninstallTest, ALauncherStartsNoGameIntoARemovalThatStillRuns)
{
    ConfigSections config;
    const std::wstring launcher = folder.File(L"Nexon");
    CreateDirectoryW(launcher.c_str(), nullptr);
    folder.WriteFile(L"Nexon\\nexon_launcher.exe", "MZ");
    const std::string directory = WideToUtf8(launcher);
    ASSERT_TRUE(WriteRegValue(HKEY_CURRENT_USER, "SOFTWARE\\Nexon Launcher", "Install Directory", REG_SZ, directory,
                              static_cast<DWORD>(directory.size())));
    // A start that got through fails at once and asks nothing.
    Json::Value user;
    user["mobile"] = "13800138000";
    user["is_overseas"] = "";
    RefService::PutUser(user);
    config.Set(L"game_13", L"path", folder.File(L"d13\\"));
    config.Set(L"game_13", L"install_path", folder.File(L"i13\\"));
    // Game 12 installed, removed first.
    const std::wstring own = folder.File(L"HIT2\\");
    InstallGame(folder.WriteFile(L"p12.zip", PackageOf({"hit2.exe"})), own, 12);
    config.Set(L"game_12", L"path", own);
    config.Set(L"game_12", L"installed", L"1");
    // Then game 341, whose folder holds the one game 12 would install into.
    const std::wstring games = folder.File(L"Games\\");
    InstallGame(folder.WriteFile(L"p341.zip", PackageOf({"other.exe"})), games, 341);
    config.Set(L"game_341", L"path", games);
    config.Set(L"game_341", L"installed", L"1");
    const std::wstring inside = games + L"HIT2\\";

    const std::string list = "[" + GameEntry(L"12", L"HIT2") + "," + GameEntry(L"13", L"Nexon Launcher") + "," +
                             GameEntry(L"341", L"大目录") + "]";
    auto launcherDone = [this] {
        const auto* record = reinterpret_cast<const GameInfo*>(mainWnd.FindItemRow(RowKind::kGame, L"13")->GetTag());
        mainWnd.OnNexonLauncherDone(reinterpret_cast<UINT_PTR>(new GameInfo(*record)), 0);
    };
    std::unique_ptr<QueuedCallsHold> hold;
    RowFace duringOwnRemoval, duringOtherRemoval;
    std::wstring boxTitle, boxText;
    Play(
        {{[] { return true; }, [&] { QueueGames(list); }},
         {[this] { return RowCount(L"game_list") == 3 && IconsIn(L"game_list"); }, [&] { ClickView(L"game_list", 0); }},
         Answer(L"CViewPathWnd", removeAt,
                [&](HWND) { hold = std::make_unique<QueuedCallsHold>(mainWnd.GetWindowHandle()); }),
         {[this] { return Status(L"game_list", 0) == L"等待卸载"; },
          [&] {
              launcherDone();
              duringOwnRemoval = FaceOf(Row(L"game_list", 0));
              hold->Release();
          }},
         {[this] { return Status(L"game_list", 0) == L"已卸载"; },
          [&] {
              hold.reset();
              fs::create_directories(inside);
              folder.WriteFile(L"Games\\HIT2\\readme.txt", "not empty");
              config.Set(L"game_12", L"path", inside);
              config.Set(L"game_12", L"install_path", inside);
              ClickView(L"game_list", 2);
          }},
         Answer(L"CViewPathWnd", removeAt,
                [&](HWND) { hold = std::make_unique<QueuedCallsHold>(mainWnd.GetWindowHandle()); }),
         {[this] { return Status(L"game_list", 2) == L"等待卸载"; }, [&] { RunOnTheNextTurn(launcherDone); }},
         ReadBox(boxTitle, boxText),
         {[] { return OwnVisibleWindow(L"CMsgBoxWnd") == nullptr; },
          [&] {
              duringOtherRemoval = FaceOf(Row(L"game_list", 0));
              hold->Release();
          }},
         {[this] { return Status(L"game_list", 2) == L"已卸载"; }, [] {}}});
    hold.reset();
    RegDeleteTreeW(HKEY_CURRENT_USER, L"SOFTWARE\\Nexon Launcher");

    EXPECT_EQ(duringOwnRemoval.status, L"等待卸载") << "game 12 started during its own removal";
    EXPECT_EQ(boxTitle, L"无法下载到此目录");
    EXPECT_EQ(boxText, L"【" + games + L"】正在卸载，请等待卸载完成后再试！");
    EXPECT_NE(duringOtherRemoval.status, L"等待开始");
    EXPECT_NE(duringOtherRemoval.background, kBusyRowColour);
    EXPECT_EQ(FilesIn(inside), std::vector<std::string>{"readme.txt"});
}

}  // namespace
