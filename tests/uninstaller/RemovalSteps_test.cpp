// The removal steps on real folders, links, registry keys and processes:
// which names may be deleted, how the installer's list ends, what the
// registered shortcut may be, and which processes end.
#include "uninstaller/ClientProcesses.h"
#include "uninstaller/CopyFolders.h"
#include "uninstaller/ProgramOrigin.h"
#include "uninstaller/RemovalSteps.h"
#include "uninstaller/UninstallEntry.h"

#include "PrefixRoads.h"
#include "ScratchFolder.h"
#include "ShortPaths.h"
#include "TestPaths.h"
#include "services/FileUtil.h"
#include "services/ItemFolderRecords.h"
#include "services/SafeNames.h"
#include "services/TextConvert.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Files and folders of a tree, relative to its root, "/"-separated, folders
// ending with "/"; links listed as entries, never entered; sorted.
std::vector<std::string> ListTree(const std::wstring& root)
{
    std::vector<std::string> entries;
    if (!fs::exists(fs::symlink_status(root)))
        return entries;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        std::string relative = WideToUtf8(fs::relative(it->path(), root).generic_wstring());
        const bool isLink = it->is_symlink();
        entries.push_back(!isLink && it->is_directory() ? relative + "/" : relative);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

void WriteTree(const std::wstring& root, const std::vector<std::wstring>& files)
{
    for (const std::wstring& file : files) {
        const fs::path path = fs::path(root) / file;
        fs::create_directories(path.parent_path());
        HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(h, "x", 1, &written, nullptr);
        CloseHandle(h);
    }
}

using Names = std::vector<std::wstring>;

}  // namespace

TEST(InstallFolderTest, QuotesAndArgumentsNameTheSameFolder)
{
    struct Case
    {
        const wchar_t* uninstallString;
        const wchar_t* folder;
    };
    const Case cases[] = {
        {L"C:\\Games\\Calverin\\uninstall.exe", L"C:\\Games\\Calverin\\"},
        {L"\"C:\\Games\\Calverin\\uninstall.exe\"", L"C:\\Games\\Calverin\\"},
        {L"\"C:\\Games\\Calverin\\uninstall.exe\" /S", L"C:\\Games\\Calverin\\"},
        {L"C:\\Games\\Calverin\\uninstall.exe /log=C:\\temp\\u.log", L"C:\\Games\\Calverin\\"},
        {L"  C:\\Games\\My Calverin\\uninstall.exe  ", L"C:\\Games\\My Calverin\\"},
        {L"C:/Games/Calverin/uninstall.exe", L"C:\\Games\\Calverin\\"},
        {L"\"C:\\Games/Calverin\\uninstall.exe\" /S", L"C:\\Games\\Calverin\\"},
        {L"C:/uninstall.exe", L""},
        {L"uninstall.exe", L""},
        {L"Calverin\\uninstall.exe", L""},
        {L"C:\\uninstall.exe", L""},
        {L"\"C:\\uninstall.exe\" /S", L""},
        {L"\\\\server\\share\\uninstall.exe", L""},
        // Prefixed paths are taken as written, past the system's checks.
        {L"\\\\?\\C:\\Games\\Calverin\\uninstall.exe", L""},
        {L"\"\\\\.\\C:\\Games\\Calverin\\uninstall.exe\" /S", L""},
        {L"//./C:/Games/Calverin/uninstall.exe", L""},
        {L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.uninstallString));
        EXPECT_EQ(InstallFolderOf(c.uninstallString), c.folder);
    }
}

// A program in one of these folders leaves nothing that the listed names may
// be taken below.
TEST(InstallFolderTest, SystemProgramAndUserFoldersAreNoInstallFolder)
{
    std::vector<std::wstring> folders = {
        ShellFolderPath(CSIDL_WINDOWS) + L"\\Fonts", ShellFolderPath(CSIDL_SYSTEM) + L"\\drivers",
        ShellFolderPath(CSIDL_DESKTOPDIRECTORY), ShellFolderPath(CSIDL_COMMON_APPDATA) + L"\\Microsoft"};
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", 0,
                            KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key),
              ERROR_SUCCESS);
    wchar_t programFiles[MAX_PATH] = {};
    DWORD bytes = sizeof(programFiles) - sizeof(wchar_t);
    EXPECT_EQ(
        RegQueryValueExW(key, L"ProgramFilesDir", nullptr, nullptr, reinterpret_cast<BYTE*>(programFiles), &bytes),
        ERROR_SUCCESS);
    RegCloseKey(key);
    folders.push_back(programFiles);
    for (const std::wstring& folder : folders) {
        SCOPED_TRACE(WideToUtf8(folder));
        EXPECT_EQ(InstallFolderOf(L"\"" + folder + L"\\uninstall.exe\""), L"");
        std::wstring slashed = folder + L"/uninstall.exe";
        std::replace(slashed.begin(), slashed.end(), L'\\', L'/');
        EXPECT_EQ(InstallFolderOf(slashed), L"");
    }
    // The user's desktop by other roads: a drive letter naming the profile,
    // and the administrative share of drive C:.
    const std::wstring profile = ShellFolderPath(CSIDL_PROFILE);
    const std::wstring desktop = ShellFolderPath(CSIDL_DESKTOPDIRECTORY);
    ASSERT_EQ(GetFolderPart(desktop), profile);
    const PrefixRoad letter = PrefixRoad::DriveLetter(profile);
    const PrefixRoad share = PrefixRoad::AdminShare(L"localhost");
    ASSERT_FALSE(letter.Root().empty());
    ASSERT_FALSE(share.Root().empty());
    for (const std::wstring& road : {letter.Root() + GetFileNamePart(desktop), share.Root() + desktop.substr(3)}) {
        SCOPED_TRACE(WideToUtf8(road));
        EXPECT_EQ(InstallFolderOf(L"\"" + road + L"\\uninstall.exe\""), L"");
    }
}

class RemovalTest : public testing::Test
{
protected:
    void SetUp() override
    {
        WriteTree(m_install, {L"calverinapp.exe", L"uninstall.exe", L"res\\skin\\a.png", L"res\\b.dat", L"log.txt",
                              L"keep\\user.cfg", L"sub\\x.txt"});
        WriteTree(m_scratch.File(L""), {L"outside.txt", L"outside2.txt"});
    }

    ScratchFolder m_scratch;
    std::wstring m_install = m_scratch.File(L"Calverin\\");
};

TEST_F(RemovalTest, ListedFilesAndTreesGoAndNamesLeadingOutAreSkipped)
{
    const Names list = {L"calverinapp.exe",
                        L"res",
                        L"..\\outside.txt",
                        L"sub\\..\\..\\outside2.txt",
                        m_scratch.File(L"outside.txt"),
                        L"\\outside.txt",
                        L"*.txt",
                        L".",
                        L"sub/x.txt",
                        L"missing.dll",
                        L"uninstall.exe"};
    EXPECT_EQ(DeleteListedItems(m_install, list, {}).deleted, 4);
    EXPECT_EQ(ListTree(m_install), (std::vector<std::string>{"keep/", "keep/user.cfg", "log.txt", "sub/"}));
    EXPECT_TRUE(fs::exists(m_scratch.File(L"outside.txt")));
    EXPECT_TRUE(fs::exists(m_scratch.File(L"outside2.txt")));
}

// The list is read whole before anything goes: an element that names
// nothing usable damages it, wherever it stands, rather than end it early.
TEST(ListReadingTest, AnElementThatNamesNothingDamagesTheList)
{
    struct Case
    {
        std::string list;
        bool readable;
        Names names;
        size_t damagedElement;
    };
    const std::string nested = std::string(1100, '[') + std::string(1100, ']');
    const Case cases[] = {
        {"// written by the installer\n[{\"name\":\"log.txt\", \"size\": 1},{\"name\":\"res\\\\a.png\"}]",
         true,
         {L"log.txt", L"res\\a.png"},
         0},
        {R"([{"name":"星海\\readme.txt"}])", true, {L"星海\\readme.txt"}, 0},
        {"[]", true, {}, 0},
        {R"([{"name":"log.txt"},{"name":""},{"name":"uninstall.exe"}])", true, {L"log.txt"}, 2},
        {R"([{"name":"log.txt"},{"nom":"res"},{"name":"uninstall.exe"}])", true, {L"log.txt"}, 2},
        {R"([{"name":"log.txt"},null,{"name":"uninstall.exe"}])", true, {L"log.txt"}, 2},
        {R"([{"name":"log.txt"},7,{"name":"uninstall.exe"}])", true, {L"log.txt"}, 2},
        {R"([{"name":"log.txt"},{"name":7}])", true, {L"log.txt"}, 2},
        {R"([{"name":"log.txt"},{"name":["uninstall.exe"]}])", true, {L"log.txt"}, 2},
        {R"([{"name":null}])", true, {}, 1},
        {R"(["log.txt"])", true, {}, 1},
        {R"({"name":"log.txt"})", false, {}, 0},
        {"[{\"name\":\"log.txt\"}", false, {}, 0},
        // Text after the array is list text too: a list that ends there is cut.
        {R"([{"name":"log.txt"},],{"name":"uninstall.exe"}])", false, {}, 0},
        {R"([{"name":"log.txt"}][{"name":"uninstall.exe"}])", false, {}, 0},
        {"[{\"name\":\"log.txt\"}]\r\n// the end\r\n", true, {L"log.txt"}, 0},
        {"not json", false, {}, 0},
        {"", false, {}, 0},
        // Nested deeper than the JSON reader goes: as unreadable as no JSON at all.
        {nested, false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list.substr(0, 60));
        const ListedNames read = ReadListedNames(c.list);
        EXPECT_EQ(read.readable, c.readable);
        EXPECT_EQ(read.damagedElement, c.damagedElement);
        if (c.damagedElement == 0) {
            EXPECT_EQ(read.names, c.names);
        }
    }
}

// Only what stayed of the listed entries makes the removal incomplete: an
// entry already missing, or a name refused as leading outside, does not.
TEST_F(RemovalTest, EntriesThatStayAreToldApartFromMissingAndRefusedOnes)
{
    HANDLE held = CreateFileW((m_install + L"res\\b.dat").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const ListRemoval removal = DeleteListedItems(
        m_install, Names({L"calverinapp.exe", L"res", L"missing.dll", L"..\\outside.txt", L"log.txt"}), {});
    CloseHandle(held);
    EXPECT_EQ(removal.deleted, 2);
    EXPECT_EQ(removal.left, std::vector<std::wstring>{m_install + L"res"});
    EXPECT_TRUE(fs::exists(m_install + L"res\\b.dat"));
    EXPECT_FALSE(fs::exists(m_install + L"res\\skin"));
}

// A listed entry that the system did not confirm deleting counts as gone only
// where the listing of its folder shows it gone: one in a folder that cannot
// be listed (held open without sharing), missing or not, and a name that
// Windows trims (a file of that very name stays, and the spelled name
// reaches another) stay told; a missing entry, and one below a missing
// folder, are gone.
TEST_F(RemovalTest, AListedEntryIsGoneOnlyWhereTheListingShowsIt)
{
    const std::wstring trimmed = L"\\\\?\\" + m_install + L"notes ";
    const HANDLE file = CreateFileW(trimmed.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    WriteTree(m_install, {L"notes"});
    const HANDLE unlistable = CreateFileW((m_install + L"res").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(unlistable, INVALID_HANDLE_VALUE);
    const ListRemoval removal = DeleteListedItems(
        m_install, Names({L"res\\missing.dll", L"notes ", L"log.txt", L"missing.dll", L"gone\\x.dll"}), {});
    CloseHandle(unlistable);
    EXPECT_EQ(removal.deleted, 1);
    EXPECT_EQ(removal.left, (std::vector<std::wstring>{m_install + L"res\\missing.dll", m_install + L"notes "}));
    EXPECT_TRUE(removal.behindLinks.empty());
    EXPECT_NE(GetFileAttributesW(trimmed.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(fs::exists(m_install + L"notes"));
    EXPECT_FALSE(fs::exists(m_install + L"log.txt"));
}

// A listed name may be the short (8.3) form of an entry's name, which the
// system opens but a listing shows only beside the long one: a file and a
// folder listed so that stay are told, wherever the removal left them.
TEST_F(RemovalTest, AnEntryListedByItsShortNameIsToldWhenItStays)
{
    WriteTree(m_install, {L"long file name.dat", L"long folder name\\a.dat"});
    const auto shortName = [this](const std::wstring& name) {
        const std::wstring path = ShortForm(m_install + name);
        return path.substr(path.find_last_of(L'\\') + 1);
    };
    const std::wstring shortFile = shortName(L"long file name.dat");
    const std::wstring shortFolder = shortName(L"long folder name");
    ASSERT_FALSE(SameFileName(shortFile, L"long file name.dat"));
    ASSERT_FALSE(SameFileName(shortFolder, L"long folder name"));
    const ListRemoval removal = DeleteListedItems(m_install, Names({shortFile, shortFolder}), {});
    std::vector<std::wstring> told = removal.left;
    told.insert(told.end(), removal.behindLinks.begin(), removal.behindLinks.end());
    std::vector<std::wstring> stayed;
    if (fs::exists(m_install + L"long file name.dat"))
        stayed.push_back(m_install + shortFile);
    if (fs::exists(m_install + L"long folder name\\a.dat"))
        stayed.push_back(m_install + shortFolder);
    EXPECT_EQ(told, stayed);
}

// A game or plug-in that the user put inside a listed folder stays whole, and
// so do the folders that hold it; the rest of the listed folder goes, and the
// removal counts as complete.
TEST_F(RemovalTest, FoldersTheClientRecordsForItsItemsStayWithTheFoldersHoldingThem)
{
    WriteTree(m_install, {L"data\\x.pak", L"data\\Games\\MyGame\\game.exe", L"data\\Games\\MyGame\\saves\\1.sav",
                          L"data\\Games\\other\\y.dat", L"res\\AddOns\\p.lua", L"downloads\\MyGame.zip"});
    const std::wstring configIni = m_scratch.WriteFile(L"config.ini", "");
    const struct
    {
        const wchar_t* section;
        const wchar_t* key;
        std::wstring value;
    } records[] = {
        {L"game_7", L"path", m_install + L"downloads\\"},
        {L"game_7", L"install_path", m_install + L"data\\Games\\MyGame\\"},
        {L"plugin_3", L"install_path", m_install + L"res/AddOns"},
        {L"game_8", L"install_path", L"relative\\res\\"},
        {L"other", L"install_path", m_install + L"sub\\"},
    };
    for (const auto& record : records)
        ASSERT_TRUE(WritePrivateProfileStringW(record.section, record.key, record.value.c_str(), configIni.c_str()));

    const RecordedFolders kept = RecordedItemFolders(configIni);
    EXPECT_EQ(kept.folders.size(), 3u);
    const ListRemoval removal =
        DeleteListedItems(m_install, Names({L"data", L"res", L"downloads\\MyGame.zip", L"sub"}), kept);
    EXPECT_TRUE(removal.left.empty());
    EXPECT_EQ(ListTree(m_install),
              (std::vector<std::string>{
                  "calverinapp.exe", "data/", "data/Games/", "data/Games/MyGame/", "data/Games/MyGame/game.exe",
                  "data/Games/MyGame/saves/", "data/Games/MyGame/saves/1.sav", "downloads/", "downloads/MyGame.zip",
                  "keep/", "keep/user.cfg", "log.txt", "res/", "res/AddOns/", "res/AddOns/p.lua", "uninstall.exe"}));
}

// A config.ini that cannot be read whole, held open without sharing or
// holding more sections than a reader takes in one piece, records what is
// unknown, never nothing; a missing one records nothing.
TEST_F(RemovalTest, AConfigIniThatCannotBeReadWholeIsNotReadable)
{
    const std::string recorded = "[game_7]\r\ninstall_path=" + WideToUtf8(m_install) + "res\\\r\n";
    std::string crowded = recorded;
    for (int i = 0; i < 40000; ++i)
        crowded += "[calverin-test-filler-section-" + std::to_string(100000 + i) + "]\r\n";
    const std::wstring heldIni = m_scratch.WriteFile(L"held.ini", recorded);
    const HANDLE held = CreateFileW(heldIni.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(RecordedItemFolders(heldIni).readable);
    EXPECT_FALSE(RecordedItemFolders(m_scratch.WriteFile(L"crowded.ini", crowded)).readable);
    CloseHandle(held);
    EXPECT_EQ(RecordedItemFolders(heldIni).folders, std::vector<std::wstring>{m_install + L"res\\"});
    const RecordedFolders missing = RecordedItemFolders(m_scratch.File(L"missing.ini"));
    EXPECT_TRUE(missing.readable);
    EXPECT_TRUE(missing.folders.empty());
}

TEST_F(RemovalTest, LinksGoAsLinksAndNamesThroughLinksAreSkipped)
{
    ScratchFolder elsewhere;
    WriteTree(elsewhere.File(L""), {L"precious\\save.dat", L"single.dat"});
    // Wine makes no links of its own: these are the host's, as an installer
    // on a real system could leave junctions and symbolic links.
    ASSERT_TRUE(m_scratch.LinkOnHost(L"Calverin\\saves", HostPathOf(elsewhere.File(L"precious"))));
    ASSERT_TRUE(m_scratch.LinkOnHost(L"Calverin\\res\\inner", HostPathOf(elsewhere.File(L"precious"))));
    ASSERT_TRUE(m_scratch.LinkOnHost(L"Calverin\\single.dat", HostPathOf(elsewhere.File(L"single.dat"))));

    DeleteListedItems(m_install, Names({L"saves\\save.dat", L"saves", L"res", L"single.dat"}), {});
    // What the links point to stays whole, the name through a link included;
    // everything of the listed folder that is not a link goes. The links
    // themselves go on Windows; this Wine follows them even when asked for
    // the link itself, so there they stay rather than take their targets.
    EXPECT_EQ(ListTree(elsewhere.File(L"")),
              (std::vector<std::string>{"precious/", "precious/save.dat", "single.dat"}));
    EXPECT_FALSE(fs::exists(m_install + L"res\\b.dat"));
    EXPECT_FALSE(fs::exists(m_install + L"res\\skin"));
    EXPECT_TRUE(fs::exists(m_install + L"calverinapp.exe"));
}

// The Start-menu step deletes its two shortcuts only where they are files
// of the folder's own: a link in their place stays, and what it leads to
// stays whole (this Wine follows a file link even when asked to delete the
// link itself).
TEST_F(RemovalTest, TheStartMenuShortcutsGoOnlyWhenTheyAreNoLinks)
{
    const std::wstring folder = m_scratch.File(L"Start Menu\\Calverin");
    WriteTree(folder, {L"卸载Calverin.lnk"});
    const std::wstring precious = m_scratch.WriteFile(L"precious.txt", "the user's own");
    ASSERT_TRUE(m_scratch.LinkOnHost(L"Start Menu\\Calverin\\启动Calverin.lnk", HostPathOf(precious)));

    DeleteStartMenuShortcuts(folder);
    EXPECT_EQ(ScratchFolder::ReadFile(precious), "the user's own");
    EXPECT_FALSE(fs::exists(folder + L"\\卸载Calverin.lnk"));
}

// Only a ".lnk" file goes there: a folder never, not even one of nothing
// but shortcuts, which may be the user's own (a Start-up or desktop folder).
TEST_F(RemovalTest, TheRegisteredShortcutGoesOnlyWhenItIsAShortcutFile)
{
    ScratchFolder elsewhere;
    WriteTree(m_scratch.File(L""),
              {L"desk\\Calverin.lnk", L"only\\Browser.lnk", L"only\\Mail.lnk", L"mixed\\a.lnk", L"mixed\\notes.txt",
               L"desk\\notes.txt", L"nested\\a.lnk", L"nested\\in\\b.lnk", L"named.lnk\\Mail.lnk"});
    WriteTree(elsewhere.File(L""), {L"target\\Calverin.lnk"});
    ASSERT_TRUE(m_scratch.LinkOnHost(L"via", HostPathOf(elsewhere.File(L"target"))));
    ASSERT_TRUE(m_scratch.LinkOnHost(L"desk\\linked.lnk", HostPathOf(elsewhere.File(L"target\\Calverin.lnk"))));
    struct Case
    {
        std::wstring shortcut;
        std::wstring checked;  // what must (not) exist afterwards
        bool deleted;
    };
    const Case cases[] = {
        {m_scratch.File(L"desk\\Calverin.lnk"), m_scratch.File(L"desk\\Calverin.lnk"), true},
        {m_scratch.File(L"only"), m_scratch.File(L"only\\Browser.lnk"), false},
        {m_scratch.File(L"only\\"), m_scratch.File(L"only\\Mail.lnk"), false},
        {m_scratch.File(L"named.lnk"), m_scratch.File(L"named.lnk\\Mail.lnk"), false},
        {m_scratch.File(L"mixed"), m_scratch.File(L"mixed\\a.lnk"), false},
        {m_scratch.File(L"nested"), m_scratch.File(L"nested\\a.lnk"), false},
        {m_scratch.File(L"desk\\notes.txt"), m_scratch.File(L"desk\\notes.txt"), false},
        {m_scratch.File(L"via\\Calverin.lnk"), elsewhere.File(L"target\\Calverin.lnk"), false},
        {m_scratch.File(L"desk\\linked.lnk"), elsewhere.File(L"target\\Calverin.lnk"), false},
        {L"desk\\notes.lnk", m_scratch.File(L"desk\\notes.txt"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.shortcut));
        UninstallEntry entry;
        entry.displayShortcut = c.shortcut;
        EXPECT_TRUE(DeleteDisplayShortcut(entry));
        EXPECT_EQ(fs::exists(c.checked), !c.deleted);
    }
}

// The uninstall entry is read, and deleted, in whichever registry view holds
// it. Holds the key of the installed client, so it runs alone.
TEST(UninstallEntryTest, IsReadAndDeletedInTheViewThatHoldsIt)
{
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
        SCOPED_TRACE(view == KEY_WOW64_64KEY ? "64-bit view" : "32-bit view");
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kUninstallEntryKey, 0, nullptr, 0, KEY_SET_VALUE | view, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        const std::wstring program = L"\"C:\\Games\\Calverin\\uninstall.exe\"";
        RegSetValueExW(key, L"UninstallString", 0, REG_SZ, reinterpret_cast<const BYTE*>(program.c_str()),
                       static_cast<DWORD>((program.size() + 1) * sizeof(wchar_t)));
        HKEY below = nullptr;
        RegCreateKeyExW(key, L"Details", 0, nullptr, 0, KEY_SET_VALUE | view, nullptr, &below, nullptr);
        RegCloseKey(below);
        RegCloseKey(key);

        const UninstallEntry entry = ReadUninstallEntry();
        EXPECT_TRUE(entry.found);
        EXPECT_EQ(entry.view, view);
        EXPECT_EQ(entry.uninstallString, program);
        EXPECT_TRUE(entry.displayShortcut.empty());
        EXPECT_TRUE(DeleteRegKeyTree(HKEY_LOCAL_MACHINE, kUninstallEntryKey, entry.view));
        for (REGSAM either : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
            EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallEntryKey, 0, KEY_READ | either, &key), ERROR_SUCCESS);
        }
    }
    EXPECT_FALSE(ReadUninstallEntry().found);
    EXPECT_FALSE(DeleteRegKeyTree(HKEY_LOCAL_MACHINE, kUninstallEntryKey, KEY_WOW64_32KEY));
}

// A process that runs until the test ends it: a suspended copy of cmd.exe
// under the given name, killed with its job at the latest when the object goes.
class NamedProcess
{
public:
    NamedProcess(const ScratchFolder& folder, const std::wstring& name)
    {
        wchar_t system[MAX_PATH] = {};
        GetSystemDirectoryW(system, MAX_PATH);
        const std::wstring program = folder.File(name);
        fs::create_directories(fs::path(program).parent_path());
        CopyFileW((std::wstring(system) + L"\\cmd.exe").c_str(), program.c_str(), FALSE);
        m_job = CreateJobObjectW(nullptr, nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(m_job, JobObjectExtendedLimitInformation, &limits, sizeof(limits));
        std::wstring commandLine = L"\"" + program + L"\" /c exit 7";
        STARTUPINFOW startup = {sizeof(startup)};
        PROCESS_INFORMATION process = {};
        if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                            nullptr, &startup, &process))
            return;
        CloseHandle(process.hThread);
        m_process = process.hProcess;
        AssignProcessToJobObject(m_job, m_process);
    }
    ~NamedProcess()
    {
        if (m_process) {
            TerminateProcess(m_process, 1);
            CloseHandle(m_process);
        }
        if (m_job)
            CloseHandle(m_job);
    }
    NamedProcess(const NamedProcess&) = delete;
    NamedProcess& operator=(const NamedProcess&) = delete;

    DWORD Id() const { return GetProcessId(m_process); }

    bool Running() const { return m_process && WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT; }
    // The exit code; STILL_ACTIVE while it runs.
    DWORD ExitCode() const
    {
        DWORD code = 0;
        GetExitCodeProcess(m_process, &code);
        return code;
    }

private:
    HANDLE m_job = nullptr;
    HANDLE m_process = nullptr;
};

// Only the clients whose program lies in the install folder itself end,
// whatever the case of their name and however the folder is spelled; a
// client of another folder, one below the install folder (a game the user
// put there may bring its own) and a program of another name run on.
TEST(ClientProcessesTest, OnlyTheClientsOfTheInstallFolderEnd)
{
    ScratchFolder scratch;
    NamedProcess client(scratch, L"Calverin\\CalverinApp.exe");
    NamedProcess below(scratch, L"Calverin\\games\\calverinapp.exe");
    NamedProcess otherInstallation(scratch, L"Other\\calverinapp.exe");
    NamedProcess otherName(scratch, L"Calverin\\calverinapp2.exe");
    for (const NamedProcess* process : {&client, &below, &otherInstallation, &otherName})
        ASSERT_TRUE(process->Running());

    std::wstring spelled = scratch.File(L"CALVERIN\\");
    std::replace(spelled.begin(), spelled.end(), L'\\', L'/');
    EXPECT_EQ(EndClientsOf(spelled, 10000), 1);
    // Gone by the time the call returns, so their files can be deleted.
    EXPECT_FALSE(client.Running());
    EXPECT_EQ(client.ExitCode(), 0u);
    EXPECT_TRUE(below.Running());
    EXPECT_TRUE(otherInstallation.Running());
    EXPECT_TRUE(otherName.Running());
    EXPECT_EQ(EndClientsOf(scratch.File(L"Calverin\\"), 10000), 0);
    EXPECT_EQ(EndClientsOf(scratch.File(L"Missing\\"), 10000), 0);
}

// The relocated copy is known by the origin record that the start made for
// its folder, never by the folder's name: a folder named like a copy's, one
// holding a record made for another folder, and one whose record is damaged
// are no copy's.
TEST(CopyFolderTest, ACopyIsKnownByTheRecordMadeForItsFolder)
{
    ScratchFolder scratch;
    const std::wstring install = scratch.File(L"Calverin\\");
    const std::wstring copy = scratch.File(L"CalverinUninstall-7-0\\");
    const std::wstring other = scratch.File(L"CalverinUninstall-8-0\\");
    for (const std::wstring& folder : {install, copy, other})
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    EXPECT_FALSE(IsRelocatedCopyFolder(copy)) << "a name alone";

    ASSERT_TRUE(WriteOrigin(OriginOf(install), copy));
    EXPECT_TRUE(IsRelocatedCopyFolder(copy));
    ASSERT_TRUE(CopyFileW((copy + kOriginFileName).c_str(), (other + kOriginFileName).c_str(), FALSE));
    EXPECT_FALSE(IsRelocatedCopyFolder(other)) << "a record made for another folder";
    const std::string record = ScratchFolder::ReadFile(copy + kOriginFileName);
    scratch.WriteFile(L"CalverinUninstall-7-0\\" + std::wstring(kOriginFileName), record + '\0');
    EXPECT_FALSE(IsRelocatedCopyFolder(copy)) << "a damaged record";
}
