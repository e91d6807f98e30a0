// What a game's unpacking writes down in its install folder, and what an
// uninstall takes from there, on real packages, folders and host links.
#include "services/UnpackedEntryList.h"
#include "ScratchFolder.h"
#include "TestPaths.h"
#include "ZipWriter.h"
#include "services/FileUtil.h"
#include "services/TextConvert.h"
#include "services/Unzipper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

bool IsReparsePoint(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// A game's removal as the worker makes it when no other item is recorded
// inside the folder.
UnpackedRemoval RemoveGame(const std::wstring& folder, uint32_t gameId, const std::wstring& package)
{
    return RemoveUnpackedGame(folder, gameId, package, CPathOwners(folder, RemovalScope::kListedEntries));
}

class UnpackedEntryListTest : public testing::Test
{
protected:
    // Unpacks the package into the folder as the game's task does, with the
    // game's list, which also names the files it shares with another game's
    // list; the unpacking's result.
    int Install(const std::string& package, const std::wstring& folder, uint32_t gameId)
    {
        const std::wstring archive = m_scratch.WriteFile(L"p" + std::to_wstring(m_packages++) + L".zip", package);
        const std::wstring list = EntryListPath(folder, gameId);
        CUnzipper unzipper;
        const int result = unzipper.Unzip(archive, folder, nullptr, nullptr, nullptr);
        UnpackedEntries entries = unzipper.Unpacked();
        for (const std::wstring& shared : NamedByOtherItems(folder, list, unzipper.LeftAsTheyAre()))
            entries.files.push_back(shared);
        EXPECT_TRUE(AddToEntryList(list, entries));
        return result;
    }

    ScratchFolder m_scratch;
    int m_packages = 0;
};

// Two games unpacked into one folder may bring files of the same name and
// bytes: the first one's uninstall leaves what the other's list also names,
// so that the other still runs and its own uninstall still finds them.
TEST_F(UnpackedEntryListTest, AGameLeavesWhatAnotherGamesListInTheFolderAlsoNames)
{
    const std::wstring games = m_scratch.File(L"Games\\");
    ASSERT_EQ(Install(PackageOf({"readme.txt", "common.dll", "a.exe", "data/a.pak"}), games, 501), 0);
    std::vector<ZipWriterEntry> second(4);
    const char* names[] = {"README.TXT", "common.dll", "b.exe", "data/b.pak"};
    const char* bytes[] = {"readme.txt", "common.dll", "b.exe", "data/b.pak"};
    for (size_t i = 0; i < second.size(); ++i) {
        second[i].name = names[i];
        second[i].data = bytes[i];
    }
    ASSERT_EQ(Install(BuildZip(second), games, 502), 0);

    EXPECT_EQ(RemoveGame(games, 501, L""), UnpackedRemoval::kRemoved);
    EXPECT_EQ(FilesIn(games),
              (std::vector<std::string>{"b.exe", "calverin_game_502.dat", "common.dll", "data/b.pak", "readme.txt"}));

    EXPECT_EQ(RemoveGame(games, 502, L""), UnpackedRemoval::kRemoved);
    EXPECT_EQ(FilesIn(games), std::vector<std::string>{});
}

// The user had copies of the package's files, with its bytes, in the folder
// before the install: the unpacking leaves them as the user's and still
// writes the game's list, empty, so that the uninstall takes none of them.
// Where there is no list at all nothing is known to be the game's: the
// package's names, which the user's copies bear too, take nothing either.
TEST_F(UnpackedEntryListTest, WhereNoListSaysWhoseAFileIsTheUninstallTakesNothing)
{
    const std::wstring games = m_scratch.File(L"Games\\");
    CreateDirectoryW(games.c_str(), nullptr);
    m_scratch.WriteFile(L"Games\\readme.txt", "readme.txt");
    m_scratch.WriteFile(L"Games\\common.dll", "common.dll");
    const std::string package = PackageOf({"readme.txt", "common.dll"});
    ASSERT_EQ(Install(package, games, 601), 0);
    EXPECT_TRUE(FileExists(EntryListPath(games, 601)));
    EXPECT_EQ(RemoveGame(games, 601, L""), UnpackedRemoval::kRemoved);
    EXPECT_EQ(FilesIn(games), (std::vector<std::string>{"common.dll", "readme.txt"}));

    const std::wstring archive = m_scratch.WriteFile(L"Games\\p.zip", package);
    EXPECT_EQ(RemoveGame(games, 602, archive), UnpackedRemoval::kNoList);
    EXPECT_EQ(FilesIn(games), (std::vector<std::string>{"common.dll", "p.zip", "readme.txt"}));
}

// A list cut short (a crash, a full disk), emptied or not a list at all
// says nothing of what the game put there: the uninstall deletes nothing,
// not even by the package's names, which would take the user's own files of
// the same name; and a new unpacking does not write over it.
TEST_F(UnpackedEntryListTest, ADamagedListDeletesNothingAndIsNotOverwritten)
{
    const std::wstring games = m_scratch.File(L"Games\\");
    CreateDirectoryW(games.c_str(), nullptr);
    m_scratch.WriteFile(L"Games\\readme.txt", "the user's own");
    // The unpacking stops at the refused entry, before the package's readme.
    const std::wstring package =
        m_scratch.WriteFile(L"game.zip", PackageOf({"game.exe", "data/nul", "readme.txt", "data/x.pak"}));
    CUnzipper unzipper;
    ASSERT_EQ(unzipper.Unzip(package, games, nullptr, nullptr, nullptr), CUnzipper::kCannotWrite);
    const std::wstring list = EntryListPath(games, 503);
    ASSERT_TRUE(AddToEntryList(list, unzipper.Unpacked()));
    const std::string whole = ScratchFolder::ReadFile(list);

    // One nests deeper than the JSON reader goes; two go on past their end,
    // one of them after a zero byte, which no list text holds; the last ones
    // name their files or folders otherwise than as an array of names.
    const std::string damaged[] = {whole.substr(0, whole.size() / 2),
                                   whole + R"(,"files":["readme.txt"]})",
                                   whole + '\0' + R"({"files":["readme.txt"]})",
                                   std::string(),
                                   "[\"game.exe\"]",
                                   std::string(whole.size(), '\0'),
                                   "{\"files\":" + std::string(1100, '[') + std::string(1100, ']') + "}",
                                   R"({"files":"game.exe","folders":[]})",
                                   R"({"files":{"a":"game.exe"},"folders":[]})",
                                   R"({"files":["game.exe",7],"folders":[]})",
                                   R"({"files":["game.exe"],"folders":"data"})",
                                   R"({"folders":[]})"};
    for (const std::string& bytes : damaged) {
        SCOPED_TRACE(testing::PrintToString(bytes.substr(0, 40)));
        m_scratch.WriteFile(L"Games\\calverin_game_503.dat", bytes);

        EXPECT_NE(RemoveGame(games, 503, package), UnpackedRemoval::kRemoved);
        EXPECT_EQ(FilesIn(games), (std::vector<std::string>{"calverin_game_503.dat", "game.exe", "readme.txt"}));
        EXPECT_EQ(ScratchFolder::ReadFile(games + L"readme.txt"), "the user's own");

        UnpackedEntries more;
        more.files.push_back(L"more.dat");
        EXPECT_FALSE(AddToEntryList(list, more));
        EXPECT_EQ(ScratchFolder::ReadFile(list), bytes);
    }
}

// Where the list's name or the install folder is a link, the link is
// someone else's: an uninstall deletes nothing through it, and an unpacking
// puts its list in the link's place instead of writing where it leads. A
// link in a parent folder (a games drive moved elsewhere) is the user's own
// layout and is followed.
TEST_F(UnpackedEntryListTest, LinksNamedLikeTheListOrTheFolderAreNotFollowed)
{
    ScratchFolder outside;
    const std::wstring theirs = outside.WriteFile(L"theirs.txt", "someone else's");
    const std::wstring games = m_scratch.File(L"Games\\");
    ASSERT_EQ(Install(PackageOf({"game.exe"}), games, 504), 0);
    const std::wstring list = EntryListPath(games, 504);
    const std::string listBytes = ScratchFolder::ReadFile(list);

    // The list replaced by a link to a file elsewhere that reads as a list.
    ASSERT_EQ(WriteStringToFile(listBytes, theirs), 1);
    ASSERT_TRUE(DeleteFileW(list.c_str()));
    ASSERT_TRUE(m_scratch.LinkOnHost(L"Games\\calverin_game_504.dat", HostPathOf(theirs)));
    EXPECT_NE(RemoveGame(games, 504, L""), UnpackedRemoval::kRemoved);
    EXPECT_EQ(ScratchFolder::ReadFile(theirs), listBytes);
    EXPECT_TRUE(FileExists(games + L"game.exe"));

    // A new unpacking replaces the link by the list and leaves its target.
    UnpackedEntries entries;
    entries.files.push_back(L"other.exe");
    EXPECT_TRUE(AddToEntryList(list, entries));
    EXPECT_EQ(ScratchFolder::ReadFile(theirs), listBytes);
    EXPECT_FALSE(IsReparsePoint(list));
    EXPECT_NE(ScratchFolder::ReadFile(list).find("other.exe"), std::string::npos);

    // An install folder that is itself a link: nothing where it leads goes,
    // neither by its list nor by the package's names.
    const std::wstring real = outside.File(L"Real\\");
    const std::wstring package = m_scratch.WriteFile(L"linked.zip", PackageOf({"game.exe", "data/a.pak"}));
    CUnzipper unzipper;
    ASSERT_EQ(unzipper.Unzip(package, real, nullptr, nullptr, nullptr), CUnzipper::kSuccess);
    ASSERT_TRUE(m_scratch.LinkOnHost(L"Linked", HostPathOf(outside.File(L"Real"))));
    const std::wstring linked = m_scratch.File(L"Linked\\");
    EXPECT_NE(RemoveGame(linked, 505, package), UnpackedRemoval::kRemoved);
    ASSERT_TRUE(AddToEntryList(EntryListPath(real, 505), unzipper.Unpacked()));
    EXPECT_NE(RemoveGame(linked, 505, package), UnpackedRemoval::kRemoved);
    EXPECT_EQ(FilesIn(real), (std::vector<std::string>{"calverin_game_505.dat", "data/a.pak", "game.exe"}));

    // Through a parent link the game goes as it came.
    EXPECT_EQ(Install(PackageOf({"game.exe", "data/b.pak"}), linked + L"Game\\", 506), 0);
    EXPECT_EQ(RemoveGame(linked + L"Game\\", 506, L""), UnpackedRemoval::kRemoved);
    EXPECT_FALSE(fs::exists(real + L"Game"));
}

// Windows creates "readme." and "tail " as "readme" and "tail": the list
// names what was created, and the uninstall finds it. A list of an earlier
// client that names them as written leaves them, and says that they stayed.
TEST_F(UnpackedEntryListTest, NamesAreRecordedAsTheFileSystemCreatedThem)
{
    const std::wstring games = m_scratch.File(L"Games\\");
    const std::wstring package = m_scratch.WriteFile(L"dots.zip", PackageOf({"readme.", "tail ", "data/notes. "}));
    CUnzipper unzipper;
    ASSERT_EQ(unzipper.Unzip(package, games, nullptr, nullptr, nullptr), CUnzipper::kSuccess);
    ASSERT_EQ(FilesIn(games), (std::vector<std::string>{"data/notes", "readme", "tail"}));
    EXPECT_EQ(unzipper.Unpacked().files, (std::vector<std::wstring>{L"readme", L"tail", L"data\\notes"}));
    ASSERT_TRUE(AddToEntryList(EntryListPath(games, 507), unzipper.Unpacked()));
    EXPECT_EQ(RemoveGame(games, 507, package), UnpackedRemoval::kRemoved);
    EXPECT_FALSE(fs::exists(games));

    ASSERT_EQ(unzipper.Unzip(package, games, nullptr, nullptr, nullptr), CUnzipper::kSuccess);
    UnpackedEntries asWritten;
    asWritten.files = {L"readme.", L"tail "};
    ASSERT_TRUE(AddToEntryList(EntryListPath(games, 508), asWritten));
    EXPECT_EQ(RemoveGame(games, 508, L""), UnpackedRemoval::kSomeStayed);
    EXPECT_EQ(FilesIn(games), (std::vector<std::string>{"calverin_game_508.dat", "data/notes", "readme", "tail"}));
}

}  // namespace
