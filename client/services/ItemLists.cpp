/*
 * Turns the web service's list texts into ReadItemList values. ReadList parses the text and builds
 * one heap record per object element through the reader for its kind. It pairs each record with an
 * installed flag from a single CInstalledItems shared by the whole list. The readers keep
 * addresses, checksums and passwords as UTF-8 and convert the other members to wide text, the
 * shown ones through ShownText. RecordListPtr owns the deque and frees every record with it.
 */
#include "services/ItemLists.h"

#include <cwchar>

#include "services/InstalledItems.h"
#include "services/RequestProtocol.h"
#include "services/ShownText.h"
#include "services/TextConvert.h"

namespace {

// Ids and the shortcut target use this directly and are taken whole, not cut as the shown texts
// are.
std::wstring Wide(const Json::Value& element, const char* key) { return Utf8ToWide(JsonMemberText(element, key)); }

// A text that the rows and boxes show.
std::wstring Shown(const Json::Value& element, const char* key) { return ShownText(Wide(element, key)); }

// The name of the folder an item installs into, proposed as a folder of a
// drive. Cut, it would name another folder; one longer than any path can hold
// names none, and the item is proposed no folder of its own.
std::wstring FolderName(const Json::Value& element)
{
    std::wstring name = Wide(element, "install_folder");
    // A 261-character name becomes empty rather than shortened; one of exactly MAX_PATH (260) is
    // kept.
    if (name.size() > MAX_PATH)
        name.clear();
    return name;
}

GameInfo ReadGame(const Json::Value& e)
{
    GameInfo r;
    r.game_id = Wide(e, "game_id");
    r.server = Shown(e, "server");
    r.version = Shown(e, "version");
    r.icon = JsonMemberText(e, "icon");
    r.name = Shown(e, "name");
    r.install_folder = FolderName(e);
    r.detail = Shown(e, "detail");
    r.size = Shown(e, "size");
    r.file_url = JsonMemberText(e, "file_url");
    r.file_md5 = JsonMemberText(e, "file_md5");
    r.zip_pwd = JsonMemberText(e, "zip_pwd");
    // Wide, not Shown: lnk_app names a target, and cutting it would name another.
    r.lnk_app = Wide(e, "lnk_app");
    r.help_url = JsonMemberText(e, "help_url");
    r.file_url_type = JsonMemberText(e, "file_url_type");
    r.cdn_url_type = JsonMemberText(e, "cdn_url_type");
    return r;
}

PluginInfo ReadPlugin(const Json::Value& e)
{
    PluginInfo r;
    r.plugins_id = Wide(e, "plugins_id");
    r.server = Shown(e, "server");
    r.version = Shown(e, "version");
    r.icon = JsonMemberText(e, "icon");
    r.name = Shown(e, "name");
    r.install_folder = FolderName(e);
    r.detail = Shown(e, "detail");
    r.size = Shown(e, "size");
    r.file_url = JsonMemberText(e, "file_url");
    r.file_md5 = JsonMemberText(e, "file_md5");
    r.zip_pwd = JsonMemberText(e, "zip_pwd");
    r.help_url = JsonMemberText(e, "help_url");
    r.file_url_type = JsonMemberText(e, "file_url_type");
    r.cdn_url_type = JsonMemberText(e, "cdn_url_type");
    return r;
}

JiasuqiInfo ReadJiasuqi(const Json::Value& e)
{
    JiasuqiInfo r;
    r.software_id = Wide(e, "software_id");
    r.icon = JsonMemberText(e, "icon");
    r.name = Shown(e, "name");
    r.install_folder = FolderName(e);
    r.detail = Shown(e, "detail");
    r.size = Shown(e, "size");
    r.file_url = JsonMemberText(e, "file_url");
    r.file_md5 = JsonMemberText(e, "file_md5");
    // Leading blanks, a sign and digits; 0 without digits.
    r.type = static_cast<int32_t>(std::wcstol(Wide(e, "type").c_str(), nullptr, 10));
    r.help_url = JsonMemberText(e, "help_url");
    r.file_url_type = JsonMemberText(e, "file_url_type");
    r.cdn_url_type = JsonMemberText(e, "cdn_url_type");
    return r;
}

template <class Record>
ReadItemList<Record> ReadList(const std::string& listText, Record (*read)(const Json::Value&))
{
    ReadItemList<Record> list;
    // An empty text is kEmpty; a failed parse returns with the default kUnreadable. In both cases
    // records stays null.
    if (listText.empty()) {
        list.reading = ListReading::kEmpty;
        return list;
    }
    Json::Value root;
    if (ParseJsonList(listText, root) != ListText::kRead)
        return list;
    list.reading = ListReading::kRead;
    // The deque is made before the array check, so a kRead result always holds a non-null deque,
    // empty when the root is no array.
    list.records.reset(new std::deque<Record*>);
    // Built only after a successful parse, so an unreadable list costs no config.ini read.
    CInstalledItems installedItems;
    list.profileWrites = installedItems.ProfileWritesRead();
    if (!root.isArray())
        return list;
    for (const Json::Value& element : root) {
        if (!element.isObject())
            continue;
        // Pushed before its flag, so installed[i] belongs to records[i]; a skipped element adds to
        // neither.
        list.records->push_back(new Record(read(element)));
        list.installed.push_back(installedItems.IsInstalled(*list.records->back()));
    }
    return list;
}

}  // namespace

// Each wrapper only picks the reader; ReadList deduces Record from the function pointer.
ReadItemList<GameInfo> ReadGameList(const std::string& listText) { return ReadList(listText, &ReadGame); }
ReadItemList<PluginInfo> ReadPluginList(const std::string& listText) { return ReadList(listText, &ReadPlugin); }
ReadItemList<JiasuqiInfo> ReadJiasuqiList(const std::string& listText) { return ReadList(listText, &ReadJiasuqi); }
