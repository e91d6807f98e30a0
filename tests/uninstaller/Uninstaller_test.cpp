// The built uninstall.exe run against a real installation laid out in a
// scratch folder: its move to a folder of its own under TEMP, its errors at
// start, its window and the whole removal. Runs holding the installed
// client's registry keys and the desktop's "CMainWnd" windows alone.
#include "uninstaller/CopyFolders.h"
#include "uninstaller/ProgramOrigin.h"
#include "uninstaller/UninstallEntry.h"

#include "EndedProcess.h"
#include "PrefixRoads.h"
#include "ScratchFolder.h"
#include "ShortPaths.h"
#include "TestPaths.h"
#include "services/FileUtil.h"
#include "services/ItemFolderRecords.h"
#include "services/PathOwners.h"
#include "services/TextConvert.h"

#include <gtest/gtest.h>

#include <shlobj.h>
#include <tlhelp32.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr wchar_t kTitle[] = L"Calverin-卸载";
constexpr DWORD kLimitMs = 30000;
// Window points of the skin: the buttons' centres and a point of the band.
constexpr POINT kUninstallButton = {209, 272};
constexpr POINT kStillUseButton = {337, 272};
constexpr POINT kFinishButton = {273, 272};
constexpr POINT kCloseButton = {516, 31};
constexpr POINT kMinButton = {482, 31};
constexpr POINT kVersionLabel = {90, 53};

bool WaitUntil(const std::function<bool()>& condition, DWORD limitMs = kLimitMs)
{
    const ULONGLONG deadline = GetTickCount64() + limitMs;
    while (!condition()) {
        if (GetTickCount64() > deadline)
            return false;
        Sleep(20);
    }
    return true;
}

// Every folder up to the path's last separator, each made by its name with
// the separator that follows it, so that a name ending in a space keeps it.
void MakeFoldersOf(const std::wstring& path)
{
    for (size_t end = path.find_first_of(L"\\/", 3); end != std::wstring::npos;
         end = path.find_first_of(L"\\/", end + 1))
        CreateDirectoryW(path.substr(0, end + 1).c_str(), nullptr);
}

void WriteFileOf(const std::wstring& path, const std::string& bytes)
{
    MakeFoldersOf(path);
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << WideToUtf8(path);
    DWORD written = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(h);
}

std::vector<HWND> UninstallerWindows()
{
    std::vector<HWND> windows;
    for (HWND w = FindWindowExW(nullptr, nullptr, L"CMainWnd", kTitle); w;
         w = FindWindowExW(nullptr, w, L"CMainWnd", kTitle))
        windows.push_back(w);
    return windows;
}

HWND WaitForUninstallerWindow(DWORD limitMs = kLimitMs)
{
    HWND window = nullptr;
    WaitUntil(
        [&] {
            window = FindWindowW(L"CMainWnd", kTitle);
            return window && IsWindowVisible(window);
        },
        limitMs);
    return window;
}

// The ids of the processes of that executable name, ignoring case.
std::vector<DWORD> ProcessesNamed(const wchar_t* name)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry = {sizeof(entry)};
    std::vector<DWORD> ids;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (_wcsicmp(entry.szExeFile, name) == 0)
            ids.push_back(entry.th32ProcessID);
    }
    CloseHandle(snapshot);
    return ids;
}

int CountProcesses(const wchar_t* name) { return static_cast<int>(ProcessesNamed(name).size()); }

// Ends what a test left running of that name, and waits until it is gone.
void EndProcessesNamed(const wchar_t* name)
{
    for (DWORD id : ProcessesNamed(name)) {
        HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
        if (!process)
            continue;
        if (TerminateProcess(process, 0))
            WaitForSingleObject(process, kLimitMs);
        CloseHandle(process);
    }
}

// The process behind a window, opened to wait on and to read its image path.
class WindowProcess
{
public:
    explicit WindowProcess(HWND window)
    {
        DWORD id = 0;
        GetWindowThreadProcessId(window, &id);
        m_process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE | PROCESS_TERMINATE, FALSE, id);
    }
    ~WindowProcess()
    {
        if (m_process)
            CloseHandle(m_process);
    }
    WindowProcess(const WindowProcess&) = delete;
    WindowProcess& operator=(const WindowProcess&) = delete;

    std::wstring ImagePath() const
    {
        wchar_t path[1024] = {};
        DWORD size = 1024;
        QueryFullProcessImageNameW(m_process, 0, path, &size);
        return path;
    }
    DWORD WaitForExit(DWORD limitMs = kLimitMs) const
    {
        if (WaitForSingleObject(m_process, limitMs) != WAIT_OBJECT_0)
            return STILL_ACTIVE;
        DWORD code = 0;
        GetExitCodeProcess(m_process, &code);
        return code;
    }

private:
    HANDLE m_process = nullptr;
};

void Click(HWND window, POINT at)
{
    const LPARAM where = MAKELPARAM(at.x, at.y);
    PostMessageW(window, WM_MOUSEMOVE, 0, where);
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, where);
    PostMessageW(window, WM_LBUTTONUP, 0, where);
}

// Clicks the point until the program ends (a window may take a click only to
// come forward); its exit code, STILL_ACTIVE when it did not end in time.
DWORD ClickUntilExit(HWND window, POINT at, const WindowProcess& process)
{
    DWORD code = STILL_ACTIVE;
    WaitUntil([&] {
        Click(window, at);
        code = process.WaitForExit(100);
        return code != STILL_ACTIVE;
    });
    return code;
}

LRESULT HitTest(HWND window, POINT at)
{
    ClientToScreen(window, &at);
    return SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y));
}

bool RegistryKeyExists(HKEY root, const wchar_t* key, REGSAM view)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, key, 0, KEY_READ | view, &opened) != ERROR_SUCCESS)
        return false;
    RegCloseKey(opened);
    return true;
}

void SetTextValue(HKEY root, const wchar_t* key, REGSAM view, const wchar_t* name, const std::wstring& text)
{
    HKEY opened = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, key, 0, nullptr, 0, KEY_SET_VALUE | view, nullptr, &opened, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(opened);
}

std::wstring StartMenuFolder()
{
    wchar_t startMenu[MAX_PATH] = {};
    SHGetSpecialFolderPathW(nullptr, startMenu, CSIDL_STARTMENU, TRUE);
    return std::wstring(startMenu) + L"\\Calverin";
}

// A real installation in a scratch folder: both built programs, the list,
// files and a tree, the uninstall entry, the client's key and the Start-menu
// folder "Calverin". Everything it made goes with it.
class Installation
{
public:
    // In the folder of that name in the scratch folder.
    explicit Installation(const std::wstring& folderName = L"Calverin") : m_install(m_scratch.File(folderName + L"\\"))
    {
        MakeFoldersOf(m_install);
        MakeFoldersOf(m_temp + L"\\");
        CopyFileW(BuildTreePath(L"uninstaller\\uninstall.exe").c_str(), (m_install + L"uninstall.exe").c_str(), FALSE);
        CopyFileW(BuildTreePath(L"client\\calverinapp.exe").c_str(), (m_install + L"calverinapp.exe").c_str(), FALSE);
        for (const wchar_t* file : {L"res\\skin.dat", L"res\\deep\\a.png", L"readme.txt", L"user\\saved.cfg"})
            WriteFileOf(m_install + file, "x");
        WriteFileOf(m_scratch.File(L"outside.txt"), "stays");
        WriteFileOf(m_scratch.File(L"desktop\\Calverin.lnk"), "shortcut");
        m_startMenu = StartMenuFolder();
        m_startMenuMade = !fs::exists(m_startMenu);
        for (const wchar_t* shortcut : {L"\\启动Calverin.lnk", L"\\卸载Calverin.lnk"})
            WriteFileOf(m_startMenu + shortcut, "shortcut");
        SetList(R"([{"name":"calverinapp.exe"},{"name":"res"},{"name":"readme.txt"},{"name":"..\\outside.txt"},)"
                R"({"name":"uninstall.exe"},{"name":"uninstall.dat"}])");
        SetTextValue(HKEY_LOCAL_MACHINE, kUninstallEntryKey, KEY_WOW64_32KEY, L"UninstallString",
                     L"\"" + m_install + L"uninstall.exe\"");
        SetTextValue(HKEY_LOCAL_MACHINE, kUninstallEntryKey, KEY_WOW64_32KEY, L"DisplayShortcut",
                     m_scratch.File(L"desktop\\Calverin.lnk"));
        SetTextValue(HKEY_CURRENT_USER, L"Software\\calverin", 0, L"token", L"saved-token");
    }
    ~Installation()
    {
        EndProcessesNamed(L"uninstall.exe");
        EndProcessesNamed(L"calverinapp.exe");
        for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY})
            DeleteRegKeyTree(HKEY_LOCAL_MACHINE, kUninstallEntryKey, view);
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\calverin");
        for (const wchar_t* shortcut : {L"\\启动Calverin.lnk", L"\\卸载Calverin.lnk", L"\\third.txt"})
            DeleteFileW((m_startMenu + shortcut).c_str());
        if (m_startMenuMade)
            RemoveDirectoryW(m_startMenu.c_str());
    }
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    void SetList(const std::string& list) { WriteFileOf(m_install + L"uninstall.dat", list); }

    // Starts the program with TEMP set to temp (unset when null); its exit
    // code once it ended on its own.
    DWORD Run(const std::wstring& program, const wchar_t* temp)
    {
        HANDLE process = Start(program, temp);
        if (!process)
            return 1;
        DWORD code = STILL_ACTIVE;
        if (WaitForSingleObject(process, kLimitMs) == WAIT_OBJECT_0)
            GetExitCodeProcess(process, &code);
        CloseHandle(process);
        return code;
    }
    DWORD RunFromInstall() { return Run(m_install + L"uninstall.exe", m_temp.c_str()); }

    // Starts the installed program suspended and, before it runs, puts a
    // file that is no program in its place: the copy that it makes of
    // itself cannot be started. Its exit code as Run gives it.
    DWORD RunWithUnstartableCopy()
    {
        HANDLE thread = nullptr;
        HANDLE process = Start(m_install + L"uninstall.exe", m_temp.c_str(), &thread);
        if (!process)
            return 1;
        const bool replaced = MoveFileW((m_install + L"uninstall.exe").c_str(), m_scratch.File(L"started.exe").c_str());
        WriteFileOf(m_install + L"uninstall.exe", "not a program");
        ResumeThread(thread);
        CloseHandle(thread);
        DWORD code = STILL_ACTIVE;
        if (WaitForSingleObject(process, kLimitMs) == WAIT_OBJECT_0)
            GetExitCodeProcess(process, &code);
        CloseHandle(process);
        return replaced ? code : 1;
    }

    // Suspended when thread is given: the first thread's handle goes there.
    HANDLE Start(const std::wstring& program, const wchar_t* temp, HANDLE* thread = nullptr)
    {
        wchar_t previous[2048] = {};
        const bool hadTemp = GetEnvironmentVariableW(L"TEMP", previous, 2048) != 0;
        SetEnvironmentVariableW(L"TEMP", temp);
        std::wstring commandLine = L"\"" + program + L"\"";
        STARTUPINFOW startup = {sizeof(startup)};
        PROCESS_INFORMATION process = {};
        const BOOL started =
            CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, thread ? CREATE_SUSPENDED : 0,
                           nullptr, m_scratch.File(L"").c_str(), &startup, &process);
        SetEnvironmentVariableW(L"TEMP", hadTemp ? previous : nullptr);
        if (!started)
            return nullptr;
        if (thread)
            *thread = process.hThread;
        else
            CloseHandle(process.hThread);
        return process.hProcess;
    }

    bool Exists(const std::wstring& relative) const { return fs::exists(fs::symlink_status(m_install + relative)); }
    bool ClientKeyExists() const { return RegistryKeyExists(HKEY_CURRENT_USER, L"Software\\calverin", 0); }
    bool EntryExists() const { return RegistryKeyExists(HKEY_LOCAL_MACHINE, kUninstallEntryKey, KEY_WOW64_32KEY); }
    // Nothing of the installation is gone.
    bool Untouched() const
    {
        return Exists(L"calverinapp.exe") && Exists(L"res\\deep\\a.png") && Exists(L"readme.txt") &&
               fs::exists(m_scratch.File(L"desktop\\Calverin.lnk")) && ClientKeyExists() && EntryExists() &&
               fs::exists(m_startMenu + L"\\卸载Calverin.lnk");
    }

    ScratchFolder m_scratch;
    std::wstring m_install;
    std::wstring m_temp = m_scratch.File(L"temp");
    std::wstring m_startMenu;
    bool m_startMenuMade = false;
};

}  // namespace

TEST(UninstallerRelocation, ExactlyOneCopyRunsFromItsOwnFolderForEverySpellingOfTemp)
{
    Installation installation;
    const std::wstring temp = installation.m_temp;
    std::wstring upper = temp;
    for (wchar_t& c : upper)
        c = towupper(c);
    std::wstring slashes = temp;
    for (wchar_t& c : slashes)
        c = c == L'\\' ? L'/' : c;
    const std::wstring shortForm = ShortForm(temp);
    std::vector<std::wstring> spellings = {temp, upper, slashes, temp + L"\\"};
    if (!shortForm.empty() && temp != shortForm)
        spellings.push_back(shortForm);

    for (const std::wstring& spelling : spellings) {
        SCOPED_TRACE(WideToUtf8(spelling));
        EXPECT_EQ(installation.Run(installation.m_install + L"uninstall.exe", spelling.c_str()), 0u);
        HWND window = WaitForUninstallerWindow();
        ASSERT_NE(window, nullptr);
        WindowProcess copy(window);
        const fs::path image = copy.ImagePath();
        EXPECT_EQ(_wcsicmp(image.parent_path().parent_path().c_str(), temp.c_str()), 0) << image;
        EXPECT_EQ(image.parent_path().filename().wstring().rfind(L"CalverinUninstall-", 0), 0u) << image;
        EXPECT_EQ(ScratchFolder::ReadFile((image.parent_path() / L"uninstall.dat").wstring()),
                  ScratchFolder::ReadFile(installation.m_install + L"uninstall.dat"));
        // No relaunch: the copy stays the only uninstaller.
        Sleep(1000);
        EXPECT_EQ(CountProcesses(L"uninstall.exe"), 1);
        EXPECT_EQ(UninstallerWindows().size(), 1u);

        RECT area = {};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
        RECT frame = {};
        GetWindowRect(window, &frame);
        EXPECT_EQ(frame.right - frame.left, 546);
        EXPECT_EQ(frame.bottom - frame.top, 355);
        EXPECT_NEAR((frame.left + frame.right) / 2, (area.left + area.right) / 2, 2);
        EXPECT_NEAR((frame.top + frame.bottom) / 2, (area.top + area.bottom) / 2, 2);

        // Closing on the first page removes nothing.
        EXPECT_EQ(ClickUntilExit(window, kCloseButton, copy), 0u);
        EXPECT_TRUE(installation.Untouched());
    }
}

// The copy folders under the folder, by name.
std::vector<std::wstring> CopyFoldersIn(const std::wstring& temp)
{
    std::vector<std::wstring> names;
    for (const auto& entry : fs::directory_iterator(temp)) {
        const std::wstring name = entry.path().filename().wstring();
        if (entry.is_directory() && name.rfind(L"CalverinUninstall-", 0) == 0)
            names.push_back(name);
    }
    return names;
}

// Each start clears the folders of the runs before it, so that TEMP holds
// only the folder of the run still going; a run that ends takes its list
// and log with it.
TEST(UninstallerRelocation, RunsLeaveNoFolderButTheOneStillGoing)
{
    Installation installation;
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(installation.RunFromInstall(), 0u);
        HWND window = WaitForUninstallerWindow();
        ASSERT_NE(window, nullptr);
        WindowProcess copy(window);
        const fs::path image = copy.ImagePath();
        EXPECT_EQ(CopyFoldersIn(installation.m_temp),
                  std::vector<std::wstring>{image.parent_path().filename().wstring()});
        EXPECT_EQ(ClickUntilExit(window, kCloseButton, copy), 0u);
        EXPECT_FALSE(fs::exists(image.parent_path() / L"uninstall.dat"));
        EXPECT_FALSE(fs::exists(image.parent_path() / L"uninstall.log"));
    }
    EXPECT_LE(CopyFoldersIn(installation.m_temp).size(), 1u);
    EXPECT_TRUE(installation.Untouched());
}

// A folder under TEMP is an earlier copy's only by the record that the start
// wrote into it for that very folder: one that merely bears a copy's name,
// one that an earlier version made before there were records, and one
// holding a record made for another folder stay with what they hold, as they
// are, beside the earlier copy that goes.
TEST(UninstallerRelocation, AStartRemovesOnlyFoldersThatItsCopiesMade)
{
    Installation installation;
    const DWORD endedId = EndedProcessId();
    ASSERT_NE(endedId, 0u);
    const std::wstring ended = installation.m_temp + L"\\CalverinUninstall-" + std::to_wstring(endedId);
    enum class Held
    {
        kNotes,          // a user's file alone
        kCopy,           // the program and its list too, and no record
        kOwnRecord,      // and the record that the start writes for the folder it made
        kAnothersRecord  // and the very bytes of an earlier copy's record
    };
    struct Case
    {
        const char* situation;
        std::wstring folder;
        Held held;
        bool goes;
    };
    const Case cases[] = {
        {"an earlier copy", ended + L"-0\\", Held::kOwnRecord, true},
        {"a user's folder named like a copy's", ended + L"-1\\", Held::kNotes, false},
        {"a copy an earlier version made", ended + L"-2\\", Held::kCopy, false},
        {"a folder holding another folder's record", ended + L"-3\\", Held::kAnothersRecord, false},
    };
    for (const Case& c : cases) {
        WriteFileOf(c.folder + L"my notes.txt", "the user's");
        if (c.held == Held::kNotes)
            continue;
        for (const wchar_t* file : {L"uninstall.exe", L"uninstall.dat"})
            ASSERT_TRUE(CopyFileW((installation.m_install + file).c_str(), (c.folder + file).c_str(), FALSE));
        if (c.held == Held::kOwnRecord) {
            ASSERT_TRUE(WriteOrigin(OriginOf(installation.m_install), c.folder));
        }
        if (c.held == Held::kAnothersRecord)
            WriteFileOf(c.folder + kOriginFileName, ScratchFolder::ReadFile(cases[0].folder + kOriginFileName));
    }

    EXPECT_EQ(installation.RunFromInstall(), 0u);
    HWND window = WaitForUninstallerWindow();
    ASSERT_NE(window, nullptr);
    WindowProcess copy(window);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        EXPECT_EQ(fs::exists(c.folder), !c.goes);
        EXPECT_EQ(ScratchFolder::ReadFile(c.folder + L"my notes.txt"), c.goes ? "" : "the user's");
    }
    EXPECT_EQ(ClickUntilExit(window, kCloseButton, copy), 0u);
    EXPECT_TRUE(installation.Untouched());
}

// Removing an earlier copy never reaches out of TEMP's own folders: neither
// through a link inside the copy nor through one named like a copy (leading
// to a folder that holds a copy's record for itself), and no name that
// Windows trims (a trailing dot or blank) or a short 8.3 name leads it to a
// copy's folder beside the user's. TEMP spelt long and by its 8.3 name.
TEST(UninstallerRelocation, RemovingAnEarlierCopyFollowsNoLinkAndNoOtherSpelling)
{
    const DWORD endedId = EndedProcessId();
    ASSERT_NE(endedId, 0u);
    const std::wstring ended = L"temp\\CalverinUninstall-" + std::to_wstring(endedId);
    for (bool shortTemp : {false, true}) {
        SCOPED_TRACE(shortTemp ? "TEMP by its 8.3 name" : "TEMP by its long name");
        Installation installation;
        ScratchFolder elsewhere;
        const auto makeCopy = [&](const std::wstring& folder) {
            WriteFileOf(folder + L"uninstall.dat", "[]");
            EXPECT_TRUE(WriteOrigin(OriginOf(installation.m_install), folder));
        };
        const std::wstring copy = installation.m_scratch.File(ended + L"-0\\");
        makeCopy(copy);
        WriteFileOf(elsewhere.File(L"precious\\save.dat"), "the user's");
        WriteFileOf(elsewhere.File(L"note.txt"), "the user's");
        ASSERT_TRUE(installation.m_scratch.LinkOnHost(ended + L"-0\\saves", HostPathOf(elsewhere.File(L"precious"))));
        ASSERT_TRUE(
            installation.m_scratch.LinkOnHost(ended + L"-0\\note.txt", HostPathOf(elsewhere.File(L"note.txt"))));
        makeCopy(elsewhere.File(L"copy\\"));
        WriteFileOf(elsewhere.File(L"copy\\my notes.txt"), "the user's");
        ASSERT_TRUE(installation.m_scratch.LinkOnHost(ended + L"-1", HostPathOf(elsewhere.File(L"copy"))));
        // A copy beside the user's folders that Windows would reach by it.
        const std::wstring trimmed = installation.m_scratch.File(ended + L"-2");
        makeCopy(trimmed + L"\\");
        const std::vector<std::wstring> users = {L"\\\\?\\" + trimmed + L".\\", L"\\\\?\\" + trimmed + L" \\",
                                                 trimmed + L" notes\\"};
        for (const std::wstring& folder : users)
            WriteFileOf(folder + L"my notes.txt", "the user's");

        const std::wstring temp = shortTemp ? ShortForm(installation.m_temp) : installation.m_temp;
        ASSERT_FALSE(temp.empty());
        if (shortTemp) {
            ASSERT_NE(installation.m_temp, temp) << "the scratch folder has a short name";
        }
        EXPECT_EQ(installation.Run(installation.m_install + L"uninstall.exe", temp.c_str()), 0u);
        HWND window = WaitForUninstallerWindow();
        ASSERT_NE(window, nullptr);
        WindowProcess running(window);
        EXPECT_FALSE(fs::exists(copy + L"uninstall.dat"));
        EXPECT_FALSE(fs::exists(trimmed)) << "the copy beside the user's folders goes";
        EXPECT_EQ(ScratchFolder::ReadFile(elsewhere.File(L"precious\\save.dat")), "the user's");
        EXPECT_EQ(ScratchFolder::ReadFile(elsewhere.File(L"note.txt")), "the user's");
        EXPECT_EQ(ScratchFolder::ReadFile(elsewhere.File(L"copy\\my notes.txt")), "the user's");
        EXPECT_TRUE(IsRelocatedCopyFolder(elsewhere.File(L"copy\\"))) << "the linked copy stays whole";
        for (const std::wstring& folder : users)
            EXPECT_EQ(ScratchFolder::ReadFile(folder + L"my notes.txt"), "the user's") << WideToUtf8(folder);
        EXPECT_EQ(ClickUntilExit(window, kCloseButton, running), 0u);
        EXPECT_TRUE(installation.Untouched());
    }
}

// The first start ends as soon as its copy started, but the copy takes its
// hold on its folder only once it runs: a second start in that gap must not
// take the first copy's list away. A copy started and not yet running stands
// for that gap, in a folder named after a process that has ended and holding
// the record that its start wrote.
TEST(UninstallerRelocation, ACopyStartedButNotYetHoldingItsFolderKeepsIt)
{
    Installation installation;
    const DWORD ended = EndedProcessId();
    ASSERT_NE(ended, 0u);
    const std::wstring first = installation.m_temp + L"\\CalverinUninstall-" + std::to_wstring(ended) + L"-0\\";
    fs::create_directories(first);
    ASSERT_TRUE(
        CopyFileW((installation.m_install + L"uninstall.exe").c_str(), (first + L"uninstall.exe").c_str(), FALSE));
    ASSERT_TRUE(
        CopyFileW((installation.m_install + L"uninstall.dat").c_str(), (first + L"uninstall.dat").c_str(), FALSE));
    ASSERT_TRUE(WriteOrigin(OriginOf(installation.m_install), first));
    HANDLE thread = nullptr;
    HANDLE firstCopy = installation.Start(first + L"uninstall.exe", installation.m_temp.c_str(), &thread);
    ASSERT_NE(firstCopy, nullptr);

    EXPECT_EQ(installation.RunFromInstall(), 0u);
    HWND window = WaitForUninstallerWindow();
    ASSERT_NE(window, nullptr);
    WindowProcess second(window);
    EXPECT_TRUE(fs::exists(first + L"uninstall.dat"));
    EXPECT_TRUE(fs::exists(first + L"uninstall.exe"));
    EXPECT_EQ(ClickUntilExit(window, kCloseButton, second), 0u);

    TerminateProcess(firstCopy, 0);
    WaitForSingleObject(firstCopy, kLimitMs);
    CloseHandle(thread);
    CloseHandle(firstCopy);
    EXPECT_TRUE(installation.Untouched());
}

// An ending copy deletes its list and log by name: a name that someone made
// a link meanwhile leads to their file, which stays, as does the link.
TEST(UninstallerRelocation, AnEndingCopyDeletesNothingThroughALinkInItsFolder)
{
    Installation installation;
    ScratchFolder elsewhere;
    EXPECT_EQ(installation.RunFromInstall(), 0u);
    HWND window = WaitForUninstallerWindow();
    ASSERT_NE(window, nullptr);
    WindowProcess copy(window);
    const std::wstring inScratch = L"temp\\" + fs::path(copy.ImagePath()).parent_path().filename().wstring() + L"\\";
    const fs::path folder = installation.m_scratch.File(inScratch);
    for (const wchar_t* name : {L"uninstall.dat", L"uninstall.log"}) {
        const std::wstring own = (folder / name).wstring();
        ASSERT_TRUE(!fs::exists(own) || DeleteFileW(own.c_str()));
        const std::wstring target = elsewhere.WriteFile(name, "the user's");
        ASSERT_TRUE(installation.m_scratch.LinkOnHost(inScratch + name, HostPathOf(target)));
    }
    EXPECT_EQ(ClickUntilExit(window, kCloseButton, copy), 0u);
    for (const wchar_t* name : {L"uninstall.dat", L"uninstall.log"}) {
        SCOPED_TRACE(WideToUtf8(name));
        EXPECT_EQ(ScratchFolder::ReadFile(elsewhere.File(name)), "the user's");
        EXPECT_TRUE(EntryExists((folder / name).wstring()));
    }
    EXPECT_TRUE(installation.Untouched());
}

// Text of the system box with the uninstaller's caption, closed once read;
// empty when none came.
std::wstring TakeMessageBoxText()
{
    HWND box = nullptr;
    // Shown only once all its controls hold their texts.
    if (!WaitUntil([&] { return (box = FindWindowW(L"#32770", kTitle)) != nullptr && IsWindowVisible(box); }))
        return std::wstring();
    std::wstring text;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t part[512] = {};
        GetWindowTextW(child, part, 512);
        text += part;
        text += L"|";
    }
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    return text;
}

TEST(UninstallerStart, ErrorsEndWithZeroAndRemoveNothing)
{
    struct Case
    {
        const char* situation;
        std::function<void(Installation&)> prepare;
        std::function<DWORD(Installation&)> run;
        const wchar_t* box;  // part of the box's text; null: no box
        bool window;         // a window opens (and is closed by the test)
    };
    const Case cases[] = {
        {"no list", [](Installation& i) { DeleteFileW((i.m_install + L"uninstall.dat").c_str()); },
         [](Installation& i) { return i.RunFromInstall(); }, L"uninstall.dat文件不存在，无法卸载", false},
        {"TEMP names a missing folder", [](Installation&) {},
         [](Installation& i) { return i.Run(i.m_install + L"uninstall.exe", (i.m_temp + L"\\missing").c_str()); },
         L"uninstall.exe复制到缓存目录失败,err=3", false},
        {"TEMP longer than any path buffer", [](Installation&) {},
         [](Installation& i) {
             return i.Run(i.m_install + L"uninstall.exe", (i.m_temp + L"\\" + std::wstring(600, L't')).c_str());
         },
         L"uninstall.exe复制到缓存目录失败,err=", false},
        {"the list cannot be copied",
         [](Installation& i) {
             DeleteFileW((i.m_install + L"uninstall.dat").c_str());
             fs::create_directories(i.m_install + L"uninstall.dat");
         },
         [](Installation& i) { return i.RunFromInstall(); }, L"uninstall.dat复制到缓存目录失败,err=", false},
        {"the copy cannot be started", [](Installation&) {}, [](Installation& i) { return i.RunWithUnstartableCopy(); },
         L"uninstall.exe从缓存目录启动失败,err=", false},
        {"no skin resource",
         [](Installation& i) {
             CopyFileW(BuildTreePath(L"uninstaller\\uninstall_noskin.exe").c_str(),
                       (i.m_install + L"uninstall.exe").c_str(), FALSE);
         },
         [](Installation& i) { return i.RunFromInstall(); }, nullptr, false},
        {"TEMP unset", [](Installation&) {},
         [](Installation& i) { return i.Run(i.m_install + L"uninstall.exe", nullptr); }, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        Installation installation;
        c.prepare(installation);
        DWORD code = STILL_ACTIVE;
        std::thread runner([&] { code = c.run(installation); });
        if (c.box) {
            const std::wstring text = TakeMessageBoxText();
            EXPECT_NE(text.find(c.box), std::wstring::npos) << WideToUtf8(text);
        }
        if (c.window) {
            HWND window = WaitForUninstallerWindow();
            ASSERT_NE(window, nullptr);
            WindowProcess inPlace(window);
            EXPECT_EQ(_wcsicmp(inPlace.ImagePath().c_str(), (installation.m_install + L"uninstall.exe").c_str()), 0);
            EXPECT_EQ(ClickUntilExit(window, kStillUseButton, inPlace), 0u);
        }
        runner.join();
        EXPECT_EQ(code, 0u);
        EXPECT_TRUE(UninstallerWindows().empty());
        EXPECT_TRUE(installation.Untouched());
        EXPECT_TRUE(fs::is_empty(installation.m_temp));
    }
}

namespace {

// A suspended copy of cmd.exe under another name, killed with its job at the
// latest when the object goes.
class HeldProcess
{
public:
    HeldProcess(const std::wstring& program)
    {
        wchar_t system[MAX_PATH] = {};
        GetSystemDirectoryW(system, MAX_PATH);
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
    ~HeldProcess()
    {
        if (m_process) {
            TerminateProcess(m_process, 1);
            CloseHandle(m_process);
        }
        if (m_job)
            CloseHandle(m_job);
    }
    HeldProcess(const HeldProcess&) = delete;
    HeldProcess& operator=(const HeldProcess&) = delete;

    bool Running() const { return m_process && WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT; }

private:
    HANDLE m_job = nullptr;
    HANDLE m_process = nullptr;
};

// Clicks "狠心卸载" until the removal shows in the condition. A window that
// has just come up may take its first click only to come forward; nothing
// lies at that point on the later pages.
bool StartRemoval(HWND window, const std::function<bool()>& started)
{
    return WaitUntil([&] {
        Click(window, kUninstallButton);
        return WaitUntil(started, 200);
    });
}

// Starts from the install folder and gives the relocated copy's window.
HWND StartRelocated(Installation& installation)
{
    EXPECT_EQ(installation.RunFromInstall(), 0u);
    return WaitForUninstallerWindow();
}

}  // namespace

TEST(UninstallerRemoval, EndsTheClientAndRemovesExactlyWhatWasInstalled)
{
    Installation installation;
    ScratchFolder elsewhere;
    WriteFileOf(elsewhere.File(L"precious\\save.dat"), "keep");
    ASSERT_TRUE(installation.m_scratch.LinkOnHost(L"Calverin\\res\\saves", HostPathOf(elsewhere.File(L"precious"))));
    ASSERT_TRUE(installation.m_scratch.LinkOnHost(L"Calverin\\linked", HostPathOf(elsewhere.File(L"precious"))));
    installation.SetList(R"([{"name":"calverinapp.exe"},{"name":"res"},{"name":"readme.txt"},)"
                         R"({"name":"linked\\save.dat"},{"name":"linked"},{"name":"..\\outside.txt"},)"
                         R"({"name":"*.cfg"},{"name":"."},{"name":"uninstall.exe"},{"name":"uninstall.dat"}])");

    // The client with its window up; a client of another installation, of
    // another spelling, and a bystander whose name only begins alike run on.
    HANDLE client = installation.Start(installation.m_install + L"calverinapp.exe", installation.m_temp.c_str());
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(WaitUntil([] { return FindWindowW(L"CMainWnd", L"Calverin") != nullptr; }));
    HeldProcess copy(installation.m_scratch.File(L"copy\\CalverinApp.exe"));
    HeldProcess bystander(installation.m_scratch.File(L"calverinapp-helper.exe"));
    ASSERT_TRUE(copy.Running());

    HWND window = StartRelocated(installation);
    ASSERT_NE(window, nullptr);
    WindowProcess uninstaller(window);
    EXPECT_TRUE(StartRemoval(window, [&] { return WaitForSingleObject(client, 0) == WAIT_OBJECT_0; }));
    CloseHandle(client);
    // The links themselves go on Windows; this Wine enters a link met inside
    // a listed folder, so there it stays rather than take its target, and so
    // does the folder holding it. A listed entry stayed, and the listed
    // names behind the link are still there: the removal says which and
    // ends after its first step.
    const std::wstring text = TakeMessageBoxText();
    EXPECT_NE(text.find(installation.m_install + L"res\n"), std::wstring::npos) << WideToUtf8(text);
    EXPECT_NE(text.find(installation.m_install + L"linked\\save.dat"), std::wstring::npos) << WideToUtf8(text);
    EXPECT_EQ(ClickUntilExit(window, kCloseButton, uninstaller), 0u);

    EXPECT_TRUE(copy.Running());
    EXPECT_TRUE(bystander.Running());
    for (const wchar_t* gone : {L"calverinapp.exe", L"res\\skin.dat", L"res\\deep", L"readme.txt", L"uninstall.exe"})
        EXPECT_FALSE(installation.Exists(gone)) << WideToUtf8(gone);
    EXPECT_TRUE(installation.Exists(L"user\\saved.cfg"));
    EXPECT_TRUE(fs::exists(installation.m_scratch.File(L"outside.txt")));
    EXPECT_TRUE(fs::exists(elsewhere.File(L"precious\\save.dat")));
    EXPECT_TRUE(fs::exists(installation.m_scratch.File(L"desktop\\Calverin.lnk")));
    EXPECT_TRUE(installation.EntryExists());
    EXPECT_TRUE(installation.ClientKeyExists());
    EXPECT_TRUE(fs::exists(installation.m_startMenu + L"\\卸载Calverin.lnk"));
}

// Step 1 only counts as done when the install folder was accepted and every
// listed entry is gone. Otherwise a box says what stayed, and the entry, the
// client's key and the shortcuts stay, so that the uninstaller can run again.
TEST(UninstallerRemoval, WhatCouldNotBeRemovedIsToldAndEverythingElseStays)
{
    const auto boxShows = [] {
        HWND box = FindWindowW(L"#32770", kTitle);
        return box && IsWindowVisible(box);
    };
    const std::wstring desktop = ShellFolderPath(CSIDL_DESKTOPDIRECTORY);
    struct Case
    {
        const char* situation;
        std::function<void(Installation&)> prepare;
        const wchar_t* box;  // part of the box's text
    };
    const Case cases[] = {
        // The list names nothing that could lie on a real desktop.
        {"the uninstaller's entry names the desktop",
         [&](Installation& i) {
             SetTextValue(HKEY_LOCAL_MACHINE, kUninstallEntryKey, KEY_WOW64_32KEY, L"UninstallString",
                          desktop + L"\\uninstall.exe");
             i.SetList(R"([{"name":"calverin-test-never-there.txt"}])");
         },
         L"没有删除任何文件"},
        {"the list is not a list", [](Installation& i) { i.SetList("not json"); }, L"uninstall.dat"},
        {"the list is empty", [](Installation& i) { i.SetList(""); }, L"uninstall.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        Installation installation;
        c.prepare(installation);
        HWND window = StartRelocated(installation);
        ASSERT_NE(window, nullptr);
        WindowProcess uninstaller(window);
        EXPECT_TRUE(StartRemoval(window, boxShows));
        const std::wstring text = TakeMessageBoxText();
        EXPECT_NE(text.find(c.box), std::wstring::npos) << WideToUtf8(text);
        EXPECT_EQ(ClickUntilExit(window, kCloseButton, uninstaller), 0u);
        EXPECT_TRUE(installation.Untouched());
    }

    // A file held open: the rest goes, the box names what stayed.
    Installation installation;
    HANDLE held = CreateFileW((installation.m_install + L"readme.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    HWND window = StartRelocated(installation);
    ASSERT_NE(window, nullptr);
    WindowProcess uninstaller(window);
    EXPECT_TRUE(StartRemoval(window, boxShows));
    const std::wstring text = TakeMessageBoxText();
    CloseHandle(held);
    EXPECT_NE(text.find(installation.m_install + L"readme.txt"), std::wstring::npos) << WideToUtf8(text);
    EXPECT_EQ(ClickUntilExit(window, kCloseButton, uninstaller), 0u);
    EXPECT_FALSE(installation.Exists(L"calverinapp.exe"));
    EXPECT_FALSE(installation.Exists(L"res"));
    EXPECT_TRUE(installation.Exists(L"readme.txt"));
    EXPECT_TRUE(installation.EntryExists());
    EXPECT_TRUE(installation.ClientKeyExists());
    EXPECT_TRUE(fs::exists(installation.m_scratch.File(L"desktop\\Calverin.lnk")));
    EXPECT_TRUE(fs::exists(installation.m_startMenu + L"\\卸载Calverin.lnk"));
}

// "/" separates the steps of the entry's path as "\" does.
TEST(UninstallerRemoval, AnEntryWrittenWithSlashesNamesTheSameFolder)
{
    Installation installation;
    std::wstring slashed = installation.m_install + L"uninstall.exe";
    std::replace(slashed.begin(), slashed.end(), L'\\', L'/');
    SetTextValue(HKEY_LOCAL_MACHINE, kUninstallEntryKey, KEY_WOW64_32KEY, L"UninstallString", slashed);
    HWND window = StartRelocated(installation);
    ASSERT_NE(window, nullptr);
    WindowProcess uninstaller(window);
    EXPECT_TRUE(StartRemoval(window, [&] { return !installation.Exists(L"readme.txt"); }));
    EXPECT_EQ(ClickUntilExit(window, kFinishButton, uninstaller), 0u);
    for (const wchar_t* gone : {L"calverinapp.exe", L"res", L"readme.txt", L"uninstall.exe"})
        EXPECT_FALSE(installation.Exists(gone)) << WideToUtf8(gone);
    EXPECT_TRUE(installation.Exists(L"user\\saved.cfg"));
    EXPECT_FALSE(fs::exists(installation.m_scratch.File(L"desktop\\Calverin.lnk")));
    EXPECT_FALSE(installation.EntryExists());
    EXPECT_FALSE(installation.ClientKeyExists());
    EXPECT_FALSE(fs::exists(installation.m_startMenu));
}

// A folder whose name ends in a space is a folder of its own: the install
// folder "Calverin " loses its listed files, the removal's success means
// they went, and a folder "Calverin" beside it stays whole.
TEST(UninstallerRemoval, AnInstallFolderWhoseNameEndsInASpaceLosesItsListedFiles)
{
    Installation installation(L"Calverin ");
    WriteFileOf(installation.m_scratch.File(L"Calverin\\readme.txt"), "the user's own");
    HWND window = StartRelocated(installation);
    ASSERT_NE(window, nullptr);
    WindowProcess uninstaller(window);
    EXPECT_TRUE(StartRemoval(window, [&] { return !installation.Exists(L"readme.txt"); }));
    EXPECT_EQ(ClickUntilExit(window, kFinishButton, uninstaller), 0u);
    for (const wchar_t* gone : {L"calverinapp.exe", L"res", L"readme.txt", L"uninstall.exe"})
        EXPECT_FALSE(installation.Exists(gone)) << WideToUtf8(gone);
    EXPECT_TRUE(installation.Exists(L"user\\saved.cfg"));
    EXPECT_FALSE(installation.EntryExists());
    EXPECT_EQ(ScratchFolder::ReadFile(installation.m_scratch.File(L"Calverin\\readme.txt")), "the user's own");
}

namespace {

// Sections of the client's config.ini for the test's life, removed again
// afterwards; the file's other sections stay as they are.
class ConfigSections
{
public:
    ConfigSections() { CreateFolderTree(GetFolderPart(m_path)); }
    ~ConfigSections()
    {
        for (const std::wstring& section : m_sections)
            WritePrivateProfileStringW(section.c_str(), nullptr, nullptr, m_path.c_str());
    }
    ConfigSections(const ConfigSections&) = delete;
    ConfigSections& operator=(const ConfigSections&) = delete;

    void Set(const wchar_t* section, const wchar_t* key, const std::wstring& value)
    {
        m_sections.push_back(section);
        EXPECT_TRUE(WritePrivateProfileStringW(section, key, value.c_str(), m_path.c_str()));
    }
    const std::wstring& Path() const { return m_path; }

private:
    std::wstring m_path = ConfigIniPath();
    std::vector<std::wstring> m_sections;
};

bool BoxShows()
{
    HWND box = FindWindowW(L"#32770", kTitle);
    return box && IsWindowVisible(box);
}

}  // namespace

// A folder that config.ini records for a game or plug-in at or above the
// install folder (games downloaded into the folder that holds the client, a
// drive root, the install folder itself) keeps none of the client's own
// listed files: they go, and only then does the removal end in success. A
// folder recorded inside a listed one still stays.
TEST(UninstallerRemoval, AFolderRecordedAtOrAboveTheInstallFolderKeepsNoneOfTheClientsFiles)
{
    for (const bool root : {false, true}) {
        SCOPED_TRACE(root ? "a drive root recorded" : "the folder holding the client recorded");
        Installation installation;
        ConfigSections config;
        config.Set(L"game_9201", L"path",
                   root ? installation.m_install.substr(0, 3) : installation.m_scratch.File(L""));
        config.Set(L"plugin_9202", L"install_path", installation.m_install);
        config.Set(L"game_9203", L"install_path", installation.m_install + L"res\\MyGame\\");
        WriteFileOf(installation.m_install + L"res\\MyGame\\saves\\1.sav", "mine");
        HWND window = StartRelocated(installation);
        ASSERT_NE(window, nullptr);
        WindowProcess uninstaller(window);
        EXPECT_TRUE(StartRemoval(window, [&] { return !installation.Exists(L"readme.txt"); }));
        EXPECT_EQ(ClickUntilExit(window, kFinishButton, uninstaller), 0u);
        for (const wchar_t* gone :
             {L"calverinapp.exe", L"res\\skin.dat", L"res\\deep", L"readme.txt", L"uninstall.exe"})
            EXPECT_FALSE(installation.Exists(gone)) << WideToUtf8(gone);
        EXPECT_TRUE(installation.Exists(L"res\\MyGame\\saves\\1.sav"));
        EXPECT_TRUE(installation.Exists(L"user\\saved.cfg"));
        EXPECT_FALSE(installation.EntryExists());
    }
}

// What config.ini records is unknown when it cannot be read, here held open
// by another program without sharing: nothing is deleted then, not even a
// game's folder recorded there, the box says why, and the running client,
// which only a removal that goes on would end, runs on.
TEST(UninstallerRemoval, AConfigIniThatCannotBeReadRefusesTheRemoval)
{
    Installation installation;
    ConfigSections config;
    config.Set(L"game_9211", L"install_path", installation.m_install + L"res\\MyGame\\");
    WriteFileOf(installation.m_install + L"res\\MyGame\\saves\\1.sav", "mine");
    HeldProcess client(installation.m_install + L"calverinapp.exe");
    ASSERT_TRUE(client.Running());
    HWND window = StartRelocated(installation);
    ASSERT_NE(window, nullptr);
    WindowProcess uninstaller(window);
    // Held only from the click until the box: the other tests' programs read the file too.
    const HANDLE held = CreateFileW(config.Path().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(StartRemoval(window, BoxShows));
    const std::wstring text = TakeMessageBoxText();
    CloseHandle(held);
    EXPECT_NE(text.find(L"config.ini"), std::wstring::npos) << WideToUtf8(text);
    EXPECT_EQ(ClickUntilExit(window, kCloseButton, uninstaller), 0u);
    EXPECT_TRUE(client.Running()) << "the client was ended by a removal that deleted nothing";
    EXPECT_TRUE(installation.Untouched());
    EXPECT_TRUE(installation.Exists(L"res\\MyGame\\saves\\1.sav"));
}

// A list whose reading breaks off at an element it cannot use, or at an end
// of the array that more of the list follows, is a damaged list, not a
// shorter one: what it names after that is unknown, so nothing goes and the
// box says the list cannot be used.
TEST(UninstallerRemoval, AnUnreadableElementOfTheListRemovesNothing)
{
    // "]" ends the array there, the rest of the list following it; so does
    // a zero byte after a whole array, which no list text holds.
    for (const std::string& element : {std::string(R"({"nom":"res"})"), std::string("null"), std::string("7"),
                                       std::string(R"({"name":""})"), std::string(R"({"name":null})"), std::string("]"),
                                       std::string(R"({"name":"readme.txt"}])") + '\0' + "[{\"name\":\"x\"}"}) {
        SCOPED_TRACE(element);
        Installation installation;
        installation.SetList(std::string(R"([{"name":"calverinapp.exe"},)") + element +
                             R"(,{"name":"res"},{"name":"readme.txt"},{"name":"uninstall.exe"},)"
                             R"({"name":"uninstall.dat"}])");
        HWND window = StartRelocated(installation);
        ASSERT_NE(window, nullptr);
        WindowProcess uninstaller(window);
        EXPECT_TRUE(StartRemoval(window, [&] { return BoxShows() || !installation.Exists(L"calverinapp.exe"); }));
        const std::wstring text = TakeMessageBoxText();
        EXPECT_NE(text.find(L"uninstall.dat"), std::wstring::npos) << WideToUtf8(text);
        EXPECT_NE(text.find(L"没有删除任何文件"), std::wstring::npos) << WideToUtf8(text);
        EXPECT_EQ(ClickUntilExit(window, kCloseButton, uninstaller), 0u);
        EXPECT_TRUE(installation.Untouched());
        EXPECT_TRUE(installation.Exists(L"uninstall.exe"));
    }
}

TEST(UninstallerRemoval, StartMenuFolderWithAThirdFileStays)
{
    Installation installation;
    WriteFileOf(installation.m_startMenu + L"\\third.txt", "mine");
    HWND window = StartRelocated(installation);
    ASSERT_NE(window, nullptr);
    WindowProcess uninstaller(window);
    EXPECT_TRUE(StartRemoval(window, [&] { return !installation.Exists(L"readme.txt"); }));
    WaitUntil([&] {
        Click(window, kFinishButton);
        return uninstaller.WaitForExit(100) != STILL_ACTIVE;
    });
    EXPECT_EQ(uninstaller.WaitForExit(0), 0u);
    EXPECT_FALSE(fs::exists(installation.m_startMenu + L"\\卸载Calverin.lnk"));
    EXPECT_TRUE(fs::exists(installation.m_startMenu + L"\\third.txt"));
}

TEST(UninstallerRemoval, ClosingDuringASlowStepEndsTheProgramAndLeavesTheLaterSteps)
{
    Installation installation;
    for (int folder = 0; folder < 40; ++folder) {
        for (int file = 0; file < 300; ++file)
            WriteFileOf(installation.m_install + L"big\\" + std::to_wstring(folder) + L"\\" + std::to_wstring(file),
                        "x");
    }
    installation.SetList(R"([{"name":"big"},{"name":"readme.txt"}])");
    HWND window = StartRelocated(installation);
    ASSERT_NE(window, nullptr);
    WindowProcess uninstaller(window);
    const auto foldersLeft = [&] {
        const fs::path big = installation.m_install + L"big";
        return fs::exists(big) ? std::distance(fs::directory_iterator(big), fs::directory_iterator()) : 0;
    };
    ASSERT_TRUE(StartRemoval(window, [&] { return foldersLeft() < 40; }));
    EXPECT_TRUE(WaitUntil([&] {
        Click(window, kCloseButton);
        return uninstaller.WaitForExit(100) != STILL_ACTIVE;
    }));
    EXPECT_EQ(uninstaller.WaitForExit(), 0u);
    // Stopped inside the tree: the next entry and the later steps never ran.
    EXPECT_GT(foldersLeft(), 0);
    EXPECT_TRUE(installation.Exists(L"readme.txt"));
    EXPECT_TRUE(installation.EntryExists());
    EXPECT_TRUE(installation.ClientKeyExists());
    EXPECT_TRUE(fs::exists(installation.m_startMenu + L"\\卸载Calverin.lnk"));
}

namespace {

// The bar's filled width as the screen shows it: the pixels of its colour
// ("ffeebe22") along its middle row; 0 where no bar shows (another page).
int BarWidthOnScreen(HWND window)
{
    RECT frame = {};
    GetWindowRect(window, &frame);
    constexpr int kTrackWidth = 420;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP row = CreateCompatibleBitmap(screen, kTrackWidth, 1);
    HGDIOBJ previous = SelectObject(memory, row);
    // The track lies at (58, 259) of the pages, which begin at (10, 40).
    BitBlt(memory, 0, 0, kTrackWidth, 1, screen, frame.left + 68, frame.top + 300, SRCCOPY);
    int width = 0;
    for (int x = 0; x < kTrackWidth; ++x) {
        const COLORREF c = GetPixel(memory, x, 0);
        if (GetRValue(c) > 200 && GetGValue(c) > 150 && GetBValue(c) < 80)
            width = x + 1;
    }
    SelectObject(memory, previous);
    DeleteObject(row);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return width;
}

// Samples the bar every few milliseconds from the click on "狠心卸载" until
// it has been full and is gone again (page 2), calling check with each
// width; the widths seen, in order, without repeats.
std::vector<int> SampleBar(HWND window, const std::function<void(int)>& check)
{
    // Other tests' windows share the screen, and without a window manager a
    // window that appears later lies above even a topmost one: a window
    // passing over the bar cut its width short now and then. The screen's
    // bottom-right corner is where no other test puts a window.
    RECT frame = {};
    GetWindowRect(window, &frame);
    SetWindowPos(window, HWND_TOPMOST, GetSystemMetrics(SM_CXSCREEN) - (frame.right - frame.left),
                 GetSystemMetrics(SM_CYSCREEN) - (frame.bottom - frame.top), 0, 0, SWP_NOSIZE);
    std::vector<int> widths;
    bool full = false;
    const ULONGLONG deadline = GetTickCount64() + 120000;
    while (GetTickCount64() < deadline) {
        if (widths.empty())
            Click(window, kUninstallButton);
        const int width = BarWidthOnScreen(window);
        check(width);
        full |= width == 411;
        if (width != 0 && (widths.empty() || widths.back() != width))
            widths.push_back(width);
        if (full && width == 0)
            break;
        Sleep(3);
    }
    return widths;
}

}  // namespace

TEST(UninstallerProgress, TheBarOnlyGrowsAndIsFullBeforeTheLastPage)
{
    // A removal of almost no time still runs the bar through its steps.
    Installation installation;
    HWND window = StartRelocated(installation);
    ASSERT_NE(window, nullptr);
    WindowProcess uninstaller(window);
    const std::vector<int> widths = SampleBar(window, [](int) {});
    ASSERT_FALSE(widths.empty());
    EXPECT_TRUE(std::is_sorted(widths.begin(), widths.end()));
    EXPECT_GE(widths.front(), 30);
    EXPECT_EQ(widths.back(), 411);
    EXPECT_GE(widths.size(), 10u);
    EXPECT_EQ(ClickUntilExit(window, kFinishButton, uninstaller), 0u);

    // A slow first step holds the bar at 51 % (210 of 411) until its files
    // are gone.
    Installation slow;
    for (int folder = 0; folder < 40; ++folder) {
        for (int file = 0; file < 150; ++file)
            WriteFileOf(slow.m_install + L"big\\" + std::to_wstring(folder) + L"\\" + std::to_wstring(file), "x");
    }
    slow.SetList(R"([{"name":"big"}])");
    window = StartRelocated(slow);
    ASSERT_NE(window, nullptr);
    WindowProcess slowUninstaller(window);
    bool heldWhileFilesLeft = false;
    const std::vector<int> slowWidths = SampleBar(window, [&](int width) {
        const bool filesLeft = slow.Exists(L"big");
        heldWhileFilesLeft |= width == 210 && filesLeft;
        // The flag comes after the deletion, so a wider bar means the files
        // were gone already.
        if (width > 210) {
            EXPECT_FALSE(filesLeft) << width;
        }
    });
    EXPECT_TRUE(heldWhileFilesLeft);
    EXPECT_TRUE(std::is_sorted(slowWidths.begin(), slowWidths.end()));
    EXPECT_EQ(slowWidths.empty() ? 0 : slowWidths.back(), 411);
    EXPECT_EQ(ClickUntilExit(window, kFinishButton, slowUninstaller), 0u);
}

TEST(UninstallerWindow, ButtonsKeysAndSecondStarts)
{
    Installation installation;
    HWND window = StartRelocated(installation);
    ASSERT_NE(window, nullptr);
    WindowProcess uninstaller(window);

    // Once the first paint has laid the skin out.
    EXPECT_TRUE(WaitUntil([&] {
        return HitTest(window, kCloseButton) == HTCLIENT && HitTest(window, kMinButton) == HTCLIENT &&
               HitTest(window, kUninstallButton) == HTCLIENT;
    }));
    EXPECT_EQ(HitTest(window, kVersionLabel), HTCAPTION);
    HMODULE program = LoadLibraryExW(uninstaller.ImagePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    EXPECT_NE(FindResourceW(program, MAKEINTRESOURCEW(101), RT_GROUP_ICON), nullptr);
    EXPECT_NE(FindResourceW(program, MAKEINTRESOURCEW(109), L"ZIPRES"), nullptr);
    FreeLibrary(program);

    // Enter on a button focused by Tab starts nothing.
    for (int tab = 0; tab < 3; ++tab) {
        PostMessageW(window, WM_KEYDOWN, VK_TAB, 0);
        PostMessageW(window, WM_KEYUP, VK_TAB, 0);
        PostMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
        PostMessageW(window, WM_CHAR, VK_RETURN, 0);
        PostMessageW(window, WM_KEYUP, VK_RETURN, 0);
    }
    Sleep(1500);
    EXPECT_TRUE(installation.Untouched());
    EXPECT_EQ(uninstaller.WaitForExit(0), STILL_ACTIVE);

    EXPECT_TRUE(WaitUntil([&] {
        Click(window, kMinButton);
        return WaitUntil([&] { return IsIconic(window) != FALSE; }, 200);
    }));

    // Alt+F4 hides; a second start from the install folder shows it again and
    // ends, as does one of the copy itself.
    PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(window); }));
    EXPECT_EQ(installation.RunFromInstall(), 0u);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(window) && !IsIconic(window); }));
    PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(window); }));
    EXPECT_EQ(installation.Run(uninstaller.ImagePath(), installation.m_temp.c_str()), 0u);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(window) != FALSE; }));
    EXPECT_EQ(UninstallerWindows().size(), 1u);

    EXPECT_EQ(ClickUntilExit(window, kStillUseButton, uninstaller), 0u);
    EXPECT_TRUE(installation.Untouched());
}

TEST(UninstallerWindow, TwoQuickStartsLeaveOneWindow)
{
    Installation installation;
    HANDLE first = installation.Start(installation.m_install + L"uninstall.exe", installation.m_temp.c_str());
    HANDLE second = installation.Start(installation.m_install + L"uninstall.exe", installation.m_temp.c_str());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(WaitForSingleObject(first, kLimitMs), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(second, kLimitMs), WAIT_OBJECT_0);
    CloseHandle(first);
    CloseHandle(second);
    HWND window = WaitForUninstallerWindow();
    ASSERT_NE(window, nullptr);
    // Every start has settled once only the window's own process is left.
    EXPECT_TRUE(WaitUntil([] { return CountProcesses(L"uninstall.exe") == 1; }));
    EXPECT_EQ(UninstallerWindows().size(), 1u);
    WindowProcess uninstaller(window);
    EXPECT_EQ(ClickUntilExit(window, kStillUseButton, uninstaller), 0u);
}

TEST(UninstallerProgram, CarriesNoNetworkCode)
{
    const std::string uninstaller = ScratchFolder::ReadFile(BuildTreePath(L"uninstaller\\uninstall.exe"));
    const std::string client = ScratchFolder::ReadFile(BuildTreePath(L"client\\calverinapp.exe"));
    ASSERT_FALSE(uninstaller.empty());
    // The client shows that the search finds them where they are.
    for (const char* marker : {"libcurl", "OpenSSL "}) {
        SCOPED_TRACE(marker);
        EXPECT_NE(client.find(marker), std::string::npos);
        EXPECT_EQ(uninstaller.find(marker), std::string::npos);
    }
}

namespace {

// Every file below the folder, relative to it, with its content; links as
// entries, never entered; the uninstaller's TEMP left out.
std::vector<std::string> FilesBelow(const std::wstring& folder)
{
    std::vector<std::string> files;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        const std::string relative = WideToUtf8(fs::relative(it->path(), folder).generic_wstring());
        if (relative == "temp") {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_symlink() || !it->is_directory())
            files.push_back(relative + "=" + ScratchFolder::ReadFile(it->path().wstring()));
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The installation moved to the folder "Moved" beside it; its folder ending with "\".
std::wstring MoveInstallation(Installation& installation)
{
    const std::wstring moved = installation.m_scratch.File(L"Moved\\");
    EXPECT_TRUE(MoveFileW(installation.m_install.substr(0, installation.m_install.size() - 1).c_str(),
                          moved.substr(0, moved.size() - 1).c_str()));
    return moved;
}

bool IsRelocatedCopy(const std::wstring& folder)
{
    return fs::path(folder).parent_path().filename().wstring().rfind(L"CalverinUninstall-", 0) == 0;
}

// The copy folder under TEMP of a start that found the install folder on a
// volume the system could not name: what it wrote of its origin has the
// folder's index and no volume, beside the copy folder that it made. Its
// folder, ending with "\".
std::wstring CopyOfAnUnnamedVolume(Installation& installation)
{
    FileIdentity identity;
    EXPECT_TRUE(IdentityOf(installation.m_install, identity));
    const std::wstring copy =
        installation.m_temp + L"\\CalverinUninstall-" + std::to_wstring(EndedProcessId()) + L"-0\\";
    MakeFoldersOf(copy);
    FileIdentity made;
    EXPECT_TRUE(IdentityOf(copy, made));
    for (const wchar_t* file : {L"uninstall.exe", L"uninstall.dat"})
        EXPECT_TRUE(CopyFileW((installation.m_install + file).c_str(), (copy + file).c_str(), FALSE));
    WriteFileOf(copy + L"uninstall.origin",
                "0 " + std::to_string(identity.indexHigh) + " " + std::to_string(identity.indexLow) + "\n" +
                    std::to_string(made.volume) + " " + std::to_string(made.indexHigh) + " " +
                    std::to_string(made.indexLow) + "\n" + WideToUtf8(installation.m_install));
    return copy;
}

}  // namespace

// The uninstaller removes only the installation it belongs to: started from
// any other copy than the one in the entry's folder, it deletes nothing,
// ends no client, keeps the entry and the shortcuts, and says why as far as
// it knows it: a folder that is gone, a folder that is another, a folder
// whose sameness cannot be told.
TEST(UninstallerRemoval, AnUninstallerNotOfTheEntrysFolderDeletesNothing)
{
    struct Case
    {
        const char* situation;
        // Returns the folder (ending with "\") whose uninstall.exe the user runs.
        std::function<std::wstring(Installation&)> prepare;
        const wchar_t* says;
        // The box sends the user to the entry's folder's uninstall.exe: only where there is one.
        bool sendsToTheEntrysFolder;
    };
    const Case cases[] = {
        {"the client's folder was moved", MoveInstallation, L"已不存在", false},
        {"the old place now holds the user's folder with the same names",
         [](Installation& i) {
             const std::wstring moved = MoveInstallation(i);
             WriteFileOf(i.m_install + L"readme.txt", "the user's");
             WriteFileOf(i.m_install + L"res\\skin.dat", "the user's");
             WriteFileOf(i.m_install + L"calverinapp.exe", "the user's");
             return moved;
         },
         L"不是同一目录", false},
        {"another installation's uninstaller",
         [](Installation& i) {
             const std::wstring other = i.m_scratch.File(L"Other\\");
             for (const wchar_t* file : {L"uninstall.exe", L"uninstall.dat", L"calverinapp.exe", L"readme.txt",
                                         L"res\\skin.dat", L"res\\deep\\a.png"}) {
                 MakeFoldersOf(other + file);
                 EXPECT_TRUE(CopyFileW((i.m_install + file).c_str(), (other + file).c_str(), FALSE));
             }
             return other;
         },
         L"不是同一目录", true},
        {"the entry's own folder on a volume that could not be named", CopyOfAnUnnamedVolume, L"无法确认", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        Installation installation;
        const std::wstring ran = c.prepare(installation);
        // The clients of both folders run; neither is the removal's to end.
        std::vector<std::unique_ptr<HeldProcess>> clients;
        for (const std::wstring& folder : {ran, installation.m_install}) {
            if (fs::exists(folder) && !IsRelocatedCopy(folder))
                clients.push_back(std::make_unique<HeldProcess>(folder + L"calverinapp.exe"));
        }
        const std::vector<std::string> before = FilesBelow(installation.m_scratch.File(L""));
        const HANDLE started = installation.Start(ran + L"uninstall.exe", installation.m_temp.c_str());
        ASSERT_NE(started, nullptr);
        CloseHandle(started);
        HWND window = WaitForUninstallerWindow();
        ASSERT_NE(window, nullptr);
        WindowProcess uninstaller(window);
        EXPECT_TRUE(StartRemoval(window, BoxShows));
        const std::wstring text = TakeMessageBoxText();
        EXPECT_NE(text.find(L"没有删除任何文件"), std::wstring::npos) << WideToUtf8(text);
        EXPECT_NE(text.find(c.says), std::wstring::npos) << WideToUtf8(text);
        const std::wstring from = IsRelocatedCopy(ran) ? installation.m_install : ran;
        EXPECT_NE(text.find(L"【" + from + L"】"), std::wstring::npos) << WideToUtf8(text);
        EXPECT_EQ(text.find(L"请运行【" + installation.m_install + L"】中的uninstall.exe") != std::wstring::npos,
                  c.sendsToTheEntrysFolder)
            << WideToUtf8(text);
        EXPECT_EQ(ClickUntilExit(window, kCloseButton, uninstaller), 0u);
        for (const auto& client : clients)
            EXPECT_TRUE(client->Running());
        EXPECT_EQ(FilesBelow(installation.m_scratch.File(L"")), before);
        EXPECT_TRUE(installation.EntryExists());
        EXPECT_TRUE(installation.ClientKeyExists());
        EXPECT_TRUE(fs::exists(installation.m_startMenu + L"\\卸载Calverin.lnk"));
    }
}

// The entry may name the folder that the uninstaller came from by another
// road than the one it was started by: it is still that folder, and its
// listed files go. A road through a drive whose volume the system cannot
// name (a drive letter made while Wine runs) tells only the folder's index,
// which a folder of another volume may have too: nothing goes, and the entry
// stays.
TEST(UninstallerRemoval, AnEntryNamingTheSameFolderByAnotherRoadRemovesIt)
{
    for (const bool byLetter : {false, true}) {
        SCOPED_TRACE(byLetter ? "a drive letter of an unnamed volume" : "the administrative share");
        Installation installation;
        // A drive's root is never an install folder: the letter names the folder holding it.
        const PrefixRoad road =
            byLetter ? PrefixRoad::DriveLetter(installation.m_scratch.File(L"")) : PrefixRoad::AdminShare(L"localhost");
        ASSERT_FALSE(road.Root().empty());
        const std::wstring folder = road.Root() + (byLetter ? L"Calverin\\" : installation.m_install.substr(3));
        FileIdentity byRoad;
        ASSERT_TRUE(IdentityOf(folder, byRoad));
        // Wine names a letter's volume only once its drive list has caught
        // up, and each process asks it anew: where the uninstaller finds it
        // named, the letter is the same folder by a certain road and removes.
        if (!byLetter)
            ASSERT_NE(byRoad.volume, 0u) << "the share's volume is named";
        SetTextValue(HKEY_LOCAL_MACHINE, kUninstallEntryKey, KEY_WOW64_32KEY, L"UninstallString",
                     L"\"" + folder + L"uninstall.exe\"");
        HWND window = StartRelocated(installation);
        ASSERT_NE(window, nullptr);
        WindowProcess uninstaller(window);
        EXPECT_TRUE(StartRemoval(window, [&] { return !installation.Exists(L"readme.txt") || BoxShows(); }));
        if (byLetter && BoxShows()) {
            const std::wstring text = TakeMessageBoxText();
            EXPECT_NE(text.find(L"没有删除任何文件"), std::wstring::npos) << WideToUtf8(text);
            EXPECT_EQ(ClickUntilExit(window, kCloseButton, uninstaller), 0u);
            EXPECT_TRUE(installation.Exists(L"readme.txt"));
            EXPECT_TRUE(installation.Exists(L"res"));
            EXPECT_TRUE(installation.EntryExists());
            continue;
        }
        if (BoxShows()) {
            ADD_FAILURE() << WideToUtf8(TakeMessageBoxText());
            EXPECT_EQ(ClickUntilExit(window, kCloseButton, uninstaller), 0u);
            continue;
        }
        EXPECT_EQ(ClickUntilExit(window, kFinishButton, uninstaller), 0u);
        EXPECT_FALSE(installation.Exists(L"readme.txt"));
        EXPECT_FALSE(installation.Exists(L"res"));
        EXPECT_TRUE(installation.Exists(L"user\\saved.cfg"));
        EXPECT_FALSE(installation.EntryExists());
    }
}

// Listed files that the removal skipped because a link the user made leads
// to them are still there: the removal says so instead of "卸载成功", and the
// entry stays.
TEST(UninstallerRemoval, ListedFilesBehindALinkAreToldAsLeft)
{
    Installation installation;
    ScratchFolder elsewhere;
    WriteFileOf(elsewhere.File(L"res\\skin.dat"), "the user's");
    WriteFileOf(elsewhere.File(L"res\\deep\\a.png"), "the user's");
    ASSERT_TRUE(fs::remove_all(installation.m_install + L"res") > 0);
    ASSERT_TRUE(installation.m_scratch.LinkOnHost(L"Calverin\\res", HostPathOf(elsewhere.File(L"res"))));
    installation.SetList(R"([{"name":"calverinapp.exe"},{"name":"res\\skin.dat"},{"name":"res\\deep\\a.png"},)"
                         R"({"name":"readme.txt"},{"name":"uninstall.exe"},{"name":"uninstall.dat"}])");
    HWND window = StartRelocated(installation);
    ASSERT_NE(window, nullptr);
    WindowProcess uninstaller(window);
    EXPECT_TRUE(StartRemoval(window, BoxShows));
    const std::wstring text = TakeMessageBoxText();
    for (const wchar_t* left : {L"res\\skin.dat", L"res\\deep\\a.png"})
        EXPECT_NE(text.find(installation.m_install + left), std::wstring::npos) << WideToUtf8(text);
    EXPECT_EQ(ClickUntilExit(window, kCloseButton, uninstaller), 0u);
    EXPECT_FALSE(installation.Exists(L"readme.txt"));
    EXPECT_EQ(ScratchFolder::ReadFile(elsewhere.File(L"res\\skin.dat")), "the user's");
    EXPECT_EQ(ScratchFolder::ReadFile(elsewhere.File(L"res\\deep\\a.png")), "the user's");
    EXPECT_TRUE(installation.EntryExists());
}

namespace {

// The entry's key may be read but not deleted while the object lives.
class UndeletableEntry
{
public:
    UndeletableEntry() { m_set = SetAccess(KEY_READ | WRITE_DAC | READ_CONTROL); }
    ~UndeletableEntry()
    {
        if (m_set)
            SetAccess(KEY_ALL_ACCESS);
    }
    UndeletableEntry(const UndeletableEntry&) = delete;
    UndeletableEntry& operator=(const UndeletableEntry&) = delete;

    bool Set() const { return m_set; }

private:
    static bool SetAccess(DWORD access)
    {
        SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
        PSID everyone = nullptr;
        if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone))
            return false;
        alignas(DWORD) BYTE aclBytes[256] = {};
        PACL acl = reinterpret_cast<PACL>(aclBytes);
        SECURITY_DESCRIPTOR descriptor = {};
        HKEY key = nullptr;
        const bool set = InitializeAcl(acl, sizeof(aclBytes), ACL_REVISION) &&
                         AddAccessAllowedAce(acl, ACL_REVISION, access, everyone) &&
                         InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) &&
                         SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE) &&
                         RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallEntryKey, 0, WRITE_DAC | KEY_WOW64_32KEY, &key) ==
                             ERROR_SUCCESS &&
                         RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &descriptor) == ERROR_SUCCESS;
        if (key)
            RegCloseKey(key);
        FreeSid(everyone);
        return set;
    }

    bool m_set = false;
};

}  // namespace

// "卸载成功" only when the entry went too. An entry that this user may not
// delete is known before anything goes: the removal then deletes nothing
// and says so, and the uninstaller that the entry names is still there to
// be run again with the rights it needs.
TEST(UninstallerRemoval, AnEntryThatCannotBeDeletedIsToldBeforeAnythingGoes)
{
    Installation installation;
    UndeletableEntry undeletable;
    ASSERT_TRUE(undeletable.Set());
    ASSERT_FALSE(DeleteRegKeyTree(HKEY_LOCAL_MACHINE, kUninstallEntryKey, KEY_WOW64_32KEY));
    HWND window = StartRelocated(installation);
    ASSERT_NE(window, nullptr);
    WindowProcess uninstaller(window);
    EXPECT_TRUE(StartRemoval(window, BoxShows));
    const std::wstring text = TakeMessageBoxText();
    EXPECT_NE(text.find(L"卸载信息"), std::wstring::npos) << WideToUtf8(text);
    EXPECT_NE(text.find(L"没有删除任何文件"), std::wstring::npos) << WideToUtf8(text);
    EXPECT_EQ(ClickUntilExit(window, kCloseButton, uninstaller), 0u);
    EXPECT_TRUE(installation.Untouched());
    EXPECT_TRUE(installation.Exists(L"uninstall.exe"));
}

namespace {

// Sets the folder's Linux mode with chmod; false when the change did not
// show (a folder without write bits reads as read-only).
bool MakeUnlistableOnHost(const std::wstring& folder)
{
    return StartHostProgram(L"/bin/chmod", L"chmod 0 -- \"" + HostPathOf(folder) + L"\"") &&
           WaitForHost([&] { return (GetFileAttributesW(folder.c_str()) & FILE_ATTRIBUTE_READONLY) != 0; });
}

// Starts the installed uninstall.exe, with TEMP as the installation's, in a
// process that folder modes bind as they bind every user but root: the Wine
// loader run through Linux's setpriv without the capabilities by which root
// passes them (reading, listing and searching any folder), which no process
// it starts has either. TEMP goes through cmd: a Wine process started from
// Linux takes it from its registry. Wine gives back no process: the caller
// waits for the window.
bool StartBoundByModes(const Installation& installation)
{
    wchar_t loader[1024] = {};
    const DWORD length = GetEnvironmentVariableW(L"WINELOADER", loader, 1024);
    if (length == 0 || length >= 1024)
        return false;
    return StartHostProgram(L"/usr/bin/setpriv", L"setpriv --bounding-set -dac_override,-dac_read_search -- " +
                                                     std::wstring(loader) + L" cmd /c \"set TEMP=" +
                                                     installation.m_temp + L"&& " + installation.m_install +
                                                     L"uninstall.exe\"");
}

}  // namespace

// A listed file in a folder that the uninstaller cannot list (a folder of
// mode 0 here, as a deny ACL on Windows) cannot be shown gone: it stays
// told by name, the entry stays, and the rest of the list goes.
TEST(UninstallerRemoval, AListedFileInAFolderThatCannotBeListedIsToldAsLeft)
{
    Installation installation;
    WriteFileOf(installation.m_install + L"plugins\\x.dll", "x");
    installation.SetList(R"([{"name":"calverinapp.exe"},{"name":"plugins\\x.dll"},{"name":"readme.txt"},)"
                         R"({"name":"uninstall.exe"},{"name":"uninstall.dat"}])");
    ASSERT_TRUE(MakeUnlistableOnHost(installation.m_install + L"plugins"));
    ASSERT_TRUE(StartBoundByModes(installation));
    HWND window = WaitForUninstallerWindow();
    ASSERT_NE(window, nullptr);
    WindowProcess uninstaller(window);
    EXPECT_TRUE(StartRemoval(window, [&] { return BoxShows() || !installation.EntryExists(); }));
    const std::wstring text = BoxShows() ? TakeMessageBoxText() : L"no box; the entry was deleted";
    EXPECT_NE(text.find(installation.m_install + L"plugins\\x.dll"), std::wstring::npos) << WideToUtf8(text);
    EXPECT_EQ(ClickUntilExit(window, kCloseButton, uninstaller), 0u);
    EXPECT_TRUE(installation.Exists(L"plugins\\x.dll"));
    EXPECT_FALSE(installation.Exists(L"readme.txt"));
    EXPECT_TRUE(installation.EntryExists());
    EXPECT_TRUE(fs::exists(installation.m_startMenu + L"\\卸载Calverin.lnk"));
}

// A listed name ending in a dot or a blank, as an outside installer may
// write it verbatim, is not the name that Windows reaches when it is spelled
// in a path: the file of that name stays told by name, whether or not a file
// of the trimmed name is there, and the user's file of the trimmed name,
// which the spelled path reaches, stays untouched.
TEST(UninstallerRemoval, AListedNameThatWindowsTrimsIsToldAsLeftAndTouchesNothing)
{
    Installation installation;
    const std::wstring verbatim = L"\\\\?\\" + installation.m_install;
    for (const wchar_t* name : {L"readme.", L"notes "})
        WriteFileOf(verbatim + name, "listed");
    WriteFileOf(installation.m_install + L"notes", "the user's");
    installation.SetList(R"([{"name":"calverinapp.exe"},{"name":"readme."},{"name":"notes "},)"
                         R"({"name":"uninstall.exe"},{"name":"uninstall.dat"}])");
    HWND window = StartRelocated(installation);
    ASSERT_NE(window, nullptr);
    WindowProcess uninstaller(window);
    EXPECT_TRUE(StartRemoval(window, [&] { return BoxShows() || !installation.EntryExists(); }));
    const std::wstring text = BoxShows() ? TakeMessageBoxText() : L"no box; the entry was deleted";
    for (const wchar_t* name : {L"readme.", L"notes "}) {
        const size_t at = text.find(L"\n" + installation.m_install + name);
        const size_t end = at == std::wstring::npos ? at : at + 1 + installation.m_install.size() + wcslen(name);
        EXPECT_TRUE(end < text.size() && (text[end] == L'\n' || text[end] == L'|')) << WideToUtf8(text);
    }
    EXPECT_EQ(text.find(L"链接"), std::wstring::npos) << WideToUtf8(text);
    EXPECT_EQ(ClickUntilExit(window, kCloseButton, uninstaller), 0u);
    for (const wchar_t* name : {L"readme.", L"notes "})
        EXPECT_EQ(ScratchFolder::ReadFile(verbatim + name), "listed") << WideToUtf8(name);
    EXPECT_EQ(ScratchFolder::ReadFile(installation.m_install + L"notes"), "the user's");
    EXPECT_FALSE(installation.Exists(L"calverinapp.exe"));
    EXPECT_TRUE(installation.EntryExists());
}

namespace {

// The names, one by one, that the system is to move or delete at its next
// start.
std::vector<std::wstring> PendingAtRestart()
{
    HKEY key = nullptr;
    std::vector<std::wstring> names;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Control\\Session Manager", 0, KEY_QUERY_VALUE,
                      &key) != ERROR_SUCCESS)
        return names;
    DWORD bytes = 0;
    if (RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, nullptr, nullptr, &bytes) == ERROR_SUCCESS) {
        std::vector<wchar_t> value(bytes / sizeof(wchar_t) + 1);
        if (RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, nullptr,
                             reinterpret_cast<BYTE*>(value.data()), &bytes) == ERROR_SUCCESS) {
            for (const wchar_t* name = value.data(); name < value.data() + bytes / sizeof(wchar_t);
                 name += wcslen(name) + 1)
                names.emplace_back(name);
        }
    }
    RegCloseKey(key);
    return names;
}

bool AnyNames(const std::vector<std::wstring>& names, const std::wstring& part)
{
    return std::any_of(names.begin(), names.end(), [&](const std::wstring& name) {
        std::wstring upper = name;
        std::wstring wanted = part;
        CharUpperW(upper.data());
        CharUpperW(wanted.data());
        return upper.find(wanted) != std::wstring::npos;
    });
}

}  // namespace

// The copy under TEMP is known by the origin record that the start made for
// it, never by its folder's name: an installation in a folder named like a
// copy's, or one holding a record made for another folder, is an
// installation. Its uninstaller moves to a copy of its own, and "还是用吧"
// leaves the list, the program and the folder where they are, none of them
// set for deletion at the next restart, so the next start runs again.
TEST(UninstallerRelocation, AnInstallationIsNeverTakenForTheCopyByItsFolder)
{
    struct Case
    {
        const char* situation;
        const wchar_t* folder;
        bool foreignRecord;  // the folder holds an origin record made for another folder
    };
    const Case cases[] = {
        {"a folder named like a copy's", L"CalverinUninstall-4-0", false},
        {"a record made for another folder", L"Calverin", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        Installation installation(c.folder);
        if (c.foreignRecord) {
            FileIdentity install;
            FileIdentity other;
            ASSERT_TRUE(IdentityOf(installation.m_install, install));
            ASSERT_TRUE(IdentityOf(installation.m_temp, other));
            const auto numbers = [](const FileIdentity& id) {
                return std::to_string(id.volume) + " " + std::to_string(id.indexHigh) + " " +
                       std::to_string(id.indexLow) + "\n";
            };
            WriteFileOf(installation.m_install + L"uninstall.origin",
                        numbers(install) + numbers(other) + WideToUtf8(installation.m_install));
        }
        for (int start = 0; start < 2; ++start) {
            SCOPED_TRACE(start);
            HWND window = StartRelocated(installation);
            ASSERT_NE(window, nullptr);
            WindowProcess copy(window);
            EXPECT_EQ(
                _wcsicmp(fs::path(copy.ImagePath()).parent_path().parent_path().c_str(), installation.m_temp.c_str()),
                0)
                << WideToUtf8(copy.ImagePath());
            EXPECT_EQ(ClickUntilExit(window, kStillUseButton, copy), 0u);
            EXPECT_TRUE(installation.Exists(L"uninstall.dat"));
            EXPECT_TRUE(installation.Exists(L"uninstall.exe"));
            EXPECT_FALSE(AnyNames(PendingAtRestart(), installation.m_install.substr(2)));
            EXPECT_TRUE(installation.Untouched());
        }
    }
}
