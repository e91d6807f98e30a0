// Mutation fuzzer, in the loop of MutationLoop.h, for the names and lists
// that come from files anyone could have written: ZIP entry names as the
// unzipper decodes and judges them, the listed names the removals resolve,
// the client's entry lists, the uninstaller's list and config.ini's values.
//
// Nothing here may write or delete outside its scratch folder, whatever the
// code under test makes of a name: the unzipper stops before its first write
// once it has planned, and a listed name is resolved and checked here before
// the uninstaller's removal may act on it. A name that would have reached
// outside ends the child as a finding.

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
#include <cstdio>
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

// A finding that left no crash behind: the loop counts the child's end.
void Found(const char* what)
{
    fprintf(stderr, "finding: %s\n", what);
    fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 0xF0F0F0F0);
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
        Found("a listed name resolves outside its folder");
    if (IsSafeFileName(name) && (!StaysInsideDestination(name) || IsDeviceName(name)))
        Found("a safe file name leads out or names a device");
    IsDeviceName(name);
    const std::wstring full = FullPath(name);
    FullPathRootLength(full);
    VerbatimPath(name);
    SameFileName(name, resolved);
    FileNameLess()(name, full);
}

// The unzipper's plan of what it would write: every name inside the
// destination; it then stops before writing anything.
void PlanArchive(const std::string& archive)
{
    const std::wstring path = Scratch().WriteFile(L"package.zip", archive);
    const std::wstring destination = Scratch().File(L"unpacked\\");
    CUnzipper unzipper;
    unzipper.SetBeforeWriting([&destination](const UnpackedEntries& planned) {
        for (const auto* names : {&planned.files, &planned.folders})
            for (const std::wstring& name : *names)
                if (!StaysInsideDestination(name) || !Scratch().Holds(destination + name))
                    Found("the unzipper planned a name outside its destination");
        return false;
    });
    unzipper.Unzip(path, destination, "pw", nullptr, nullptr);
}

// Entry names as an archive's directory carries them, one a line.
void PlanEntryNames(const std::string& bytes, int)
{
    std::vector<ZipWriterEntry> entries;
    size_t from = 0;
    while (from <= bytes.size() && entries.size() < 8) {
        const size_t to = std::min(bytes.find('\n', from), bytes.size());
        entries.push_back({.name = bytes.substr(from, to - from), .data = "x"});
        from = to + 1;
    }
    PlanArchive(BuildZip(entries));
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
                Found("an uninstall list names a file outside its folder");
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

std::vector<std::string> ArchiveSeeds()
{
    return {
        BuildZip({{.name = "game/bin/game.exe", .data = std::string(100, 'g'), .deflate = true},
                  {.name = "game/readme.txt", .data = "r", .password = "pw"},
                  {.name = "\xE6\x98\x9F\xE6\xB5\xB7/", .data = ""}}),
        BuildZip({{.name = "a\\..\\b.txt", .data = "b", .localExtra = ExtraBlock("up", "\x01" + Le32Bytes(0))}}),
    };
}

}  // namespace

int main(int argc, char** argv)
{
    return RunMutationLoop(argc, argv, [] {
        return std::vector<FuzzReader>{
            {"listed_names", {}, JudgeName},
            {"zip_entry_names", {}, PlanEntryNames},
            {"zip_archive", ArchiveSeeds(), [](const std::string& input, int) { PlanArchive(input); }},
            {"entry_list", {}, ReadEntryLists},
            {"uninstall_list", {}, RemoveListed},
            {"config_ini", {}, ReadConfigIni},
        };
    });
}
