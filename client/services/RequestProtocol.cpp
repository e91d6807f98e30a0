// curl brings winsock2.h, which must come before windows.h.
#include "services/HttpClient.h"
#include "services/RequestProtocol.h"

#include "services/Base64.h"
#include "services/BuildSettings.h"
#include "services/Md5A.h"
#include "services/ProductInfo.h"
#include "services/SessionData.h"
#include "services/ShownText.h"
#include "services/TextConvert.h"
#include "services/Timestamp.h"
#include "services/UrlEncoding.h"
#include "services/WindowMultiThreadManager.h"
#include "services/WriteLogFile.h"
#include "services/Xxtea.h"

#include <stdexcept>

namespace {
// DecryptResponseData drops this many bytes from the start of each deciphered "data".
constexpr size_t kDataPrefixLength = 10;
// The pause before the fallback attempt; a stop requested during it cancels the retry.
constexpr DWORD kRetryDelayMs = 3000;

// A transfer that broke off after its headers still has their status, and
// its body is only the error text.
bool IsUsable(const ServiceReply& reply)
{
    // Status 300 still counts; a complete 200 with an empty body does not, and is retried.
    return reply.complete && reply.status >= 200 && reply.status <= 300 && !reply.body.empty();
}

// Null reads as an object without members; any other non-object cannot be
// indexed by a key.
const Json::Value& MemberOf(const Json::Value& object, const char* key)
{
    // Static, so the reference handed back for a null object outlives the call.
    static const Json::Value kNull;
    if (object.isNull())
        return kNull;
    if (!object.isObject())
        throw std::runtime_error("a member read from a value that is not an object");
    // The const operator[] gives a null value for a missing key, so absent members read as null.
    return object[key];
}
}  // namespace

RequestParam TextParam(const char* key, const std::string& utf8) { return RequestParam{key, utf8, true}; }
RequestParam TextParam(const char* key, const std::wstring& text) { return RequestParam{key, WideToUtf8(text), true}; }
RequestParam NumberParam(const char* key, uint32_t value) { return RequestParam{key, std::to_string(value), false}; }
RequestParam TimestampParam() { return RequestParam{"ts", GetTimestamp(), false}; }

std::string SignRequest(const RequestParams& params)
{
    // The query and the signed text are built side by side: keys and unencoded values match in
    // both, while encoded values are case-changed only in the signed text.
    std::string query;
    std::string signText;
    for (const RequestParam& param : params) {
        if (!query.empty()) {
            query += '&';
            signText += '&';
        }
        const std::string sent = param.encoded ? UrlEncode(param.value) : param.value;
        query += param.key + "=" + sent;
        signText += param.key + "=" + (param.encoded ? ChangeCase(false, sent) : sent);
    }
    // The salt follows the last parameter with no separator and is never sent itself.
    signText += CALVERIN_SIGN_SALT;
    // The signature is the last field of the body, after every parameter.
    return query + "&sign=" + CMd5A().GetStringMd5(signText);
}

std::string CSessionData::BuildRequestHeaders()
{
    // Lines are joined by CRLF with none after the last; the version text is joined to its
    // neighbours at compile time.
    return "Userid: " + GetUserIdOrZero() + "\r\nClientuuid: " + GetClientUuid() +
           "\r\nCategoryid: 11\r\nVersion: " CALVERIN_VERSION_TEXT "\r\nLang: zh-cn";
}

ServiceReply PostSignedRequest(const char* path, const std::string& body, RetryLog retryLog)
{
    // Built once, so both attempts send the same user id and client id.
    const std::string headers = g_sessionData.BuildRequestHeaders();
    CHttpClient client;
    client.InitLibCurl(nullptr);
    ServiceReply reply;
    // The body is set anew before each attempt.
    client.SetPostData(body.c_str());
    reply.status = client.Request(std::string("https://") + CALVERIN_API_HOST + path, kHttpPostOrDefault, reply.body,
                                  headers.c_str(), L"");
    reply.complete = !client.TransferFailed();
    // A window that goes away meanwhile gets the first answer, not a retry.
    if (!IsUsable(reply) && !CWindowMultiThreadManager::WaitForStop(kRetryDelayMs)) {
        // Only the first attempt is logged; for a broken transfer its body is the error text.
        if (retryLog == RetryLog::kWrite)
            WRITE_LOG(Utf8ToWide(reply.body).c_str());
        client.SetPostData(body.c_str());
        // Same path on port 4880; this reply overwrites the first whether usable or not.
        reply.status = client.Request(std::string("https://") + CALVERIN_FALLBACK_IP + ":4880" + path,
                                      kHttpPostOrDefault, reply.body, headers.c_str(), L"");
        reply.complete = !client.TransferFailed();
    }
    client.Close();
    return reply;
}

std::string DecryptResponseData(const std::string& data)
{
    // An absent or non-text "data" reaches here as empty and is not deciphered.
    if (data.empty())
        return std::string();
    const std::string plain = DecryptText(data, CALVERIN_DATA_KEY);
    if (plain.size() < kDataPrefixLength)
        throw std::out_of_range("the reply data is shorter than its prefix");
    // For example, a 25-byte plaintext gives its last 15 bytes.
    return plain.substr(kDataPrefixLength);
}

std::string JsonMemberText(const Json::Value& object, const char* key)
{
    const Json::Value& member = MemberOf(object, key);
    // Null, arrays and objects fall to the default case.
    switch (member.type()) {
    case Json::stringValue:
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue:
    case Json::booleanValue:
        return member.asString();
    default:
        return std::string();
    }
}

int JsonMemberInt(const Json::Value& object, const char* key)
{
    const Json::Value& member = MemberOf(object, key);
    switch (member.type()) {
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue:
        // Raises for a number outside the 32-bit signed range.
        return member.asInt();
    case Json::booleanValue:
        return member.asBool() ? 1 : 0;
    default:
        // A numeric string such as "5" reads as 0, not 5.
        return 0;
    }
}

bool ParseJsonText(const std::string& text, Json::Value& value)
{
    Json::Reader reader;
    // The reader throws, rather than fails, on nesting deeper than its limit.
    try {
        // False: comments are skipped, not attached to values; they are still accepted.
        return reader.parse(text, value, false);
    } catch (const Json::Exception&) {
        // Reset, so a failed parse leaves nothing half-built.
        value = Json::Value();
        return false;
    }
}

namespace {
// Whether the root array or object holds more than `limit` entries, told
// from the commas between them, without parsing: a million entries of "{}"
// are 3 MB of text and far more parsed. Commas in strings, in comments (which
// the reader allows) and in nested values do not count.
bool HasMoreRootEntriesThan(const std::string& text, size_t limit)
{
    // Depth 1 is inside the root; commas there separate its entries.
    int depth = 0;
    size_t commas = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (c == '"') {
            // A backslash skips the next character, so an escaped quote does not end the string;
            // the loop stops on the closing quote, which the outer increment passes.
            for (++i; i < text.size() && text[i] != '"'; ++i)
                i += text[i] == '\\' ? 1 : 0;
        } else if (c == '/' && (next == '/' || next == '*')) {
            i = next == '/' ? text.find('\n', i) : text.find("*/", i + 2);
            // An unterminated comment is left for the parser to judge.
            if (i == std::string::npos)
                return false;
            i += next == '/' ? 0 : 1;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if (c == ']' || c == '}') {
            // Closing the root ends the count, so text after it is never counted; a stray closer
            // also ends it.
            if (--depth <= 0)
                return false;
        } else if (c == ',' && depth == 1 && ++commas >= limit) {
            return true;
        }
    }
    return false;
}
}  // namespace

ListText ParseJsonList(const std::string& text, Json::Value& value)
{
    // Cleared first, so kTooLong leaves an empty value.
    value = Json::Value();
    // An over-long list is never parsed.
    if (HasMoreRootEntriesThan(text, kLongestList))
        return ListText::kTooLong;
    return ParseJsonText(text, value) ? ListText::kRead : ListText::kNotJson;
}

ServiceAnswer ReadServiceAnswer(std::string body, ResultData resultData)
{
    ServiceAnswer answer;
    answer.body = std::move(body);
    Json::Value envelope;
    // Not JSON: readable stays false with code 0, and the body is kept for the log.
    if (!ParseJsonText(answer.body, envelope))
        return answer;
    // A non-object envelope, an out-of-range code or a too-short plaintext all throw and end here.
    try {
        answer.code = JsonMemberInt(envelope, "code");
        // A message is read only for a failure; "data" is read only for a success that asks for
        // it.
        if (answer.code != kServiceSuccess)
            answer.message = ShownUtf8Text(JsonMemberText(envelope, "message"));
        else if (resultData == ResultData::kDecipher)
            answer.result = DecryptResponseData(JsonMemberText(envelope, "data"));
        // Set last, so any throw above leaves the answer unreadable.
        answer.readable = true;
    } catch (...) {
        answer.code = 0;
        answer.message.clear();
        answer.result.clear();
    }
    return answer;
}

ServiceAnswer CallService(const char* path, const RequestParams& params, RetryLog retryLog, ResultData resultData)
{
    // Only the body is passed on; for a broken transfer it is error text, which fails the JSON
    // parse and reads as unreadable.
    return ReadServiceAnswer(PostSignedRequest(path, SignRequest(params), retryLog).body, resultData);
}

void BoxReport(uint32_t& reportType, uint32_t& opType, uint32_t& opStatus, uint32_t& objectId, uint32_t& code,
               const std::string& token)
{
    const RequestParams params = {NumberParam("code", code),
                                  NumberParam("object_id", objectId),
                                  NumberParam("op_status", opStatus),
                                  NumberParam("op_type", opType),
                                  NumberParam("report_type", reportType),
                                  TextParam("token", token),
                                  TimestampParam()};
    // The reply is discarded, so a failure after the retry goes unnoticed.
    PostSignedRequest("/Box/Server/boxReport", SignRequest(params), RetryLog::kWrite);
}

EncryLinkAnswer RequestEncryLink(const std::string& url, const std::wstring& cdnUrlType)
{
    // Type "0" returns the URL unchanged, with no request and no errors.
    if (cdnUrlType == L"0")
        return EncryLinkAnswer{url, {}};
    const RequestParams params = {TextParam("cdn_url_type", cdnUrlType),
                                  TextParam("file_url", Base64Encode(url.data(), static_cast<int>(url.size()))),
                                  TextParam("token", g_sessionData.GetToken()), TimestampParam()};
    return ReadEncryLinkReply(PostSignedRequest("/Box/Game/getEncryLink", SignRequest(params), RetryLog::kWrite).body);
}

EncryLinkAnswer ReadEncryLinkReply(const std::string& body)
{
    static const wchar_t kUnreadableText[] = L"加密链接解析失败。";
    EncryLinkAnswer answer;
    Json::Value envelope;
    if (!ParseJsonText(body, envelope)) {
        // Code 0 marks errors that are not the service's.
        answer.errors.emplace_back(0, kUnreadableText);
        return answer;
    }
    try {
        const int code = JsonMemberInt(envelope, "code");
        // A failure yields two entries: the service's own message, then the generic one.
        if (code != kServiceSuccess) {
            answer.errors.emplace_back(code, ShownText(Utf8ToWide(JsonMemberText(envelope, "message"))));
            answer.errors.emplace_back(0, kUnreadableText);
            return answer;
        }
        const std::string result = DecryptResponseData(JsonMemberText(envelope, "data"));
        Json::Value link;
        // An empty or non-JSON result yields the generic error; a result without "encry_file_url"
        // yields an empty link and no error.
        if (!result.empty() && ParseJsonText(result, link))
            answer.link = JsonMemberText(link, "encry_file_url");
        else
            answer.errors.emplace_back(0, kUnreadableText);
    } catch (...) {
        answer.link.clear();
        // Any errors gathered before the throw are replaced by this single one.
        answer.errors.assign(1, {0, L"加密链接字段解析异常。"});
    }
    return answer;
}
