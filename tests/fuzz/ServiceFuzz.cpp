// Mutation fuzzer, in the loop of MutationLoop.h, for what the client reads
// of its web service's bytes: every reply as the call that made it reads it
// (the envelope with its deciphering, then the sign-in's user, the version
// and configuration results, a download address, the lists), the list texts
// that become records, a redirect's "Location", the text conversions and the
// cutting of a text for a control on their own, and the pictures decoded and
// scaled for the window.

#include "core/ReadyPicture.h"
#include "services/CatalogueWorkers.h"
#include "services/HttpClient.h"
#include "services/ItemLists.h"
#include "services/RequestProtocol.h"
#include "services/ShownText.h"
#include "services/SignInWorkers.h"
#include "services/StartupWorkers.h"
#include "services/TextConvert.h"

#include "MutationLoop.h"

#include <windows.h>

#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kListKinds = 5;

// The list readers as the workers call them on a reply's result.
void ReadLists(const std::string& text, int index)
{
    switch (index % kListKinds) {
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

// No longer than ShownText leaves a text, with its cut mark.
bool IsShownLength(const std::wstring& text) { return text.size() <= kLongestShownText + 1; }
bool IsShownLength(const std::string& utf8) { return IsShownLength(Utf8ToWide(utf8)); }

void CheckAnswer(const ServiceAnswer& answer)
{
    if (!answer.readable && (answer.code != 0 || !answer.message.empty() || !answer.result.empty()))
        ReportFinding("an unreadable reply left a code, message or result");
    if (!IsShownLength(answer.message))
        ReportFinding("a reply's message reached past the shown length");
}

void ReadSignIn(const std::string& result)
{
    const std::optional<SignedInUser> user = ReadSignedInUser(result);
    if (!user)
        return;
    const auto isKey = [](const std::string& key) { return key.size() <= kLongestSignInKey; };
    if (user->token.empty() || user->userId.empty() || !isKey(user->token) || !isKey(user->userId) ||
        !isKey(user->softwareId))
        ReportFinding("a sign-in kept a token, user or accelerator id it may not");
    if (!IsShownLength(user->username) || !IsShownLength(user->softwareUsername) || !IsShownLength(user->isOverseas))
        ReportFinding("a sign-in kept a name longer than the shown length");
}

void ReadEncryLink(const std::string& body)
{
    for (const auto& [code, text] : ReadEncryLinkReply(body).errors)
        if (!IsShownLength(text))
            ReportFinding("a download address's error reached past the shown length");
}

// A reply as every call reads it: its envelope, then what each call makes of
// its result.
void ReadReply(const std::string& body, int)
{
    const ServiceAnswer answer = ReadServiceAnswer(body, ResultData::kDecipher);
    CheckAnswer(answer);
    ReadSignIn(answer.result);
    // The main window hands the version's text on as the updater's parameters.
    Utf8ToWide(ReadVersionAnswer(answer).updateText);
    ReadConfigAnswer(answer);
    ReadEncryLink(body);
    // The account calls read no "data".
    CheckAnswer(ReadServiceAnswer(body, ResultData::kIgnore));
    for (int list = 0; list < kListKinds; ++list)
        ReadLists(answer.result, list);
}

// A header line of a redirect's answer, from each kind of address a request
// starts at (and none known).
void JudgeRedirect(const std::string& line, int index)
{
    static const char* const kCurrent[] = {"https://api.example.com/Box/User/login", "https://10.0.0.1:4880/Box/x",
                                           "http://h/files/a.png?b=1", nullptr};
    const bool leaves = LocationLeavesOrigin(line, kCurrent[index % std::size(kCurrent)]);
    if (leaves && _strnicmp(line.c_str(), "Location:", 9) != 0)
        ReportFinding("a header line other than a location was refused as one");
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

// The sign-in's road for the names it keeps and a reply's message, through
// the real conversions both ways.
void CutUtf8Text(const std::string& bytes, int)
{
    const std::string shown = ShownUtf8Text(bytes);
    if (bytes.size() <= kLongestShownText ? shown != bytes : !IsShownLength(shown))
        ReportFinding("a text cut for a control is not the text or is longer than the shown length");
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
            {"redirect_location", {}, JudgeRedirect},
            {"service_text", {"\xE6\x98\x9F\xE6\xB5\xB7 abc", std::string("\xFF\xFE\x00\xD8\x00\xDC", 6)}, ConvertText},
            {"shown_utf8_text", {}, CutUtf8Text},
            {"service_picture", {}, DecodePicture},
        };
    });
}
