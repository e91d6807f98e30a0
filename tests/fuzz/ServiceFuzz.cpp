// Mutation fuzzer, in the loop of MutationLoop.h, for what the client reads
// of its web service's bytes: the reply's envelope with its deciphering and
// conversions, the list texts that become records, the text conversions on
// their own, and the pictures decoded and scaled for the window.

#include "core/ReadyPicture.h"
#include "services/CatalogueWorkers.h"
#include "services/ItemLists.h"
#include "services/RequestProtocol.h"
#include "services/ShownText.h"
#include "services/TextConvert.h"

#include "MutationLoop.h"

#include <windows.h>

#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The list readers as the workers call them on a reply's result.
void ReadLists(const std::string& text, int index)
{
    switch (index % 5) {
    case 0:
        ReadGameList(text);
        break;
    case 1:
        ReadPluginList(text);
        break;
    case 2:
        ReadJiasuqiList(text);
        break;
    case 3:
        try {
            ParseCategoryList(text);
        } catch (const std::runtime_error&) {
            // The worker takes this for an unreadable list.
        }
        break;
    default:
        ReadOwnCategories(text);
        break;
    }
}

// The envelope as the client's call reads it, then the result as a list.
void ReadReply(const std::string& body, int index)
{
    Json::Value envelope;
    if (!ParseJsonText(body, envelope))
        return;
    std::string result;
    try {
        if (JsonMemberInt(envelope, "code") != kServiceSuccess) {
            WideToUtf8(ShownText(Utf8ToWide(JsonMemberText(envelope, "message"))));
            return;
        }
        result = DecryptResponseData(JsonMemberText(envelope, "data"));
    } catch (...) {
        return;  // the call takes the reply for unreadable
    }
    ReadLists(result, index);
}

void ConvertText(const std::string& bytes, int index)
{
    std::wstring wide(bytes.size() / 2, L'\0');
    memcpy(wide.data(), bytes.data(), wide.size() * sizeof(wchar_t));
    WideToUtf8(wide);
    std::wstring fromUtf8 = Utf8ToWide(bytes);
    AnsiToWide(bytes);
    ChangeCase(index % 2 == 0, bytes);
    Trim(fromUtf8, L" \t\r\n\u3000");
    ShownText(fromUtf8);
}

// Sizes a control draws at: a row icon, a tile, a slide, a stretched one.
void DecodePicture(const std::string& bytes, int index)
{
    static const SIZE sizes[] = {{48, 48}, {200, 150}, {760, 280}, {1, 1}, {3000, 2}};
    const SIZE size = sizes[index % std::size(sizes)];
    const auto* data = reinterpret_cast<const BYTE*>(bytes.data());
    if (index % 2 == 0)
        CalUI::DecodeReadyPicture(data, int(bytes.size()), size.cx, size.cy);
    else
        CalUI::DecodeReadyAnimation(data, int(bytes.size()), size.cx, size.cy);
}

}  // namespace

int main(int argc, char** argv)
{
    return RunMutationLoop(argc, argv, [] {
        return std::vector<FuzzReader>{
            {"service_reply", {}, ReadReply},
            {"service_lists", {}, ReadLists},
            {"service_text", {"\xE6\x98\x9F\xE6\xB5\xB7 abc", std::string("\xFF\xFE\x00\xD8\x00\xDC", 6)}, ConvertText},
            {"service_picture", {}, DecodePicture},
        };
    });
}
