// The download tasks against the reference web service: packages served from
// its file store over real HTTPS, real ZIP archives unpacked into scratch
// folders, and the results arriving on a real window that stands in for the
// main window.
#include "services/AppFolder.h"
#include "services/BuildSettings.h"
#include "services/DownloadTasks.h"
#include "services/FileUtil.h"
#include "services/InstallPlaces.h"
#include "services/Md5A.h"
#include "services/PartialPackages.h"
#include "services/ShownText.h"
#include "services/TextConvert.h"
#include "services/UnpackedEntryList.h"
#include "PrefixRoads.h"
#include "ProgramFolder.h"
#include "RecordingWnd.h"
#include "RefService.h"
#include "ScratchFolder.h"
#include "TestPaths.h"
#include "ZipWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {
CRecordingWnd* g_testMainWnd = nullptr;

const char kDemoToken[] = "5f0c2a9e7b1d4c38a6e2f9d1b0c7a345";
const char kReportPath[] = "/Box/Server/boxReport";
const char kLinkPath[] = "/Box/Game/getEncryLink";
const char kPassword[] = "s3cret-Pwd";

// Bytes that do not compress, so that a throttled transfer takes its time.
std::string NoiseBytes(size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        seed = seed * 1103515245 + 12345;
        byte = static_cast<char>(seed >> 16);
    }
    return bytes;
}

// A password-protected game package: a program, a data file in a sub-folder,
// a file whose name the packer wrote in the GBK code page ("存档/说明.txt") and
// a large stored entry (noise of the given seed) that gives the transfer its
// length.
std::string GamePackage(size_t bulkSize = 150 * 1024, unsigned bulkSeed = 7)
{
    std::vector<ZipWriterEntry> entries(4);
    entries[0].name = "game.exe";
    entries[0].data = "MZ demo program";
    entries[1].name = "data/level1.dat";
    entries[1].data = std::string(4000, 'L');
    entries[1].deflate = true;
    entries[2].name = "data/bulk.bin";
    entries[2].data = NoiseBytes(bulkSize, bulkSeed);
    entries[3].name = "\xB4\xE6\xB5\xB5/\xCB\xB5\xC3\xF7.txt";
    entries[3].data = "readme";
    for (ZipWriterEntry& entry : entries)
        entry.password = kPassword;
    return BuildZip(entries);
}

struct ServedFile
{
    std::string url;
    std::string md5;
    std::string bytes;
};

ServedFile Serve(const std::string& name, const std::string& bytes)
{
    const Json::Value answer = RefService::AddFile(name, bytes);
    return {answer["url"].asString(), answer["md5"].asString(), bytes};
}

std::string FilePath(const std::string& url) { return url.substr(url.find("/files/")); }

// The reports in arrival order as "type,operation,status,id".
std::vector<std::string> Reports()
{
    std::vector<std::string> reports;
    for (const Json::Value& entry : RefService::Journal(kReportPath))
        reports.push_back(RefService::BodyValue(entry, "report_type") + "," + RefService::BodyValue(entry, "op_type") +
                          "," + RefService::BodyValue(entry, "op_status") + "," +
                          RefService::BodyValue(entry, "object_id"));
    return reports;
}

// The GET requests of a served file.
std::vector<Json::Value> Gets(const ServedFile& file)
{
    std::vector<Json::Value> gets;
    for (const Json::Value& entry : RefService::Journal(FilePath(file.url)))
        if (entry["method"].asString() == "GET")
            gets.push_back(entry);
    return gets;
}

bool IsProgress(const ReceivedCall& call) { return call.handler.find("Progress") != std::string::npos; }

std::vector<std::string> ResultHandlers(const CallLog& calls)
{
    std::vector<std::string> names;
    for (const ReceivedCall& call : calls)
        if (!IsProgress(call))
            names.push_back(call.handler);
    return names;
}

// The text of the first call that is no progress report; empty without one.
std::wstring ResultText(const CallLog& calls)
{
    const auto result =
        std::find_if(calls.begin(), calls.end(), [](const ReceivedCall& call) { return !IsProgress(call); });
    return result != calls.end() ? result->text : std::wstring();
}

std::vector<std::string> AllHandlers(const CallLog& calls)
{
    std::vector<std::string> names;
    for (const ReceivedCall& call : calls)
        names.push_back(call.handler);
    return names;
}

size_t CountOf(const CallLog& calls, const std::string& handler)
{
    return std::count_if(calls.begin(), calls.end(), [&](const ReceivedCall& call) { return call.handler == handler; });
}

GameInfo MakeGame(const std::wstring& id, const ServedFile& file)
{
    GameInfo game;
    game.game_id = id;
    game.name = L"星海征途";
    game.file_url = file.url;
    game.file_md5 = file.md5;
    game.zip_pwd = kPassword;
    game.file_url_type = "1";
    game.cdn_url_type = "1";
    return game;
}

std::wstring ConfigValue(const wchar_t* section, const wchar_t* key)
{
    wchar_t value[512] = {};
    GetPrivateProfileStringW(section, key, L"", value, 512, g_sessionData.GetConfigIniPath().c_str());
    return value;
}

void ResetPostTicks()
{
    g_lastDownloadPostTick = 0;
    g_lastMd5PostTick = 0;
    g_lastUnzipPostTick = 0;
}

class DownloadTasksTest : public testing::Test
{
protected:
    void SetUp() override
    {
        RefService::Reset();
        g_sessionData.SetToken(kDemoToken);
        g_testMainWnd = &m_window;
        ResetPostTicks();
        ASSERT_TRUE(CreateFolderTree(DownloadFolder()));
    }
    void TearDown() override
    {
        g_testMainWnd = nullptr;
        g_sessionData.SetToken("");
        for (const std::wstring& section : m_sections)
            WritePrivateProfileStringW(section.c_str(), nullptr, nullptr, g_sessionData.GetConfigIniPath().c_str());
    }

public:
    std::wstring DownloadFolder() const { return m_scratch.File(L"download\\"); }
    std::wstring InstallFolder() const { return m_scratch.File(L"install\\"); }

    // The folders of section "game_%d" or "plugin_%d" as the main window
    // writes them before it starts a task.
    void SetFolders(const std::wstring& section, const std::wstring& path, const std::wstring& installPath)
    {
        const std::wstring ini = g_sessionData.GetConfigIniPath();
        WritePrivateProfileStringW(section.c_str(), L"path", path.c_str(), ini.c_str());
        WritePrivateProfileStringW(section.c_str(), L"install_path", installPath.c_str(), ini.c_str());
        m_sections.push_back(section);
    }

protected:
    DWORD Start(CWindowMultiThreadManager::ThreadProc worker, void* param)
    {
        const DWORD id = m_window.Threads().StartThread(worker, param);
        EXPECT_NE(id, 0u);
        return id;
    }

    // Runs the window until the worker has returned and its calls have run.
    void Finish(DWORD id)
    {
        while (m_window.Threads().GetThreadProc(id))
            m_window.WaitForCalls(SIZE_MAX, 20);
        m_window.WaitForCalls(SIZE_MAX, 50);
    }

    const CallLog& Run(CWindowMultiThreadManager::ThreadProc worker, void* param)
    {
        Finish(Start(worker, param));
        return m_calls;
    }

    const CallLog& RunGame(const GameInfo& game) { return Run(&DownloadGameThread<g_testMainWnd>, new GameInfo(game)); }

    // Downloads and installs, as the game of that id into the folder, a
    // package of "game.exe" and then the entry, served anew for each call.
    const CallLog& InstallGameWithEntry(const std::wstring& id, const std::wstring& install, const std::string& entry,
                                        const std::string& data)
    {
        RefService::Reset();
        std::vector<ZipWriterEntry> entries(2);
        entries[0].name = "game.exe";
        entries[0].data = "MZ the game";
        entries[1].name = entry;
        entries[1].data = data;
        const ServedFile package =
            Serve("games/with-entry" + std::to_string(++m_packagesWithEntry) + ".zip", BuildZip(entries));
        SetFolders(L"game_" + id, DownloadFolder(), install);
        m_calls.clear();
        return RunGame(MakeGame(id, package));
    }

    // Runs the window until a call satisfies the condition; false when the
    // worker ended first.
    bool RunUntil(DWORD id, const std::function<bool(const ReceivedCall&)>& condition)
    {
        for (;;) {
            m_window.WaitForCalls(SIZE_MAX, 20);
            if (std::any_of(m_calls.begin(), m_calls.end(), condition))
                return true;
            if (!m_window.Threads().GetThreadProc(id))
                return false;
        }
    }

    ScratchFolder m_scratch;
    ScopedProgramFolder m_programFolder;
    std::vector<std::wstring> m_sections;
    CallLog m_calls;
    CRecordingWnd m_window{&m_calls};
    int m_packagesWithEntry = 0;
};
}  // namespace

TEST_F(DownloadTasksTest, GamePackageCancelledHalfwayResumesWithARangeAndInstallsWithItsPassword)
{
    SetFolders(L"game_7", DownloadFolder(), InstallFolder());
    const ServedFile package = Serve("games/starsea.zip", GamePackage());
    const GameInfo game = MakeGame(L"7", package);
    const std::wstring localFile = DownloadFolder() + L"starsea.zip";

    // A slow transfer, cancelled as the user would once part of it is there.
    Json::Value throttle = RefService::Fault(FilePath(package.url), "throttle");
    throttle["rate"] = 48 * 1024;
    RefService::AddFault(throttle);
    const DWORD first = Start(&DownloadGameThread<g_testMainWnd>, new GameInfo(game));
    ASSERT_TRUE(RunUntil(first, [](const ReceivedCall& call) { return IsProgress(call) && call.progress.done > 0; }));
    EXPECT_EQ(g_sessionData.GetTaskCount(), 1u);
    {
        const TaskFlagRef flag = g_sessionData.FindTaskFlag(first);
        EXPECT_TRUE(flag);
        flag.Clear();
    }
    Finish(first);

    for (const ReceivedCall& call : m_calls) {
        EXPECT_EQ(call.handler, "OnGameDownloadProgress");
        EXPECT_EQ(call.itemId, L"7");
        EXPECT_EQ(call.progress.kind, 1);
        EXPECT_EQ(call.progress.thread_id, first);
        EXPECT_EQ(call.progress.total, package.bytes.size());
    }
    EXPECT_EQ(g_sessionData.GetTaskCount(), 0u);
    EXPECT_EQ(Reports(), (std::vector<std::string>{"1,2,0,7"}));
    const std::string partial = ScratchFolder::ReadFile(localFile);
    ASSERT_GT(partial.size(), 0u);
    ASSERT_LT(partial.size(), package.bytes.size());
    EXPECT_EQ(partial, package.bytes.substr(0, partial.size()));
    EXPECT_EQ(RefService::Journal(kLinkPath).size(), 1u);
    // The client knows the partial package as its own: where, and how large.
    EXPECT_EQ(ConfigValue(L"game_7", L"partial_folder"), DownloadFolder());
    EXPECT_EQ(ConfigValue(L"game_7", L"partial_name"), L"starsea.zip");
    EXPECT_EQ(ConfigValue(L"game_7", L"partial_size"), std::to_wstring(partial.size()));

    // Started again: the rest of the file only, then the check and the unpacking.
    RefService::Reset();
    Serve("games/starsea.zip", package.bytes);
    ResetPostTicks();
    m_calls.clear();
    const CallLog& calls = RunGame(game);

    const std::vector<Json::Value> gets = Gets(package);
    ASSERT_EQ(gets.size(), 1u);
    EXPECT_EQ(RefService::Header(gets[0], "Range"), "bytes=" + std::to_string(partial.size()) + "-");
    EXPECT_EQ(ScratchFolder::ReadFile(localFile), package.bytes);
    EXPECT_EQ(AllHandlers(calls),
              (std::vector<std::string>{"OnGameDownloadProgress", "OnGameDownloadDone", "OnGameVerifyProgress",
                                        "OnGameVerifyDone", "OnGameUnzipProgress", "OnGameInstallDone"}));
    for (const ReceivedCall& call : calls)
        EXPECT_EQ(call.itemId, L"7") << call.handler;
    EXPECT_FALSE(calls[3].hasText);
    EXPECT_FALSE(calls[5].hasText);

    EXPECT_EQ(ScratchFolder::ReadFile(InstallFolder() + L"game.exe"), "MZ demo program");
    EXPECT_EQ(ScratchFolder::ReadFile(InstallFolder() + L"data\\level1.dat"), std::string(4000, 'L'));
    EXPECT_EQ(ScratchFolder::ReadFile(InstallFolder() + L"data\\bulk.bin").size(), 150u * 1024);
    EXPECT_EQ(ScratchFolder::ReadFile(InstallFolder() + L"存档\\说明.txt"), "readme");
    // The game's install folder knows what the game put there.
    UnpackedEntries listed;
    ASSERT_EQ(ReadEntryList(EntryListPath(InstallFolder(), 7), listed), EntryListState::kRead);
    EXPECT_EQ(listed.files,
              (std::vector<std::wstring>{L"game.exe", L"data\\level1.dat", L"data\\bulk.bin", L"存档\\说明.txt"}));
    EXPECT_EQ(listed.folders, (std::vector<std::wstring>{L"data", L"存档"}));
    // A good download and a good digest are not reported; a good installation is.
    EXPECT_EQ(Reports(), (std::vector<std::string>{"1,2,0,7", "1,4,1,7"}));
    EXPECT_EQ(RefService::BodyValue(RefService::Journal(kReportPath)[1], "token"), kDemoToken);
    // A complete package is no partial one any more.
    EXPECT_EQ(ConfigValue(L"game_7", L"partial_name"), L"");
    const Json::Value links = RefService::Journal(kLinkPath);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(RefService::BodyValue(links[0], "cdn_url_type"), "1");
    EXPECT_EQ(g_sessionData.GetTaskCount(), 0u);
}

// A download that ends before its first byte came (the user's cancel, the
// window going at the exit, a connection reset after the headers) leaves
// nothing in the way of the next: no file of the package's name that no
// record names. The next download fetches the package whole and installs it.
TEST_F(DownloadTasksTest, ADownloadEndedBeforeItsFirstByteLeavesNothingInTheWayOfTheNext)
{
    enum class Road
    {
        kCancel,
        kWindowGoes,
        kReset,
    };
    const struct
    {
        const char* what;
        Road road;
        std::vector<std::string> results;
    } cases[] = {
        {"cancel", Road::kCancel, {}},
        {"window goes", Road::kWindowGoes, {}},
        {"reset after the headers", Road::kReset, {"OnGameDownloadFailed"}},
    };
    const std::string bytes = GamePackage(20 * 1024);
    const std::wstring localFile = DownloadFolder() + L"firstbyte.zip";
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RefService::Reset();
        ResetPostTicks();
        m_calls.clear();
        SetFolders(L"game_47", DownloadFolder(), m_scratch.File(L"firstbyte" + std::to_wstring(++index) + L"\\"));
        const ServedFile package = Serve("games/firstbyte.zip", bytes);
        RefService::AddFault(RefService::Fault(FilePath(package.url), c.road == Road::kReset ? "reset" : "stall"));
        const GameInfo game = MakeGame(L"47", package);
        // The headers of the package's answer came; its body does not.
        const auto waitForTheTransfer = [&package](CRecordingWnd& window) {
            while (Gets(package).empty())
                window.WaitForCalls(SIZE_MAX, 50);
            window.WaitForCalls(SIZE_MAX, 500);
        };

        if (c.road == Road::kWindowGoes) {
            CallLog ending;
            CRecordingWnd window(&ending);
            g_testMainWnd = &window;
            ASSERT_NE(window.Threads().StartThread(&DownloadGameThread<g_testMainWnd>, new GameInfo(game)), 0u);
            waitForTheTransfer(window);
            EXPECT_TRUE(window.Threads().TerminateAll(20000));
            g_testMainWnd = &m_window;
            EXPECT_TRUE(ResultHandlers(ending).empty());
        } else {
            const DWORD id = Start(&DownloadGameThread<g_testMainWnd>, new GameInfo(game));
            if (c.road == Road::kCancel) {
                waitForTheTransfer(m_window);
                g_sessionData.FindTaskFlag(id).Clear();
            }
            Finish(id);
        }
        EXPECT_EQ(ResultHandlers(m_calls), c.results);
        EXPECT_FALSE(FileExists(localFile)) << "nothing came, and nothing stays";
        EXPECT_EQ(ConfigValue(L"game_47", L"partial_name"), L"");

        RefService::ClearFaults();
        m_calls.clear();
        const CallLog& next = RunGame(game);
        EXPECT_EQ(ResultHandlers(next),
                  (std::vector<std::string>{"OnGameDownloadDone", "OnGameVerifyDone", "OnGameInstallDone"}))
            << WideToUtf8(ResultText(next));
        EXPECT_TRUE(ScratchFolder::ReadFile(localFile) == bytes);
        DeleteFileW(localFile.c_str());
    }
}

// Another program may hold the package at the transfer's end, letting it be
// deleted but not read (a scanner, an archive viewer): a size that cannot be
// read is not an empty file, and the bytes already fetched stay recorded.
TEST_F(DownloadTasksTest, APackageThatCannotBeReadAtTheTransfersEndIsNotTakenForEmpty)
{
    const std::wstring localFile = DownloadFolder() + L"held.zip";
    const std::string fetched(4096, 'x');
    NoteTransferStart(L"game_58", DownloadFolder(), localFile, 16384, "");
    FILE* file = _wfopen(localFile.c_str(), L"ab");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(fwrite(fetched.data(), 1, fetched.size(), file), fetched.size());
    fclose(file);
    const HANDLE holder = CreateFileW(localFile.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);

    NoteFetchedPackage(L"game_58", DownloadFolder(), localFile, false);
    CloseHandle(holder);

    EXPECT_TRUE(ScratchFolder::ReadFile(localFile) == fetched) << "the fetched part went";
    EXPECT_EQ(ConfigValue(L"game_58", L"partial_name"), L"held.zip");
    DeleteFileW(localFile.c_str());
}

// The package's name may be a link to a file elsewhere, which Wine deletes
// when asked to delete the link: a transfer that ended before its first byte
// deletes nothing through it, even where the file it leads to is empty.
TEST_F(DownloadTasksTest, AnEmptyPackageThatIsALinkTakesNothingElsewhereWithIt)
{
    ScratchFolder elsewhere;
    const std::wstring target = elsewhere.File(L"empty.lock");
    const HANDLE made = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(made, INVALID_HANDLE_VALUE);
    CloseHandle(made);
    const std::wstring localFile = DownloadFolder() + L"linked.zip";
    ASSERT_TRUE(m_scratch.LinkOnHost(L"download\\linked.zip", HostPathOf(target)));
    NoteTransferStart(L"game_59", DownloadFolder(), localFile, 16384, "");

    NoteFetchedPackage(L"game_59", DownloadFolder(), localFile, false);

    EXPECT_TRUE(FileExists(target)) << "the empty file that the link leads to went";
    std::filesystem::remove(std::filesystem::path(target));
}

// A server that answers a range with the whole file, or refuses it with 416
// as if it lay beyond the file, would refuse every resume of the partial
// file; the task starts the file over in the same attempt.
TEST_F(DownloadTasksTest, PartialPackageThatTheServerWillNotResumeIsFetchedWholeAgain)
{
    SetFolders(L"game_8", DownloadFolder(), InstallFolder());
    const std::string bytes = GamePackage();
    for (const char* kind : {"ignore_range", "range_416", "range_416_bare"}) {
        SCOPED_TRACE(kind);
        RefService::Reset();
        ResetPostTicks();
        m_calls.clear();
        const ServedFile package = Serve("games/longwen.zip", bytes);
        const std::string partial = package.bytes.substr(0, package.bytes.size() / 3);
        const std::wstring localFile = m_scratch.WriteFile(L"download\\longwen.zip", partial);
        NoteFetchedPackage(L"game_8", DownloadFolder(), localFile, false);
        RefService::AddFault(RefService::Fault(FilePath(package.url), kind));

        const CallLog& calls = RunGame(MakeGame(L"8", package));

        EXPECT_EQ(ResultHandlers(calls),
                  (std::vector<std::string>{"OnGameDownloadDone", "OnGameVerifyDone", "OnGameInstallDone"}));
        EXPECT_TRUE(ScratchFolder::ReadFile(localFile) == package.bytes);
        const std::vector<Json::Value> gets = Gets(package);
        ASSERT_EQ(gets.size(), 2u);
        EXPECT_EQ(RefService::Header(gets[0], "Range"), "bytes=" + std::to_string(partial.size()) + "-");
        EXPECT_EQ(RefService::Header(gets[1], "Range"), "");
        for (const ReceivedCall& call : calls) {
            if (call.handler == "OnGameDownloadProgress") {
                EXPECT_LE(call.progress.done, package.bytes.size());
            }
        }
        EXPECT_EQ(Reports(), (std::vector<std::string>{"1,2,0,8", "1,4,1,8"}));
        EXPECT_EQ(ScratchFolder::ReadFile(InstallFolder() + L"game.exe"), "MZ demo program");
    }
}

// A resume that the server answers with less than the file (a 200 as long as
// the part on disk, which libcurl takes for "already complete", or a 206 that
// stops short) is a broken transfer, not a package to check: the task fails
// as a download, keeps what it has, and the next start resumes from there.
TEST_F(DownloadTasksTest, ResumeAnsweredShortFailsTheDownloadAndTheNextStartCompletesIt)
{
    SetFolders(L"game_9", DownloadFolder(), InstallFolder());
    const std::string bytes = GamePackage();
    for (const char* kind : {"range_short_200", "range_short_206"}) {
        SCOPED_TRACE(kind);
        RefService::Reset();
        ResetPostTicks();
        m_calls.clear();
        const ServedFile package = Serve("games/duanxu.zip", bytes);
        const std::string partial = package.bytes.substr(0, package.bytes.size() / 3);
        const std::wstring localFile = m_scratch.WriteFile(L"download\\duanxu.zip", partial);
        NoteFetchedPackage(L"game_9", DownloadFolder(), localFile, false);
        RefService::AddFault(RefService::Fault(FilePath(package.url), kind));
        const GameInfo game = MakeGame(L"9", package);

        const CallLog& failed = RunGame(game);

        EXPECT_EQ(ResultHandlers(failed), (std::vector<std::string>{"OnGameDownloadFailed"}));
        ASSERT_FALSE(failed.empty());
        EXPECT_EQ(failed.back().text, L"下载出错！");
        EXPECT_EQ(Reports(), (std::vector<std::string>{"1,2,0,9", "1,2,2,9"}));
        const std::string kept = ScratchFolder::ReadFile(localFile);
        ASSERT_GE(kept.size(), partial.size());
        ASSERT_LT(kept.size(), package.bytes.size());
        EXPECT_TRUE(kept == package.bytes.substr(0, kept.size()));

        RefService::Reset();
        Serve("games/duanxu.zip", bytes);
        ResetPostTicks();
        m_calls.clear();
        const CallLog& completed = RunGame(game);

        EXPECT_EQ(ResultHandlers(completed),
                  (std::vector<std::string>{"OnGameDownloadDone", "OnGameVerifyDone", "OnGameInstallDone"}));
        const std::vector<Json::Value> gets = Gets(package);
        ASSERT_EQ(gets.size(), 1u);
        EXPECT_EQ(RefService::Header(gets[0], "Range"), "bytes=" + std::to_string(kept.size()) + "-");
        EXPECT_TRUE(ScratchFolder::ReadFile(localFile) == package.bytes);
    }
}

// Each way a game task can fail ends in that failure's handler with its text,
// never in a success call, and sends the failure's report (none for the
// address and the size probe).
TEST_F(DownloadTasksTest, EveryFailureEndsInItsHandlerWithItsText)
{
    const std::string goodPackage = GamePackage(20 * 1024);
    const std::string kDamagedList = "{\"files\":[\"game.e";
    struct Case
    {
        const char* what;
        std::function<GameInfo(DownloadTasksTest&)> arrange;
        const char* handler;
        const wchar_t* text;  // null: no message; a text ending in "【": what the message begins with
        std::vector<std::string> reports;
    };
    const std::vector<Case> cases = {
        {"digest differs",
         [&](DownloadTasksTest&) {
             GameInfo game = MakeGame(L"21", Serve("a.zip", goodPackage));
             game.file_md5 = CMd5A().GetStringMd5("something else");
             return game;
         },
         "OnGameVerifyFailed",
         L"校验失败！",
         {"1,2,0,21", "1,3,2,21"}},
        {"package missing (404)",
         [&](DownloadTasksTest&) {
             ServedFile missing{std::string("https://") + CALVERIN_API_HOST + "/files/missing.zip", "", ""};
             return MakeGame(L"21", missing);
         },
         "OnGameDownloadFailed",
         L"文件大小获取失败！",
         {"1,2,0,21"}},
        {"package of size 0",
         [&](DownloadTasksTest&) { return MakeGame(L"21", Serve("empty.zip", "")); },
         "OnGameDownloadFailed",
         L"文件大小获取失败！",
         {"1,2,0,21"}},
        {"download address refused",
         [&](DownloadTasksTest&) {
             g_sessionData.SetToken("ffffffffffffffffffffffffffffffff");
             return MakeGame(L"21", Serve("a.zip", goodPackage));
         },
         "OnGameDownloadFailed",
         nullptr,
         {"1,2,0,21"}},
        {"transfer cut off",
         [&](DownloadTasksTest&) {
             const ServedFile file = Serve("a.zip", goodPackage);
             RefService::AddFault(RefService::Fault(FilePath(file.url), "truncate"));
             return MakeGame(L"21", file);
         },
         "OnGameDownloadFailed",
         L"下载出错！",
         {"1,2,0,21", "1,2,2,21"}},
        {"server error on the transfer",
         [&](DownloadTasksTest&) {
             const ServedFile file = Serve("a.zip", goodPackage);
             // The size probe goes through; the transfer meets the error.
             Json::Value pass = RefService::Fault(FilePath(file.url), "slow");
             pass["count"] = 1;
             RefService::AddFault(pass);
             RefService::AddFault(RefService::Fault(FilePath(file.url), "status"));
             return MakeGame(L"21", file);
         },
         "OnGameDownloadFailed",
         L"下载出错！",
         {"1,2,0,21", "1,2,2,21"}},
        {"wrong password",
         [&](DownloadTasksTest&) {
             GameInfo game = MakeGame(L"21", Serve("a.zip", goodPackage));
             game.zip_pwd = "not-the-password";
             return game;
         },
         "OnGameUnzipFailed",
         L"解压出错！",
         {"1,2,0,21", "1,4,2,21"}},
        {"package that is no ZIP archive",
         [&](DownloadTasksTest&) { return MakeGame(L"21", Serve("a.zip", NoiseBytes(5000, 3))); },
         "OnGameUnzipFailed",
         L"解压出错！",
         {"1,2,0,21", "1,4,2,21"}},
        {"ZIP archive cut in half",
         [&](DownloadTasksTest&) {
             return MakeGame(L"21", Serve("a.zip", goodPackage.substr(0, goodPackage.size() / 2)));
         },
         "OnGameUnzipFailed",
         L"解压出错！",
         {"1,2,0,21", "1,4,2,21"}},
        {"relative install folder",
         [&](DownloadTasksTest& test) {
             test.SetFolders(L"game_21", test.DownloadFolder(), L"calverin-relative\\");
             return MakeGame(L"21", Serve("a.zip", goodPackage));
         },
         "OnGameUnzipFailed",
         L"解压出错！",
         {"1,2,0,21", "1,4,2,21"}},
        // A drive's root ("\\") is refused by the same check, shown on the
        // check itself: were it handed to the task, a broken refusal would
        // unpack into the host's root.
        {"install folder relative to its drive's current folder",
         [&](DownloadTasksTest& test) {
             test.SetFolders(L"game_21", test.DownloadFolder(),
                             test.InstallFolder().substr(0, 2) + L"calverin-drive-relative\\");
             return MakeGame(L"21", Serve("a.zip", goodPackage));
         },
         "OnGameUnzipFailed",
         L"解压出错！",
         {"1,2,0,21", "1,4,2,21"}},
        {"no folders at all",
         [&](DownloadTasksTest& test) {
             test.SetFolders(L"game_21", L"", L"");
             return MakeGame(L"21", Serve("a.zip", goodPackage));
         },
         "OnGameDownloadFailed",
         L"下载出错！",
         {"1,2,0,21", "1,2,2,21"}},
        // What the unpacking put there would be unknown to the uninstall.
        {"entry list that cannot be read",
         [&](DownloadTasksTest& test) {
             CreateFolderTree(test.InstallFolder());
             WriteStringToFile(kDamagedList, EntryListPath(test.InstallFolder(), 21));
             return MakeGame(L"21", Serve("a.zip", goodPackage));
         },
         "OnGameUnzipFailed",
         L"文件清单【",
         {"1,2,0,21", "1,4,2,21"}},
    };
    // Relative folders resolve in a current folder inside the scratch folder.
    const std::wstring currentFolder = m_scratch.File(L"current\\");
    ASSERT_TRUE(CreateFolderTree(currentFolder));
    const ScopedCurrentFolder inScratch(currentFolder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RefService::Reset();
        g_sessionData.SetToken(kDemoToken);
        SetFolders(L"game_21", DownloadFolder(), InstallFolder());
        DeleteFileW((DownloadFolder() + L"a.zip").c_str());
        m_calls.clear();
        const CallLog& calls = RunGame(c.arrange(*this));

        const std::vector<std::string> results = ResultHandlers(calls);
        ASSERT_FALSE(results.empty());
        EXPECT_EQ(results.back(), c.handler);
        for (const std::string& name : results)
            EXPECT_TRUE(name == c.handler || name == "OnGameDownloadDone" || name == "OnGameVerifyDone" ||
                        name == "OnServerError")
                << name;
        const ReceivedCall& failure = *std::find_if(
            calls.begin(), calls.end(), [&](const ReceivedCall& call) { return call.handler == c.handler; });
        EXPECT_EQ(failure.itemId, L"21");
        EXPECT_EQ(failure.hasText, c.text != nullptr);
        if (c.text) {
            const std::wstring text = c.text;
            EXPECT_EQ(text.back() == L'【' ? failure.text.substr(0, text.size()) : failure.text, text);
        }
        EXPECT_EQ(Reports(), c.reports);
        EXPECT_EQ(g_sessionData.GetTaskCount(), 0u);
        EXPECT_FALSE(FileExists(currentFolder + L"a.zip"));
        EXPECT_FALSE(FileExists(currentFolder + L"calverin-relative"));
        EXPECT_FALSE(FileExists(currentFolder + L"calverin-drive-relative"));
    }
    // A list that cannot be read is never written over.
    EXPECT_EQ(ScratchFolder::ReadFile(EntryListPath(InstallFolder(), 21)), kDamagedList);
}

// The last piece of the package's address names the file on disk. A piece
// that names no file of its own (a device, a stream, a name that Windows
// trims, none at all) fails the task before anything is asked of the web
// service; a query is no part of the name.
TEST_F(DownloadTasksTest, PackageAddressesThatNameNoFileFailBeforeAnyRequest)
{
    SetFolders(L"game_22", DownloadFolder(), InstallFolder());
    const ServedFile package = Serve("named.zip", GamePackage(10 * 1024));
    const std::string files = package.url.substr(0, package.url.rfind('/') + 1);
    const char* const refused[] = {"nul",        "con.zip",    "aux", "com1.zip",    "named.zip:stream",
                                   "named.zip.", "named.zip ", "",    "?name=a.zip", "LPT9 .zip"};
    for (const char* name : refused) {
        SCOPED_TRACE(testing::PrintToString(std::string(name)));
        RefService::Reset();
        g_sessionData.SetToken(kDemoToken);
        m_calls.clear();
        ServedFile odd = package;
        odd.url = files + name;
        const CallLog& calls = RunGame(MakeGame(L"22", odd));

        ASSERT_EQ(AllHandlers(calls), std::vector<std::string>{"OnGameDownloadFailed"});
        EXPECT_TRUE(calls[0].hasText);
        EXPECT_EQ(calls[0].text, L"文件名无效，无法下载！");
        EXPECT_TRUE(RefService::Journal(kReportPath).empty());
        EXPECT_TRUE(RefService::Journal(kLinkPath).empty());
        const std::string path = FilePath(odd.url);
        EXPECT_TRUE(RefService::Journal(path.substr(0, path.find('?'))).empty());
        EXPECT_TRUE(std::filesystem::is_empty(DownloadFolder()));
        EXPECT_EQ(g_sessionData.GetTaskCount(), 0u);
    }

    RefService::Reset();
    Serve("named.zip", package.bytes);
    m_calls.clear();
    ServedFile queried = package;
    queried.url += "?v=3&name=other.zip";
    const CallLog& calls = RunGame(MakeGame(L"22", queried));
    EXPECT_EQ(ResultHandlers(calls),
              (std::vector<std::string>{"OnGameDownloadDone", "OnGameVerifyDone", "OnGameInstallDone"}));
    EXPECT_EQ(ScratchFolder::ReadFile(DownloadFolder() + L"named.zip"), package.bytes);
    EXPECT_EQ(ScratchFolder::ReadFile(InstallFolder() + L"game.exe"), "MZ demo program");
}

// A complete local file is not fetched again; one larger than the remote file
// is replaced from the first byte.
TEST_F(DownloadTasksTest, LocalFileOfTheRemoteSizeIsKeptAndALargerOneReplaced)
{
    SetFolders(L"game_8", DownloadFolder(), InstallFolder());
    const ServedFile package = Serve("b.zip", GamePackage(10 * 1024));
    const std::wstring localFile = DownloadFolder() + L"b.zip";

    WriteStringToFile(package.bytes, localFile);
    NoteFetchedPackage(L"game_8", DownloadFolder(), localFile, true);
    const CallLog& complete = RunGame(MakeGame(L"8", package));
    EXPECT_TRUE(Gets(package).empty());
    EXPECT_EQ(ResultHandlers(complete),
              (std::vector<std::string>{"OnGameDownloadDone", "OnGameVerifyDone", "OnGameInstallDone"}));
    EXPECT_EQ(CountOf(complete, "OnGameDownloadProgress"), 0u);

    RefService::Reset();
    Serve("b.zip", package.bytes);
    WriteStringToFile(package.bytes + NoiseBytes(3000, 5), localFile);
    NoteFetchedPackage(L"game_8", DownloadFolder(), localFile, false);
    ResetPostTicks();
    m_calls.clear();
    const CallLog& larger = RunGame(MakeGame(L"8", package));
    const std::vector<Json::Value> gets = Gets(package);
    ASSERT_EQ(gets.size(), 1u);
    EXPECT_EQ(RefService::Header(gets[0], "Range"), "");
    EXPECT_EQ(ScratchFolder::ReadFile(localFile), package.bytes);
    EXPECT_EQ(ResultHandlers(larger),
              (std::vector<std::string>{"OnGameDownloadDone", "OnGameVerifyDone", "OnGameInstallDone"}));
}

// A server that sends more than its size check announced (here zeros
// without end after 1,000 bytes were announced) fails the download at the
// announced size, and what came goes, a part from an earlier start with it.
TEST_F(DownloadTasksTest, APackageLongerThanAnnouncedStopsThereAndLeavesNothingOnDisk)
{
    SetFolders(L"game_23", DownloadFolder(), InstallFolder());
    const ServedFile package = Serve("endless.zip", GamePackage(10 * 1024));
    const std::wstring localFile = DownloadFolder() + L"endless.zip";
    for (const size_t alreadyHere : {size_t{0}, size_t{400}}) {
        SCOPED_TRACE(alreadyHere);
        RefService::Reset();
        Serve("endless.zip", package.bytes);
        Json::Value endless = RefService::Fault(FilePath(package.url), "longer_than_announced");
        endless["bytes"] = 1000;
        RefService::AddFault(endless);
        DeleteFileW(localFile.c_str());
        if (alreadyHere > 0) {
            WriteStringToFile(std::string(alreadyHere, '\0'), localFile);
            NoteFetchedPackage(L"game_23", DownloadFolder(), localFile, false);
        }
        ResetPostTicks();
        m_calls.clear();
        const CallLog& calls = RunGame(MakeGame(L"23", package));

        EXPECT_EQ(ResultHandlers(calls), std::vector<std::string>{"OnGameDownloadFailed"});
        EXPECT_EQ(ResultText(calls), L"下载出错！");
        EXPECT_EQ(Reports(), (std::vector<std::string>{"1,2,0,23", "1,2,2,23"}));
        EXPECT_FALSE(FileExists(localFile)) << GetLocalFileSize(localFile) << " bytes stayed";
        EXPECT_EQ(g_sessionData.GetTaskCount(), 0u);
    }
}

// A size check whose answer names no length announces nothing to stop at:
// the package is not fetched, and a part from an earlier start stays for a
// later one.
TEST_F(DownloadTasksTest, APackageWhoseSizeCheckNamesNoLengthIsNotFetched)
{
    SetFolders(L"game_25", DownloadFolder(), InstallFolder());
    const ServedFile package = Serve("unannounced.zip", GamePackage(10 * 1024));
    const std::wstring localFile = DownloadFolder() + L"unannounced.zip";
    RefService::AddFault(RefService::Fault(FilePath(package.url), "unannounced"));
    WriteStringToFile(package.bytes.substr(0, 400), localFile);
    NoteFetchedPackage(L"game_25", DownloadFolder(), localFile, false);
    const CallLog& calls = RunGame(MakeGame(L"25", package));

    EXPECT_EQ(ResultHandlers(calls), std::vector<std::string>{"OnGameDownloadFailed"});
    EXPECT_EQ(ResultText(calls), L"文件大小获取失败！");
    EXPECT_TRUE(Gets(package).empty());
    EXPECT_EQ(GetLocalFileSize(localFile), 400);
    EXPECT_TRUE(ScratchFolder::ReadFile(localFile) == package.bytes.substr(0, 400))
        << "the earlier part stays as it was";
    EXPECT_EQ(g_sessionData.GetTaskCount(), 0u);
}

// A partial package is known by what it is, not by how its folder is
// spelled: through another road to the same download folder it is resumed,
// not refused as a file of the user's.
TEST_F(DownloadTasksTest, APartialPackageIsKnownThroughEveryRoadToItsFolder)
{
    const ServedFile package = Serve("roads.zip", GamePackage(10 * 1024));
    const std::wstring localFile = DownloadFolder() + L"roads.zip";
    CreateDirectoryW(DownloadFolder().c_str(), nullptr);
    const PrefixRoad share = PrefixRoad::AdminShare(L"localhost");
    ASSERT_FALSE(share.Root().empty());
    ASSERT_EQ(DownloadFolder()[1], L':');
    SetFolders(L"game_26", share.Root() + DownloadFolder().substr(3), InstallFolder());
    WriteStringToFile(package.bytes.substr(0, 400), localFile);
    NoteFetchedPackage(L"game_26", DownloadFolder(), localFile, false);
    const CallLog& calls = RunGame(MakeGame(L"26", package));

    EXPECT_EQ(ResultHandlers(calls),
              (std::vector<std::string>{"OnGameDownloadDone", "OnGameVerifyDone", "OnGameInstallDone"}));
    const std::vector<Json::Value> gets = Gets(package);
    ASSERT_EQ(gets.size(), 1u);
    EXPECT_EQ(RefService::Header(gets[0], "Range"), "bytes=400-");
    EXPECT_EQ(ScratchFolder::ReadFile(localFile), package.bytes);
}

// On a drive whose volume the system cannot name (a drive letter made while
// this Wine runs), the package that a download left there by that very road
// is still its own: a part left by a cancel is resumed, and a complete one is
// kept, not refused as a file of the user's.
TEST_F(DownloadTasksTest, APackageLeftOnAnUnnamedVolumeIsResumedAndKeptThere)
{
    const ServedFile package = Serve("unnamed.zip", GamePackage(10 * 1024));
    const PrefixRoad letter = PrefixRoad::DriveLetter(m_scratch.File(L""));
    ASSERT_FALSE(letter.Root().empty());
    const std::wstring folder = letter.Root() + L"download\\";
    const std::wstring localFile = folder + L"unnamed.zip";
    SetFolders(L"game_27", folder, InstallFolder());
    WriteStringToFile(package.bytes.substr(0, 400), localFile);
    NoteFetchedPackage(L"game_27", folder, localFile, false);
    const CallLog& resumed = RunGame(MakeGame(L"27", package));
    EXPECT_EQ(ResultHandlers(resumed),
              (std::vector<std::string>{"OnGameDownloadDone", "OnGameVerifyDone", "OnGameInstallDone"}))
        << WideToUtf8(ResultText(resumed));
    const std::vector<Json::Value> gets = Gets(package);
    ASSERT_EQ(gets.size(), 1u);
    EXPECT_EQ(RefService::Header(gets[0], "Range"), "bytes=400-");
    EXPECT_EQ(ScratchFolder::ReadFile(localFile), package.bytes);

    RefService::Reset();
    Serve("unnamed.zip", package.bytes);
    ResetPostTicks();
    m_calls.clear();
    const CallLog& kept = RunGame(MakeGame(L"27", package));
    EXPECT_EQ(ResultHandlers(kept),
              (std::vector<std::string>{"OnGameDownloadDone", "OnGameVerifyDone", "OnGameInstallDone"}))
        << WideToUtf8(ResultText(kept));
    EXPECT_TRUE(Gets(package).empty());
}

// A cancel reaches a task while it waits for its size check's answer: it
// ends quietly, without waiting for the probe's own limit (20 s without an
// answer).
TEST_F(DownloadTasksTest, ACancelReachesATaskWhoseSizeCheckWaitsForItsAnswer)
{
    SetFolders(L"game_24", DownloadFolder(), InstallFolder());
    const ServedFile package = Serve("probed.zip", GamePackage(10 * 1024));
    // The first request for the file is the size check's.
    Json::Value late = RefService::Fault(FilePath(package.url), "slow");
    late["seconds"] = 120;
    late["count"] = 1;
    RefService::AddFault(late);
    const DWORD id = Start(&DownloadGameThread<g_testMainWnd>, new GameInfo(MakeGame(L"24", package)));
    while (RefService::Journal(FilePath(package.url)).empty() && m_window.Threads().GetThreadProc(id))
        m_window.WaitForCalls(SIZE_MAX, 20);
    ASSERT_EQ(RefService::Journal(FilePath(package.url)).size(), 1u);
    g_sessionData.FindTaskFlag(id).Clear();
    const DWORD cancelled = GetTickCount();
    Finish(id);
    const DWORD endedAfterMs = GetTickCount() - cancelled;

    EXPECT_LT(endedAfterMs, 10000u);
    EXPECT_TRUE(ResultHandlers(m_calls).empty());
    EXPECT_TRUE(Gets(package).empty());
    EXPECT_EQ(g_sessionData.GetTaskCount(), 0u);
}

// Progress calls name the task's record; the task must not free it while such
// a call still waits in the window's queue.
TEST_F(DownloadTasksTest, TaskOutlivesTheProgressCallsQueuedWithItsRecord)
{
    SetFolders(L"game_9", DownloadFolder(), InstallFolder());
    const ServedFile package = Serve("c.zip", GamePackage(8 * 1024));
    const DWORD id = Start(&DownloadGameThread<g_testMainWnd>, new GameInfo(MakeGame(L"9", package)));

    // The window's thread is busy while the task runs through to its end (its
    // last report), with its calls waiting in the queue.
    const DWORD start = GetTickCount();
    while (Reports().size() < 2 && GetTickCount() - start < 20000)
        Sleep(50);
    ASSERT_EQ(Reports(), (std::vector<std::string>{"1,2,0,9", "1,4,1,9"}));
    Sleep(300);
    EXPECT_NE(m_window.Threads().GetThreadProc(id), nullptr);
    EXPECT_TRUE(m_calls.empty());

    Finish(id);
    ASSERT_EQ(ResultHandlers(m_calls),
              (std::vector<std::string>{"OnGameDownloadDone", "OnGameVerifyDone", "OnGameInstallDone"}));
    ASSERT_GE(m_calls.size(), 6u);
    for (const ReceivedCall& call : m_calls) {
        if (!IsProgress(call))
            continue;
        EXPECT_EQ(call.progress.kind, 1);
        EXPECT_EQ(call.progress.thread_id, id);
        EXPECT_EQ(call.progress.run_flag, 1);
        EXPECT_EQ(call.itemId, L"9");
    }
}

// Two tasks in the same phase share one post a second between them.
TEST_F(DownloadTasksTest, TwoDownloadsPostAtMostOneProgressCallASecondBetweenThem)
{
    // Each into a folder of its own, as the window starts them: two
    // unpackings into one folder meet at each other's files half written.
    SetFolders(L"game_11", DownloadFolder(), m_scratch.File(L"install11\\"));
    SetFolders(L"game_12", DownloadFolder(), m_scratch.File(L"install12\\"));
    const ServedFile first = Serve("d1.zip", GamePackage(100 * 1024));
    const ServedFile second = Serve("d2.zip", GamePackage(100 * 1024));
    for (const ServedFile* file : {&first, &second}) {
        Json::Value throttle = RefService::Fault(FilePath(file->url), "throttle");
        throttle["rate"] = 40 * 1024;
        RefService::AddFault(throttle);
    }
    const DWORD start = GetTickCount();
    const DWORD a = Start(&DownloadGameThread<g_testMainWnd>, new GameInfo(MakeGame(L"11", first)));
    const DWORD b = Start(&DownloadGameThread<g_testMainWnd>, new GameInfo(MakeGame(L"12", second)));
    Finish(a);
    Finish(b);
    const DWORD elapsedMs = GetTickCount() - start;

    EXPECT_EQ(CountOf(m_calls, "OnGameInstallDone"), 2u);
    const size_t downloadPosts = CountOf(m_calls, "OnGameDownloadProgress");
    EXPECT_GE(downloadPosts, 2u);
    EXPECT_LE(downloadPosts, elapsedMs / 1000 + 1);
}

// A cleared run flag stops the check and the unpacking at their next block,
// and such a stop is no failure: nothing is posted and nothing counted wrong.
TEST_F(DownloadTasksTest, ClearedRunFlagStopsCheckAndUnpackingAsCancelled)
{
    const std::wstring package = m_scratch.WriteFile(L"e.zip", GamePackage(64 * 1024));
    GameInfo game;
    game.game_id = L"5";
    TaskProgress progress;
    progress.kind = 1;
    progress.item = &game;
    progress.run_flag = 0;

    EXPECT_EQ(CheckPackageDigest(progress, package, "0123456789abcdef0123456789abcdef", &OnMd5Progress<g_testMainWnd>),
              PhaseOutcome::kCancelled);
    EXPECT_EQ(UnpackPackage(progress, package, InstallFolder(), kPassword, &OnUnzipProgress<g_testMainWnd>, L""),
              PhaseOutcome::kCancelled);
    EXPECT_FALSE(FileExists(InstallFolder() + L"data\\bulk.bin"));

    progress.run_flag = 1;
    EXPECT_EQ(CheckPackageDigest(progress, package, "0123456789abcdef0123456789abcdef", &OnMd5Progress<g_testMainWnd>),
              PhaseOutcome::kFailed);
    m_window.WaitForCalls(SIZE_MAX, 50);
    EXPECT_EQ(AllHandlers(m_calls), (std::vector<std::string>{"OnGameVerifyProgress"}));
}

// A file that two games' lists in one folder both name is theirs together:
// a reinstall of one of them that brings another version of it stops at it
// before anything is written, and the other game's copy stays as it was.
TEST_F(DownloadTasksTest, AReinstallStopsAtTheFileItSharesWithAnotherGame)
{
    const std::wstring folder = InstallFolder();
    CreateDirectoryW(folder.c_str(), nullptr);
    m_scratch.WriteFile(L"install\\a.exe", "a.exe");
    m_scratch.WriteFile(L"install\\common.dll", "common.dll");
    ASSERT_TRUE(AddToEntryList(EntryListPath(folder, 41), {{L"a.exe", L"common.dll"}, {}}));
    ASSERT_TRUE(AddToEntryList(EntryListPath(folder, 42), {{L"common.dll"}, {}}));
    std::vector<ZipWriterEntry> entries(2);
    entries[0].name = "a.exe";
    entries[0].data = "a.exe, version 2";
    entries[1].name = "common.dll";
    entries[1].data = "common.dll, version 2";
    const std::wstring package = m_scratch.WriteFile(L"p41.zip", BuildZip(entries));
    GameInfo game;
    game.game_id = L"41";
    TaskProgress progress;
    progress.kind = 1;
    progress.item = &game;
    progress.run_flag = 1;

    std::wstring refusal;
    EXPECT_EQ(UnpackPackage(progress, package, folder, "", &OnUnzipProgress<g_testMainWnd>, EntryListPath(folder, 41),
                            &refusal),
              PhaseOutcome::kFailed);
    EXPECT_EQ(refusal, L"【" + folder + L"common.dll】已存在，它不是本次安装的文件，为避免覆盖，安装已停止！");
    EXPECT_EQ(ScratchFolder::ReadFile(folder + L"common.dll"), "common.dll");
    EXPECT_EQ(ScratchFolder::ReadFile(folder + L"a.exe"), "a.exe");
}

// An unpacking stopped by a file of the game's own that the running game
// holds, or by the game's own list damaged, says so: the disk is not the
// cause, and the text names the file.
TEST_F(DownloadTasksTest, AnUnpackingStoppedByAHeldFileOrADamagedListSaysWhy)
{
    const std::wstring folder = m_scratch.File(L"held\\");
    CreateDirectoryW(folder.c_str(), nullptr);
    m_scratch.WriteFile(L"held\\a.exe", "a.exe");
    const std::wstring list = EntryListPath(folder, 43);
    ASSERT_TRUE(AddToEntryList(list, {{L"a.exe"}, {}}));
    std::vector<ZipWriterEntry> entries(1);
    entries[0].name = "a.exe";
    entries[0].data = "a.exe, version 2";
    const std::wstring package = m_scratch.WriteFile(L"p43.zip", BuildZip(entries));
    GameInfo game;
    game.game_id = L"43";
    TaskProgress progress;
    progress.kind = 1;
    progress.item = &game;
    progress.run_flag = 1;

    const HANDLE running = CreateFileW((folder + L"a.exe").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(running, INVALID_HANDLE_VALUE);
    std::wstring refusal;
    EXPECT_EQ(UnpackPackage(progress, package, folder, "", &OnUnzipProgress<g_testMainWnd>, list, &refusal),
              PhaseOutcome::kFailed);
    CloseHandle(running);
    EXPECT_EQ(refusal, L"【" + folder + L"a.exe】无法写入，它可能正被游戏或其他程序使用，请关闭后重新安装！");

    ASSERT_EQ(WriteStringToFile("{\"files\":[\"a.e", list), 1);
    refusal.clear();
    EXPECT_EQ(UnpackPackage(progress, package, folder, "", &OnUnzipProgress<g_testMainWnd>, list, &refusal),
              PhaseOutcome::kFailed);
    EXPECT_EQ(refusal, L"文件清单【" + list + L"】已损坏，无法确定哪些是本项已安装的文件，为避免覆盖，安装已停止！");
    EXPECT_EQ(ScratchFolder::ReadFile(folder + L"a.exe"), "a.exe");
}

// Plug-ins: the same pipeline on the plug-in handlers, with no report for a
// good installation; a plain address ("file_url_type" "0") needs no request.
TEST_F(DownloadTasksTest, PluginPackageInstallsWithoutLinkRequestOrInstallReport)
{
    SetFolders(L"plugin_31", DownloadFolder(), InstallFolder());
    const ServedFile package = Serve("plugins/p.zip", GamePackage(4 * 1024));
    PluginInfo plugin;
    plugin.plugins_id = L"31";
    plugin.file_url = package.url;
    plugin.file_md5 = package.md5;
    plugin.zip_pwd = kPassword;
    plugin.file_url_type = "0";
    plugin.cdn_url_type = "1";

    const CallLog& calls = Run(&DownloadPluginThread<g_testMainWnd>, new PluginInfo(plugin));
    EXPECT_EQ(ResultHandlers(calls),
              (std::vector<std::string>{"OnPluginDownloadDone", "OnPluginVerifyDone", "OnPluginInstallDone"}));
    for (const ReceivedCall& call : calls)
        EXPECT_EQ(call.itemId, L"31") << call.handler;
    EXPECT_GE(CountOf(calls, "OnPluginDownloadProgress"), 1u);
    EXPECT_EQ(ScratchFolder::ReadFile(InstallFolder() + L"game.exe"), "MZ demo program");
    // Plug-ins go with their whole folder: they keep no list.
    EXPECT_FALSE(FileExists(EntryListPath(InstallFolder(), 31)));
    EXPECT_TRUE(RefService::Journal(kLinkPath).empty());
    EXPECT_EQ(Reports(), (std::vector<std::string>{"2,2,0,31"}));
}

// Accelerators: the installer lands in a folder of the program's own, calls carry
// the row's own record, and nothing is unpacked.
TEST_F(DownloadTasksTest, AcceleratorInstallerIsCachedAndCallsCarryTheRowsRecord)
{
    const ServedFile installer = Serve("setup/speed.exe", NoiseBytes(30 * 1024, 9));
    JiasuqiInfo row;
    row.software_id = L"2";
    row.file_url = installer.url;
    row.file_md5 = installer.md5;
    row.file_url_type = "1";
    row.cdn_url_type = "0";

    const CallLog& good = Run(&DownloadJiasuqiThread<g_testMainWnd>, &row);
    EXPECT_EQ(AllHandlers(good), (std::vector<std::string>{"OnJiasuqiDownloadProgress", "OnJiasuqiDownloadDone",
                                                           "OnJiasuqiVerifyProgress", "OnJiasuqiVerifyDone"}));
    for (const ReceivedCall& call : good) {
        if (IsProgress(call))
            EXPECT_EQ(call.progress.item, &row);
        else
            EXPECT_EQ(call.first, reinterpret_cast<UINT_PTR>(&row));
    }
    EXPECT_EQ(ScratchFolder::ReadFile(g_appFolder + L"installers\\2\\speed.exe"), installer.bytes);
    EXPECT_EQ(Reports(), (std::vector<std::string>{"3,2,0,2"}));

    RefService::Reset();
    Serve("setup/speed.exe", installer.bytes);
    row.file_md5 = CMd5A().GetStringMd5("another installer");
    m_calls.clear();
    const CallLog& bad = Run(&DownloadJiasuqiThread<g_testMainWnd>, &row);
    EXPECT_EQ(ResultHandlers(bad), (std::vector<std::string>{"OnJiasuqiDownloadDone", "OnJiasuqiVerifyFailed"}));
    EXPECT_EQ(bad.back().first, reinterpret_cast<UINT_PTR>(&row));
    EXPECT_EQ(bad.back().text, L"校验失败！");
    EXPECT_TRUE(Gets(installer).empty());
    EXPECT_EQ(Reports(), (std::vector<std::string>{"3,2,0,2", "3,3,2,2"}));
}

// Accelerators whose installers have one file name, and a picture of that
// name in the cache: each checked installer stays what its own task fetched
// until it runs. Ids that spell one number are still two programs.
TEST_F(DownloadTasksTest, AcceleratorInstallersOfOneNameKeepTheirOwnPlaces)
{
    const std::wstring ids[] = {L"1", L"7", L"07"};
    constexpr int kRows = 3;
    JiasuqiInfo rows[kRows];
    std::string bytes[kRows];
    for (int i = 0; i < kRows; ++i) {
        bytes[i] = NoiseBytes(8 * 1024, 20 + i);
        const ServedFile installer = Serve("setup" + std::to_string(i) + "/setup.exe", bytes[i]);
        rows[i].software_id = ids[i];
        rows[i].file_url = installer.url;
        rows[i].file_md5 = installer.md5;
        rows[i].file_url_type = "0";
        rows[i].cdn_url_type = "0";
        m_calls.clear();
        EXPECT_EQ(ResultHandlers(Run(&DownloadJiasuqiThread<g_testMainWnd>, &rows[i])),
                  (std::vector<std::string>{"OnJiasuqiDownloadDone", "OnJiasuqiVerifyDone"}));
    }
    m_programFolder.WriteCacheFile(L"setup.exe", "a picture of that name");

    for (int i = 0; i < kRows; ++i) {
        const std::wstring folder = g_appFolder + L"installers\\" + ids[i] + L"\\";
        EXPECT_EQ(ScratchFolder::ReadFile(folder + L"setup.exe"), bytes[i]) << i;
    }
}

// A file of the package's name that no download of the item left, the
// user's own, is neither appended to nor replaced, whatever its size: the
// task fails naming it, before any transfer.
TEST_F(DownloadTasksTest, AFileOfThePackagesNameThatTheDownloadDidNotLeaveIsNotTouched)
{
    SetFolders(L"game_31", DownloadFolder(), InstallFolder());
    const ServedFile package = Serve("games/xinghai_full.zip", GamePackage(20 * 1024));
    const std::wstring localFile = DownloadFolder() + L"xinghai_full.zip";
    const std::pair<const char*, std::string> users[] = {
        {"smaller", "the user's own notes"},
        {"as large", std::string(package.bytes.size(), 'u')},
        {"larger", NoiseBytes(package.bytes.size() + 4096, 3)},
    };
    for (const auto& [what, bytes] : users) {
        SCOPED_TRACE(what);
        RefService::Reset();
        Serve("games/xinghai_full.zip", package.bytes);
        m_calls.clear();
        WriteStringToFile(bytes, localFile);

        const CallLog& calls = RunGame(MakeGame(L"31", package));

        EXPECT_EQ(ResultHandlers(calls), (std::vector<std::string>{"OnGameDownloadFailed"}));
        ASSERT_FALSE(calls.empty());
        EXPECT_NE(calls.back().text.find(L"【" + localFile + L"】"), std::wstring::npos)
            << WideToUtf8(calls.back().text);
        EXPECT_TRUE(ScratchFolder::ReadFile(localFile) == bytes);
        EXPECT_TRUE(Gets(package).empty());
        EXPECT_FALSE(FileExists(InstallFolder() + L"game.exe"));
    }
}

// What an unpacking finds already in the install folder. A file that the
// game's own list names is its own and is written over; one with the
// package's bytes stays as it is, and joins the list only where another
// game's list names it; any other file (the user's, another game's) stops the
// install before anything is written, naming it, and stays off the list.
TEST_F(DownloadTasksTest, AnUnpackingWritesOverOnlyTheGamesOwnFiles)
{
    const std::string program = "MZ demo program";  // the package's game.exe
    struct Case
    {
        const char* what;
        std::string bytes;     // of game.exe before the install
        const char* listedBy;  // the game whose list names it before; null: none
        bool installs;
        bool listedAfter;  // on game 41's list afterwards
    };
    const Case cases[] = {
        {"the user's own file", "the user's own program", nullptr, false, false},
        {"another game's file", "MZ another game", "42", false, false},
        {"the user's file of the same bytes", program, nullptr, true, false},
        {"another game's file of the same bytes", program, "42", true, true},
        {"the game's own file of an earlier install", "MZ older version", "41", true, true},
    };
    const ServedFile package = Serve("games/starsea.zip", GamePackage(20 * 1024));
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring name = L"shared" + std::to_wstring(++index) + L"\\";
        const std::wstring install = m_scratch.File(name);
        SetFolders(L"game_41", DownloadFolder(), install);
        ASSERT_TRUE(CreateFolderTree(install));
        m_scratch.WriteFile(name + L"game.exe", c.bytes);
        m_scratch.WriteFile(name + L"readme.txt", "the user's readme");
        if (c.listedBy != nullptr)
            m_scratch.WriteFile(name + L"calverin_game_" + Utf8ToWide(c.listedBy) + L".dat",
                                R"({"files":["game.exe"],"folders":[]})");
        m_calls.clear();

        const CallLog& calls = RunGame(MakeGame(L"41", package));

        const std::string ended = c.installs ? "OnGameInstallDone" : "OnGameUnzipFailed";
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(ResultHandlers(calls).back(), ended);
        EXPECT_EQ(ScratchFolder::ReadFile(install + L"readme.txt"), "the user's readme");
        EXPECT_EQ(ScratchFolder::ReadFile(install + L"game.exe"), c.installs ? program : c.bytes);
        EXPECT_EQ(FileExists(install + L"data\\level1.dat"), c.installs) << "written before the check";
        UnpackedEntries listed;
        ReadEntryList(EntryListPath(install, 41), listed);
        EXPECT_EQ(std::count(listed.files.begin(), listed.files.end(), L"game.exe"), c.listedAfter ? 1 : 0);
        if (!c.installs) {
            EXPECT_EQ(calls.back().text,
                      L"【" + install + L"game.exe】已存在，它不是本次安装的文件，为避免覆盖，安装已停止！");
            EXPECT_EQ(Reports().back(), "1,4,2,41");
        }
    }
}

// The client's own folder takes no game: neither its package nor its files,
// which would replace the client's program and its updater.
TEST_F(DownloadTasksTest, TheClientsOwnFolderTakesNoDownloadOrInstall)
{
    std::vector<ZipWriterEntry> entries(2);
    entries[0].name = "calverinapp.exe";
    entries[0].data = "MZ the game's launcher";
    entries[1].name = "update.exe";
    entries[1].data = "MZ the game's updater";
    const ServedFile package = Serve("games/clientlike.zip", BuildZip(entries));
    const std::wstring client = g_appFolder;
    for (const wchar_t* name : {L"calverinapp.exe", L"update.exe"})
        WriteStringToFile("MZ the client's own", client + name);
    const std::pair<std::wstring, std::wstring> folders[] = {{DownloadFolder(), client}, {client, InstallFolder()}};
    for (const auto& [download, install] : folders) {
        SCOPED_TRACE(WideToUtf8(download) + " " + WideToUtf8(install));
        RefService::Reset();
        Serve("games/clientlike.zip", package.bytes);
        SetFolders(L"game_43", download, install);
        m_calls.clear();
        GameInfo game = MakeGame(L"43", package);
        game.zip_pwd.clear();

        const CallLog& calls = RunGame(game);

        EXPECT_EQ(ResultHandlers(calls), (std::vector<std::string>{"OnGameDownloadFailed"}));
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back().text.rfind(L"【" + client + L"】", 0), 0u) << WideToUtf8(calls.back().text);
        for (const wchar_t* name : {L"calverinapp.exe", L"update.exe"})
            EXPECT_EQ(ScratchFolder::ReadFile(client + name), "MZ the client's own");
        EXPECT_FALSE(FileExists(client + L"clientlike.zip"));
        EXPECT_TRUE(Gets(package).empty());
    }
}

// A folder recorded with a name that Windows trims (an earlier client took
// it as typed) is refused by the worker for what it is, before anything is
// fetched or written: no list is left to name files that never came.
TEST_F(DownloadTasksTest, AFolderNameThatWindowsTrimsTakesNoDownloadOrInstall)
{
    std::vector<ZipWriterEntry> entries(1);
    entries[0].name = "game.exe";
    entries[0].data = "MZ the game";
    const ServedFile package = Serve("games/trimmed.zip", BuildZip(entries));
    const std::wstring blank = m_scratch.File(L"XingHai \\");
    const std::wstring dots = m_scratch.File(L"XingHai..\\");
    const struct
    {
        std::wstring download, install, named, trimmed;
    } cases[] = {
        {DownloadFolder(), blank, blank, L"XingHai "},
        {DownloadFolder(), dots, dots, L"XingHai.."},
        {dots, InstallFolder(), dots, L"XingHai.."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.download) + " " + WideToUtf8(c.install));
        RefService::Reset();
        Serve("games/trimmed.zip", package.bytes);
        SetFolders(L"game_44", c.download, c.install);
        m_calls.clear();
        GameInfo game = MakeGame(L"44", package);
        game.zip_pwd.clear();

        const CallLog& calls = RunGame(game);

        EXPECT_EQ(ResultHandlers(calls), (std::vector<std::string>{"OnGameDownloadFailed"}));
        EXPECT_EQ(ResultText(calls), L"【" + c.named + L"】中的文件夹名“" + c.trimmed +
                                         L"”以“.”或空格结尾，Windows会去掉结尾的“.”和空格，"
                                         L"文件将无法按同一个名称安装和卸载，请去掉它们或选择其他目录！");
        EXPECT_TRUE(Gets(package).empty());
        // Neither the spelled name nor the one the system would make holds
        // anything, the package and the list included.
        for (const wchar_t* made : {L"XingHai ", L"XingHai.", L"XingHai"}) {
            const std::wstring verbatim = L"\\\\?\\" + m_scratch.File(made);
            EXPECT_EQ(GetFileAttributesW(verbatim.c_str()), INVALID_FILE_ATTRIBUTES) << WideToUtf8(made);
        }
        EXPECT_TRUE(std::filesystem::is_empty(DownloadFolder()));
    }
}

// A package names only the game's own files. An entry named like the list
// that the client keeps of an item in its folder would be read as that item's
// list: the other game installed there later would take it as its own and
// its removal would delete what the package had it name, the user's files
// beside it. Such an entry is refused before anything is written.
TEST_F(DownloadTasksTest, APackageEntryNamedLikeAnItemsListIsRefusedBeforeAnythingIsWritten)
{
    const struct
    {
        const char* entry;
        const wchar_t* told;  // as the file system would store it
    } cases[] = {
        {"calverin_game_42.dat", L"calverin_game_42.dat"},          {"CALVERIN_Game_42.DAT", L"CALVERIN_Game_42.DAT"},
        {"calverin_game_42.dat. ", L"calverin_game_42.dat"},        {"calverin_game_41.dat", L"calverin_game_41.dat"},
        {"calverin_plugin_9.dat", L"calverin_plugin_9.dat"},        {"calverin_game_42.dat/", L"calverin_game_42.dat"},
        {"sub/calverin_game_42.dat", L"sub\\calverin_game_42.dat"},
    };
    std::vector<ZipWriterEntry> other(1);
    other[0].name = "b.exe";
    other[0].data = "MZ the other game";
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        const std::wstring name = L"plant" + std::to_wstring(++index) + L"\\";
        const std::wstring install = m_scratch.File(name);
        ASSERT_TRUE(CreateFolderTree(install + L"sub"));
        m_scratch.WriteFile(name + L"notes.doc", "the user's notes");
        m_scratch.WriteFile(name + L"sub\\notes.doc", "the user's notes");

        const CallLog& calls =
            InstallGameWithEntry(L"41", install, c.entry, R"({"files":["notes.doc","sub\\notes.doc"],"folders":[]})");

        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(ResultHandlers(calls).back(), "OnGameUnzipFailed");
        EXPECT_EQ(calls.back().text, L"安装包中的【" + std::wstring(c.told) +
                                         L"】与本程序记录已安装文件的清单同名，为避免改动其他游戏或插件的记录，"
                                         L"安装已停止！");
        EXPECT_FALSE(FileExists(install + L"game.exe"));

        // The other game, installed there since and then removed, takes
        // nothing of the user's.
        const ServedFile later = Serve("games/other" + std::to_string(index) + ".zip", BuildZip(other));
        SetFolders(L"game_42", DownloadFolder(), install);
        m_calls.clear();
        EXPECT_EQ(ResultHandlers(RunGame(MakeGame(L"42", later))).back(), "OnGameInstallDone");
        RemoveUnpackedGame(install, 42, L"", CPathOwners(install, RemovalScope::kListedEntries));
        EXPECT_EQ(ScratchFolder::ReadFile(install + L"notes.doc"), "the user's notes");
        EXPECT_EQ(ScratchFolder::ReadFile(install + L"sub\\notes.doc"), "the user's notes");
    }
}

// An entry that the unpacking refuses (it would lead out of the install
// folder, or name a device or a stream) stops the install with a box that
// names it, not with a word about disk space.
TEST_F(DownloadTasksTest, ARefusedEntryIsNamedAsTheReasonTheInstallStopped)
{
    // A name of tens of thousands of characters is cut as every outside
    // text is: wrapped whole, it would hold the window's box for minutes.
    const std::string names[] = {
        "CON",          "NUL.txt",   "data/COM1",         "a.txt:x",         "/rooted.txt",
        "C:/drive.txt", "../up.txt", "data/../../up.txt", "data/.. /up.txt", "../" + std::string(60000, 'a') + ".txt"};
    int index = 0;
    for (const std::string& refused : names) {
        SCOPED_TRACE(refused.substr(0, 40));
        const std::wstring install = m_scratch.File(L"refused" + std::to_wstring(++index) + L"\\");

        const CallLog& calls = InstallGameWithEntry(L"45", install, refused, "bytes");

        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(ResultHandlers(calls).back(), "OnGameUnzipFailed");
        EXPECT_EQ(calls.back().text, L"安装包中的文件名【" + ShownText(Utf8ToWide(refused)) +
                                         L"】会写到安装目录以外或指向设备，无法解压，安装已停止！");
    }
}

// An entry whose name Windows cannot store (a character that names refuse,
// a folder that ends in a dot or a blank) stops the install with a box that
// names it and why: no reinstall could write it.
TEST_F(DownloadTasksTest, AnEntryNameThatWindowsCannotStoreIsNamedWithItsReason)
{
    const std::wstring characters =
        L"】含有Windows文件名中不能使用的字符（* ? \" < > | 或制表符等控制字符），无法解压，"
        L"安装已停止！";
    const std::wstring trimmed = L"】中有以空格或句点结尾的文件夹名，Windows无法按此名保存，无法解压，安装已停止！";
    const std::wstring tooLong =
        L"】中有超过255个字符的文件名或文件夹名，Windows无法按此名保存，无法解压，安装已停止！";
    const std::string longName = "data/" + std::string(300, 'n') + ".txt";
    const struct
    {
        const char* entry;
        const std::wstring& why;
    } cases[] = {
        {"a<b.txt", characters},
        {"a>b.txt", characters},
        {"a|b.txt", characters},
        {"a?b.txt", characters},
        {"a*b.txt", characters},
        {"a\"b.txt", characters},
        {"a\tb.txt", characters},
        {"data/a\x01"
         "b.txt",
         characters},
        {"dir /x.txt", trimmed},
        {"dir. ./x.txt", trimmed},
        {"data/dir../x.txt", trimmed},
        {"dir /sub/", trimmed},
        {longName.c_str(), tooLong},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.entry)));
        const std::wstring install = m_scratch.File(L"unstorable" + std::to_wstring(++index) + L"\\");

        const CallLog& calls = InstallGameWithEntry(L"46", install, c.entry, "bytes");

        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(ResultHandlers(calls).back(), "OnGameUnzipFailed");
        EXPECT_EQ(calls.back().text, L"安装包中的文件名【" + Utf8ToWide(c.entry) + c.why);
        // What came before it stays listed, as after any stop.
        UnpackedEntries listed;
        ASSERT_EQ(ReadEntryList(EntryListPath(install, 46), listed), EntryListState::kRead);
        EXPECT_EQ(listed.files, std::vector<std::wstring>{L"game.exe"});
    }
}

namespace {
// The whole section as config.ini holds it, key=value lines joined by NULs.
std::vector<wchar_t> SectionOf(const wchar_t* section)
{
    std::vector<wchar_t> text(8192, L'\0');
    GetPrivateProfileSectionW(section, text.data(), static_cast<DWORD>(text.size()),
                              g_sessionData.GetConfigIniPath().c_str());
    return text;
}

// What a kill leaves of the unpacking: the moment it came, the list as it
// stood then.
struct UnpackKill
{
    std::wstring list;
    int blocksBeforeKill = 0;
    bool listThere = false;
    std::string listBytes;
};
UnpackKill* g_unpackKill = nullptr;

bool KillAfterBlocks(void*, const uint64_t*, uint64_t)
{
    if (--g_unpackKill->blocksBeforeKill > 0)
        return true;
    g_unpackKill->listThere = FileExists(g_unpackKill->list);
    g_unpackKill->listBytes = ScratchFolder::ReadFile(g_unpackKill->list);
    return false;
}

// Makes a link inside the install folder once the first entry is written,
// as the user may while the unpacking runs.
struct LinkMidway
{
    ScratchFolder* scratch;
    std::wstring name;
    std::wstring target;
    bool made = false;
};
LinkMidway* g_linkMidway = nullptr;

bool LinkAfterFirstEntry(void*, const uint64_t*, uint64_t)
{
    if (!g_linkMidway->made)
        g_linkMidway->made = g_linkMidway->scratch->LinkOnHost(g_linkMidway->name, g_linkMidway->target);
    return true;
}
}  // namespace

// A kill during the transfer leaves the part written so far, and the record
// as it stood then: the record made at the transfer's start names the part,
// so the next start resumes it rather than refusing it as the user's.
TEST_F(DownloadTasksTest, ADownloadKilledMidwayIsResumedByTheNextStart)
{
    SetFolders(L"game_51", DownloadFolder(), InstallFolder());
    const ServedFile package = Serve("games/killed.zip", GamePackage());
    const GameInfo game = MakeGame(L"51", package);
    const std::wstring localFile = DownloadFolder() + L"killed.zip";
    Json::Value throttle = RefService::Fault(FilePath(package.url), "throttle");
    throttle["rate"] = 48 * 1024;
    RefService::AddFault(throttle);
    const DWORD first = Start(&DownloadGameThread<g_testMainWnd>, new GameInfo(game));
    ASSERT_TRUE(RunUntil(first, [](const ReceivedCall& call) { return IsProgress(call) && call.progress.done > 0; }));
    const std::vector<wchar_t> atKill = SectionOf(L"game_51");
    g_sessionData.FindTaskFlag(first).Clear();
    Finish(first);
    // What the stop wrote after the kill's moment never came.
    ASSERT_TRUE(WritePrivateProfileSectionW(L"game_51", atKill.data(), g_sessionData.GetConfigIniPath().c_str()));
    const std::string part = ScratchFolder::ReadFile(localFile);
    ASSERT_GT(part.size(), 0u);
    ASSERT_LT(part.size(), package.bytes.size());

    RefService::Reset();
    Serve("games/killed.zip", package.bytes);
    ResetPostTicks();
    m_calls.clear();
    const CallLog& calls = RunGame(game);

    EXPECT_EQ(ResultHandlers(calls),
              (std::vector<std::string>{"OnGameDownloadDone", "OnGameVerifyDone", "OnGameInstallDone"}))
        << WideToUtf8(ResultText(calls));
    const std::vector<Json::Value> gets = Gets(package);
    ASSERT_EQ(gets.size(), 1u);
    EXPECT_EQ(RefService::Header(gets[0], "Range"), "bytes=" + std::to_string(part.size()) + "-");
    EXPECT_TRUE(ScratchFolder::ReadFile(localFile) == package.bytes);
}

// A kill during the unpacking leaves the files written so far, one of them
// cut short, and the list as it stood then: the list written before the
// first file names them, so the next install writes over them as its own.
TEST_F(DownloadTasksTest, AnInstallKilledMidwayIsCompletedOverItsOwnFilesByTheNextStart)
{
    SetFolders(L"game_52", DownloadFolder(), InstallFolder());
    const ServedFile package = Serve("games/halfway.zip", GamePackage(600 * 1024));
    const std::wstring localFile = DownloadFolder() + L"halfway.zip";
    WriteStringToFile(package.bytes, localFile);
    NoteFetchedPackage(L"game_52", DownloadFolder(), localFile, true);
    const std::wstring list = EntryListPath(InstallFolder(), 52);
    GameInfo record = MakeGame(L"52", package);
    TaskProgress progress;
    progress.kind = 1;
    progress.item = &record;
    progress.run_flag = 1;
    // game.exe, data\level1.dat, then the first block of data\bulk.bin.
    UnpackKill kill{list, 3};
    g_unpackKill = &kill;
    UnpackPackage(progress, localFile, InstallFolder(), kPassword, &KillAfterBlocks, list);
    g_unpackKill = nullptr;
    ASSERT_LT(GetLocalFileSize(InstallFolder() + L"data\\bulk.bin"), 600 * 1024);
    ASSERT_GT(GetLocalFileSize(InstallFolder() + L"data\\bulk.bin"), 0);
    DeleteFileW(list.c_str());
    if (kill.listThere)
        WriteStringToFile(kill.listBytes, list);

    const CallLog& calls = RunGame(record);

    EXPECT_EQ(ResultHandlers(calls),
              (std::vector<std::string>{"OnGameDownloadDone", "OnGameVerifyDone", "OnGameInstallDone"}))
        << WideToUtf8(ResultText(calls));
    EXPECT_EQ(ScratchFolder::ReadFile(InstallFolder() + L"data\\bulk.bin").size(), 600u * 1024);
    UnpackedEntries listed;
    ASSERT_EQ(ReadEntryList(list, listed), EntryListState::kRead);
    EXPECT_EQ(listed.files,
              (std::vector<std::wstring>{L"game.exe", L"data\\level1.dat", L"data\\bulk.bin", L"存档\\说明.txt"}));
    EXPECT_EQ(listed.folders, (std::vector<std::wstring>{L"data", L"存档"}));
}

// The service names a newer package under the name of the complete one on
// disk: that one is no start for the newer, which is fetched from its first
// byte, never appended to the older.
TEST_F(DownloadTasksTest, ANewerPackageOfTheSameNameIsFetchedAnew)
{
    SetFolders(L"game_53", DownloadFolder(), InstallFolder());
    const std::wstring localFile = DownloadFolder() + L"newer.zip";
    const std::string older = GamePackage(10 * 1024);
    const std::pair<const char*, std::string> newers[] = {
        {"larger", GamePackage(30 * 1024)},
        {"as large", GamePackage(10 * 1024, 8)},
    };
    for (const auto& [what, newer] : newers) {
        SCOPED_TRACE(what);
        ASSERT_EQ(newer.size() == older.size(), std::string(what) == "as large");
        RefService::Reset();
        DeleteFileW(localFile.c_str());
        const ServedFile first = Serve("newer.zip", older);
        m_calls.clear();
        ASSERT_EQ(ResultHandlers(RunGame(MakeGame(L"53", first))).back(), "OnGameInstallDone");

        RefService::Reset();
        const ServedFile second = Serve("newer.zip", newer);
        ASSERT_NE(second.md5, first.md5);
        ResetPostTicks();
        m_calls.clear();
        const CallLog& calls = RunGame(MakeGame(L"53", second));

        const std::vector<Json::Value> gets = Gets(second);
        ASSERT_EQ(gets.size(), 1u);
        EXPECT_EQ(RefService::Header(gets[0], "Range"), "");
        EXPECT_TRUE(ScratchFolder::ReadFile(localFile) == newer);
        EXPECT_EQ(ResultHandlers(calls),
                  (std::vector<std::string>{"OnGameDownloadDone", "OnGameVerifyDone", "OnGameInstallDone"}))
            << WideToUtf8(ResultText(calls));
    }
}

// A link inside the install folder (data\ leading to the user's documents)
// takes none of the package's entries: the install stops naming it, and
// nothing is written where it leads, whether the link stood there at the
// start or came while the unpacking ran.
TEST_F(DownloadTasksTest, NoEntryIsWrittenThroughALinkInsideTheInstallFolder)
{
    ScratchFolder documents;
    const std::wstring outside = documents.File(L"Documents\\");
    ASSERT_TRUE(CreateFolderTree(outside));
    const ServedFile package = Serve("games/linked.zip", GamePackage(20 * 1024));
    SetFolders(L"game_54", DownloadFolder(), InstallFolder());
    ASSERT_TRUE(CreateFolderTree(InstallFolder()));
    ASSERT_TRUE(m_scratch.LinkOnHost(L"install\\data", HostPathOf(documents.File(L"Documents"))));

    const CallLog& calls = RunGame(MakeGame(L"54", package));

    ASSERT_EQ(ResultHandlers(calls).back(), "OnGameUnzipFailed");
    EXPECT_NE(calls.back().text.find(L"【" + InstallFolder() + L"data"), std::wstring::npos)
        << WideToUtf8(calls.back().text);
    EXPECT_FALSE(FileExists(outside + L"level1.dat"));
    EXPECT_FALSE(FileExists(outside + L"bulk.bin"));

    // A link that comes after the unpacking has begun is judged as the
    // entry is written.
    const std::wstring later = m_scratch.File(L"later\\");
    ASSERT_TRUE(CreateFolderTree(later));
    std::vector<ZipWriterEntry> entries(2);
    entries[0].name = "game.exe";
    entries[0].data = "MZ demo program";
    entries[1].name = "saves/slot1.sav";
    entries[1].data = "slot one";
    const std::wstring zip = m_scratch.WriteFile(L"later.zip", BuildZip(entries));
    LinkMidway link{&m_scratch, L"later\\saves", HostPathOf(documents.File(L"Documents"))};
    g_linkMidway = &link;
    GameInfo record;
    record.game_id = L"55";
    TaskProgress progress;
    progress.kind = 1;
    progress.item = &record;
    progress.run_flag = 1;
    std::wstring refusal;
    const PhaseOutcome outcome =
        UnpackPackage(progress, zip, later, "", &LinkAfterFirstEntry, EntryListPath(later, 55), &refusal);
    g_linkMidway = nullptr;
    ASSERT_TRUE(link.made);
    EXPECT_EQ(outcome, PhaseOutcome::kFailed);
    EXPECT_NE(refusal.find(L"【" + later + L"saves"), std::wstring::npos) << WideToUtf8(refusal);
    EXPECT_FALSE(FileExists(outside + L"slot1.sav"));
}

// A kill during the transfer leaves the part and its record; the user then
// moves the part away and puts a file of their own under its name. That
// file is not the part the record was made for: a newer package named by
// the service does not delete it, and the same package is not appended to
// it. The start stops naming it.
TEST_F(DownloadTasksTest, AUsersFileInPlaceOfAKilledTransfersPartStaysAsItIs)
{
    SetFolders(L"game_56", DownloadFolder(), InstallFolder());
    const ServedFile package = Serve("games/mine.zip", GamePackage());
    const std::wstring localFile = DownloadFolder() + L"mine.zip";
    Json::Value throttle = RefService::Fault(FilePath(package.url), "throttle");
    throttle["rate"] = 48 * 1024;
    RefService::AddFault(throttle);
    const DWORD first = Start(&DownloadGameThread<g_testMainWnd>, new GameInfo(MakeGame(L"56", package)));
    ASSERT_TRUE(RunUntil(first, [](const ReceivedCall& call) { return IsProgress(call) && call.progress.done > 0; }));
    const std::vector<wchar_t> atKill = SectionOf(L"game_56");
    g_sessionData.FindTaskFlag(first).Clear();
    Finish(first);
    const std::string users = "the user's own notes, kept under this name";
    const std::pair<const char*, std::string> served[] = {
        {"a newer package", GamePackage(150 * 1024, 9)},
        {"the same package", package.bytes},
    };
    for (const auto& [what, bytes] : served) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(WritePrivateProfileSectionW(L"game_56", atKill.data(), g_sessionData.GetConfigIniPath().c_str()));
        const std::wstring movedPart = DownloadFolder() + L"part-" + Utf8ToWide(what) + L".zip";
        ASSERT_TRUE(MoveFileW(localFile.c_str(), movedPart.c_str()));
        WriteStringToFile(users, localFile);
        RefService::Reset();
        const ServedFile now = Serve("games/mine.zip", bytes);
        ResetPostTicks();
        m_calls.clear();

        const CallLog& calls = RunGame(MakeGame(L"56", now));

        EXPECT_TRUE(ScratchFolder::ReadFile(localFile) == users);
        ASSERT_EQ(ResultHandlers(calls), (std::vector<std::string>{"OnGameDownloadFailed"}));
        EXPECT_NE(calls.back().text.find(L"【" + localFile + L"】"), std::wstring::npos)
            << WideToUtf8(calls.back().text);
        // The moved part stands in for the next case's.
        DeleteFileW(localFile.c_str());
        ASSERT_TRUE(MoveFileW(movedPart.c_str(), localFile.c_str()));
    }
}

// An account made while the client runs has a profile that the checks of
// the start did not know: the download's worker, which writes into the
// folder, knows it, and neither downloads nor installs into it.
TEST_F(DownloadTasksTest, AProfileMadeAfterTheFirstCheckTakesNoDownloadOrInstall)
{
    // The window's first check reads every profile.
    ASSERT_EQ(InstallFolderRefusal(InstallFolder()), L"");
    const std::wstring profile = m_scratch.File(L"LaterAccount");
    ASSERT_TRUE(CreateFolderTree(profile + L"\\Documents\\"));
    const std::wstring key = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\S-1-5-21-8-" +
                             std::to_wstring(GetCurrentProcessId());
    HKEY account = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr,
                              &account, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(account, L"ProfileImagePath", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(profile.c_str()),
                   static_cast<DWORD>((profile.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(account);
    const ServedFile package = Serve("games/profile.zip", GamePackage(10 * 1024));
    const std::pair<std::wstring, std::wstring> folders[] = {{profile + L"\\", InstallFolder()},
                                                             {DownloadFolder(), profile + L"\\"}};
    for (const auto& [download, install] : folders) {
        SCOPED_TRACE(WideToUtf8(download) + " " + WideToUtf8(install));
        SetFolders(L"game_57", download, install);
        m_calls.clear();

        const CallLog& calls = RunGame(MakeGame(L"57", package));

        EXPECT_EQ(ResultHandlers(calls), (std::vector<std::string>{"OnGameDownloadFailed"}));
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back().text.rfind(L"【" + profile + L"\\】", 0), 0u) << WideToUtf8(calls.back().text);
        for (const wchar_t* name : {L"profile.zip", L"game.exe"})
            EXPECT_FALSE(FileExists(profile + L"\\" + name)) << WideToUtf8(name);
    }
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), KEY_WOW64_64KEY, 0);
}
