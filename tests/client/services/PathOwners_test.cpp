// Whose a path is, asked of real folders in every spelling the system opens
// as the same folder.
#include "services/PathOwners.h"
#include "ScratchFolder.h"
#include "ShortPaths.h"
#include "services/FileUtil.h"
#include "services/TextConvert.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Tests compare paths in upper case because canonical forms are matched without regard to case.
std::wstring Upper(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(towupper(c));
    return text;
}

std::wstring Slashed(std::wstring text)
{
    std::replace(text.begin(), text.end(), L'\\', L'/');
    return text;
}

// Every spelling that the system opens as the same folder (given without a
// trailing separator, on a lettered drive).
std::vector<std::wstring> SpellingsOf(const std::wstring& folder)
{
    // Parent and name are split apart to build the "parent\.\name" spelling.
    const std::wstring parent = GetFolderPart(folder);
    const std::wstring name = GetFileNamePart(folder);
    std::vector<std::wstring> spellings = {
        folder,
        folder + L"\\",
        folder + L"\\\\",
        Slashed(folder) + L"/",
        Upper(folder),
        folder + L"\\.",
        folder + L"\\sub\\..",
        parent + L"\\.\\" + name,
        folder + L".",
        folder + L" ",
        L"\\\\?\\" + folder,
        L"\\\\?\\" + folder + L"\\",
        L"\\\\.\\" + folder,
        L"\\\\.\\" + Upper(folder) + L"\\",
        L"//?/" + Slashed(folder),
        L"\\\\?\\" + folder + L"\\sub\\..",
    };
    // ShortForm returns empty when the folder has no short name, and the short spellings are then
    // left out.
    const std::wstring shortForm = ShortForm(folder);
    if (!shortForm.empty()) {
        spellings.push_back(shortForm);
        spellings.push_back(L"\\\\?\\" + shortForm + L"\\");
    }
    return spellings;
}

TEST(PathOwnersTest, EverySpellingOfAFolderHasOneCanonicalForm)
{
    ScratchFolder scratch;
    const std::wstring folder = scratch.File(L"Games With A Long Name\\XingHai Online");
    ASSERT_TRUE(CreateFolderTree(folder));
    const std::wstring canonical = CanonicalPath(folder);
    ASSERT_FALSE(canonical.empty());
    // The canonical form must still lie inside the scratch folder.
    EXPECT_TRUE(scratch.Holds(canonical));
    const std::wstring shortForm = ShortForm(folder);
    ASSERT_FALSE(shortForm.empty());
    ASSERT_NE(Upper(shortForm), Upper(folder)) << "the folder has a short name of its own";
    for (const std::wstring& spelling : SpellingsOf(folder)) {
        SCOPED_TRACE(WideToUtf8(spelling));
        EXPECT_EQ(Upper(CanonicalPath(spelling)), Upper(canonical));
    }
    // A part that does not exist yet keeps its spelling behind the existing
    // part spelled out.
    EXPECT_EQ(Upper(CanonicalPath(shortForm + L"\\New Folder\\")), Upper(canonical + L"\\New Folder"));

    struct Case
    {
        std::wstring path;
        std::wstring canonical;
    };
    // Drive-relative, relative, rooted-without-drive and empty paths, devices, pipes and
    // volume-GUID paths have no canonical form. A drive or share root keeps its trailing
    // separator, ".." past the root stops at the root, and every UNC spelling becomes
    // \\server\share.
    const Case cases[] = {
        {L"C:", L""},
        {L"C:games", L""},
        {L"games\\x", L""},
        {L"\\games\\x", L""},
        {L"", L""},
        {L"\\\\.\\PhysicalDrive0", L""},
        {L"\\\\.\\pipe\\calverin", L""},
        {L"\\\\?\\Volume{00000000-0000-0000-0000-000000000000}\\games", L""},
        {L"\\\\?\\C:", L"C:\\"},
        {L"\\\\.\\C:\\", L"C:\\"},
        {L"C:\\games\\..\\..", L"C:\\"},
        {L"\\\\server\\share", L"\\\\server\\share\\"},
        {L"\\\\?\\UNC\\server\\share\\games\\", L"\\\\server\\share\\games"},
        {L"\\\\.\\UNC\\server\\share\\games\\x\\..", L"\\\\server\\share\\games"},
        {L"//server/share/games/", L"\\\\server\\share\\games"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.path));
        EXPECT_EQ(Upper(CanonicalPath(c.path)), Upper(c.canonical));
    }
}

TEST(PathOwnersTest, AFolderHoldsItselfAndWhatLiesBelowInAnySpelling)
{
    ScratchFolder scratch;
    const std::wstring folder = scratch.File(L"Games\\XingHai");
    ASSERT_TRUE(CreateFolderTree(folder + L"\\HD"));
    struct Case
    {
        std::wstring path;
        bool held;
    };
    // Sharing a text prefix is not enough: folder+"HD", the parent (folder\..), and the sibling
    // XingHaiTest are all outside the folder.
    const Case cases[] = {
        {folder, true},
        {folder + L"\\", true},
        {Slashed(folder) + L"/", true},
        {Upper(folder), true},
        {folder + L"\\HD", true},
        {folder + L"/HD/Textures\\", true},
        {folder + L"\\..\\XingHai\\HD", true},
        {L"\\\\?\\" + folder + L"\\HD", true},
        {L"\\\\.\\" + folder, true},
        {ShortForm(scratch.File(L"")) + L"Games\\XingHai\\HD", true},
        {folder + L"HD", false},
        {folder + L"\\..", false},
        {scratch.File(L"Games\\XingHaiTest"), false},
        {L"", false},
        {L"Games\\XingHai", false},
        {L"\\\\.\\pipe\\XingHai", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.path));
        EXPECT_EQ(IsSameOrBelowFolder(folder, c.path), c.held);
        EXPECT_EQ(IsSameOrBelowFolder(folder + L"\\", c.path), c.held);
        EXPECT_EQ(IsSameOrBelowFolder(L"\\\\?\\" + ShortForm(folder), c.path), c.held);
    }
    // An empty folder holds nothing, not even an existing path.
    EXPECT_FALSE(IsSameOrBelowFolder(L"", folder));
}

// The owners of one removal, on a real folder tree: another item's folder
// inside keeps its files, a running task's folder keeps its own, and
// records that cannot be read keep everything.
class RemovalOwnersTest : public testing::Test
{
protected:
    // The tree under m_own holds Games\MyGame\saves (another item's folder in these tests) and
    // unpacking (a task's folder).
    void SetUp() override
    {
        ASSERT_TRUE(CreateFolderTree(m_own + L"Games\\MyGame\\saves"));
        ASSERT_TRUE(CreateFolderTree(m_own + L"unpacking"));
    }

    ScratchFolder m_scratch;
    std::wstring m_downloads = m_scratch.File(L"Downloads Folder");
    // The trailing separator lets the tests append names directly.
    std::wstring m_own = m_downloads + L"\\Calverin Plugins\\";
};

TEST_F(RemovalOwnersTest, AnotherItemsFolderKeepsItsFilesInEveryScope)
{
    const std::wstring game = m_own + L"Games\\MyGame";
    for (RemovalScope scope : {RemovalScope::kWholeFolder, RemovalScope::kListedEntries}) {
        SCOPED_TRACE(static_cast<int>(scope));
        CPathOwners owners(L"\\\\?\\" + m_own, scope);
        // The game folder lies inside the own folder, written in short, slashed form; m_downloads
        // lies above and "elsewhere" outside, and neither changes the owner of the own folder
        // here.
        owners.AddOtherItemFolders({Slashed(ShortForm(game)) + L"/", m_downloads, m_scratch.File(L"elsewhere")});
        EXPECT_EQ(owners.OwnerOfOwnFolder(), PathOwner::kRemovedItem);
        struct Case
        {
            std::wstring path;
            PathOwner owner;
        };
        // MyGameToo only shares a prefix with MyGame, so it stays with the removed item.
        const Case cases[] = {
            {m_own + L"plugin.dll", PathOwner::kRemovedItem},
            {m_own + L"Games", PathOwner::kRemovedItem},
            {game, PathOwner::kOtherItem},
            {Upper(game) + L"\\saves\\1.sav", PathOwner::kOtherItem},
            {L"\\\\.\\" + game + L"\\saves", PathOwner::kOtherItem},
            {m_own + L"Games\\MyGameToo", PathOwner::kRemovedItem},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(WideToUtf8(c.path));
            EXPECT_EQ(owners.OwnerOf(c.path), c.owner);
        }
        // Folders that contain the other item's folder are kept; the kept folder itself and
        // unrelated subfolders are not holders.
        EXPECT_TRUE(owners.HoldsKeptFolder(m_own + L"Games"));
        EXPECT_TRUE(owners.HoldsKeptFolder(m_own));
        EXPECT_FALSE(owners.HoldsKeptFolder(game));
        EXPECT_FALSE(owners.HoldsKeptFolder(m_own + L"unpacking"));
    }
}

// The folder recorded for another item at or above the removed one's: a
// whole-folder removal may not take it; the removed item's listed names are
// its own all the same.
TEST_F(RemovalOwnersTest, AnotherItemsFolderAtOrAboveKeepsNothingOfTheListedNames)
{
    // In listed-entries scope, another item recorded at the own folder, at its parent, or at the
    // scratch root leaves every listed name to the removed item.
    for (const std::wstring& other : {m_own, m_downloads, m_scratch.File(L"")}) {
        SCOPED_TRACE(WideToUtf8(other));
        CPathOwners listed(m_own, RemovalScope::kListedEntries);
        listed.AddOtherItemFolders({other});
        EXPECT_EQ(listed.OwnerOfOwnFolder(), PathOwner::kRemovedItem);
        EXPECT_EQ(listed.OwnerOf(m_own + L"calverinapp.exe"), PathOwner::kRemovedItem);
        EXPECT_EQ(listed.OwnerOf(m_own + L"Games\\MyGame"), PathOwner::kRemovedItem);
        EXPECT_FALSE(listed.HoldsKeptFolder(m_own));
    }
    // In whole-folder scope, another item recorded at the same folder (in short form) owns the
    // folder and everything in it.
    CPathOwners whole(m_own, RemovalScope::kWholeFolder);
    whole.AddOtherItemFolders({ShortForm(m_own)});
    EXPECT_EQ(whole.OwnerOfOwnFolder(), PathOwner::kOtherItem);
    EXPECT_EQ(whole.OwnerOf(m_own + L"plugin.dll"), PathOwner::kOtherItem);
}

TEST_F(RemovalOwnersTest, UnreadableRecordsAndRunningTasksRefuse)
{
    // A false second argument marks the other items' records as unreadable, and every answer
    // becomes kUnknownItems.
    CPathOwners unknown(m_own, RemovalScope::kListedEntries);
    unknown.AddOtherItemFolders({}, false);
    EXPECT_EQ(unknown.OwnerOfOwnFolder(), PathOwner::kUnknownItems);
    EXPECT_EQ(unknown.OwnerOf(m_own + L"calverinapp.exe"), PathOwner::kUnknownItems);

    // A task writing in the folder, above it or below it.
    for (const std::wstring& written : {m_own, m_own + L"unpacking\\", m_downloads}) {
        SCOPED_TRACE(WideToUtf8(written));
        CPathOwners owners(m_own, RemovalScope::kWholeFolder);
        // A task folder at, inside or above the own folder claims both the own folder and the
        // files under unpacking.
        owners.AddTaskFolders({L"\\\\?\\" + written});
        EXPECT_EQ(owners.OwnerOfOwnFolder(), PathOwner::kRunningTask);
        EXPECT_EQ(owners.OwnerOf(m_own + L"unpacking\\common.dll"), PathOwner::kRunningTask);
    }
    // A task only inside the folder: its siblings stay removable, while the own folder counts as
    // the task's and is held because it contains the task folder.
    CPathOwners inside(m_own, RemovalScope::kWholeFolder);
    inside.AddTaskFolders({m_own + L"unpacking"});
    EXPECT_EQ(inside.OwnerOf(m_own + L"Games"), PathOwner::kRemovedItem);
    EXPECT_EQ(inside.OwnerOf(Upper(m_own) + L"UNPACKING\\x"), PathOwner::kRunningTask);
    EXPECT_EQ(inside.OwnerOf(m_own), PathOwner::kRunningTask);
    EXPECT_TRUE(inside.HoldsKeptFolder(m_own));

    // Outside the removal the answers are the system's and the user's.
    CPathOwners owners(m_own, RemovalScope::kWholeFolder);
    // Paths outside the removal are sorted into drive root, system folder, user folder, or no
    // folder at all for a relative path.
    EXPECT_EQ(owners.OwnerOf(L"C:\\"), PathOwner::kRoot);
    EXPECT_EQ(owners.OwnerOf(L"\\\\.\\" + ShellFolderPath(CSIDL_SYSTEM)), PathOwner::kSystem);
    EXPECT_EQ(owners.OwnerOf(L"\\\\?\\" + KnownFolderPath(FOLDERID_Downloads)), PathOwner::kUser);
    EXPECT_EQ(owners.OwnerOf(L"relative"), PathOwner::kNoFolder);
}

}  // namespace
