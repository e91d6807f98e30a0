// Accelerator programs: the installed test through their uninstall entries
// (in the test prefix's registry), the uninstaller's copy under TEMP (a
// scratch folder), the start's removal of such copies and starting programs.
#include "services/AcceleratorPrograms.h"
#include "EndedProcess.h"
#include "ScratchFolder.h"
#include "TestPaths.h"
#include "services/OriginRecord.h"
#include "services/RegistryUtil.h"
#include "services/TextConvert.h"
#include "services/UninstallerCopies.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Sets TEMP (or unsets it: nullopt) for the object's life.
class ScopedTemp
{
public:
    // Keeps TEMP as it was before setting the new value, so the destructor can put it back.
    explicit ScopedTemp(const std::optional<std::wstring>& value)
    {
        wchar_t old[2048] = {};
        const DWORD length = GetEnvironmentVariableW(L"TEMP", old, 2048);
        // A return of 0 means TEMP is unset or empty. A return of 2048 or more is the buffer size
        // that would be needed, so nothing was read. In both cases m_old stays nullopt and the
        // destructor unsets TEMP.
        if (length > 0 && length < 2048)
            m_old = std::wstring(old, length);
        // A null value removes TEMP from this process's environment, which differs from setting it
        // to an empty string; the tests below use both.
        SetEnvironmentVariableW(L"TEMP", value ? value->c_str() : nullptr);
    }
    ~ScopedTemp() { SetEnvironmentVariableW(L"TEMP", m_old ? m_old->c_str() : nullptr); }
    ScopedTemp(const ScopedTemp&) = delete;
    ScopedTemp& operator=(const ScopedTemp&) = delete;

private:
    // TEMP as found at construction; nullopt when it was unset, empty or too long to read.
    std::optional<std::wstring> m_old;
};

class AcceleratorProgramsTest : public testing::Test
{
protected:
    // Clearing before and after each test keeps an entry written by one test, or left by an
    // interrupted run, from making another see an accelerator as installed.
    void SetUp() override { ClearEntries(); }
    void TearDown() override { ClearEntries(); }
    static void ClearEntries()
    {
        // Types 1 to 3 are the ones with a key; 0, 4 and -1 give an empty key, as the first test
        // checks. Each key is deleted from both the 32-bit and 64-bit views, and the results are
        // ignored, so a key that is missing is no error.
        for (int32_t type : {1, 2, 3}) {
            for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY})
                RegDeleteKeyExW(HKEY_LOCAL_MACHINE, AcceleratorUninstallKey(type).c_str(), view, 0);
        }
    }
    static void Register(int32_t type, const std::wstring& uninstallString)
    {
        // The size counts bytes including the terminating null, two per wide character: a
        // 10-character string gives (10 + 1) * 2 = 22. ASSERT_TRUE in a void helper returns only
        // from the helper, so the calling test goes on after a failed write.
        ASSERT_TRUE(WriteRegValue(HKEY_LOCAL_MACHINE, AcceleratorUninstallKey(type), L"UninstallString", REG_SZ,
                                  uninstallString, static_cast<DWORD>((uninstallString.size() + 1) * 2)));
    }

    // Folder under which each test builds its program folders, TEMP folders and files.
    ScratchFolder m_scratch;
};

TEST_F(AcceleratorProgramsTest, EachTypeHasItsEntryAndOthersNone)
{
    EXPECT_EQ(AcceleratorUninstallKey(1), L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Ostrel加速器");
    EXPECT_EQ(AcceleratorUninstallKey(3), L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\tamsk");
    const std::wstring second = AcceleratorUninstallKey(2);
    // Type 2's key lies under WOW6432Node and names a braced id with an _is1 suffix, so only its
    // start and its last five characters are checked.
    EXPECT_EQ(second.find(L"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{"), 0u);
    EXPECT_EQ(second.substr(second.size() - 5), L"}_is1");
    for (int32_t type : {0, 4, -1})
        EXPECT_EQ(AcceleratorUninstallKey(type), L"");
    // Type 0 has no key, so it can never count as installed.
    EXPECT_FALSE(IsAcceleratorInstalled(0));
}

TEST_F(AcceleratorProgramsTest, InstalledMeansTheRegisteredFolderHoldsSomething)
{
    // The blank in the folder name is what the unquoted case needs: the uninstall string must then
    // be split at the program name rather than at the first blank.
    const std::wstring folder = m_scratch.File(L"Program Files\\Ostrel 加速器");
    fs::create_directories(folder);
    m_scratch.WriteFile(L"Program Files\\Ostrel 加速器\\unins000.exe", "MZ");

    struct Case
    {
        const char* what;
        std::wstring uninstallString;
        bool installed;
    };
    // Every case overwrites the same type-1 entry in turn. The three forms that name the folder
    // with unins000.exe find it, whether quoted, unquoted or with arguments; a bare file name or
    // an empty string gives no folder; a folder that does not exist counts as not installed.
    const Case cases[] = {
        {"quoted with arguments", L"\"" + folder + L"\\unins000.exe\" /SILENT", true},
        {"unquoted with a blank in the path", folder + L"\\unins000.exe /SILENT", true},
        {"plain", folder + L"\\unins000.exe", true},
        {"no folder part", L"unins000.exe", false},
        {"empty", L"", false},
        {"a folder that is gone", L"\"" + m_scratch.File(L"gone\\unins000.exe") + L"\"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Register(1, c.uninstallString);
        EXPECT_EQ(IsAcceleratorInstalled(1), c.installed);
        // The folder is compared only for installed cases, since the others give none to compare.
        if (c.installed) {
            EXPECT_EQ(AcceleratorProgramFolder(1), folder);
        }
    }

    // Type 3 is registered on the same folder, so deleting its only file below turns that folder
    // into an existing but empty one.
    Register(3, L"\"" + folder + L"\\unins000.exe\"");
    EXPECT_TRUE(IsAcceleratorInstalled(3));
    fs::remove(folder + L"\\unins000.exe");
    // An empty folder counts as not installed, even though both the folder and the entry are still
    // there.
    EXPECT_FALSE(IsAcceleratorInstalled(3)) << "an empty folder";
    // Type 2 was cleared in SetUp and never registered.
    EXPECT_FALSE(IsAcceleratorInstalled(2)) << "no entry";
}

TEST_F(AcceleratorProgramsTest, TheUninstallerRunsFromACopyInAFolderOfItsOwnUnderTemp)
{
    fs::create_directories(m_scratch.File(L"Ostrel"));
    const std::wstring program = m_scratch.WriteFile(L"Ostrel\\unins000.exe", "program bytes");
    m_scratch.WriteFile(L"Ostrel\\unins000.dat", "data bytes");
    fs::create_directories(m_scratch.File(L"temp"));
    const CommandLine registered{program, L"/SILENT"};

    // TEMP is given here with a trailing backslash. copyFolder itself ends with a separator, since
    // the program path is copyFolder plus the bare file name. So one parent_path strips the
    // separator, and a second reaches TEMP.
    ScopedTemp temp(m_scratch.File(L"temp\\"));
    const UninstallerRun first = PrepareUninstallerCopy(registered);
    // Two preparations from the same entry must give different folders, so one copy never
    // overwrites another.
    const UninstallerRun second = PrepareUninstallerCopy(registered);
    ASSERT_FALSE(first.copyFolder.empty());
    EXPECT_NE(first.copyFolder, second.copyFolder);
    EXPECT_EQ(fs::path(first.copyFolder).parent_path().parent_path(), fs::path(m_scratch.File(L"temp")));
    EXPECT_EQ(first.command.program, first.copyFolder + L"unins000.exe");
    EXPECT_EQ(first.command.arguments, L"/SILENT");
    EXPECT_EQ(ScratchFolder::ReadFile(first.command.program), "program bytes");
    // The data file beside the program is copied along with it.
    EXPECT_EQ(ScratchFolder::ReadFile(first.copyFolder + L"unins000.dat"), "data bytes");

    // A program that cannot be copied runs in place and leaves no folder.
    const UninstallerRun missing = PrepareUninstallerCopy({m_scratch.File(L"gone\\unins000.exe"), L""});
    EXPECT_TRUE(missing.copyFolder.empty());
    EXPECT_EQ(missing.command.program, m_scratch.File(L"gone\\unins000.exe"));
    // Only the two folders made by first and second exist; the preparation that failed made none.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_scratch.File(L"temp")), fs::directory_iterator()), 2);
}

// A start removes the copy folders under TEMP that the client made, known by
// the record written into each when it was made, once their copy has ended.
// A folder merely named like one stays with all it holds: the user's own, a
// copy that an earlier version made before there were records, one holding
// another folder's record, and one whose record is reached through a link.
TEST_F(AcceleratorProgramsTest, AStartRemovesOnlyTheCopyFoldersTheClientMade)
{
    fs::create_directories(m_scratch.File(L"Ostrel"));
    fs::create_directories(m_scratch.File(L"temp"));
    fs::create_directories(m_scratch.File(L"elsewhere"));
    const std::wstring program = m_scratch.WriteFile(L"Ostrel\\unins000.exe", "program bytes");
    m_scratch.WriteFile(L"Ostrel\\unins000.dat", "data bytes");
    // The copy folder names below carry this id. The test needs a nonzero id from EndedProcessId.
    const DWORD endedId = EndedProcessId();
    ASSERT_NE(endedId, 0u);
    // Case names follow the pattern CalverinAccelerator-<id>-<n>, each ending with a backslash.
    const std::wstring ended = L"temp\\CalverinAccelerator-" + std::to_wstring(endedId);
    // Unlike the previous test, TEMP is given here without a trailing backslash.
    ScopedTemp temp(m_scratch.File(L"temp"));
    // As if a client that has ended had made it: renamed, it is still the
    // folder that the client made.
    const auto makeClientCopy = [&](const std::wstring& folder) {
        const std::wstring made = PrepareUninstallerCopy({program, L""}).copyFolder;
        ASSERT_FALSE(made.empty());
        ASSERT_TRUE(MoveFileW(made.c_str(), folder.substr(0, folder.size() - 1).c_str()));
    };
    // What each case folder holds besides the user's notes file.
    enum class Held
    {
        kClientsCopy,
        kUsersFiles,
        kEarlierVersionsCopy,
        kAnothersRecord,
        kLinkedRecord,
    };
    const struct Case
    {
        const char* situation;
        std::wstring name;  // in the scratch folder
        Held held;
        bool goes;
    } cases[] = {
        {"the client's copy", ended + L"-0\\", Held::kClientsCopy, true},
        {"a user's folder named like a copy's", ended + L"-1\\", Held::kUsersFiles, false},
        {"a copy an earlier version made", ended + L"-2\\", Held::kEarlierVersionsCopy, false},
        {"a folder holding another folder's record", ended + L"-3\\", Held::kAnothersRecord, false},
        {"a folder whose record is a link", ended + L"-4\\", Held::kLinkedRecord, false},
    };
    const std::wstring movedRecord = m_scratch.File(L"elsewhere\\") + kOriginFileName;
    for (const Case& c : cases) {
        const std::wstring folder = m_scratch.File(c.name);
        // Only the client's copy and the linked-record case start from a copy the client made; the
        // others are plain folders.
        if (c.held == Held::kClientsCopy || c.held == Held::kLinkedRecord)
            makeClientCopy(folder);
        else
            fs::create_directories(folder);
        // Each folder gets a user file, so a kept folder can be checked to have kept its contents.
        m_scratch.WriteFile(c.name + L"my notes.txt", "the user's");
        // The earlier-version case holds the program but no record. The another's-record case also
        // holds the program, plus a record copied from cases[0].
        if (c.held == Held::kEarlierVersionsCopy || c.held == Held::kAnothersRecord) {
            ASSERT_TRUE(CopyFileW(program.c_str(), (folder + L"unins000.exe").c_str(), FALSE));
        }
        if (c.held == Held::kAnothersRecord) {
            // cases[0] is built first in the loop, so its record already exists to be copied here.
            ASSERT_TRUE(CopyFileW((m_scratch.File(cases[0].name) + kOriginFileName).c_str(),
                                  (folder + kOriginFileName).c_str(), FALSE));
        }
        if (c.held == Held::kLinkedRecord) {
            // Its own record, made for that very folder, but lying elsewhere.
            ASSERT_TRUE(MoveFileW((folder + kOriginFileName).c_str(), movedRecord.c_str()));
            // The record's name in the folder becomes a link to the moved record.
            ASSERT_TRUE(m_scratch.LinkOnHost(c.name + kOriginFileName, HostPathOf(movedRecord)));
        }
    }

    // One call handles all five folders at once.
    RemoveEndedUninstallerCopies();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        // A folder that goes must be gone entirely. One that stays must still exist and still hold
        // the user's notes.
        EXPECT_EQ(fs::exists(m_scratch.File(c.name)), !c.goes);
        if (!c.goes) {
            EXPECT_EQ(ScratchFolder::ReadFile(m_scratch.File(c.name) + L"my notes.txt"), "the user's");
        }
    }
    EXPECT_TRUE(fs::exists(movedRecord));
}

TEST_F(AcceleratorProgramsTest, WithoutAUsableTempTheUninstallerRunsInPlace)
{
    fs::create_directories(m_scratch.File(L"Ostrel"));
    const std::wstring program = m_scratch.WriteFile(L"Ostrel\\unins000.exe", "MZ");
    // The cases are: TEMP unset, empty, relative, naming a folder that does not exist, and naming
    // a file rather than a folder.
    const std::optional<std::wstring> temps[] = {
        std::nullopt, L"", L"relative\\temp", m_scratch.File(L"missing"), program,
    };
    ScopedCurrentFolder current(m_scratch.File(L""));
    for (const std::optional<std::wstring>& value : temps) {
        SCOPED_TRACE(value ? WideToUtf8(*value) : "unset");
        // Declared inside the loop, so TEMP is restored at the end of each case.
        ScopedTemp temp(value);
        const UninstallerRun run = PrepareUninstallerCopy({program, L"/S"});
        EXPECT_TRUE(run.copyFolder.empty());
        EXPECT_EQ(run.command.program, program);
        EXPECT_EQ(run.command.arguments, L"/S");
    }
    EXPECT_FALSE(fs::exists(m_scratch.File(L"relative")));
    EXPECT_FALSE(fs::exists(m_scratch.File(L"missing")));
}

TEST_F(AcceleratorProgramsTest, AProgramStartsWithItsArgumentsOrGivesNoHandle)
{
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    // The exit code 7 can only come from the arguments, so it shows that they reached the program.
    const HANDLE process = StartProgram({std::wstring(system) + L"\\cmd.exe", L"/c exit 7"});
    ASSERT_NE(process, nullptr);
    ASSERT_EQ(WaitForSingleObject(process, 30000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    EXPECT_EQ(code, 7u);

    // A missing file, an empty path and a file that is not a valid executable each give a null
    // handle, not a process that fails later.
    EXPECT_EQ(StartProgram({m_scratch.File(L"missing.exe"), L""}), nullptr);
    EXPECT_EQ(StartProgram({L"", L""}), nullptr);
    m_scratch.WriteFile(L"broken.exe", "not a program");
    EXPECT_EQ(StartProgram({m_scratch.File(L"broken.exe"), L""}), nullptr);
}

// Sets an environment variable (nullopt: unsets it) for the object's life.
class ScopedSetting
{
public:
    // The destructor unsets the variable whatever it held before construction.
    ScopedSetting(const wchar_t* name, const std::optional<std::wstring>& value) : m_name(name)
    {
        SetEnvironmentVariableW(name, value ? value->c_str() : nullptr);
    }
    ~ScopedSetting() { SetEnvironmentVariableW(m_name, nullptr); }
    ScopedSetting(const ScopedSetting&) = delete;
    ScopedSetting& operator=(const ScopedSetting&) = delete;

private:
    // Only the pointer is kept; the callers pass string literals.
    const wchar_t* m_name;
};

// Returns the exit code, or ~0u (0xFFFFFFFF) when no process started. If the 60-second wait fails,
// the EXPECT records it and the code read is whatever the process reports at that moment.
DWORD RunToEnd(const CommandLine& command)
{
    const HANDLE process = StartProgram(command);
    EXPECT_NE(process, nullptr) << WideToUtf8(command.program);
    if (!process)
        return ~0u;
    EXPECT_EQ(WaitForSingleObject(process, 60000), WAIT_OBJECT_0);
    DWORD code = ~0u;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    return code;
}

TEST_F(AcceleratorProgramsTest, StandInProgramsInstallAndRemoveThemselvesOrEndDoingNothing)
{
    const std::wstring root = m_scratch.File(L"Program Files");
    fs::create_directories(root);
    fs::create_directories(m_scratch.File(L"temp"));
    // The install root is set for every installer run below, so each places its folder under root.
    ScopedSetting installRoot(L"CALVERIN_STANDIN_INSTALL_ROOT", root);
    const struct
    {
        const wchar_t* setup;
        int32_t type;
        const wchar_t* folder;
    } programs[] = {
        {L"ostrel_setup.exe", 1, L"Ostrel"},
        {L"pellinor_setup.exe", 2, L"Pellinor"},
        {L"tamsk_setup.exe", 3, L"tamsk"},
    };
    for (const auto& program : programs) {
        SCOPED_TRACE(WideToUtf8(program.setup));
        const CommandLine setup{BuildTreePath(std::wstring(L"refservice\\files\\installers\\") + program.setup), L""};
        {
            // With CALVERIN_STANDIN_CANCEL set, the installer still exits with 0 but leaves no
            // entry.
            ScopedSetting cancel(L"CALVERIN_STANDIN_CANCEL", L"1");
            EXPECT_EQ(RunToEnd(setup), 0u);
            EXPECT_FALSE(IsAcceleratorInstalled(program.type)) << "a cancelled installer";
        }
        EXPECT_EQ(RunToEnd(setup), 0u);
        ASSERT_TRUE(IsAcceleratorInstalled(program.type));
        CommandLine registered;
        ASSERT_TRUE(ReadAcceleratorUninstallCommand(program.type, registered));
        const std::wstring folder = root + L"\\" + program.folder;
        // The registered uninstaller lies in the program's own folder under root, and the entry
        // carries /SILENT as its arguments.
        EXPECT_EQ(registered.program, folder + L"\\unins000.exe");
        EXPECT_EQ(registered.arguments, L"/SILENT");

        // A cancelled uninstaller leaves everything.
        ScopedTemp temp(m_scratch.File(L"temp"));
        {
            ScopedSetting cancel(L"CALVERIN_STANDIN_CANCEL", L"1");
            // A cancelled uninstaller, run from its copy, exits with 0 and leaves the program
            // installed.
            EXPECT_EQ(RunToEnd(PrepareUninstallerCopy(registered).command), 0u);
            EXPECT_TRUE(IsAcceleratorInstalled(program.type));
        }
        // Run from its copy it takes the entry and the whole folder, and had
        // its arguments.
        const UninstallerRun run = PrepareUninstallerCopy(registered);
        ASSERT_FALSE(run.copyFolder.empty());
        EXPECT_EQ(RunToEnd(run.command), 0u);
        EXPECT_FALSE(IsAcceleratorInstalled(program.type));
        EXPECT_FALSE(ReadAcceleratorUninstallCommand(program.type, registered));
        // The whole install folder is gone along with the entry; the uninstaller ran from its copy
        // under TEMP, not from inside that folder.
        EXPECT_FALSE(fs::exists(folder));
        // The .args file beside the copied program holds the arguments it received, as UTF-16LE
        // without a terminator. "/SILENT" has 7 characters, so 14 bytes, each ASCII byte followed
        // by a zero.
        EXPECT_EQ(ScratchFolder::ReadFile(run.command.program + L".args"), std::string("/\0S\0I\0L\0E\0N\0T\0", 14));
    }
}

TEST_F(AcceleratorProgramsTest, WithoutTempTheStandInUninstallerRunsInPlaceAndTheEntryGoes)
{
    const std::wstring root = m_scratch.File(L"Program Files");
    fs::create_directories(root);
    ScopedSetting installRoot(L"CALVERIN_STANDIN_INSTALL_ROOT", root);
    EXPECT_EQ(RunToEnd({BuildTreePath(L"refservice\\files\\installers\\ostrel_setup.exe"), L""}), 0u);
    CommandLine registered;
    ASSERT_TRUE(ReadAcceleratorUninstallCommand(1, registered));
    ScopedTemp temp(std::nullopt);
    const UninstallerRun run = PrepareUninstallerCopy(registered);
    EXPECT_TRUE(run.copyFolder.empty());
    EXPECT_EQ(RunToEnd(run.command), 0u);
    EXPECT_FALSE(IsAcceleratorInstalled(1));
}

}  // namespace
