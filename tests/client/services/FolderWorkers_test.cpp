// Removing an uninstalled item's install folder and waiting for accelerator
// installers, on real folders, real processes and a real window.
#include "services/FolderWorkers.h"
#include "PrefixRoads.h"
#include "RecordingWnd.h"
#include "RemovalPacer.h"
#include "ScratchFolder.h"
#include "ShortPaths.h"
#include "TestPaths.h"
#include "ZipWriter.h"
#include "services/FileUtil.h"
#include "services/InstallPlaces.h"
#include "services/ItemFolderRecords.h"
#include "services/TextConvert.h"
#include "services/UnpackedEntryList.h"
#include "services/Unzipper.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <functional>
#include <optional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {
CRecordingWnd* g_testMainWnd = nullptr;

namespace fs = std::filesystem;

// Files and folders of a tree, relative to its root, "/"-separated, folders
// ending with "/"; sorted.
std::vector<std::string> ListTree(const std::wstring& root)
{
    std::vector<std::string> entries;
    if (!fs::exists(root))
        return entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string relative = WideToUtf8(fs::relative(entry.path(), root).generic_wstring());
        entries.push_back(entry.is_directory() ? relative + "/" : relative);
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

bool PathExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A plug-in's list in the folder naming the files (relative to it) as the
// plug-in's own: what its unpacking wrote there.
void ListAsPlugin(const std::wstring& folder, const std::vector<std::wstring>& files, uint32_t pluginId = 1)
{
    ASSERT_TRUE(AddToEntryList(PluginEntryListPath(folder, pluginId), {files, {}}));
}

// The same files written and listed by one plug-in.
void WritePluginTree(const std::wstring& folder, const std::vector<std::wstring>& files)
{
    WriteTree(folder, files);
    ListAsPlugin(folder, files);
}

class FolderWorkersTest : public testing::Test
{
protected:
    void SetUp() override { g_testMainWnd = &m_main; }
    void TearDown() override { g_testMainWnd = nullptr; }

    // Runs the worker to its end and gives the calls it queued.
    CallLog RunToEnd(CWindowMultiThreadManager::ThreadProc worker, void* param)
    {
        const DWORD id = m_main.Threads().StartThread(worker, param);
        EXPECT_NE(id, 0u);
        const DWORD start = GetTickCount();
        while (m_main.Threads().GetThreadProc(id) && GetTickCount() - start < 30000)
            m_main.WaitForCalls(m_calls.size() + 1, 20);
        m_main.WaitForCalls(m_calls.size() + 1, 50);
        return m_calls;
    }

    // The calls of one deletion, its report of a clean end left out: every
    // deletion reports its end exactly once, naming the folder as given and
    // the removal by the window's own number for it.
    CallLog RunDeletion(const std::wstring& keep, const std::wstring& folder)
    {
        return RunDeletion(FolderDeletionParam{keep, folder});
    }
    CallLog RunDeletion(FolderDeletionParam removal)
    {
        m_calls.clear();
        removal.removal = ++m_removals;
        CallLog calls = RunToEnd(&DeleteFolderThread<g_testMainWnd>, new FolderDeletionParam(removal));
        EXPECT_EQ(calls.size(), 1u) << "one report of the end";
        if (calls.empty())
            return calls;
        EXPECT_EQ(calls[0].itemId, removal.folder);
        EXPECT_EQ(calls[0].removal, removal.removal);
        if (calls.size() == 1 && calls[0].handler == "OnFolderDeleted")
            calls.clear();
        return calls;
    }

    // Runs the removal's worker on a window of its own, paced: `let` lets it
    // go as far as the test wants, then the window's workers are stopped.
    // Gives what `let` said; calls gets what the worker queued, asked (when
    // given) the questions it asked (RemovalPacer::Asked).
    bool RunPaced(const FolderDeletionParam& removal, CallLog& calls, const std::function<bool(RemovalPacer&)>& let,
                  size_t* asked = nullptr)
    {
        CRecordingWnd main(&calls);
        g_testMainWnd = &main;
        RemovalPacer pacer;
        bool said = false;
        if (main.Threads().StartThread(&DeleteFolderThread<g_testMainWnd>, new FolderDeletionParam(removal)) != 0)
            said = let(pacer);
        else
            ADD_FAILURE() << "the removal did not start";
        EXPECT_TRUE(main.Threads().TerminateAll(30000));
        if (asked)
            *asked = pacer.Asked();
        g_testMainWnd = &m_main;
        return said;
    }

    CallLog m_calls;
    CRecordingWnd m_main{&m_calls};
    ScratchFolder m_scratch;
    uint32_t m_removals = 0;
};

TEST_F(FolderWorkersTest, DeletesTheTreeButKeepsThePackageFile)
{
    // The download folder is the install folder: the package and with it the
    // install folder stay, nested folders go from the bottom up (an empty one
    // that the plug-in's unpacking made too), nothing is told.
    const std::wstring install = m_scratch.File(L"游戏\\");
    WriteTree(install, {L"Setup.ZIP"});
    WritePluginTree(install, {L"game.exe", L"data\\a.pak", L"data\\maps\\deep\\m.bin", L"空\\说明.txt"});
    fs::create_directories(install + L"empty");
    ASSERT_TRUE(AddToEntryList(PluginEntryListPath(install, 1), {{}, {L"empty"}}));

    EXPECT_TRUE(RunDeletion(install + L"setup.zip", install).empty());
    EXPECT_EQ(ListTree(install), std::vector<std::string>{"Setup.ZIP"});

    // The package named in another spelling of the same path stays too.
    WritePluginTree(install, {L"data\\a.pak"});
    std::wstring otherSpelling = install + L"data\\..\\\\Setup.zip";
    std::replace(otherSpelling.begin(), otherSpelling.end(), L'\\', L'/');
    EXPECT_TRUE(RunDeletion(otherSpelling, install).empty());
    EXPECT_EQ(ListTree(install), std::vector<std::string>{"Setup.ZIP"});

    // A package kept elsewhere: the whole install folder goes.
    WritePluginTree(install, {L"bin\\game.exe", L"Setup.ZIP"});
    EXPECT_TRUE(RunDeletion(m_scratch.File(L"downloads\\Setup.zip"), install).empty());
    EXPECT_FALSE(fs::exists(install));

    // A missing install folder: nothing to do, nothing told.
    EXPECT_TRUE(RunDeletion(L"", install).empty());
}

TEST_F(FolderWorkersTest, LockedFileStaysWithItsFoldersAndIsToldOnce)
{
    const std::wstring install = m_scratch.File(L"LongWen\\");
    WritePluginTree(install, {L"a.txt", L"data\\b.txt", L"data\\locked\\in-use.dll", L"data\\locked\\c.txt", L"z.txt"});
    HANDLE inUse = CreateFileW((install + L"data\\locked\\in-use.dll").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(inUse, INVALID_HANDLE_VALUE);

    CallLog calls = RunDeletion(L"", install);
    CloseHandle(inUse);

    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].handler, "OnDeleteFilesFailed");
    EXPECT_EQ(calls[0].text,
              L"【" + install + L"】里面有部分文件删除失败，请手动删除！\n" + install + L"data\\locked\\in-use.dll");
    // The list stays for what stayed.
    EXPECT_EQ(ListTree(install),
              (std::vector<std::string>{"calverin_plugin_1.dat", "data/", "data/locked/", "data/locked/in-use.dll"}));
}

// A listed file that is read-only goes as any other, for a game as for a
// plug-in; one held open stays, and the box names it for both. The list
// stays, naming what stayed and no longer what went.
TEST_F(FolderWorkersTest, AReadOnlyFileGoesAndOneInUseIsNamedForGamesAsForPlugins)
{
    const std::vector<std::wstring> files = {L"readme.txt", L"data\\in-use.dll", L"data\\b.pak"};
    const struct
    {
        RemovalMode mode;
        const wchar_t* list;
    } cases[] = {{RemovalMode::kGameEntries, L"calverin_game_33.dat"},
                 {RemovalMode::kWholeFolder, L"calverin_plugin_1.dat"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.list));
        ScratchFolder scratch;
        const std::wstring install = scratch.File(L"XingHai\\");
        WriteTree(install, files);
        if (c.mode == RemovalMode::kGameEntries)
            ASSERT_TRUE(AddToEntryList(EntryListPath(install, 33), {files, {L"data"}}));
        else
            ListAsPlugin(install, files);
        ASSERT_TRUE(SetFileAttributesW((install + L"readme.txt").c_str(), FILE_ATTRIBUTE_READONLY));
        HANDLE inUse = CreateFileW((install + L"data\\in-use.dll").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(inUse, INVALID_HANDLE_VALUE);

        CallLog calls = RunDeletion({L"", install, c.mode, 33});
        CloseHandle(inUse);

        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].handler, "OnDeleteFilesFailed");
        EXPECT_EQ(calls[0].text,
                  L"【" + install + L"】里面有部分文件删除失败，请手动删除！\n" + install + L"data\\in-use.dll");
        EXPECT_EQ(ListTree(install), (std::vector<std::string>{WideToUtf8(c.list), "data/", "data/in-use.dll"}));
        UnpackedEntries listed;
        ASSERT_EQ(ReadEntryList(install + c.list, listed), EntryListState::kRead);
        if (c.mode == RemovalMode::kGameEntries)
            EXPECT_EQ(listed.files, std::vector<std::wstring>{L"data\\in-use.dll"});
    }
}

// The same removal of 300 files, game and plug-in, stopped part-way by its
// worker's stop: what it did not reach stays and is counted, the list stays
// naming what stayed (a game's no longer names what went), the plug-in stays
// installed, and a later removal takes the rest. Stopped in its preparation
// (a plug-in's lists are read and every named file is asked what it is
// first), or a game's before its first file, it takes nothing and says so:
// the game is as installed as before (its shortcut stays).
TEST_F(FolderWorkersTest, AStoppedRemovalKeepsTheListOfWhatItDidNotReach)
{
    std::vector<std::wstring> files;
    for (int folder = 0; folder < 3; ++folder) {
        for (int file = 0; file < 100; ++file)
            files.push_back(L"d" + std::to_wstring(folder) + L"\\" + std::to_wstring(file) + L".pak");
    }
    const struct
    {
        RemovalMode mode;
        const wchar_t* list;
        size_t goneBeforeStop;  // 0: stopped in the preparation
    } cases[] = {{RemovalMode::kGameEntries, L"calverin_game_34.dat", 30},
                 {RemovalMode::kWholeFolder, L"calverin_plugin_1.dat", 30},
                 {RemovalMode::kWholeFolder, L"calverin_plugin_1.dat", 0},
                 {RemovalMode::kGameEntries, L"calverin_game_34.dat", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.list) + " stopped after " + std::to_string(c.goneBeforeStop));
        ScratchFolder scratch;
        const std::wstring install = scratch.File(L"XingHai\\");
        WriteTree(install, files);
        if (c.mode == RemovalMode::kGameEntries)
            ASSERT_TRUE(AddToEntryList(EntryListPath(install, 34), {files, {L"d0", L"d1", L"d2"}}));
        else
            ListAsPlugin(install, files);
        const auto there = [&] {
            std::vector<std::wstring> left;
            for (const std::wstring& file : files) {
                if (PathExists(install + file))
                    left.push_back(file);
            }
            return left;
        };

        FolderDeletionParam removal{L"", install, c.mode, 34};
        removal.outcome = std::make_shared<CRemovalOutcome>();
        CallLog calls;
        const bool wentFarEnough = RunPaced(removal, calls, [&](RemovalPacer& pacer) {
            return c.goneBeforeStop == 0 ||
                   pacer.LetUntil([&] { return there().size() <= files.size() - c.goneBeforeStop; }, 60000);
        });
        ASSERT_TRUE(wentFarEnough) << "the removal went no further than " << files.size() - there().size() << " files";
        EXPECT_TRUE(calls.empty()) << "a stopped worker queues nothing";
        const std::optional<RemovalEnd> end = removal.outcome->End();
        ASSERT_TRUE(end.has_value());
        const std::vector<std::wstring> left = there();
        ASSERT_FALSE(left.empty()) << "the removal ended before its stop";
        UnpackedEntries listed;
        ASSERT_EQ(ReadEntryList(install + c.list, listed), EntryListState::kRead);
        if (c.goneBeforeStop == 0) {
            EXPECT_EQ(end->result, RemovalResult::kNothingRemoved);
            EXPECT_EQ(end->message,
                      L"【" + install +
                          L"】的卸载在删除文件之前就被中断了，没有删除任何文件，可再次点击“查看”→“我要卸载”！");
            EXPECT_EQ(left, files);
        } else {
            EXPECT_LT(left.size(), files.size());
            EXPECT_EQ(end->result, RemovalResult::kListedStayed);
            EXPECT_EQ(end->message, RemovalStoppedMessage(install, left.size()));
            std::vector<std::wstring> named = listed.files;
            std::sort(named.begin(), named.end());
            std::vector<std::wstring> stayed = left;
            std::sort(stayed.begin(), stayed.end());
            if (c.mode == RemovalMode::kGameEntries)
                EXPECT_EQ(named, stayed) << "the game's list names exactly what stayed";
            else
                EXPECT_EQ(end->pluginsStaying, std::set<int>{1});
        }

        removal.outcome.reset();
        const RemovalEnd rest = RemoveInstalledItem(removal);
        EXPECT_EQ(rest.result, RemovalResult::kAllGone) << WideToUtf8(rest.message);
        EXPECT_FALSE(PathExists(install));
    }
}

// A plug-in removal stopped at each of its questions in turn, in a folder
// with the plug-in's listed files, a folder of the user's that cannot be
// listed (a failure once the walk reaches it) and the user's own files,
// which stay whatever happens. What it tells follows what the walk reached
// before the stop, in the order the folder lists its entries: listed files
// not reached keep the plug-in; a failure reached is told; what was not
// reached is no failure, and with every listed file gone the plug-in is.
TEST_F(FolderWorkersTest, AStoppedPluginRemovalTellsWhatItsWalkReached)
{
    std::vector<std::wstring> users;
    for (int file = 0; file < 10; ++file)
        users.push_back(L"u" + std::to_wstring(file) + L".txt");
    const std::vector<std::wstring> listed = {L"a.lua", L"b.lua"};
    enum class Told
    {
        kStoppedFirst,
        kListedStayed,
        kFailure,
        kAllGone
    };
    // The folder as each removal finds it: the user's folder held open.
    struct Removed
    {
        std::wstring install;
        std::vector<std::wstring> order;  // its entries as the folder lists them
        HANDLE held;
    };
    const auto prepare = [&](const ScratchFolder& scratch) {
        Removed removed{scratch.File(L"AddOns\\"), {}, INVALID_HANDLE_VALUE};
        WritePluginTree(removed.install, listed);
        WriteTree(removed.install, users);
        fs::create_directories(removed.install + L"held");
        WriteTree(removed.install + L"held", {L"mine.txt"});
        removed.order = EntryNamesOf(removed.install);
        removed.held = CreateFileW((removed.install + L"held").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        return removed;
    };
    // A stop raised while the worker still answers the question that it has
    // just taken its count for reaches that question: where a removal
    // stops is told by the questions that it asked, not by the counts let.
    // Not stopped, it asks those of its preparation and one for each entry
    // of the folder.
    size_t questions = 0;
    {
        ScratchFolder scratch;
        const Removed removed = prepare(scratch);
        ASSERT_NE(removed.held, INVALID_HANDLE_VALUE);
        FolderDeletionParam removal{L"", removed.install};
        removal.outcome = std::make_shared<CRemovalOutcome>();
        CallLog calls;
        RunPaced(
            removal, calls,
            [&](RemovalPacer& pacer) {
                return pacer.LetCounts(
                    SIZE_MAX, [&] { return removal.outcome->IsClosed(); }, 60000);
            },
            &questions);
        CloseHandle(removed.held);
        ASSERT_TRUE(removal.outcome->IsClosed()) << "the removal did not end";
        ASSERT_GE(questions, removed.order.size()) << "the walk asked before fewer entries than the folder lists";
    }
    bool failureAfterStopSeen = false;
    for (size_t counts = 0;; ++counts) {
        SCOPED_TRACE("stopped after " + std::to_string(counts) + " counts");
        ScratchFolder scratch;
        const Removed removed = prepare(scratch);
        const std::wstring& install = removed.install;
        const std::vector<std::wstring>& order = removed.order;
        ASSERT_FALSE(order.empty());
        ASSERT_NE(removed.held, INVALID_HANDLE_VALUE);

        FolderDeletionParam removal{L"", install};
        removal.outcome = std::make_shared<CRemovalOutcome>();
        CallLog calls;
        size_t asked = 0;
        const bool stopped = RunPaced(
            removal, calls,
            [&](RemovalPacer& pacer) {
                if (!pacer.LetCounts(
                        counts, [&] { return removal.outcome->IsClosed(); }, 60000))
                    return false;
                pacer.LetRunFreely();
                return true;
            },
            &asked);
        CloseHandle(removed.held);
        const std::optional<RemovalEnd> end = removal.outcome->End();
        ASSERT_TRUE(end.has_value());
        SCOPED_TRACE("it asked " + std::to_string(asked) + " of " + std::to_string(questions));

        // What it tells once the walk went on from its first `wentOn` entries.
        const size_t firstWalkQuestion = questions - order.size() + 1;
        const auto toldAfter = [&](size_t wentOn) {
            if (wentOn + 1 < firstWalkQuestion)
                return Told::kStoppedFirst;
            const auto reached = order.begin() + std::min(wentOn + 1 - firstWalkQuestion, order.size());
            const auto wasReached = [&](const std::wstring& name) {
                return std::find(order.begin(), reached, name) != reached;
            };
            if (!wasReached(listed[0]) || !wasReached(listed[1]))
                return Told::kListedStayed;
            return wasReached(L"held") ? Told::kFailure : Told::kAllGone;
        };
        // Stopped, the last question it asked answered the stop (the walk
        // goes into no folder, so nothing is asked after it); after its last
        // question it may have ended before the stop came.
        std::set<Told> fitting{toldAfter(questions)};
        if (!stopped) {
            EXPECT_EQ(asked, questions);
        } else {
            ASSERT_GE(asked, counts) << "it asked fewer questions than it took counts";
            ASSERT_LE(asked, questions) << "it asked more questions than a removal that is not stopped";
            fitting = {toldAfter(asked - 1)};
            if (asked == questions)
                fitting.insert(toldAfter(questions));
            failureAfterStopSeen =
                failureAfterStopSeen || (asked < questions && toldAfter(asked - 1) == Told::kFailure);
        }
        const std::string message = WideToUtf8(end->message);
        const Told told = end->result == RemovalResult::kNothingRemoved ? Told::kStoppedFirst
                          : end->result == RemovalResult::kListedStayed ? Told::kListedStayed
                          : end->result == RemovalResult::kSomeStayed   ? Told::kFailure
                                                                        : Told::kAllGone;
        EXPECT_EQ(fitting.count(told), 1u) << "told " << static_cast<int>(told) << ": " << message;
        switch (told) {
        case Told::kStoppedFirst:
            EXPECT_TRUE(PathExists(install + listed[0]) && PathExists(install + listed[1])) << "a listed file went";
            break;
        case Told::kListedStayed:
            EXPECT_EQ(end->pluginsStaying, std::set<int>{1});
            EXPECT_TRUE(PathExists(install + L"calverin_plugin_1.dat"));
            EXPECT_TRUE(PathExists(install + listed[0]) || PathExists(install + listed[1]))
                << "the plug-in stays though its files went";
            break;
        case Told::kFailure:
            EXPECT_EQ(end->message.rfind(L"【" + install + L"】里面有部分文件删除失败，请手动删除！", 0), 0u)
                << message;
            EXPECT_NE(end->message.find(L"\n" + install + L"held"), std::wstring::npos) << message;
            EXPECT_EQ(end->message.find(L".txt"), std::wstring::npos) << "the user's files told as failures";
            [[fallthrough]];
        case Told::kAllGone:
            EXPECT_FALSE(PathExists(install + listed[0]) || PathExists(install + listed[1])) << "a listed file stayed";
            break;
        }
        for (const std::wstring& user : users)
            EXPECT_TRUE(PathExists(install + user));
        if (!stopped)
            break;
    }
    EXPECT_TRUE(failureAfterStopSeen) << "no stop came after the walk had reached the failure and the listed files";
}

TEST_F(FolderWorkersTest, RefusesFoldersThatAreNoInstallFolder)
{
    // The current folder lies inside the scratch folder, so that relative
    // paths and the current folder of the scratch folder's drive ("C:")
    // resolve inside it.
    const std::wstring current = m_scratch.File(L"current\\");
    WriteTree(current, {L"inner\\keep.txt"});
    const std::wstring drive = current.substr(0, 2);
    ASSERT_EQ(drive[1], L':') << "the scratch folder lies on a lettered drive";
    const std::wstring otherDrive = drive[0] == L'Y' || drive[0] == L'y' ? L"X:" : L"Y:";
    auto inInner = std::make_unique<ScopedCurrentFolder>(current + L"inner");

    // Drive and share roots and folders outside the scratch folder go to the
    // predicate alone: were its refusal ever broken, the deletion would wipe
    // them.
    const std::wstring outsideScratch[] = {
        L"",
        L"\\",                 // the current drive's root
        L"\\calverin-test\\",  // rooted, no drive
        drive + L"\\",
        drive + L"/",
        L"Z:/",
        otherDrive,  // the current folder of another drive
        otherDrive + L"inner\\",
        current + L"inner\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..",  // the drive's root
        L"\\\\server\\share\\",
        L"\\\\\\server\\share\\games\\",  // no server name after the two separators
    };
    for (const std::wstring& folder : outsideScratch) {
        SCOPED_TRACE(testing::Message() << "folder: " << testing::PrintToString(folder));
        ASSERT_FALSE(m_scratch.Holds(folder));
        EXPECT_FALSE(IsDeletableFolder(folder));
    }

    // Relative paths and the current folder or one holding it, all inside the
    // scratch folder: the deletion itself refuses them and leaves them whole.
    const std::wstring insideScratch[] = {
        L"inner\\",  // relative to the current folder
        L".\\",
        drive,  // the current folder of the current drive
        drive + L"inner\\",
        current + L"inner\\",  // the current folder itself
        current + L"INNER",
        current,  // a folder holding it
        current + L"inner\\..\\",
    };
    for (const std::wstring& folder : insideScratch) {
        SCOPED_TRACE(testing::Message() << "folder: " << testing::PrintToString(folder));
        ASSERT_TRUE(m_scratch.Holds(folder));
        EXPECT_FALSE(IsDeletableFolder(folder));
        bool failed = false;
        DeleteFolderTree(folder, L"", failed);
        EXPECT_TRUE(failed);
        EXPECT_EQ(ListTree(current), (std::vector<std::string>{"inner/", "inner/keep.txt"}));
    }

    // The worker tells the user that the folder is still there.
    CallLog calls = RunDeletion(L"", L"inner\\");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].handler, "OnDeleteFilesFailed");
    EXPECT_EQ(ListTree(current), (std::vector<std::string>{"inner/", "inner/keep.txt"}));

    inInner.reset();
    EXPECT_TRUE(IsDeletableFolder(current + L"inner\\"));
    // A share that cannot be reached cannot be asked what it is.
    EXPECT_FALSE(IsDeletableFolder(L"\\\\server\\share\\games\\"));
}

TEST_F(FolderWorkersTest, RefusesTheSystemsAndTheUsersOwnFoldersAndThoseHoldingThem)
{
    // Asked of the predicate alone: were its refusal ever broken, a deletion
    // would take them.
    std::vector<std::wstring> protectedFolders;
    for (int csidl : {CSIDL_WINDOWS, CSIDL_SYSTEM, CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86,
                      CSIDL_PROGRAM_FILES_COMMON, CSIDL_PROFILE, CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_DESKTOPDIRECTORY,
                      CSIDL_PERSONAL, CSIDL_COMMON_DOCUMENTS}) {
        wchar_t folder[MAX_PATH] = {};
        ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder))) << csidl;
        protectedFolders.push_back(folder);
    }
    for (std::wstring folder : protectedFolders) {
        SCOPED_TRACE(WideToUtf8(folder));
        ASSERT_FALSE(m_scratch.Holds(folder));
        while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/'))
            folder.pop_back();
        std::wstring slashed = folder;
        std::replace(slashed.begin(), slashed.end(), L'\\', L'/');
        std::wstring upper = folder;
        for (wchar_t& c : upper)
            c = static_cast<wchar_t>(towupper(c));
        for (const std::wstring& spelling : {folder, folder + L"\\", slashed + L"/", upper, folder + L"\\.\\",
                                             folder + L"\\sub\\..", GetFolderPart(folder) + L"\\"}) {
            SCOPED_TRACE(WideToUtf8(spelling));
            EXPECT_FALSE(IsDeletableFolder(spelling));
        }
    }
    // Below them, as install folders are, deletion is allowed.
    EXPECT_TRUE(IsDeletableFolder(m_scratch.File(L"game\\")));
    wchar_t programFiles[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, programFiles);
    EXPECT_TRUE(IsDeletableFolder(std::wstring(programFiles) + L"\\Ostrel"));

    // The client's own folder, and one holding it, are no item's folder.
    EXPECT_TRUE(HoldsProgramFolder(GetModuleFolder()));
    EXPECT_TRUE(HoldsProgramFolder(GetModuleFolder() + L"sub\\..\\"));
    EXPECT_TRUE(HoldsProgramFolder(GetFolderPart(GetFolderPart(GetModuleFolder())) + L"/"));
    EXPECT_FALSE(HoldsProgramFolder(GetModuleFolder() + L"games\\XingHai"));
    EXPECT_FALSE(HoldsProgramFolder(m_scratch.File(L"game")));
}

// A folder typed in the folder window or read from config.ini may carry a
// verbatim or device prefix or short names: the system's and the user's
// folders are refused in every such spelling, and the user's downloads,
// pictures, music, videos, saved games and favorites as well as documents
// and desktop.
TEST_F(FolderWorkersTest, ProtectedFoldersAreRefusedInEverySpelling)
{
    std::vector<std::wstring> protectedFolders = {ShellFolderPath(CSIDL_PERSONAL), ShellFolderPath(CSIDL_SYSTEM),
                                                  ShellFolderPath(CSIDL_PROGRAM_FILES)};
    for (const KNOWNFOLDERID& id : {FOLDERID_Downloads, FOLDERID_Pictures, FOLDERID_Music, FOLDERID_Videos,
                                    FOLDERID_SavedGames, FOLDERID_Favorites}) {
        PWSTR known = nullptr;
        ASSERT_TRUE(SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &known)));
        protectedFolders.push_back(known);
        CoTaskMemFree(known);
    }
    for (const std::wstring& folder : protectedFolders) {
        SCOPED_TRACE(WideToUtf8(folder));
        ASSERT_FALSE(folder.empty());
        ASSERT_FALSE(m_scratch.Holds(folder));
        std::wstring slashed = folder;
        std::replace(slashed.begin(), slashed.end(), L'\\', L'/');
        std::vector<std::wstring> spellings = {folder,
                                               folder + L"\\",
                                               L"\\\\?\\" + folder,
                                               L"\\\\?\\" + folder + L"\\",
                                               L"\\\\.\\" + folder,
                                               L"\\\\.\\" + folder + L"\\sub\\..\\",
                                               L"//?/" + slashed,
                                               L"\\\\?\\" + GetFolderPart(folder) + L"\\"};
        const std::wstring shortForm = ShortForm(folder);
        if (!shortForm.empty())
            spellings.push_back(L"\\\\?\\" + shortForm);
        for (const std::wstring& spelling : spellings) {
            SCOPED_TRACE(WideToUtf8(spelling));
            EXPECT_FALSE(IsDeletableFolder(spelling));
        }
        // A folder inside one of the user's or the programs', as a game's
        // may be, may go; nothing inside the system's own.
        EXPECT_EQ(IsDeletableFolder(folder + L"\\Ostrel\\"), folder != ShellFolderPath(CSIDL_SYSTEM));
    }

    // Prefixed spellings of a folder of the test's own still name it: its
    // tree goes whole, in any of them, by the worker.
    for (const std::wstring& prefix : {L"\\\\?\\", L"\\\\.\\"}) {
        const std::wstring game = m_scratch.File(L"Prefixed Game Folder\\");
        WritePluginTree(game, {L"game.exe", L"data\\a.pak"});
        EXPECT_TRUE(RunDeletion(L"", prefix + game).empty());
        EXPECT_TRUE(ListTree(game).empty());
    }
}

// The 64-bit program folders as the 64-bit registry view names them: a
// 32-bit client on 64-bit Windows sees only the "(x86)" ones through its own
// folder functions.
std::vector<std::wstring> SixtyFourBitProgramFolders()
{
    std::vector<std::wstring> folders;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", 0,
                      KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return folders;
    for (const wchar_t* name : {L"ProgramFilesDir", L"CommonFilesDir"}) {
        wchar_t value[MAX_PATH] = {};
        DWORD bytes = sizeof(value) - sizeof(wchar_t);
        if (RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &bytes) == ERROR_SUCCESS)
            folders.push_back(value);
    }
    RegCloseKey(key);
    return folders;
}

TEST_F(FolderWorkersTest, RefusesTheSixtyFourBitProgramFoldersAndAnythingInsideTheSystemsOwn)
{
    // Asked of the predicate alone, as above.
    const std::vector<std::wstring> programFolders = SixtyFourBitProgramFolders();
    ASSERT_EQ(programFolders.size(), 2u) << "the test prefix is a 64-bit one";
    for (const std::wstring& folder : programFolders) {
        SCOPED_TRACE(WideToUtf8(folder));
        EXPECT_FALSE(IsDeletableFolder(folder));
        EXPECT_FALSE(IsDeletableFolder(folder + L"\\"));
        EXPECT_TRUE(IsDeletableFolder(folder + L"\\Ostrel\\"));
    }

    const std::wstring windows = ShellFolderPath(CSIDL_WINDOWS);
    const std::wstring system = ShellFolderPath(CSIDL_SYSTEM);
    const std::wstring programData = ShellFolderPath(CSIDL_COMMON_APPDATA);
    std::wstring slashedFonts = windows + L"\\Fonts\\";
    std::replace(slashedFonts.begin(), slashedFonts.end(), L'\\', L'/');
    const std::wstring inside[] = {
        windows + L"\\Fonts",
        slashedFonts,
        system + L"\\drivers\\",
        windows + L"\\calverin-never-made\\game\\",
        programData + L"\\Microsoft",
        programData + L"\\MICROSOFT\\Windows\\",
        ShellFolderPath(CSIDL_COMMON_STARTUP),
        ShellFolderPath(CSIDL_STARTUP),
        ShellFolderPath(CSIDL_STARTMENU) + L"\\Programs\\",
    };
    for (const std::wstring& folder : inside) {
        SCOPED_TRACE(WideToUtf8(folder));
        ASSERT_FALSE(m_scratch.Holds(folder));
        EXPECT_FALSE(IsDeletableFolder(folder));
    }
    // Programs keep their own data beside the system's.
    EXPECT_TRUE(IsDeletableFolder(programData + L"\\Ostrel\\"));
}

// What the user is told of a folder that is refused before anything is
// touched: that it cannot be removed and why, never that files failed.
TEST_F(FolderWorkersTest, ARefusedFolderIsToldWithItsReason)
{
    const std::wstring current = m_scratch.File(L"current\\");
    WriteTree(current, {L"keep.txt"});
    const ScopedCurrentFolder inCurrent(current);
    wchar_t windows[MAX_PATH] = {};
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_WINDOWS, nullptr, SHGFP_TYPE_CURRENT, windows)));
    const struct
    {
        std::wstring folder;
        std::wstring text;
    } cases[] = {
        {L"", L"没有记录安装目录，无法删除！"},
        {L"games\\", L"【games\\】不是完整的路径，无法删除！"},
        {L"Z:\\", L"【Z:\\】是磁盘的根目录，无法删除！"},
        {current, L"【" + current + L"】是或包含程序的当前目录，无法删除！"},
        {windows, L"【" + std::wstring(windows) + L"】是或包含系统或用户的文件夹，无法删除！"},
        {GetModuleFolder(), L"【" + GetModuleFolder() + L"】是或包含Calverin的程序目录，无法删除！"},
        {m_scratch.File(L"game\\"), L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.folder));
        EXPECT_EQ(RemovalRefusal(c.folder), c.text);
    }
}

// A game's removal that finds its list damaged, or its install folder
// replaced by a link, deletes nothing and says why.
TEST_F(FolderWorkersTest, AGameRemovalThatDeletesNothingSaysWhy)
{
    const std::wstring damaged = m_scratch.File(L"Damaged\\");
    WriteTree(damaged, {L"game.exe"});
    m_scratch.WriteFile(L"Damaged\\calverin_game_0.dat", "{\"files\":[\"ga");
    ScratchFolder elsewhere;
    WriteTree(elsewhere.File(L""), {L"Real\\game.exe"});
    ASSERT_TRUE(m_scratch.LinkOnHost(L"Linked", HostPathOf(elsewhere.File(L"Real"))));
    const std::wstring linked = m_scratch.File(L"Linked\\");
    const struct
    {
        std::wstring folder;
        std::wstring text;
    } cases[] = {
        {damaged, L"游戏的文件清单【" + damaged +
                      L"calverin_game_0.dat】已损坏，无法确定哪些是游戏的文件，没有删除任何文件，请手动删除！"},
        {linked, L"【" + linked + L"】是指向别处的链接，没有删除任何文件，请手动删除！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.folder));
        CallLog calls = RunDeletion({L"", c.folder, RemovalMode::kGameEntries, 0});
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].handler, "OnDeleteFilesFailed");
        EXPECT_EQ(calls[0].text, c.text);
    }
    EXPECT_EQ(ListTree(damaged), (std::vector<std::string>{"calverin_game_0.dat", "game.exe"}));
    EXPECT_EQ(ListTree(elsewhere.File(L"Real")), std::vector<std::string>{"game.exe"});
}

TEST_F(FolderWorkersTest, LinksAreRemovedNotFollowed)
{
    ScratchFolder elsewhere;
    WriteTree(elsewhere.File(L""), {L"precious\\save.dat", L"single.dat"});
    const std::wstring install = m_scratch.File(L"IronHarbor\\");
    WritePluginTree(install, {L"game.exe"});

    const std::wstring folderLink = install + L"saves";
    const std::wstring fileLink = install + L"single.lnk.dat";
    ASSERT_TRUE(
        CreateSymbolicLinkW(folderLink.c_str(), elsewhere.File(L"precious").c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY))
        << GetLastError();
    ASSERT_TRUE(CreateSymbolicLinkW(fileLink.c_str(), elsewhere.File(L"single.dat").c_str(), 0)) << GetLastError();
    ASSERT_NE(GetFileAttributesW(folderLink.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    ListAsPlugin(install, {L"game.exe", L"single.lnk.dat"});

    EXPECT_TRUE(RunDeletion(L"", install).empty());
    EXPECT_FALSE(fs::exists(fs::symlink_status(install)));
    EXPECT_EQ(ListTree(elsewhere.File(L"")),
              (std::vector<std::string>{"precious/", "precious/save.dat", "single.dat"}));

    // An install folder that is itself a link (an add-ons folder two copies
    // of a game share): nothing goes, neither the link nor what it leads to,
    // and the user is told so.
    const std::wstring linked = m_scratch.File(L"linked\\");
    ASSERT_TRUE(m_scratch.LinkOnHost(L"linked", HostPathOf(elsewhere.File(L"precious"))));
    CallLog calls = RunDeletion(L"", linked);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].handler, "OnDeleteFilesFailed");
    EXPECT_EQ(calls[0].text, L"【" + linked + L"】是指向别处的链接，没有删除任何文件，请手动删除！");
    EXPECT_TRUE(fs::exists(fs::symlink_status(m_scratch.File(L"linked"))));
    EXPECT_EQ(ListTree(elsewhere.File(L"")),
              (std::vector<std::string>{"precious/", "precious/save.dat", "single.dat"}));
}

// Creates the folder and a file in it by their verbatim paths, which keep
// trailing dots and spaces.
void WriteVerbatimFolder(const std::wstring& folder, const std::wstring& file)
{
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << GetLastError();
    const HANDLE h = CreateFileW((folder + L"\\" + file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
}

// A name that ends in a dot or a space is a folder of its own where the
// system keeps it (after "\\?\", and before a "\"): the folder checked is the
// folder emptied, and the user's folder of the trimmed name beside it stays.
TEST_F(FolderWorkersTest, ANameEndingInADotOrASpaceIsAFolderOfItsOwn)
{
    const std::wstring parent = L"\\\\?\\" + m_scratch.File(L"Game");
    WriteTree(m_scratch.File(L"Game"), {L"AddOns\\mine.txt", L"Games\\mine.txt"});
    struct Case
    {
        std::wstring made;   // verbatim
        std::wstring typed;  // as the user typed it
    };
    const Case cases[] = {
        {parent + L"\\AddOns.", parent + L"\\AddOns.\\"},
        {parent + L"\\Games ", m_scratch.File(L"Game\\Games \\")},
        {parent + L"\\Games ", parent + L"\\Games \\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.typed));
        WriteVerbatimFolder(c.made, L"plugin.dll");
        ListAsPlugin(c.made, {L"plugin.dll"});
        EXPECT_TRUE(RunDeletion(L"", c.typed).empty());
        EXPECT_FALSE(PathExists(c.made + L"\\plugin.dll"));
        EXPECT_FALSE(PathExists(c.made));
        EXPECT_EQ(ListTree(m_scratch.File(L"Game")),
                  (std::vector<std::string>{"AddOns/", "AddOns/mine.txt", "Games/", "Games/mine.txt"}));
    }
}

// A game installed by the unpacking (or by an earlier client, through the
// verbatim road) into a folder whose name Windows trims, or below a path
// longer than Windows spells, goes whole: the removal looks for every listed
// name where the system stored it. Told gone only when it is.
TEST_F(FolderWorkersTest, AGameGoesWholeWhereverItsFolderNameOrPathLengthLeadsTheSpelling)
{
    std::vector<ZipWriterEntry> entries(2);
    entries[0].name = "game.exe";
    entries[0].data = "MZ the game";
    entries[1].name = "res/" + std::string(120, 'r') + "/" + std::string(120, 's') + "/level.dat";
    entries[1].data = "a level";
    const std::wstring archive = m_scratch.WriteFile(L"xinghai.zip", BuildZip(entries));
    const std::wstring verbatim = L"\\\\?\\" + m_scratch.File(L"");
    const struct
    {
        std::wstring typed;  // as config.ini records the install folder
        std::wstring made;   // verbatim: where the files lie
        bool unpacked;       // by the unpacking; else by the verbatim road
    } cases[] = {
        {m_scratch.File(L"XingHai..\\"), verbatim + L"XingHai.", true},
        {m_scratch.File(L"XingHai \\"), verbatim + L"XingHai ", false},
        {m_scratch.File(L"Long\\"), verbatim + L"Long", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.typed));
        UnpackedEntries written;
        if (c.unpacked) {
            CUnzipper unzipper;
            ASSERT_EQ(unzipper.Unzip(archive, c.typed, nullptr, nullptr, nullptr), CUnzipper::kSuccess);
            written = unzipper.Unpacked();
        } else {
            WriteVerbatimFolder(c.made, L"game.exe");
            written.files = {L"game.exe"};
        }
        ASSERT_TRUE(AddToEntryList(EntryListPath(c.made + L"\\", 9), written));
        ASSERT_TRUE(PathExists(c.made + L"\\game.exe"));

        EXPECT_TRUE(RunDeletion({L"", c.typed, RemovalMode::kGameEntries, 9}).empty());
        EXPECT_FALSE(PathExists(c.made + L"\\game.exe"));
        EXPECT_FALSE(PathExists(c.made)) << "the folder went with its files and the list";
    }
    // Unpacking into the spelled "XingHai..", an earlier client also made an
    // empty "XingHai" on the way, which no list names: it stays.
    EXPECT_EQ(ListTree(m_scratch.File(L"")), (std::vector<std::string>{"XingHai/", "xinghai.zip"}));
}

// One folder spelled otherwise by the user (slashes, doubled separators, a
// device or verbatim prefix, another case, a short name) is unpacked into,
// listed and removed as the same folder: nothing stays behind the spelling.
TEST_F(FolderWorkersTest, AGameGoesWholeUnderEverySpellingOfItsFolder)
{
    std::vector<ZipWriterEntry> entries(2);
    entries[0].name = "game.exe";
    entries[0].data = "MZ the game";
    entries[1].name = "res/level.dat";
    entries[1].data = "a level";
    const std::wstring archive = m_scratch.WriteFile(L"spelled.zip", BuildZip(entries));
    const std::wstring base = m_scratch.File(L"");
    std::wstring slashed = base + L"Slashed\\";
    std::replace(slashed.begin(), slashed.end(), L'\\', L'/');
    ASSERT_TRUE(CreateFolderTree(base + L"LongFolderName Spelled Short\\"));
    const std::wstring shortName = ShortForm(base + L"LongFolderName Spelled Short\\");
    ASSERT_FALSE(shortName.empty());
    const struct
    {
        std::wstring unpackedAs, removedAs, plain;
    } cases[] = {
        {slashed, slashed, base + L"Slashed\\"},
        {base + L"Doubled\\\\", base + L"\\Doubled\\\\", base + L"Doubled\\"},
        {L"\\\\?\\" + base + L"Verbatim\\", L"\\\\?\\" + base + L"Verbatim\\", base + L"Verbatim\\"},
        {L"\\\\.\\" + base + L"Device\\", L"\\\\.\\" + base + L"Device\\", base + L"Device\\"},
        {base + L"MixedCase\\", base + L"MIXEDcase\\", base + L"MixedCase\\"},
        {shortName, base + L"LongFolderName Spelled Short\\", base + L"LongFolderName Spelled Short\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.unpackedAs) + " / " + WideToUtf8(c.removedAs));
        CUnzipper unzipper;
        ASSERT_EQ(unzipper.Unzip(archive, c.unpackedAs, nullptr, nullptr, nullptr), CUnzipper::kSuccess);
        ASSERT_TRUE(AddToEntryList(EntryListPath(c.unpackedAs, 9), unzipper.Unpacked()));
        ASSERT_TRUE(PathExists(c.plain + L"res\\level.dat"));

        EXPECT_TRUE(RunDeletion({L"", c.removedAs, RemovalMode::kGameEntries, 9}).empty());
        EXPECT_FALSE(PathExists(c.plain)) << "the folder went with its files and the list";
    }
}

// A folder that the worker cannot list, or cannot remove, stays: the removal
// is not whole, and the box names what stayed.
TEST_F(FolderWorkersTest, AFolderThatCannotBeListedOrRemovedIsToldByName)
{
    const std::wstring install = m_scratch.File(L"HeldOpen\\");
    WritePluginTree(install, {L"game.exe", L"locked\\inside.dat", L"held\\inside.dat"});
    // Opened without any sharing, a folder cannot be listed; opened without
    // sharing its deletion, it cannot be removed.
    const HANDLE locked = CreateFileW((install + L"locked").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const HANDLE held = CreateFileW((install + L"held").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(locked, INVALID_HANDLE_VALUE);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    CallLog calls = RunDeletion(L"", install);
    CloseHandle(locked);
    CloseHandle(held);

    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].handler, "OnDeleteFilesFailed");
    const std::wstring told = calls[0].text;
    EXPECT_EQ(told.rfind(L"【" + install + L"】里面有部分文件删除失败，请手动删除！", 0), 0u) << WideToUtf8(told);
    EXPECT_NE(told.find(L"\n" + install + L"locked"), std::wstring::npos) << WideToUtf8(told);
    EXPECT_NE(told.find(L"\n" + install + L"held"), std::wstring::npos) << WideToUtf8(told);
    EXPECT_EQ(ListTree(install),
              (std::vector<std::string>{"calverin_plugin_1.dat", "held/", "locked/", "locked/inside.dat"}));
}

// A game recorded at the folder above a plug-in folder (the layout that the
// folder window proposes) may have put files of its own there: what its
// list names stays with the game, the plug-ins' files go. A list of such a
// game that cannot be read keeps the whole folder.
TEST_F(FolderWorkersTest, AGameRecordedAboveKeepsTheFilesItsListNames)
{
    const std::wstring game = m_scratch.File(L"XingHai\\");
    const std::wstring addOns = game + L"AddOns\\";
    WriteTree(game, {L"XingHai.exe", L"AddOns\\bundled.dll", L"AddOns\\plugin.dll", L"AddOns\\Maps\\own.map"});
    ASSERT_TRUE(AddToEntryList(EntryListPath(game, 7), {{L"XingHai.exe", L"AddOns\\bundled.dll"}, {L"AddOns"}}));
    ListAsPlugin(addOns, {L"plugin.dll", L"Maps\\own.map"});
    FolderDeletionParam removal{L"", addOns};
    removal.otherItems.folders = {game};

    EXPECT_TRUE(RunDeletion(removal).empty());
    EXPECT_EQ(ListTree(game),
              (std::vector<std::string>{"AddOns/", "AddOns/bundled.dll", "XingHai.exe", "calverin_game_7.dat"}));

    WritePluginTree(addOns, {L"plugin.dll"});
    WriteTree(game, {L"calverin_game_8.dat"});  // one byte: no list
    CallLog calls = RunDeletion(removal);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].handler, "OnDeleteFilesFailed");
    EXPECT_EQ(calls[0].text, L"文件清单【" + game + L"calverin_game_8.dat】已损坏，无法确定【" + addOns +
                                 L"】里哪些是其他游戏的文件，没有删除任何文件，请手动删除！");
    EXPECT_TRUE(PathExists(addOns + L"plugin.dll"));
}

// A game's list may name files inside the folder of an item installed
// below it since: what that folder holds is the inner item's, and the outer
// game's removal passes it over, whatever the spelling of its record.
TEST_F(FolderWorkersTest, AGameLeavesWhatAnItemRecordedInsideItsFolderHolds)
{
    const std::wstring outer = m_scratch.File(L"Outer\\");
    WriteTree(outer, {L"a.exe", L"common.dll", L"mine.txt", L"Inner\\b.exe", L"Inner\\common.dll"});
    ASSERT_TRUE(AddToEntryList(EntryListPath(outer, 11),
                               {{L"a.exe", L"common.dll", L"Inner\\b.exe", L"Inner\\common.dll"}, {L"Inner"}}));
    ASSERT_TRUE(AddToEntryList(EntryListPath(outer + L"Inner", 12), {{L"b.exe", L"common.dll"}, {}}));
    FolderDeletionParam removal{L"", outer, RemovalMode::kGameEntries, 11};
    removal.otherItems.folders = {outer + L"INNER"};

    EXPECT_TRUE(RunDeletion(removal).empty());
    EXPECT_EQ(ListTree(outer), (std::vector<std::string>{"Inner/", "Inner/b.exe", "Inner/calverin_game_12.dat",
                                                         "Inner/common.dll", "mine.txt"}));
}

// Another item's list in the folder that cannot be read whole may name any
// of the game's files as shared: the game's removal takes nothing, and says
// which list stopped it.
TEST_F(FolderWorkersTest, AnotherItemsDamagedListInTheFolderStopsAGameRemoval)
{
    for (const wchar_t* other : {L"calverin_game_22.dat", L"calverin_plugin_3.dat"}) {
        SCOPED_TRACE(WideToUtf8(other));
        const std::wstring folder = m_scratch.File(std::wstring(L"Shared_") + other + L"\\");
        WriteTree(folder, {L"a.exe", L"common.dll", L"b.exe"});
        ASSERT_TRUE(AddToEntryList(EntryListPath(folder, 21), {{L"a.exe", L"common.dll"}, {}}));
        m_scratch.WriteFile(std::wstring(L"Shared_") + other + L"\\" + other, "{\"files\":[\"common.dll\",\"b.e");
        const std::vector<std::string> before = ListTree(folder);

        CallLog calls = RunDeletion({L"", folder, RemovalMode::kGameEntries, 21});
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].handler, "OnDeleteFilesFailed");
        EXPECT_EQ(calls[0].text, L"文件清单【" + folder + other + L"】已损坏，无法确定【" + folder +
                                     L"】里哪些是其他游戏或插件的文件，没有删除任何文件，请手动删除！");
        EXPECT_EQ(ListTree(folder), before);
    }
}

// A plug-in folder typed as a folder of the user's: its removal takes what
// the plug-ins' lists name and nothing else. The user's thesis stays, and so
// does the add-on that a game above bundled without a list of its own; a
// plug-in of the removal whose list is missing leaves its files and says
// so; a damaged plug-in list takes nothing.
TEST_F(FolderWorkersTest, APluginRemovalTakesOnlyWhatThePluginsListsName)
{
    const std::wstring game = m_scratch.File(L"OldGame\\");
    const std::wstring addOns = game + L"AddOns\\";
    WriteTree(game, {L"OldGame.exe", L"AddOns\\Bundled\\core.lua", L"AddOns\\thesis.docx"});
    WritePluginTree(addOns, {L"Radar\\radar.lua", L"Radar\\radar.toc"});
    WriteTree(addOns, {L"Maps\\map.lua"});
    ListAsPlugin(addOns, {L"Maps\\map.lua"}, 2);
    FolderDeletionParam removal{L"", addOns};
    removal.otherItems.folders = {game};
    const std::vector<std::string> users = {"AddOns/", "AddOns/Bundled/", "AddOns/Bundled/core.lua",
                                            "AddOns/thesis.docx", "OldGame.exe"};

    EXPECT_TRUE(RunDeletion(removal).empty());
    EXPECT_EQ(ListTree(game), users);

    WritePluginTree(addOns, {L"Radar\\radar.lua"});
    removal.pluginLists = {PluginEntryListPath(addOns, 1), PluginEntryListPath(addOns, 5)};
    CallLog calls = RunDeletion(removal);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].handler, "OnDeleteFilesFailed");
    EXPECT_EQ(calls[0].text, L"没有找到插件的文件清单【" + addOns + L"calverin_plugin_5.dat】，无法确定【" + addOns +
                                 L"】里哪些是它的文件，这些文件没有删除，请手动删除！");
    EXPECT_EQ(ListTree(game), users);

    WritePluginTree(addOns, {L"Radar\\radar.lua"});
    m_scratch.WriteFile(L"OldGame\\AddOns\\calverin_plugin_3.dat", "{\"files\":[\"Bund");
    calls = RunDeletion(removal);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, L"插件的文件清单【" + addOns + L"calverin_plugin_3.dat】已损坏，无法确定【" + addOns +
                                 L"】里哪些是插件的文件，没有删除任何文件，请手动删除！");
    EXPECT_TRUE(PathExists(addOns + L"Radar\\radar.lua"));
}

// A plug-in removal takes a folder only where a list names it or where it
// emptied the folder itself: the user's empty folders stay, beside the
// plug-ins' folders and inside them, and with them the folders that hold
// them; nothing stays that should have gone.
TEST_F(FolderWorkersTest, APluginRemovalKeepsTheUsersEmptyFolders)
{
    const std::wstring addOns = m_scratch.File(L"AddOns\\");
    WritePluginTree(addOns, {L"Radar\\radar.lua", L"Radar\\Skins\\dark.tga"});
    ASSERT_TRUE(AddToEntryList(PluginEntryListPath(addOns, 1), {{}, {L"Radar\\Cache"}}));
    for (const wchar_t* folder : {L"Radar\\Cache", L"MyNotes", L"Radar\\MySkins", L"Old\\Emptied"})
        fs::create_directories(addOns + folder);

    EXPECT_TRUE(RunDeletion(L"", addOns).empty());
    EXPECT_EQ(ListTree(addOns),
              (std::vector<std::string>{"MyNotes/", "Old/", "Old/Emptied/", "Radar/", "Radar/MySkins/"}));

    // Emptied of the plug-ins' files, the folder goes whole.
    const std::wstring plugins = m_scratch.File(L"Plugins\\");
    WritePluginTree(plugins, {L"Radar\\radar.lua"});
    EXPECT_TRUE(RunDeletion(L"", plugins).empty());
    EXPECT_FALSE(PathExists(plugins));
}

// A link that the user made in the plug-in folder is the user's as much as
// their files: no list names it, so a plug-in removal keeps it (what it
// leads to stays either way), and with it the folder that holds it.
TEST_F(FolderWorkersTest, APluginRemovalKeepsTheUsersLinks)
{
    ScratchFolder elsewhere;
    WriteTree(elsewhere.File(L""), {L"Backup\\saves.dat"});
    const std::wstring addOns = m_scratch.File(L"AddOns\\");
    WritePluginTree(addOns, {L"Radar\\radar.lua", L"Shortcuts\\radar.txt"});
    ASSERT_TRUE(m_scratch.LinkOnHost(L"AddOns\\Backup", HostPathOf(elsewhere.File(L"Backup"))));
    ASSERT_TRUE(m_scratch.LinkOnHost(L"AddOns\\Shortcuts\\Backup", HostPathOf(elsewhere.File(L"Backup"))));

    const CallLog calls = RunDeletion(L"", addOns);
    EXPECT_TRUE(calls.empty()) << (calls.empty() ? "" : calls[0].handler + " " + WideToUtf8(calls[0].text));
    EXPECT_EQ(ListTree(addOns), (std::vector<std::string>{"Backup/", "Backup/saves.dat", "Shortcuts/",
                                                          "Shortcuts/Backup/", "Shortcuts/Backup/saves.dat"}));
    EXPECT_TRUE(PathExists(elsewhere.File(L"Backup\\saves.dat")));
}

// A folder recorded for another item that is not there when the removal is
// checked, and comes before the walk meets it, is judged when met: it stays
// with what it holds.
TEST_F(FolderWorkersTest, ARecordedFolderThatComesAfterTheCheckIsKept)
{
    const std::wstring own = m_scratch.File(L"Plugins\\");
    WriteTree(own, {L"plugin.dll"});
    CPathOwners owners(own, RemovalScope::kWholeFolder);
    owners.AddOtherItemFolders({own + L"Later\\Game", m_scratch.File(L"Plugins\\Soon")});
    ASSERT_EQ(owners.OwnerOfOwnFolder(), PathOwner::kRemovedItem);
    WriteTree(own, {L"Later\\Game\\save.dat", L"Later\\notes.txt", L"Soon\\a.pak"});

    std::vector<std::wstring> left;
    ASSERT_TRUE(DeleteFolderTree(own, L"", owners, left));
    EXPECT_EQ(ListTree(own),
              (std::vector<std::string>{"Later/", "Later/Game/", "Later/Game/save.dat", "Soon/", "Soon/a.pak"}));
    EXPECT_TRUE(left.empty());
}

// Where no list says whose a file is, a game's removal does not take it: a
// game without a list (an older client's install) takes nothing, and says
// so; while such a game is installed at or above another game's folder, the
// other's removal takes nothing either, as any of its files may be that
// game's too. Once that game is no longer installed, the other's own files go.
TEST_F(FolderWorkersTest, AGameRemovalTakesNothingWhereNoListSaysWhoseAFileIs)
{
    const std::wstring folder = m_scratch.File(L"Shared\\");
    WriteTree(folder, {L"a.exe", L"b.exe", L"common.dll"});
    ASSERT_TRUE(AddToEntryList(EntryListPath(folder, 41), {{L"a.exe", L"common.dll"}, {}}));
    const std::vector<std::string> all = {"a.exe", "b.exe", "calverin_game_41.dat", "common.dll"};
    FolderDeletionParam removal{L"", folder, RemovalMode::kGameEntries, 41};
    removal.otherGameLists = {EntryListPath(m_scratch.File(L"Elsewhere\\"), 43), EntryListPath(folder, 42)};
    CallLog calls = RunDeletion(removal);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].handler, "OnDeleteFilesFailed");
    EXPECT_EQ(calls[0].text, L"【" + m_scratch.File(L"Shared") + L"】里另有一个游戏没有文件清单，无法确定【" + folder +
                                 L"】里哪些文件也是它的，没有删除任何文件，请先卸载那个游戏或手动删除！");
    EXPECT_EQ(ListTree(folder), all);

    calls = RunDeletion({L"", folder, RemovalMode::kGameEntries, 42});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].handler, "OnDeleteFilesFailed");
    EXPECT_EQ(calls[0].text, L"没有找到游戏的文件清单【" + folder + L"calverin_game_42.dat】，无法确定【" + folder +
                                 L"】里哪些是游戏的文件，没有删除任何文件，请手动删除游戏的文件！");
    EXPECT_EQ(ListTree(folder), all);

    removal.otherGameLists = {EntryListPath(m_scratch.File(L"Elsewhere\\"), 43)};
    EXPECT_TRUE(RunDeletion(removal).empty());
    EXPECT_EQ(ListTree(folder), std::vector<std::string>{"b.exe"});
}

// A game whose install folder has gone since (the user deleted it, or the
// folder holding it) left nothing there: its removal is whole, rather than
// send the user after files that are not there. A folder whose place no
// listing can show, on a drive that is not there, proves nothing.
TEST_F(FolderWorkersTest, AGameWhoseFolderHasGoneIsRemovedWhole)
{
    const struct
    {
        std::wstring folder;
        std::wstring deleted;  // what the user deleted
    } cases[] = {
        {m_scratch.File(L"XingHai\\"), m_scratch.File(L"XingHai")},
        {m_scratch.File(L"Games\\XingHai\\"), m_scratch.File(L"Games")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.folder));
        WriteTree(c.folder, {L"game.exe"});
        ASSERT_TRUE(AddToEntryList(EntryListPath(c.folder, 45), {{L"game.exe"}, {}}));
        fs::remove_all(c.deleted);
        const CallLog calls = RunDeletion({L"", c.folder, RemovalMode::kGameEntries, 45});
        EXPECT_TRUE(calls.empty()) << WideToUtf8(calls.empty() ? L"" : calls[0].text);
    }
    const std::wstring noDrive = L"Q:\\XingHai\\";
    ASSERT_EQ(GetFileAttributesW(L"Q:\\"), INVALID_FILE_ATTRIBUTES) << "a drive letter that names nothing";
    CallLog calls = RunDeletion({L"", noDrive, RemovalMode::kGameEntries, 45});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].handler, "OnDeleteFilesFailed");
}

// The folder that keeps the client's settings holds config.ini, which
// records every item: by every road to it, no install goes there and no
// removal takes it, nor a folder inside it.
TEST_F(FolderWorkersTest, TheClientsSettingsFolderTakesNoInstallAndNoRemoval)
{
    const std::wstring data = GetFolderPart(ConfigIniPath());
    const bool made = !PathExists(data);
    ASSERT_TRUE(CreateFolderTree(data));
    const PrefixRoad letter = PrefixRoad::DriveLetter(GetFolderPart(data));
    const PrefixRoad share = PrefixRoad::AdminShare(L"localhost");
    ASSERT_FALSE(letter.Root().empty());
    ASSERT_FALSE(share.Root().empty());
    ASSERT_EQ(data[1], L':');
    std::vector<std::wstring> roads = {data + L"\\", L"\\\\?\\" + data + L"\\", share.Root() + data.substr(3) + L"\\",
                                       letter.Root() + GetFileNamePart(data) + L"\\", data + L"\\AddOns\\"};
    const std::wstring shortForm = ShortForm(data);
    if (!shortForm.empty())
        roads.push_back(shortForm + L"\\");
    for (const std::wstring& road : roads) {
        SCOPED_TRACE(WideToUtf8(road));
        EXPECT_EQ(RemovalRefusal(road), L"【" + road + L"】是或包含Calverin的设置目录，无法删除！");
        EXPECT_EQ(InstallFolderRefusal(road),
                  L"【" + road + L"】是Calverin客户端自己的目录，不能下载或安装到这里，请选择其他目录！");
        CallLog calls = RunDeletion(L"", road);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].text, L"【" + road + L"】是或包含Calverin的设置目录，无法删除！");
    }
    // Beside it, a folder of the local application data is any folder.
    EXPECT_EQ(InstallFolderRefusal(data + L"-games\\"), L"");
    if (made)
        RemoveDirectoryW(data.c_str());
}

// Every account's profile is the user's, not only the signed-in account's:
// one that the system lists, wherever it lies, is refused as a plug-in
// folder whole, and so are its documents and pictures; a folder inside it
// may go, as one inside the signed-in user's may.
TEST_F(FolderWorkersTest, EveryAccountsProfileIsRefused)
{
    const std::wstring profile = m_scratch.File(L"OtherAccount");
    WriteTree(profile, {L"Documents\\letter.txt", L"Pictures\\me.png", L"Games\\AddOns\\plugin.dll"});
    const std::wstring key = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\S-1-5-21-7-" +
                             std::to_wstring(GetCurrentProcessId());
    HKEY account = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr,
                              &account, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(account, L"ProfileImagePath", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(profile.c_str()),
                   static_cast<DWORD>((profile.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(account);

    for (const std::wstring& folder : {profile + L"\\", profile + L"\\Documents\\", profile + L"\\Pictures"}) {
        SCOPED_TRACE(WideToUtf8(folder));
        CallLog calls = RunDeletion(L"", folder);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].text, L"【" + folder + L"】是或包含系统或用户的文件夹，无法删除！");
    }
    EXPECT_EQ(ListTree(profile),
              (std::vector<std::string>{"Documents/", "Documents/letter.txt", "Games/", "Games/AddOns/",
                                        "Games/AddOns/plugin.dll", "Pictures/", "Pictures/me.png"}));
    EXPECT_TRUE(IsDeletableFolder(profile + L"\\Games\\AddOns\\"));
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), KEY_WOW64_64KEY, 0);
}

// The user's documents, moved into the test's scratch folder as a user may
// move them, for the object's life.
class MovedDocuments
{
public:
    explicit MovedDocuments(const std::wstring& folder)
    {
        RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &m_key);
        m_bytes = sizeof(m_old);
        m_had = m_key && RegQueryValueExW(m_key, L"Personal", nullptr, &m_type, reinterpret_cast<BYTE*>(m_old),
                                          &m_bytes) == ERROR_SUCCESS;
        if (m_key)
            RegSetValueExW(m_key, L"Personal", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                           static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
    }
    ~MovedDocuments()
    {
        if (!m_key)
            return;
        if (m_had)
            RegSetValueExW(m_key, L"Personal", 0, m_type, reinterpret_cast<const BYTE*>(m_old), m_bytes);
        else
            RegDeleteValueW(m_key, L"Personal");
        RegCloseKey(m_key);
    }
    MovedDocuments(const MovedDocuments&) = delete;
    MovedDocuments& operator=(const MovedDocuments&) = delete;

private:
    static constexpr wchar_t kKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
    HKEY m_key = nullptr;
    bool m_had = false;
    DWORD m_type = REG_EXPAND_SZ;
    DWORD m_bytes = 0;
    wchar_t m_old[1024] = {};
};

// Every road to the user's documents leads to the same folder: a drive letter
// naming the folder above them, the administrative share of drive C: by name
// and by address, "\\?\UNC\", and the junction that every Windows keeps for
// old programs. A plug-in folder typed so is refused by the worker and the
// letter in the documents stays; another item's folder recorded through
// another road keeps its files.
TEST_F(FolderWorkersTest, EveryRoadToAFolderIsThatFolder)
{
    const std::wstring profile = m_scratch.File(L"Profile");
    const std::wstring documents = profile + L"\\Documents";
    WriteTree(documents, {L"letter.txt"});
    MovedDocuments moved(documents);
    ASSERT_EQ(ShellFolderPath(CSIDL_PERSONAL), documents);
    ASSERT_EQ(_wcsnicmp(documents.c_str(), L"C:\\users\\", 9), 0) << "the scratch folder lies in C:\\users";
    const PrefixRoad byName = PrefixRoad::AdminShare(L"localhost");
    ASSERT_FALSE(byName.Root().empty()) << "a road of the test prefix could not be made";

    // A game installed in the plug-in folder, recorded through another road.
    // Before any letter of its own is made: while one stands, and for a while
    // after, this Wine names no volume for the files it leads to, even by
    // drive C:, and the removal takes only what is surely the folder's.
    const std::wstring plugins = profile + L"\\Plugins\\";
    WriteTree(plugins, {L"plugin.dll", L"Game\\game.exe", L"Game\\saves\\1.sav"});
    ListAsPlugin(plugins, {L"plugin.dll"});
    FolderDeletionParam removal{L"", plugins};
    removal.otherItems.folders = {byName.Root() + profile.substr(3) + L"\\Plugins\\Game\\"};
    const CallLog ended = RunDeletion(removal);
    EXPECT_TRUE(ended.empty()) << (ended.empty() ? std::string() : WideToUtf8(ended.front().text));
    EXPECT_EQ(ListTree(plugins),
              (std::vector<std::string>{"Game/", "Game/game.exe", "Game/saves/", "Game/saves/1.sav"}));

    const PrefixRoad letter = PrefixRoad::DriveLetter(profile);
    const PrefixRoad byAddress = PrefixRoad::AdminShare(L"127.0.0.1");
    const PrefixRoad oldName = PrefixRoad::SystemDriveLink(L"Documents and Settings", L"users");
    for (const PrefixRoad* road : {&letter, &byAddress, &oldName})
        ASSERT_FALSE(road->Root().empty()) << "a road of the test prefix could not be made";
    const std::wstring onC = documents.substr(3);
    const std::wstring roads[] = {
        letter.Root() + L"Documents\\",
        byName.Root() + onC + L"\\",
        L"\\\\127.0.0.1\\c$\\" + onC + L"\\",
        L"\\\\?\\UNC\\localhost\\C$\\" + onC + L"\\",
        oldName.Root() + documents.substr(9) + L"\\",
    };
    for (const std::wstring& road : roads) {
        SCOPED_TRACE(WideToUtf8(road));
        CallLog calls = RunDeletion(L"", road);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].handler, "OnDeleteFilesFailed");
        EXPECT_EQ(calls[0].text, L"【" + road + L"】是或包含系统或用户的文件夹，无法删除！");
        EXPECT_EQ(ListTree(documents), std::vector<std::string>{"letter.txt"});
        EXPECT_FALSE(IsDeletableFolder(road + L".."));
    }
    EXPECT_FALSE(IsDeletableFolder(letter.Root()));
    // The client's own folder through a letter of its own.
    const PrefixRoad program = PrefixRoad::DriveLetter(GetModuleFolder());
    ASSERT_FALSE(program.Root().empty());
    EXPECT_TRUE(HoldsProgramFolder(program.Root()));
}

// A process that runs until the test ends it: a suspended copy of cmd.exe,
// ended at the latest when the object goes. It shares the test's output, so a
// copy left running by a failed assertion or a crash would keep the run waiting
// for that output to close until its time limit: a job that kills what it holds
// when its last handle closes (also at the test's exit) prevents that.
class HeldProcess
{
public:
    HeldProcess()
    {
        m_job = CreateJobObjectW(nullptr, nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!m_job || !SetInformationJobObject(m_job, JobObjectExtendedLimitInformation, &limits, sizeof(limits)))
            return;
        wchar_t commandLine[] = L"cmd.exe /c exit 7";
        STARTUPINFOW startup = {sizeof(startup)};
        PROCESS_INFORMATION process = {};
        if (!CreateProcessW(nullptr, commandLine, nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &startup,
                            &process))
            return;
        CloseHandle(process.hThread);
        m_process = process.hProcess;
        // Still suspended: it cannot have ended before it is in the job.
        if (!AssignProcessToJobObject(m_job, m_process))
            End();
    }
    ~HeldProcess()
    {
        End();
        if (m_process)
            CloseHandle(m_process);
        if (m_job)
            CloseHandle(m_job);
    }
    HeldProcess(const HeldProcess&) = delete;
    HeldProcess& operator=(const HeldProcess&) = delete;

    // Not yet ended; false also when the process or its job could not be set up.
    bool Running() const { return m_process && WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT; }
    // A new handle to the process, for a worker that closes it.
    HANDLE NewHandle() const
    {
        HANDLE copy = nullptr;
        DuplicateHandle(GetCurrentProcess(), m_process, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS);
        return copy;
    }
    // As when the user cancels the installer.
    void End()
    {
        if (m_process)
            TerminateProcess(m_process, 0);
    }

private:
    HANDLE m_job = nullptr;
    HANDLE m_process = nullptr;
};

TEST_F(FolderWorkersTest, ProcessWaitsQueueTheirHandlerOnlyWhenTheProcessHasEnded)
{
    struct Case
    {
        CWindowMultiThreadManager::ThreadProc worker;
        const char* handler;
    };
    const Case cases[] = {{&WaitInstallThread<g_testMainWnd>, "OnJiasuqiInstallerExited"},
                          {&WaitUninstallThread<g_testMainWnd>, "OnJiasuqiUninstallerExited"}};
    JiasuqiInfo row;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handler);
        m_calls.clear();
        HeldProcess installer;
        ASSERT_TRUE(installer.Running());

        auto* param = new ProcessWaitParam{&row, installer.NewHandle()};
        ASSERT_NE(param->process, nullptr);
        ASSERT_NE(m_main.Threads().StartThread(c.worker, param), 0u);
        EXPECT_FALSE(m_main.WaitForCalls(1, 500));  // still running

        installer.End();  // the user cancelled the installer
        ASSERT_TRUE(m_main.WaitForCalls(1, 10000));
        EXPECT_EQ(m_calls[0].handler, c.handler);
        EXPECT_EQ(m_calls[0].waitItem, &row);
        EXPECT_EQ(m_calls[0].waitProcess, nullptr);  // closed by the worker

        // A process that never started: the handler comes at once.
        m_calls.clear();
        ASSERT_NE(m_main.Threads().StartThread(c.worker, new ProcessWaitParam{&row, nullptr}), 0u);
        ASSERT_TRUE(m_main.WaitForCalls(1, 10000));
        EXPECT_EQ(m_calls[0].handler, c.handler);
    }
}

TEST_F(FolderWorkersTest, ClosingTheWindowEndsAProcessWait)
{
    HeldProcess installer;
    ASSERT_TRUE(installer.Running());
    JiasuqiInfo row;
    ASSERT_NE(m_main.Threads().StartThread(&WaitInstallThread<g_testMainWnd>,
                                           new ProcessWaitParam{&row, installer.NewHandle()}),
              0u);
    Sleep(100);
    m_main.Threads().TerminateAll();  // returns although the installer still runs
    EXPECT_TRUE(installer.Running());
    EXPECT_FALSE(m_main.WaitForCalls(1, 200));
}
}  // namespace

// A listed name that Windows trims ("gone.") is never the name of a file the
// unpacking wrote: where neither it nor "gone" is, nothing stays, and the
// game goes (before, it stayed installed for ever, every removal "failing");
// the user's own file beside it stays.
TEST_F(FolderWorkersTest, AListedNameThatWindowsTrimsAndThatIsNotThereDoesNotKeepTheGame)
{
    const std::wstring install = m_scratch.File(L"Trim\\");
    WriteTree(install, {L"a.txt", L"mine.txt"});
    ASSERT_TRUE(AddToEntryList(EntryListPath(install, 35), {{L"a.txt", L"gone."}, {}}));

    const RemovalEnd end = RemoveInstalledItem(FolderDeletionParam{L"", install, RemovalMode::kGameEntries, 35});

    EXPECT_EQ(end.result, RemovalResult::kAllGone) << WideToUtf8(end.message);
    EXPECT_EQ(ListTree(install), std::vector<std::string>{"mine.txt"});
}

// The read-only attribute is the file's, not the name's: a listed name that
// is a second name of a read-only file (the user's, elsewhere) stays, told,
// and that file keeps its attribute.
TEST_F(FolderWorkersTest, AReadOnlyFileWithASecondNameKeepsItsAttribute)
{
    const std::wstring install = m_scratch.File(L"Link\\");
    WriteTree(install, {L"a.txt"});
    const std::wstring mine = m_scratch.File(L"mine.txt");
    WriteTree(m_scratch.File(L""), {L"mine.txt"});
    ASSERT_TRUE(SetFileAttributesW(mine.c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(CreateHardLinkW((install + L"b.txt").c_str(), mine.c_str(), nullptr));
    ASSERT_TRUE(AddToEntryList(EntryListPath(install, 36), {{L"a.txt", L"b.txt"}, {}}));

    const RemovalEnd end = RemoveInstalledItem(FolderDeletionParam{L"", install, RemovalMode::kGameEntries, 36});

    EXPECT_EQ(end.result, RemovalResult::kListedStayed);
    EXPECT_NE(end.message.find(install + L"b.txt"), std::wstring::npos) << WideToUtf8(end.message);
    EXPECT_EQ(ListTree(install), (std::vector<std::string>{"b.txt", "calverin_game_36.dat"}));
    EXPECT_NE(GetFileAttributesW(mine.c_str()) & FILE_ATTRIBUTE_READONLY, 0u) << "the user's file lost its read-only";
}
