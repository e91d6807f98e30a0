// Mutation fuzzer, in the loop of MutationLoop.h, for the names and lists
// that come from files anyone could have written: ZIP archives and their
// entry names as the unzipper reads, judges and writes them, the listed
// names the removals resolve, the client's entry lists, the uninstaller's
// list and config.ini's values.
//
// Nothing here may write or delete outside its scratch folder, whatever the
// code under test makes of a name: the unzipper's plan is checked before its
// first write (and what it wrote after its last), and a listed name is
// resolved and checked here before the uninstaller's removal may act on it.
// A name that would have reached outside ends the child as a finding.

#include "services/ItemFolderRecords.h"
#include "services/ProfileValue.h"
#include "services/SafeNames.h"
#include "services/TextConvert.h"
#include "services/UnpackedEntryList.h"
#include "services/Unzipper.h"
#include "uninstaller/RemovalSteps.h"

#include "MutationLoop.h"
#include "ScratchFolder.h"
#include "ZipWriter.h"

#include <json/json.h>
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// One scratch folder for the child's life: each input writes its file there.
ScratchFolder& Scratch()
{
    static ScratchFolder scratch;
    return scratch;
}

// The input as one name: UTF-8 for even indices, UTF-16 for odd ones.
std::wstring NameOf(const std::string& bytes, int index)
{
    if (index % 2 == 0)
        return Utf8ToWide(bytes);
    std::wstring wide(bytes.size() / 2, L'\0');
    memcpy(wide.data(), bytes.data(), wide.size() * sizeof(wchar_t));
    return wide;
}

void JudgeName(const std::string& bytes, int index)
{
    const std::wstring name = NameOf(bytes, index);
    const std::wstring folder = Scratch().File(L"install\\");
    const std::wstring resolved = ResolveListedName(folder, name);
    if (!resolved.empty() && (resolved.size() <= folder.size() || resolved.compare(0, folder.size(), folder) != 0))
        ReportFinding("a listed name resolves outside its folder");
    if (IsSafeFileName(name) && (!StaysInsideDestination(name) || IsDeviceName(name)))
        ReportFinding("a safe file name leads out or names a device");
    IsDeviceName(name);
    const std::wstring full = FullPath(name);
    FullPathRootLength(full);
    VerbatimPath(name);
    SameFileName(name, resolved);
    FileNameLess()(name, full);
}

bool KeepUnpacking(void*, const uint64_t*, uint64_t) { return true; }

// Whether the folder holds exactly these names.
bool HoldsOnly(const std::wstring& folder, std::vector<std::wstring> names)
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names.empty();
    std::vector<std::wstring> held;
    do {
        if (wcscmp(found.cFileName, L".") != 0 && wcscmp(found.cFileName, L"..") != 0)
            held.push_back(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(held.begin(), held.end());
    std::sort(names.begin(), names.end());
    return held == names;
}

// The unzipper's whole road, into a scratch folder of the input's own that
// goes with everything in it: the plan (every name inside the destination),
// decryption, inflating, the size check and the writing. Three files stand
// in the destination first, where entries of the seeds go: one with an
// entry's own bytes (left as it is), the item's own (written over) and
// someone else's (which stops the unpacking).
void UnpackArchive(const std::string& archive)
{
    ScratchFolder scratch;
    const std::wstring path = scratch.WriteFile(L"package.zip", archive);
    const std::wstring destination = scratch.File(L"unpacked\\");
    CreateDirectoryW(destination.c_str(), nullptr);
    CreateDirectoryW((destination + L"game").c_str(), nullptr);
    scratch.WriteFile(L"unpacked\\game\\readme.txt", "r");
    scratch.WriteFile(L"unpacked\\own.txt", "old");
    scratch.WriteFile(L"unpacked\\other.txt", "someone else's");
    const auto inside = [&](const std::vector<std::wstring>& names) {
        for (const std::wstring& name : names)
            if (!StaysInsideDestination(name) || !scratch.Holds(destination + name))
                return false;
        return true;
    };
    CUnzipper unzipper;
    unzipper.SetOwnFiles({L"own.txt"});
    unzipper.SetBeforeWriting([&inside](const UnpackedEntries& planned) {
        if (!inside(planned.files) || !inside(planned.folders))
            ReportFinding("the unzipper planned a name outside its destination");
        return true;
    });
    unzipper.Unzip(path, destination, "pw", KeepUnpacking, nullptr);
    if (!inside(unzipper.Unpacked().files) || !inside(unzipper.Unpacked().folders) ||
        !inside(unzipper.LeftAsTheyAre()) || !HoldsOnly(scratch.File(L""), {L"package.zip", L"unpacked"}))
        ReportFinding("the unzipper wrote outside its destination");
}

// Entry names as an archive's directory carries them, one a line.
void UnpackEntryNames(const std::string& bytes, int)
{
    std::vector<ZipWriterEntry> entries;
    size_t from = 0;
    while (from <= bytes.size() && entries.size() < 8) {
        const size_t to = std::min(bytes.find('\n', from), bytes.size());
        entries.push_back({.name = bytes.substr(from, to - from), .data = "x"});
        from = to + 1;
    }
    UnpackArchive(BuildZip(entries));
}

void ReadEntryLists(const std::string& bytes, int)
{
    const std::wstring folder = Scratch().File(L"");
    const std::wstring list = Scratch().WriteFile(L"calverin_game_1.dat", bytes);
    UnpackedEntries entries;
    ReadEntryList(list, entries);
    Scratch().WriteFile(L"calverin_plugin_2.dat", bytes);
    NamedByOtherItems(folder, list, {L"a.txt", L"sub\\b.dat"});
    FilesOfPluginLists(folder, {});
}

// The uninstaller's list, acted on in a folder of a few files made anew for
// each input; only once every name it lists is seen to resolve inside it.
void RemoveListed(const std::string& bytes, int)
{
    const std::wstring folder = Scratch().File(L"install\\");
    Json::Value list;
    Json::CharReaderBuilder builder;
    std::string errors;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (reader->parse(bytes.data(), bytes.data() + bytes.size(), &list, &errors) && list.isArray()) {
        for (const Json::Value& element : list) {
            if (!element.isObject() || !element["name"].isString())
                continue;
            const std::wstring resolved = ResolveListedName(folder, Utf8ToWide(element["name"].asString()));
            if (!resolved.empty() && !Scratch().Holds(resolved))
                ReportFinding("an uninstall list names a file outside its folder");
        }
    }
    CreateDirectoryW(folder.c_str(), nullptr);
    CreateDirectoryW((folder + L"sub").c_str(), nullptr);
    Scratch().WriteFile(L"install\\a.txt", "a");
    Scratch().WriteFile(L"install\\sub\\b.dat", "b");
    // The uninstaller deletes nothing of a damaged list, so neither does this.
    const ListedNames listed = ReadListedNames(bytes);
    if (listed.readable && listed.damagedElement == 0)
        DeleteListedItems(folder, listed.names, RecordedFolders());
}

void ReadConfigIni(const std::string& bytes, int)
{
    const std::wstring file = Scratch().WriteFile(L"config.ini", bytes);
    ReadProfileValue(file, ConfigSection(L"game_", L"101"), L"path");
    ReadProfileValue(file, L"plugin_7", L"install_path");
    ReadProfileValue(file, L"Setting", L"download_path");
    RecordedItemFolders(file, {L"game_101"});
}

// Archives of what the unzipper meets: stored, deflated and encrypted
// entries, folders, a name that climbs, the three files that stand in the
// destination, and sizes that the data does not hold.
std::vector<std::string> ArchiveSeeds()
{
    const std::string text(300, 'g');
    return {
        BuildZip({{.name = "game/bin/game.exe", .data = std::string(100, 'g'), .deflate = true},
                  {.name = "game/readme.txt", .data = "r", .password = "pw"},
                  {.name = "\xE6\x98\x9F\xE6\xB5\xB7/", .data = ""}}),
        BuildZip({{.name = "a\\..\\b.txt", .data = "b", .localExtra = ExtraBlock("up", "\x01" + Le32Bytes(0))}}),
        BuildZip({{.name = "own.txt", .data = text, .deflate = true, .password = "pw"},
                  {.name = "sub/deeper/", .data = ""},
                  {.name = "sub/deeper/c.bin", .data = "c", .zip64 = true}}),
        BuildZip({{.name = "first.txt", .data = "1"}, {.name = "other.txt", .data = "o"}}),
        BuildZip({{.name = "short.bin", .data = text, .deflate = true, .claimedSize = 400},
                  {.name = "long.bin", .data = text, .claimedSize = 200},
                  {.name = "wrong-password.txt", .data = "w", .password = "not pw"}}),
    };
}

}  // namespace

int main(int argc, char** argv)
{
    return RunMutationLoop(argc, argv, [] {
        return std::vector<FuzzReader>{
            {"listed_names", {}, JudgeName},
            {"zip_entry_names", {}, UnpackEntryNames},
            {"zip_archive", ArchiveSeeds(), [](const std::string& input, int) { UnpackArchive(input); }},
            {"entry_list", {}, ReadEntryLists},
            {"uninstall_list", {}, RemoveListed},
            {"config_ini", {}, ReadConfigIni},
        };
    });
}
