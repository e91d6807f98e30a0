// Unpacking real ZIP archives: packages made by the zip tool with a password,
// names in UTF-8 and in the ANSI code page, and hand-written archives with
// damaged data or names that try to leave the destination.
#include <windows.h>
#include <gtest/gtest.h>

#include "services/FileUtil.h"
#include "services/TextConvert.h"
#include "PrefixRoads.h"
#include "ScratchFolder.h"
#include "ShortPaths.h"
#include "TestPaths.h"
#include "services/Unzipper.h"
#include "ZipWriter.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::wstring Fixture(const std::wstring& name) { return BuildTreePath(L"testdata\\unzipper\\" + name); }

// A file that the zip tool packed, as it was before packing.
std::string PackedSource(const std::wstring& relative) { return ScratchFolder::ReadFile(Fixture(L"src\\" + relative)); }

// Every file below the folder (folders themselves are left out), relative to
// it, sorted; empty when the folder is missing.
std::vector<std::wstring> FilesBelow(const std::wstring& folder)
{
    std::vector<std::wstring> files;
    std::error_code error;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder, error))
        if (item.is_regular_file())
            files.push_back(item.path().lexically_relative(folder).wstring());
    std::sort(files.begin(), files.end());
    return files;
}

struct ProgressLog
{
    std::vector<uint64_t> done;
    std::vector<uint64_t> totals;
    size_t callsBeforeStop = SIZE_MAX;
};

bool RecordProgress(void* user, const uint64_t* done, uint64_t total)
{
    auto* log = static_cast<ProgressLog*>(user);
    log->done.push_back(*done);
    log->totals.push_back(total);
    return log->done.size() < log->callsBeforeStop;
}

TEST(Unzipper, ExtractsPasswordPackageIntoNewFolderWithProgress)
{
    const std::string big = PackedSource(L"big.bin");
    const std::string story = PackedSource(L"story.txt");
    const std::string notes = PackedSource(L"data\\sub\\notes.txt");
    const uint64_t total = big.size() + story.size() + notes.size();
    ScratchFolder scratch;
    const wchar_t* endings[] = {L"", L"\\", L"/"};
    for (int i = 0; i < 3; ++i) {
        const std::wstring ending = endings[i];
        SCOPED_TRACE(testing::Message() << "destination ending \"" << ending << "\"");
        // Two levels that do not exist yet.
        const std::wstring folder = scratch.File(L"install" + std::to_wstring(i) + L"\\game");
        CUnzipper unzipper;
        ProgressLog log;
        ASSERT_EQ(CUnzipper::kSuccess,
                  unzipper.Unzip(Fixture(L"package.zip"), folder + ending, "secret", RecordProgress, &log));

        EXPECT_EQ(big, ScratchFolder::ReadFile(folder + L"\\big.bin"));
        EXPECT_EQ(story, ScratchFolder::ReadFile(folder + L"\\story.txt"));
        EXPECT_EQ(notes, ScratchFolder::ReadFile(folder + L"\\data\\sub\\notes.txt"));
        EXPECT_TRUE(std::filesystem::is_directory(folder + L"\\empty"));

        ASSERT_FALSE(log.done.empty());
        EXPECT_TRUE(std::is_sorted(log.done.begin(), log.done.end(), std::less_equal<>()))
            << "the count runs over all entries and never goes back";
        EXPECT_EQ(total, log.done.back());
        EXPECT_TRUE(std::all_of(log.totals.begin(), log.totals.end(), [&](uint64_t t) { return t == total; }));
    }
}

TEST(Unzipper, CallbackReturningFalseStopsAfterOneBlock)
{
    ScratchFolder scratch;
    const std::wstring folder = scratch.File(L"game");
    CUnzipper unzipper;
    ProgressLog log;
    log.callsBeforeStop = 1;

    EXPECT_EQ(CUnzipper::kCannotWrite, unzipper.Unzip(Fixture(L"package.zip"), folder, "secret", RecordProgress, &log));

    EXPECT_EQ(1u, log.done.size());
    // The first entry is larger than a block: it stays, partly written, alone.
    EXPECT_EQ(std::vector<std::wstring>{L"big.bin"}, FilesBelow(folder));
    const auto written = std::filesystem::file_size(folder + L"\\big.bin");
    EXPECT_GT(written, 0u);
    EXPECT_LT(written, PackedSource(L"big.bin").size());
    EXPECT_EQ(written, log.done.front());
}

TEST(Unzipper, DecodesNamesByTheirUtf8Flag)
{
    // Runs with the ANSI code page 936, so the name without the flag is GBK.
    ASSERT_EQ(936u, GetACP());
    ScratchFolder scratch;
    const std::wstring folder = scratch.File(L"names");
    CUnzipper unzipper;

    ASSERT_EQ(CUnzipper::kSuccess, unzipper.Unzip(Fixture(L"names.zip"), folder, nullptr, nullptr, nullptr));

    const std::wstring utf8Name = L"中文目录\\简体说明.txt";
    const std::wstring gbkName = L"游戏\\补丁说明.txt";
    const std::wstring longName = std::wstring(60, L'长') + L"\\" + std::wstring(60, L'长') + L".txt";
    std::vector<std::wstring> expected = {utf8Name, gbkName, longName};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, FilesBelow(folder));
    EXPECT_EQ("utf-8 name", ScratchFolder::ReadFile(folder + L"\\" + utf8Name));
    EXPECT_EQ("gbk name", ScratchFolder::ReadFile(folder + L"\\" + gbkName));
    EXPECT_EQ("long name", ScratchFolder::ReadFile(folder + L"\\" + longName));
}

TEST(Unzipper, BadPasswordsAndDamagedArchivesFail)
{
    struct Case
    {
        const wchar_t* archive;
        const char* password;
        const char* what;
    };
    const Case cases[] = {
        {L"package.zip", "wrong", "wrong password, stored entry decrypts to garbage"},
        {L"deflated.zip", "wrong", "wrong password, deflated entry"},
        {L"package.zip", nullptr, "encrypted entries without a password"},
        {L"corrupt.zip", nullptr, "damaged deflate data"},
        {L"bad_crc.zip", nullptr, "data that does not match its CRC"},
        {L"short_deflate.zip", nullptr, "deflate data cut short"},
        {L"short_stored.zip", nullptr, "stored data cut short"},
        {L"truncated.zip", nullptr, "archive cut in half"},
        {L"missing.zip", nullptr, "no such archive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder scratch;
        CUnzipper unzipper;
        EXPECT_NE(CUnzipper::kSuccess,
                  unzipper.Unzip(Fixture(c.archive), scratch.File(L"out"), c.password, nullptr, nullptr));
    }
}

TEST(Unzipper, EntryThatCannotBeWrittenFails)
{
    ScratchFolder scratch;
    // Something of the other kind already stands where an entry should go.
    const std::wstring fileBlockedByFolder = scratch.File(L"file");
    ASSERT_TRUE(CreateFolderTree(fileBlockedByFolder + L"\\story.txt"));
    const std::wstring folderBlockedByFile = scratch.File(L"folder");
    ASSERT_TRUE(CreateFolderTree(folderBlockedByFile));
    scratch.WriteFile(L"folder\\empty", "a file named like the folder entry");

    CUnzipper unzipper;
    EXPECT_EQ(CUnzipper::kCannotWrite,
              unzipper.Unzip(Fixture(L"plain.zip"), fileBlockedByFolder, nullptr, nullptr, nullptr));
    CUnzipper another;
    EXPECT_EQ(CUnzipper::kCannotWrite,
              another.Unzip(Fixture(L"package.zip"), folderBlockedByFile, "secret", nullptr, nullptr));
}

TEST(Unzipper, EntryThatTheDiskCannotHoldFails)
{
    // A small entry stays in the file buffer until the file is closed; the
    // entry "full" lands on the full-disk device, which takes no byte, in
    // the devices' own folder: a link below the destination takes no entry,
    // and a link to that folder does not show under this Wine.
    ScratchFolder scratch;
    ASSERT_FALSE(FullDiskFileIn(scratch, L"full").empty());
    const std::wstring destination = WinePathOf(L"/dev");
    ASSERT_FALSE(destination.empty());
    ZipWriterEntry entry;
    entry.name = "full";
    entry.data = "a small entry";
    const std::wstring archive = scratch.WriteFile(L"full.zip", BuildZip({entry}));

    // The device stands where an earlier unpacking of the item put its file.
    CUnzipper unzipper;
    unzipper.SetOwnFiles({L"full"});
    EXPECT_EQ(CUnzipper::kCannotWrite, unzipper.Unzip(archive, destination, nullptr, nullptr, nullptr));

    // A file link below the destination, even one named as the item's own
    // file, leads elsewhere: the entry is not written through it.
    const std::wstring plain = scratch.File(L"plain");
    ASSERT_TRUE(CreateFolderTree(plain));
    ASSERT_FALSE(FullDiskFileIn(scratch, L"plain\\full").empty());
    CUnzipper linked;
    linked.SetOwnFiles({L"full"});
    EXPECT_EQ(CUnzipper::kThroughLink, linked.Unzip(archive, plain, nullptr, nullptr, nullptr));
    EXPECT_EQ(linked.LinkedPath(), plain + L"\\full");
}

// Moves a file or folder on the host, where no handle that the program
// holds keeps it in its place.
bool MoveOnHost(const std::wstring& from, const std::wstring& to)
{
    return StartHostProgram(L"/bin/mv", L"mv -- \"" + HostPathOf(from) + L"\" \"" + HostPathOf(to) + L"\"") &&
           WaitForHost([&] { return EntryExists(to) && !EntryExists(from); });
}

// A link swapped in after an entry's place was judged, right before its file
// is made: for the folder that the file goes into, the file goes where that
// folder went; for the item's own file, nothing is written. Either way the
// user's documents stay as they were.
TEST(Unzipper, ALinkSwappedInAsAFileIsMadeLeadsNoWriteOutside)
{
    ScratchFolder scratch;
    const std::wstring documents = scratch.File(L"Documents");
    ASSERT_TRUE(CreateFolderTree(documents));
    const std::wstring thesis = scratch.WriteFile(L"Documents\\thesis.docx", "the user's thesis");
    std::vector<ZipWriterEntry> entries(2);
    entries[0].name = "game.exe";
    entries[0].data = "MZ new program";
    entries[1].name = "saves/slot1.sav";
    entries[1].data = "slot one";
    const std::wstring archive = scratch.WriteFile(L"game.zip", BuildZip(entries));

    // The folder is held while its file is made: the system refuses to
    // rename it, and a move on the host, which nothing refuses, takes the
    // file along.
    const std::wstring game = scratch.File(L"folder");
    bool renameRefused = false;
    bool swapped = false;
    CUnzipper unzipper;
    unzipper.SetBeforeCreatingFile([&](const std::wstring& path) {
        if (path != game + L"\\saves\\slot1.sav")
            return;
        const std::wstring saves = game + L"\\saves";
        renameRefused = !MoveFileW(saves.c_str(), (saves + L".moved").c_str());
        swapped = (!renameRefused || MoveOnHost(saves, saves + L".moved")) &&
                  scratch.LinkOnHost(L"folder\\saves", HostPathOf(documents));
    });
    EXPECT_EQ(CUnzipper::kSuccess, unzipper.Unzip(archive, game, nullptr, nullptr, nullptr));
    ASSERT_TRUE(swapped);
    EXPECT_TRUE(renameRefused);
    EXPECT_FALSE(FileExists(documents + L"\\slot1.sav"));
    EXPECT_EQ("slot one", ScratchFolder::ReadFile(game + L"\\saves.moved\\slot1.sav"));

    const std::wstring own = scratch.File(L"own");
    ASSERT_TRUE(CreateFolderTree(own));
    scratch.WriteFile(L"own\\game.exe", "MZ old program");
    swapped = false;
    CUnzipper again;
    again.SetOwnFiles({L"game.exe"});
    again.SetBeforeCreatingFile([&](const std::wstring& path) {
        if (path == own + L"\\game.exe")
            swapped = MoveOnHost(path, own + L"\\game.old") && scratch.LinkOnHost(L"own\\game.exe", HostPathOf(thesis));
    });
    EXPECT_EQ(CUnzipper::kThroughLink, again.Unzip(archive, own, nullptr, nullptr, nullptr));
    ASSERT_TRUE(swapped);
    EXPECT_EQ(again.LinkedPath(), own + L"\\game.exe");
    EXPECT_EQ("the user's thesis", ScratchFolder::ReadFile(thesis));
}

TEST(Unzipper, AnOwnFileThatIsAlsoAUsersFileKeepsTheUsersBytes)
{
    ScratchFolder scratch;
    const std::wstring thesis = scratch.WriteFile(L"thesis.docx", "the user's thesis");
    std::vector<ZipWriterEntry> entries(1);
    entries[0].name = "game.exe";
    entries[0].data = "MZ new program";
    const std::wstring archive = scratch.WriteFile(L"game.zip", BuildZip(entries));

    // The item's own file is another name of the user's file, there before
    // the install or put there right before the file is made.
    for (const bool swappedIn : {false, true}) {
        SCOPED_TRACE(swappedIn ? "swapped in" : "there before");
        const std::wstring folder = swappedIn ? L"swapped" : L"before";
        const std::wstring own = scratch.File(folder);
        ASSERT_TRUE(CreateFolderTree(own));
        const std::wstring game = own + L"\\game.exe";
        if (swappedIn)
            scratch.WriteFile(folder + L"\\game.exe", "MZ old program");
        else
            ASSERT_TRUE(CreateHardLinkW(game.c_str(), thesis.c_str(), nullptr));
        bool swapped = !swappedIn;
        CUnzipper unzipper;
        unzipper.SetOwnFiles({L"game.exe"});
        unzipper.SetBeforeCreatingFile([&](const std::wstring& path) {
            if (swappedIn && path == game)
                swapped = DeleteFileW(game.c_str()) && CreateHardLinkW(game.c_str(), thesis.c_str(), nullptr);
        });
        EXPECT_EQ(CUnzipper::kSuccess, unzipper.Unzip(archive, own, nullptr, nullptr, nullptr));
        ASSERT_TRUE(swapped);
        EXPECT_EQ("the user's thesis", ScratchFolder::ReadFile(thesis));
        EXPECT_EQ("MZ new program", ScratchFolder::ReadFile(game));
    }
}

// The destination as the user may have typed or chosen it: every road to
// it is one the chooser took, and the entries below it are written all the
// same, however deep and however many.
TEST(Unzipper, EveryRoadToTheDestinationTakesTheEntries)
{
    ScratchFolder scratch;
    const std::wstring target = scratch.File(L"target");
    ASSERT_TRUE(CreateFolderTree(target));
    ASSERT_EQ(target[1], L':');
    ASSERT_TRUE(scratch.LinkOnHost(L"chosen", HostPathOf(target)));
    const PrefixRoad letter = PrefixRoad::DriveLetter(target);
    const PrefixRoad share = PrefixRoad::AdminShare(L"localhost");
    ASSERT_FALSE(letter.Root().empty());
    ASSERT_FALSE(share.Root().empty());
    const std::wstring shortForm = ShortForm(target);
    ASSERT_FALSE(shortForm.empty());

    const std::string deep = std::string(120, 'd') + "/" + std::string(120, 'e') + "/" + std::string(120, 'f') + "/";
    std::vector<ZipWriterEntry> entries;
    for (int i = 0; i < 300; ++i) {
        ZipWriterEntry entry;
        entry.name = "folder" + std::to_string(i % 30) + "/inner/file" + std::to_string(i) + ".txt";
        entry.data = "entry " + std::to_string(i);
        entries.push_back(entry);
    }
    entries.push_back({});
    entries.back().name = deep + "far.txt";
    entries.back().data = "far";
    const std::wstring archive = scratch.WriteFile(L"game.zip", BuildZip(entries));

    std::wstring deepFolder = Utf8ToWide(deep);
    std::replace(deepFolder.begin(), deepFolder.end(), L'/', L'\\');
    // Each road ends in a folder of its own below the target.
    const std::wstring roads[] = {
        target + L"\\plain",
        target + L"\\trailing\\",
        L"\\\\?\\" + target + L"\\verbatim\\",
        shortForm + L"\\short",
        share.Root() + target.substr(3) + L"\\share",
        letter.Root() + L"letter",
        scratch.File(L"chosen\\link"),
    };
    for (const std::wstring& road : roads) {
        SCOPED_TRACE(WideToUtf8(road));
        const std::wstring folder = target + road.substr(road.find_last_of(L'\\', road.size() - 2));
        DWORD handlesBefore = 0;
        GetProcessHandleCount(GetCurrentProcess(), &handlesBefore);
        CUnzipper unzipper;
        ASSERT_EQ(CUnzipper::kSuccess, unzipper.Unzip(archive, road, nullptr, nullptr, nullptr))
            << WideToUtf8(unzipper.LinkedPath()) << WideToUtf8(unzipper.UnwritableFile());
        DWORD handlesAfter = 0;
        GetProcessHandleCount(GetCurrentProcess(), &handlesAfter);
        EXPECT_LE(handlesAfter, handlesBefore + 2);
        EXPECT_EQ("entry 299", ScratchFolder::ReadFile(WithFinalBackslash(folder) + L"folder29\\inner\\file299.txt"));
        EXPECT_EQ("far", ScratchFolder::ReadFile(L"\\\\?\\" + WithFinalBackslash(folder) + deepFolder + L"far.txt"));
        EXPECT_EQ(301u, unzipper.Unpacked().files.size());
    }
}

// Names that the file system takes otherwise than they are written, and
// entries that meet in one place: the plan heard before the first byte names
// what is then made, and what cannot be made is named, not blamed on the disk.
TEST(Unzipper, NamesTheSystemTrimsOrFoldsAreMadeAsPlanned)
{
    struct Case
    {
        std::vector<std::string> names;
        int result;
        std::vector<std::wstring> files;  // as made, sorted
        const wchar_t* unwritable;        // the entry named as unwritable, if any
    };
    const Case cases[] = {
        {{"a./x.txt", "b "}, CUnzipper::kSuccess, {L"a\\x.txt", L"b"}, L""},
        {{"Dir/", "dir/f.txt", "DIR/sub/g.txt"}, CUnzipper::kSuccess, {L"Dir\\f.txt", L"Dir\\sub\\g.txt"}, L""},
        {{"x", "x/y.txt"}, CUnzipper::kCannotWrite, {L"x"}, L"x\\y.txt"},
        {{"same.txt", "SAME.TXT"}, CUnzipper::kSuccess, {L"same.txt"}, L""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.names.front());
        ScratchFolder scratch;
        std::vector<ZipWriterEntry> entries;
        for (const std::string& name : test.names) {
            entries.push_back({});
            entries.back().name = name;
            entries.back().data = name.back() == '/' ? "" : "bytes of " + name;
        }
        const std::wstring archive = scratch.WriteFile(L"game.zip", BuildZip(entries));
        const std::wstring game = scratch.File(L"game");
        UnpackedEntries planned;
        CUnzipper unzipper;
        unzipper.SetBeforeWriting([&](const UnpackedEntries& plan) {
            planned = plan;
            return true;
        });
        EXPECT_EQ(test.result, unzipper.Unzip(archive, game, nullptr, nullptr, nullptr));
        EXPECT_EQ(FilesBelow(game), test.files);
        for (const std::wstring& folder : unzipper.Unpacked().folders)
            EXPECT_NE(std::find(planned.folders.begin(), planned.folders.end(), folder), planned.folders.end())
                << WideToUtf8(folder);
        for (const std::wstring& file : unzipper.Unpacked().files)
            EXPECT_NE(std::find(planned.files.begin(), planned.files.end(), file), planned.files.end())
                << WideToUtf8(file);
        EXPECT_EQ(unzipper.UnwritableFile(), *test.unwritable ? game + L"\\" + test.unwritable : L"");
    }
}

// The item's own file held by the running game is named as such, its bytes
// kept; a folder of the user's that an entry names in other letters is
// entered, never noted as the item's.
TEST(Unzipper, AHeldOwnFileIsNamedAndAUsersFolderStaysTheUsers)
{
    ScratchFolder scratch;
    std::vector<ZipWriterEntry> entries(2);
    entries[0].name = "data/x.txt";
    entries[0].data = "x";
    entries[1].name = "game.exe";
    entries[1].data = "MZ new program";
    const std::wstring archive = scratch.WriteFile(L"game.zip", BuildZip(entries));
    ASSERT_TRUE(CreateFolderTree(scratch.File(L"game\\Data")));
    scratch.WriteFile(L"game\\Data\\mine.txt", "the user's");
    const std::wstring game = scratch.WriteFile(L"game\\game.exe", "MZ old program");
    const HANDLE held =
        CreateFileW(game.c_str(), GENERIC_READ | GENERIC_EXECUTE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    CUnzipper unzipper;
    unzipper.SetOwnFiles({L"game.exe"});
    EXPECT_EQ(CUnzipper::kCannotWrite, unzipper.Unzip(archive, scratch.File(L"game"), nullptr, nullptr, nullptr));
    CloseHandle(held);
    EXPECT_EQ(unzipper.UnwritableFile(), game);
    EXPECT_EQ("MZ old program", ScratchFolder::ReadFile(game));
    EXPECT_EQ("x", ScratchFolder::ReadFile(scratch.File(L"game\\Data\\x.txt")));
    EXPECT_TRUE(unzipper.Unpacked().folders.empty());
}

TEST(Unzipper, EntryNamesThatLeaveTheDestinationAreRecognised)
{
    struct Case
    {
        const wchar_t* name;
        bool inside;
    };
    const Case cases[] = {
        {L"../escaped.txt", false},
        {L"..\\escaped.txt", false},
        {L"inner/../../escaped.txt", false},
        {L"inner/.. /.. /escaped.txt", false},  // Windows drops the trailing blanks
        {L"inner/.../escaped.txt", false},
        {L"inner/..", false},
        {L"/escaped.txt", false},
        {L"\\escaped.txt", false},
        {L"C:\\escaped.txt", false},
        {L"C:/escaped.txt", false},
        {L"C:escaped.txt", false},
        {L"\\\\localhost\\share\\escaped.txt", false},
        {L"//localhost/share/escaped.txt", false},
        {L"\\\\?\\C:\\escaped.txt", false},
        {L"carrier.txt:escaped.txt", false},
        {L"nul", false},
        {L"data/nul.txt", false},
        {L"aux.h", false},
        {L"com1.txt", false},
        {L"Data\\LPT9 .log", false},
        {L"con/readme.txt", false},
        {L"story.txt", true},
        {L"data/sub/notes.txt", true},
        {L"data\\sub\\", true},
        {L"./story.txt", true},
        {L"..story.txt", true},
        {L"story..txt", true},
        {L"inner/..hidden/x.txt", true},
        {L"nullable.txt", true},
        {L"com10.txt", true},
        {L"data/console.log", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(std::wstring(c.name)));
        EXPECT_EQ(c.inside, StaysInsideDestination(c.name));
    }
}

// A name that stays inside but that Windows cannot store as spelled is
// refused for that; a last step that Windows trims is made trimmed.
TEST(Unzipper, EntryNamesThatWindowsCannotStoreAreToldApart)
{
    const struct
    {
        std::wstring name;
        EntryNameFault fault;
    } cases[] = {
        {L"a<b.txt", EntryNameFault::kRefusedCharacter},
        {L"data/a|b.txt", EntryNameFault::kRefusedCharacter},
        {L"a\tb.txt", EntryNameFault::kRefusedCharacter},
        {L"dir?/x.txt", EntryNameFault::kRefusedCharacter},
        {L"dir /x.txt", EntryNameFault::kTrimmedFolder},
        {L"dir. ./x.txt", EntryNameFault::kTrimmedFolder},
        {L"a/dir../b/", EntryNameFault::kTrimmedFolder},
        {L"a/dir./b/", EntryNameFault::kNone},
        {L"../a<b.txt", EntryNameFault::kLeavesDestination},
        {L"a.txt:x", EntryNameFault::kLeavesDestination},
        {L"readme.", EntryNameFault::kNone},
        {L"data/notes. ", EntryNameFault::kNone},
        {L"dir /", EntryNameFault::kNone},
        {L"./story.txt", EntryNameFault::kNone},
        {std::wstring(251, L'n') + L".txt", EntryNameFault::kNone},
        {std::wstring(252, L'n') + L".txt", EntryNameFault::kTooLongName},
        {L"data/" + std::wstring(300, L'n') + L"/x.txt", EntryNameFault::kTooLongName},
        {L"data/./sub/x.txt", EntryNameFault::kNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.name));
        EXPECT_EQ(EntryNameFaultOf(c.name), c.fault);
    }
}

// Device names included: their bytes would go to the device, leaving no
// file behind.
TEST(Unzipper, NamesLeavingTheDestinationAreRefused)
{
    const wchar_t* archives[] = {
        L"parent",         L"parent_backslash",
        L"nested_parent",  L"parent_trailing_blank",
        L"rooted_slash",   L"rooted_backslash",
        L"drive",          L"drive_slash",
        L"drive_relative", L"unc",
        L"unc_slash",      L"stream",
        L"device",         L"device_in_folder",
        L"device_aux",     L"device_com",
    };
    for (const wchar_t* archive : archives) {
        SCOPED_TRACE(testing::Message() << archive);
        ScratchFolder scratch;
        CUnzipper unzipper;

        // Names are appended to the destination, and the climbing ones end one
        // step above it: with the destination three levels down, a name that
        // got through would still be written inside the scratch folder, where
        // the check below finds it.
        EXPECT_NE(CUnzipper::kSuccess, unzipper.Unzip(Fixture(std::wstring(L"hostile_") + archive + L".zip"),
                                                      scratch.File(L"a\\b\\dest"), nullptr, nullptr, nullptr));
        EXPECT_EQ(std::vector<std::wstring>{}, FilesBelow(scratch.File(L"")));
    }
}

// What an unpacking put into its destination is known afterwards: every file
// it wrote and every folder it made, not the folders that stood there
// already.
TEST(Unzipper, KnowsWhatItPutIntoTheDestination)
{
    ScratchFolder scratch;
    const std::vector<std::pair<std::string, std::string>> names = {
        {"a.txt", "a"}, {"data/b.txt", "b"}, {"./data/sub/c.txt", "c"}, {"empty/", ""}, {"../out.txt", "refused"}};
    std::vector<ZipWriterEntry> entries;
    for (const auto& [name, data] : names) {
        entries.emplace_back();
        entries.back().name = name;
        entries.back().data = data;
    }
    const std::wstring archive = scratch.WriteFile(L"made.zip", BuildZip(entries));
    const std::wstring destination = scratch.File(L"dest\\");
    ASSERT_TRUE(CreateFolderTree(destination + L"data"));

    CUnzipper unzipper;
    EXPECT_EQ(unzipper.Unzip(archive, destination, nullptr, nullptr, nullptr), CUnzipper::kCannotWrite);
    EXPECT_EQ(unzipper.Unpacked().files, (std::vector<std::wstring>{L"a.txt", L"data\\b.txt", L"data\\sub\\c.txt"}));
    EXPECT_EQ(unzipper.Unpacked().folders, (std::vector<std::wstring>{L"data\\sub", L"empty"}));
}

TEST(Unzipper, EmptyOrRelativeDestinationIsRefused)
{
    // Only destinations that resolve inside the scratch folder are handed to
    // the unzipper; the empty and the rooted ones, which would resolve to a
    // drive's root, are shown to IsAbsoluteFolder in the utilities' tests.
    ScratchFolder scratch;
    const std::wstring folder = scratch.File(L"current");
    ASSERT_TRUE(CreateFolderTree(folder));
    const ScopedCurrentFolder inScratch(folder);
    const std::wstring drive = folder.substr(0, 2);
    const std::wstring destinations[] = {L".", L"relative", L"relative\\dir", drive + L"drive-relative"};
    for (const std::wstring& destination : destinations) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(destination));
        ASSERT_TRUE(scratch.Holds(destination));
        CUnzipper unzipper;
        EXPECT_EQ(CUnzipper::kBadDestination,
                  unzipper.Unzip(Fixture(L"probe.zip"), destination, nullptr, nullptr, nullptr));
    }
    EXPECT_EQ(std::vector<std::wstring>{}, FilesBelow(scratch.File(L"")));
}

}  // namespace
