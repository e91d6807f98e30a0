/*
 * Drives the reference service's control endpoints over libcurl. Each public function builds a
 * JSON body or a query string and goes through Post or Get to Control, which makes one HTTPS
 * exchange with /__control/ on CALVERIN_API_HOST and parses the reply as JSON. A transfer error or
 * any status other than 200 adds a non-fatal gtest failure and returns a null Json::Value, so
 * callers that read "url" or "code" from it get empty strings. Header and BodyValue only pick
 * apart journal entries that Journal has already fetched.
 */
#include "RefService.h"

#include "services/BuildSettings.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <memory>

namespace {
// This is the libcurl write callback: it appends each chunk to the std::string given as
// CURLOPT_WRITEDATA. Returning size*count tells libcurl the whole chunk was taken; any other count
// would abort the transfer.
size_t AppendBody(char* data, size_t size, size_t count, void* out)
{
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// One exchange with /__control/NAME at the API listener; the body posted when
// given, else a GET. Fails the running test on anything but status 200.
Json::Value Control(const std::string& nameAndQuery, const std::string* postBody)
{
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    const std::string url = std::string("https://") + CALVERIN_API_HOST + "/__control/" + nameAndQuery;
    std::string reply;
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    // With peer and host checks off, the service's certificate is taken as it comes.
    curl_easy_setopt(curl.get(), CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(curl.get(), CURLOPT_SSL_VERIFYHOST, 0L);
    // An exchange that runs past 30 seconds ends in an error code and is reported as a failure
    // below.
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &AppendBody);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &reply);
    if (postBody) {
        // Post fields turn the request into a POST. The explicit size sends the body byte for
        // byte, even content that holds zero bytes, as AddFile's may.
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, postBody->c_str());
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody->size()));
    }
    const CURLcode result = curl_easy_perform(curl.get());
    long status = 0;
    // Status stays 0 when no response arrived at all.
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    Json::Value value;
    if (result != CURLE_OK || status != 200) {
        ADD_FAILURE() << nameAndQuery << ": " << curl_easy_strerror(result) << " status " << status << " " << reply;
        return value;
    }
    // A reply that does not parse leaves value null without a failure; false skips collecting
    // comments.
    Json::Reader().parse(reply, value, false);
    return value;
}

Json::Value Post(const std::string& name, const Json::Value& body)
{
    const std::string text = Json::FastWriter().write(body);
    return Control(name, &text);
}

Json::Value Get(const std::string& nameAndQuery) { return Control(nameAndQuery, nullptr); }
}  // namespace

namespace RefService {
// An empty object is sent so that the request is still a POST.
void Reset() { Post("reset", Json::Value(Json::objectValue)); }
void AddFault(const Json::Value& fault) { Post("fault", fault); }
void ClearFaults() { Post("clear-faults", Json::Value(Json::objectValue)); }

Json::Value Fault(const std::string& path, const std::string& kind)
{
    Json::Value fault;
    fault["path"] = path;
    fault["kind"] = kind;
    return fault;
}
Json::Value Journal(const std::string& path)
{
    // The service reads the query decoded: a path as sent keeps its escapes.
    std::string query;
    // Only %, &, +, # and space are escaped. For example "/a b%2F" becomes "/a%20b%252F", which
    // the service decodes back to the path as sent.
    for (const char c : path) {
        static const char kHex[] = "0123456789ABCDEF";
        if (c == '%' || c == '&' || c == '+' || c == '#' || c == ' ')
            query += std::string("%") + kHex[(c >> 4) & 0xF] + kHex[c & 0xF];
        else
            query += c;
    }
    return Get("journal?path=" + query);
}
Json::Value PutUser(const Json::Value& user) { return Post("user", user); }
void PutConfig(const Json::Value& config) { Post("config", config); }
Json::Value AddGame(const std::string& categoryId, const Json::Value& game)
{
    // The category id goes into the query unescaped.
    return Post("game?category_id=" + categoryId, game);
}
Json::Value AddFile(const std::string& name, const std::string& content)
{
    return Control("file?name=" + name, &content);
}

std::string SilentHost() { return Post("silent-host", Json::Value(Json::objectValue))["url"].asString(); }

std::string OtherHost(const std::string& scheme, OtherHostAddress address)
{
    Json::Value request;
    request["scheme"] = scheme;
    // For kOther no "address" field is sent at all.
    if (address == OtherHostAddress::kApi)
        request["address"] = "api";
    return Post("other-host", request)["url"].asString();
}

std::string SmsCode(const std::string& mobile) { return Get("sms?mobile=" + mobile)["code"].asString(); }

std::string Header(const Json::Value& entry, const std::string& name)
{
    // "headers" is an array of [name, value] pairs. The name must match exactly, case included,
    // and the first match wins.
    for (const Json::Value& header : entry["headers"])
        if (header[0].asString() == name)
            return header[1].asString();
    return std::string();
}

std::string BodyValue(const Json::Value& entry, const std::string& key)
{
    // The leading "&" lets the first key match like the others. For body "a=1&b=2" and key "b":
    // "&b=" is found at 4, valueStart is 4+1+2=7, no later "&" follows, so the result is "2".
    const std::string body = "&" + entry["body"].asString();
    const size_t start = body.find("&" + key + "=");
    if (start == std::string::npos)
        return std::string();
    const size_t valueStart = start + key.size() + 2;
    const size_t end = body.find('&', valueStart);
    return body.substr(valueStart, end == std::string::npos ? std::string::npos : end - valueStart);
}
}  // namespace RefService
