// Desktop shortcuts: names cleaned from whatever the service sends, targets
// kept inside the install folder, links read back. Most cases use desktop
// folders made in a scratch folder; one saves on the test prefix's own
// desktop, as the client does.
#include "services/DesktopShortcuts.h"
#include "ScratchFolder.h"
#include "ShellLinkFile.h"
#include "TestPaths.h"
#include "services/FileUtil.h"
#include "services/LauncherFiles.h"
#include "services/TextConvert.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Every file below the folder, relative to it, sorted.
std::vector<std::wstring> FilesBelow(const std::wstring& folder)
{
    std::vector<std::wstring> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // Folders are skipped, so the empty desktop folders made in SetUp never appear and only
        // shortcut files count.
        if (!entry.is_directory())
            files.push_back(fs::relative(entry.path(), folder).wstring());
    }
    // Sorted because the iterator's order is unspecified, and the tests compare whole vectors.
    std::sort(files.begin(), files.end());
    return files;
}

class DesktopShortcutsTest : public testing::Test
{
protected:
    // Makes three desktop folders and an install folder holding a stub Game.exe for the shortcuts
    // to point at.
    void SetUp() override
    {
        for (const wchar_t* folder : {L"desktops\\common", L"desktops\\user", L"desktops\\shell", L"install\\Game"})
            fs::create_directories(m_scratch.File(folder));
        m_scratch.WriteFile(L"install\\Game\\Game.exe", "MZ");
        // saveIn is also one of the removeFrom folders, so a delete clears the folder that saves
        // land in as well as the other two.
        m_folders.removeFrom = {m_scratch.File(L"desktops\\common"), m_scratch.File(L"desktops\\user"),
                                m_scratch.File(L"desktops\\shell")};
        m_folders.saveIn = m_scratch.File(L"desktops\\shell");
    }

    ScratchFolder m_scratch;
    DesktopFolders m_folders;
    // Declared after m_scratch, so m_scratch is constructed first and File can be called here.
    const std::wstring m_install = m_scratch.File(L"install");
};

TEST_F(DesktopShortcutsTest, ServiceNamesBecomeOneSafeFileOnTheDesktopAndGoAgainExactly)
{
    struct Case
    {
        const wchar_t* name;
        const wchar_t* file;
        // When set, the raw-path check below is skipped, because that path reaches the device
        // rather than a file.
        bool device = false;  // the raw name names a device wherever it leads
    };
    // Expected cleaning: forbidden characters and controls become "_", trailing dots and blanks
    // and leading blanks go, and device names gain a leading "_" while longer names such as
    // "CONSOLE" stay. A name left empty, such as "..", "" or " . ", falls back to the id, giving
    // "301.lnk".
    const Case cases[] = {
        {L"Iron Harbor", L"Iron Harbor.lnk"},
        {L"星海征途 完整客户端", L"星海征途 完整客户端.lnk"},
        {L"\\", L"_.lnk"},
        {L"/", L"_.lnk"},
        {L":", L"_.lnk"},
        {L"..", L"301.lnk"},
        {L"..\\..\\outside", L".._.._outside.lnk"},
        {L"C:\\Windows\\evil", L"C__Windows_evil.lnk"},
        {L"a*b?c\"d<e>f|g", L"a_b_c_d_e_f_g.lnk"},
        {L"tab\there\x01\x1F", L"tab_here__.lnk"},
        {L"Game...", L"Game.lnk"},
        {L"Game . . ", L"Game.lnk"},
        {L"  padded", L"padded.lnk"},
        {L"CON", L"_CON.lnk", true},
        {L"con.txt", L"_con.txt.lnk", true},
        {L"COM1", L"_COM1.lnk", true},
        {L"lpt9", L"_lpt9.lnk", true},
        {L"CONSOLE", L"CONSOLE.lnk"},
        {L"COM10", L"COM10.lnk"},
        {L"", L"301.lnk"},
        {L" . ", L"301.lnk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.name));
        EXPECT_EQ(ShortcutFileName(c.name, L"301"), c.file);

        // The saved file must carry the same name that ShortcutFileName gives on its own.
        ASSERT_TRUE(
            SaveDesktopShortcut(m_folders, c.name, L"301", GameShortcut(m_install, L"Game\\Game.exe"), m_install));
        EXPECT_EQ(FilesBelow(m_scratch.File(L"desktops")),
                  std::vector<std::wstring>{L"shell\\" + std::wstring(c.file)});
        // Nothing where the raw name would have led either.
        const std::wstring raw = m_folders.saveIn + L"\\" + c.name + L".lnk";
        // Where the raw and cleaned names coincide, as with "Iron Harbor", the file is expected
        // there, so the check is skipped.
        if (!c.device && raw != m_folders.saveIn + L"\\" + c.file) {
            EXPECT_FALSE(EntryExists(raw));
        }
        // A name such as "..\\..\\outside" must not have written anything into the install folder.
        EXPECT_EQ(FilesBelow(m_install), std::vector<std::wstring>{L"Game\\Game.exe"});

        // An unrelated shortcut beside it shows that the delete takes only the cleaned name. It is
        // removed afterwards so the next case again expects exactly one file.
        m_scratch.WriteFile(L"desktops\\shell\\neighbour.lnk", "other");
        DeleteDesktopShortcuts(m_folders, c.name, L"301", m_install);
        EXPECT_EQ(FilesBelow(m_scratch.File(L"desktops")), std::vector<std::wstring>{L"shell\\neighbour.lnk"});
        fs::remove(m_scratch.File(L"desktops\\shell\\neighbour.lnk"));
    }
    // The fallback id is cleaned too: "?" becomes "_", while ". " cleans to nothing and leaves no
    // name at all, and a save with no usable name fails.
    EXPECT_EQ(ShortcutFileName(L"..", L"?"), L"_.lnk");
    EXPECT_EQ(ShortcutFileName(L"..", L". "), L"");
    EXPECT_FALSE(SaveDesktopShortcut(m_folders, L"", L"", GameShortcut(m_install, L"Game\\Game.exe"), m_install));
    // A 300-character name is cut to 120 characters, plus 4 for ".lnk", giving 124.
    EXPECT_EQ(ShortcutFileName(std::wstring(300, L'x'), L"1").size(), 120u + 4u);
}

TEST_F(DesktopShortcutsTest, TheTargetIsTheGamesProgramAndNeverOutsideItsFolder)
{
    // The forward slash in the relative path is accepted, and the target reads back with
    // backslashes.
    ASSERT_TRUE(
        SaveDesktopShortcut(m_folders, L"Iron Harbor", L"301", GameShortcut(m_install, L"Game/Game.exe"), m_install));
    const ShellLinkContents link = ReadShellLinkFile(m_folders.saveIn + L"\\Iron Harbor.lnk");
    ASSERT_TRUE(link.read);
    EXPECT_EQ(link.target, m_install + L"\\Game\\Game.exe");
    EXPECT_EQ(link.workingFolder, m_install + L"\\Game");
    EXPECT_TRUE(link.arguments.empty());

    // Each of these is refused: empty, absolute, drive-relative, rooted, climbing out of the
    // install folder, a share, or a wildcard. Both the target and the working folder come back
    // empty.
    const std::wstring refused[] = {
        L"",
        L"C:\\windows\\notepad.exe",
        L"C:notepad.exe",
        L"\\Game\\Game.exe",
        L"..\\install\\Game\\Game.exe",
        L"Game\\..\\..\\Game.exe",
        L"\\\\server\\share\\Game.exe",
        L"Game\\Ga*me.exe",
    };
    for (const std::wstring& lnkApp : refused) {
        SCOPED_TRACE(WideToUtf8(lnkApp));
        EXPECT_EQ(GameShortcutTarget(m_install, lnkApp), L"");
        const ShellLinkDetails game = GameShortcut(m_install, lnkApp);
        EXPECT_EQ(game.target, L"");
        EXPECT_EQ(game.workingFolder, L"");
    }
    EXPECT_EQ(GameShortcutTarget(L"install", L"Game\\Game.exe"), L"") << "a relative install folder";
}

TEST_F(DesktopShortcutsTest, TheSameNameTwiceReplacesTheShortcutOnEveryDesktop)
{
    // Older shortcuts of the client's, into the install folder.
    for (const wchar_t* desktop : {L"desktops\\common\\Iron Harbor.lnk", L"desktops\\user\\Iron Harbor.lnk"})
        ASSERT_TRUE(WriteShellLinkFile(m_scratch.File(desktop), m_install + L"\\Game\\Old.exe"));
    fs::create_directories(m_scratch.File(L"install\\Other"));
    m_scratch.WriteFile(L"install\\Other\\Other.exe", "MZ");
    ASSERT_TRUE(
        SaveDesktopShortcut(m_folders, L"Iron Harbor", L"301", GameShortcut(m_install, L"Game\\Game.exe"), m_install));
    // The second save under the same name with another id replaces the first instead of adding a
    // second file.
    ASSERT_TRUE(SaveDesktopShortcut(m_folders, L"Iron Harbor", L"302", GameShortcut(m_install, L"Other\\Other.exe"),
                                    m_install));
    EXPECT_EQ(FilesBelow(m_scratch.File(L"desktops")), std::vector<std::wstring>{L"shell\\Iron Harbor.lnk"});
    EXPECT_EQ(ReadShellLinkFile(m_folders.saveIn + L"\\Iron Harbor.lnk").target, m_install + L"\\Other\\Other.exe");
}

// A game's name may be another program's shortcut name: only a shortcut that
// leads into the game's install folder is the client's to replace or
// remove. A shortcut name that is itself a link is never deleted through.
TEST_F(DesktopShortcutsTest, ShortcutsOfOtherProgramsWithTheGamesNameStay)
{
    fs::create_directories(m_scratch.File(L"other"));
    const std::wstring browser = m_scratch.WriteFile(L"other\\Browser.exe", "MZ");
    // Browser shortcuts on every desktop lead outside the install folder, so they belong to
    // another program.
    for (const std::wstring& desktop : m_folders.removeFrom)
        ASSERT_TRUE(WriteShellLinkFile(desktop + L"\\Browser.lnk", browser));
    // Not a shell link at all, just text; a delete under the name "Notes" must leave it alone.
    const std::wstring notes = m_scratch.WriteFile(L"desktops\\user\\Notes.lnk", "my notes");
    ScratchFolder elsewhere;
    const std::wstring kept = elsewhere.File(L"Iron Harbor.lnk");
    ASSERT_TRUE(WriteShellLinkFile(kept, m_install + L"\\Game\\Game.exe"));
    // The user desktop's "Iron Harbor.lnk" is a host link to a real shortcut elsewhere. The delete
    // must neither follow it to that file nor remove the link itself.
    ASSERT_TRUE(m_scratch.LinkOnHost(L"desktops\\user\\Iron Harbor.lnk", HostPathOf(kept)));

    const ShellLinkDetails game = GameShortcut(m_install, L"Game\\Game.exe");
    EXPECT_FALSE(SaveDesktopShortcut(m_folders, L"Browser", L"301", game, m_install))
        << "the user's shortcut stands there";
    // Succeeds: the only file of that name that is not a link sits on the user desktop, and the
    // save goes to the shell desktop.
    EXPECT_TRUE(SaveDesktopShortcut(m_folders, L"Iron Harbor", L"302", game, m_install));
    DeleteDesktopShortcuts(m_folders, L"Browser", L"301", m_install);
    DeleteDesktopShortcuts(m_folders, L"Notes", L"303", m_install);
    DeleteDesktopShortcuts(m_folders, L"Iron Harbor", L"302", m_install);

    for (const std::wstring& desktop : m_folders.removeFrom) {
        SCOPED_TRACE(WideToUtf8(desktop));
        EXPECT_EQ(ReadShellLinkFile(desktop + L"\\Browser.lnk").target, browser);
    }
    EXPECT_EQ(ScratchFolder::ReadFile(notes), "my notes");
    EXPECT_EQ(ReadShellLinkFile(kept).target, m_install + L"\\Game\\Game.exe");
    EXPECT_TRUE(EntryExists(m_scratch.File(L"desktops\\user\\Iron Harbor.lnk")));
    EXPECT_FALSE(EntryExists(m_folders.saveIn + L"\\Iron Harbor.lnk")) << "the client's own shortcut went";
}

TEST_F(DesktopShortcutsTest, ComIsLeftAsEachThreadHadIt)
{
    // A thread without COM has none afterwards: the start was undone.
    std::thread([this] {
        EXPECT_TRUE(SaveDesktopShortcut(m_folders, L"A", L"1", GameShortcut(m_install, L"Game\\Game.exe"), m_install));
        const HRESULT again = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        EXPECT_EQ(again, S_OK);
        CoUninitialize();
    }).join();
    // A thread in the other model still gets its link and keeps its own start.
    std::thread([this] {
        // This thread already runs in the multithreaded model, while the first ran in none.
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        EXPECT_TRUE(SaveDesktopShortcut(m_folders, L"B", L"2", GameShortcut(m_install, L"Game\\Game.exe"), m_install));
        // S_FALSE shows the thread's own start is still in place. The two uninitialise calls below
        // balance the two starts.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
        CoUninitialize();
        CoUninitialize();
    }).join();
    EXPECT_EQ(FilesBelow(m_scratch.File(L"desktops")), (std::vector<std::wstring>{L"shell\\A.lnk", L"shell\\B.lnk"}));
    // Nothing holds the saved files open.
    EXPECT_TRUE(DeleteFileW((m_folders.saveIn + L"\\A.lnk").c_str()));
}

TEST(PrefixDesktopTest, TheLauncherGameShortcutIsSavedOnThePrefixesOwnDesktopAndReadsBack)
{
    // Uses the real desktops of the test prefix, not scratch folders.
    const DesktopFolders folders = SystemDesktopFolders();
    ASSERT_FALSE(folders.saveIn.empty());
    ASSERT_EQ(folders.removeFrom.size(), 3u);
    // The desktop is a folder of the test prefix, not a link to the host's.
    const std::wstring host = HostPathOf(folders.saveIn);
    const char* prefix = getenv("WINEPREFIX");
    // The test needs WINEPREFIX. The saving desktop must resolve on the host to a path under it
    // and must not be a reparse point.
    ASSERT_NE(prefix, nullptr);
    ASSERT_EQ(host.compare(0, Utf8ToWide(prefix).size(), Utf8ToWide(prefix)), 0) << WideToUtf8(host);
    ASSERT_EQ(GetFileAttributesW(folders.saveIn.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);

    // The process id keeps the name unique between concurrent runs on the shared desktop.
    const std::wstring name = L"HIT2-test-" + std::to_wstring(GetCurrentProcessId());
    const std::wstring path = folders.saveIn + L"\\" + name + L".lnk";
    ASSERT_TRUE(SaveDesktopShortcut(
        folders, name, L"12", NexonGameShortcut(L"C:\\Nexon\\nexon_launcher.exe", L"C:\\Games\\HIT2\\"), L"C:\\Nexon"));
    const ShellLinkContents link = ReadShellLinkFile(path);
    // The shortcut is deleted before any assertion, so a failed check leaves nothing on the real
    // prefix desktop.
    DeleteDesktopShortcuts(folders, name, L"12", L"C:\\Nexon");
    ASSERT_TRUE(link.read);
    // The target, arguments, working folder and icon all read back as the launcher shortcut set
    // them.
    EXPECT_EQ(link.target, L"C:\\Nexon\\nexon_launcher.exe");
    EXPECT_EQ(link.arguments, L"nxl://launch/59767");
    EXPECT_EQ(link.workingFolder, L"C:\\Nexon");
    EXPECT_EQ(link.icon, L"C:\\Games\\HIT2\\appdata\\HIT2.exe");
    EXPECT_EQ(link.iconIndex, 0);
    EXPECT_FALSE(EntryExists(path));
}

}  // namespace
