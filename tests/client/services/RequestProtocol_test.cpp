// The signed request as the reference web service receives it, the one retry
// at the fallback address, the reading of unusable replies, and the
// download-address request.
#include "RecordingWnd.h"
#include "RefService.h"
#include "services/RequestProtocol.h"
#include "services/SessionData.h"
#include "services/SignInWorkers.h"
#include "services/StartupWorkers.h"

#include "services/BuildSettings.h"
#include "services/CatalogueWorkers.h"
#include "services/Md5A.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Named as template arguments of the worker templates, which must read them at run time because
// SetUp points them at this test's windows and TearDown sets them to null, so no result can reach
// the windows of an earlier test.
CRecordingWnd* g_testLoginWnd = nullptr;
CRecordingWnd* g_testMainWnd = nullptr;

// The reference service files its journal and faults by path, so the same string has to go to
// Fault, AddFault's target and Journal for a check to see its own requests.
const char kLoginPath[] = "/Box/User/login";
const char kVersionPath[] = "/Box/Version/checkVersion";
const char kLinkPath[] = "/Box/Game/getEncryLink";
// A password sign-in reports this fixed text for every reply it cannot read, and the cases below
// compare the received text with it whole.
const wchar_t kSignInFailedText[] = L"登录错误！请稍后重试";

class RequestProtocolTest : public testing::Test
{
protected:
    // Each test starts with the service's journal and faults reset and an anonymous session; the
    // assertion stops the test early if the login window has no handle, since the workers have
    // nowhere to post without one.
    void SetUp() override
    {
        RefService::Reset();
        g_sessionData.SetUserId("");
        g_sessionData.SetToken("");
        g_testLoginWnd = &m_login;
        g_testMainWnd = &m_main;
        ASSERT_NE(m_login.GetWindowHandle(), nullptr);
    }
    void TearDown() override
    {
        g_testLoginWnd = nullptr;
        g_testMainWnd = nullptr;
    }

    // Starts the worker through the login window's thread manager, then waits until the shared log
    // holds one more call; on a timeout it returns an empty ReceivedCall, so the checks fail on
    // its fields instead of blocking.
    ReceivedCall Run(CWindowMultiThreadManager::ThreadProc worker, void* param)
    {
        // The count is taken before the start so that a worker which answers at once is still
        // counted.
        const size_t before = m_calls.size();
        EXPECT_NE(m_login.Threads().StartThread(worker, param), 0u);
        if (!m_login.WaitForCalls(before + 1))
            return ReceivedCall();
        return m_calls.back();
    }

    // The area code and number stay fixed and only the password varies; the parameter is allocated
    // here and handed to the worker, and the test keeps no pointer to it.
    ReceivedCall SignInByPassword(const std::wstring& password)
    {
        return Run(&PasswordLoginThread<g_testLoginWnd>, new AccountParam{L"86", L"13800138000", password});
    }

    // Declared before both windows because members are built in order, and each window is given
    // this log's address as it is built; both windows append to the same log.
    CallLog m_calls;
    CRecordingWnd m_login{&m_calls};
    CRecordingWnd m_main{&m_calls};
};

TEST_F(RequestProtocolTest, RequestCarriesTheHeaderLinesAndASignedBodyInKeyOrder)
{
    // This user id must come back as the Userid header.
    g_sessionData.SetUserId("1001");
    // The password mixes upper case, a space, one non-ASCII character and a slash. The body must
    // show "+" for the space, the character's three UTF-8 bytes as %E4%B8%AD and %2F for the
    // slash.
    const ReceivedCall call = SignInByPassword(L"AbC d中/");
    // The service rejects this password, and that readable refusal is what ends the sign-in; the
    // assertions that follow concern only the request itself.
    EXPECT_EQ(call.handler, "OnPasswordLoginFailed");
    EXPECT_EQ(call.text, L"手机号或密码错误");

    const Json::Value journal = RefService::Journal(kLoginPath);
    // A readable refusal is not asked again, so the path holds exactly one request.
    ASSERT_EQ(journal.size(), 1u);
    const Json::Value& entry = journal[0];
    // The service checked the order, the encoding and the signature over the
    // lower-cased text and the salt.
    EXPECT_TRUE(entry["sign_ok"].asBool());
    EXPECT_EQ(entry["problem"].asString(), "");
    const std::string body = entry["body"].asString();
    // The keys come in ascending order with empty values kept as "key=", and ts follows last in
    // this prefix.
    const std::string head = "login_password=AbC+d%E4%B8%AD%2F&login_token=&mobile=13800138000&mobile_code=&ts=";
    ASSERT_EQ(body.substr(0, head.size()), head);
    const size_t typeAt = body.find("&type=2&sign=");
    ASSERT_NE(typeAt, std::string::npos);
    // Everything between the prefix and "&type" must be digits; find_first_not_of returns npos
    // when no other character is there, and an empty ts would also pass.
    EXPECT_EQ(body.substr(head.size(), typeAt - head.size()).find_first_not_of("0123456789"), std::string::npos);
    // 13 is the length of "&type=2&sign=" and 32 that of a hex MD5 digest, so the body has to end
    // right after the signature.
    EXPECT_EQ(body.size(), typeAt + 13 + 32);

    std::vector<std::string> names;
    // Host and every header that starts with "Content-" are left out, and rfind at position 0
    // tests for the prefix; the remaining names must appear in exactly the order sent.
    for (const Json::Value& header : entry["headers"])
        if (header[0].asString() != "Host" && header[0].asString().rfind("Content-", 0) != 0)
            names.push_back(header[0].asString());
    const std::vector<std::string> expected = {
        "Accept", "Accept-Language", "User-Agent", "Accept-Encoding", "Connection",
        "Userid", "Clientuuid",      "Categoryid", "Version",         "Lang"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(RefService::Header(entry, "Userid"), "1001");
    // The header carries the id the session computes, not one stored with the request.
    EXPECT_EQ(RefService::Header(entry, "Clientuuid"), g_sessionData.GetClientUuid());
    EXPECT_EQ(RefService::Header(entry, "Categoryid"), "11");
    EXPECT_EQ(RefService::Header(entry, "Version"), "200");
    EXPECT_EQ(RefService::Header(entry, "Lang"), "zh-cn");
    EXPECT_EQ(RefService::Header(entry, "Content-Type"), "application/x-www-form-urlencoded");
}

TEST_F(RequestProtocolTest, SignatureAndEncodingOfTextValues)
{
    const std::string salt = CALVERIN_SIGN_SALT;
    // The narrow string is taken as bytes and the wide one turns into UTF-8 before it is
    // percent-encoded; the empty value stays as "c=", and the largest 32-bit number is written out
    // in full.
    const std::string body = SignRequest({TextParam("a", std::string("AbC d")), TextParam("b", std::wstring(L"中")),
                                          TextParam("c", std::string()), NumberParam("n", 4294967295u)});
    // The digest covers the body without "&sign", lower-cased and followed by the salt, so the
    // escape digits become "%e4%b8%ad" there, while the body that is sent keeps "%E4%B8%AD" and
    // the capital letters of "AbC".
    EXPECT_EQ(body, "a=AbC+d&b=%E4%B8%AD&c=&n=4294967295&sign=" +
                        CMd5A().GetStringMd5("a=abc+d&b=%e4%b8%ad&c=&n=4294967295" + salt));
}

// A lost first attempt goes once more, unchanged, to the fallback address;
// so does one whose headers came but whose body broke off.
TEST_F(RequestProtocolTest, UnusableFirstAnswerIsRetriedOnceAtTheFallbackAfterThreeSeconds)
{
    // The broken first attempts are a status code, a dropped connection, a reset, and a body cut
    // short.
    for (const char* kind : {"status", "drop", "reset", "truncate"}) {
        SCOPED_TRACE(kind);
        RefService::Reset();
        Json::Value fault = RefService::Fault(kVersionPath, kind);
        // Only the "status" kind takes a code, and 500 stands for a server error here.
        if (std::string(kind) == "status")
            fault["status"] = 500;
        // With the fault held to the api listener, the fallback answers normally and the worker
        // ends in its reply handler.
        fault["listener"] = "api";
        RefService::AddFault(fault);

        const ReceivedCall call = Run(&CheckVersionThread<g_testMainWnd>, nullptr);
        EXPECT_EQ(call.handler, "OnCheckVersionReply");
        EXPECT_EQ(call.first, 0u);

        const Json::Value journal = RefService::Journal(kVersionPath);
        // Exactly two requests arrive, one per listener, so the worker stops after the single
        // retry.
        ASSERT_EQ(journal.size(), 2u);
        EXPECT_EQ(journal[0]["listener"].asString(), "api");
        EXPECT_EQ(journal[1]["listener"].asString(), "fallback");
        // The second body matches the first, timestamp and signature included, so the retry is
        // sent again as it was and not signed anew.
        EXPECT_EQ(journal[1]["body"].asString(), journal[0]["body"].asString());
        // The times are the service's receipt times, and the gap between them must be at least
        // three seconds.
        EXPECT_GE(journal[1]["time"].asDouble() - journal[0]["time"].asDouble(), 3.0);
        // The Host header of the retry names the fallback address with port 4880.
        EXPECT_EQ(RefService::Header(journal[1], "Host"), std::string(CALVERIN_FALLBACK_IP) + ":4880");
    }
}

// Every reply that cannot be read ends in the fixed text; a readable
// non-success carries the service's message. The third column is the number
// of attempts.
TEST_F(RequestProtocolTest, UnreadableRepliesEndInTheFixedText)
{
    struct Case
    {
        const char* kind;
        int status;
        const char* handler;
        std::wstring text;
        unsigned attempts;
    };
    // Statuses 500 and 301 and an empty reply are asked again at the fallback, and each ends in
    // the fixed text. A 300 is taken once and reads as a sign-in with no text. Replies that arrive
    // but do not parse into a usable result are not retried. A "null" reply fails with no text,
    // and a string code carries the service's message.
    const Case cases[] = {
        {"status", 500, "OnPasswordLoginFailed", kSignInFailedText, 2},
        {"status", 301, "OnPasswordLoginFailed", kSignInFailedText, 2},
        {"empty", 0, "OnPasswordLoginFailed", kSignInFailedText, 2},
        {"status", 300, "OnPasswordLoginDone", L"", 1},
        {"not_json", 0, "OnPasswordLoginFailed", kSignInFailedText, 1},
        {"json_array", 0, "OnPasswordLoginFailed", kSignInFailedText, 1},
        {"bad_data", 0, "OnPasswordLoginFailed", kSignInFailedText, 1},
        {"short_data", 0, "OnPasswordLoginFailed", kSignInFailedText, 1},
        {"prefix_only", 0, "OnPasswordLoginFailed", kSignInFailedText, 1},
        {"null", 0, "OnPasswordLoginFailed", L"", 1},
        {"code_string", 0, "OnPasswordLoginFailed", L"字符串代码", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.status));
        RefService::Reset();
        Json::Value fault = RefService::Fault(kLoginPath, c.kind);
        if (c.status)
            fault["status"] = c.status;
        // The message goes on every fault, but only a reply that can be read as a failure passes
        // it through, which is the "code_string" case.
        fault["message"] = "字符串代码";
        RefService::AddFault(fault);
        const ReceivedCall call = SignInByPassword(L"demo1234");
        EXPECT_EQ(call.handler, c.handler);
        EXPECT_EQ(call.text, c.text);
        // The journal count is the number of attempts, which tells a retried case from one that
        // was taken once.
        EXPECT_EQ(RefService::Journal(kLoginPath).size(), c.attempts);
    }
}

// The JSON reader refuses nesting beyond its depth limit by throwing; anyone
// between client and service can send such a body (the envelope is not
// enciphered), on any call, and it must read as any other unreadable reply.
TEST_F(RequestProtocolTest, RepliesNestedDeeperThanTheReaderGoesEndInTheFailurePath)
{
    struct Case
    {
        const char* path;
        const char* kind;
        CWindowMultiThreadManager::ThreadProc worker;
        // A factory, so each case's parameter is allocated only when that case runs and goes to
        // exactly one worker.
        void* (*param)();
        const char* handler;
        std::wstring text;
    };
    // Sign-in, version check, configuration and both category lists each meet the service's two
    // nesting faults; each worker must end in its own failure handler with its own fixed text.
    const Case cases[] = {
        {kLoginPath, "nested", &PasswordLoginThread<g_testLoginWnd>,
         [] {
             return static_cast<void*>(new AccountParam{L"86", L"13800138000", L"demo1234"});
         },
         "OnPasswordLoginFailed", kSignInFailedText},
        {kLoginPath, "nested_result", &PasswordLoginThread<g_testLoginWnd>,
         [] {
             return static_cast<void*>(new AccountParam{L"86", L"13800138000", L"demo1234"});
         },
         "OnPasswordLoginFailed", kSignInFailedText},
        {kVersionPath, "nested", &CheckVersionThread<g_testMainWnd>, [] { return static_cast<void*>(nullptr); },
         "OnCheckVersionFailed", kCheckVersionFailedText},
        {"/Box/Config/getConfig", "nested_result", &GetConfigThread<g_testMainWnd>,
         [] { return static_cast<void*>(nullptr); }, "OnGetConfigFailed", kGetConfigFailedText},
        {"/Box/Game/getGamesCategory", "nested", &GetGamesCategoryThread<g_testMainWnd>,
         [] { return static_cast<void*>(nullptr); }, "OnCategoryListFailed", kCategoriesFailedText},
        {"/Box/Game/ownerGamesCategory", "nested", &OwnerGamesCategoryThread<g_testMainWnd>,
         [] { return static_cast<void*>(nullptr); }, "OnMyGamesFailed", kOwnCategoriesFailedText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.kind);
        RefService::Reset();
        Json::Value fault = RefService::Fault(c.path, c.kind);
        // The fault is limited to one reply, so the failure handler shows how that first nested
        // reply was handled.
        fault["count"] = 1;
        RefService::AddFault(fault);
        const ReceivedCall call = Run(c.worker, c.param());
        EXPECT_EQ(call.handler, c.handler);
        EXPECT_EQ(call.text, c.text);
    }

    // The download address, asked on the task's worker thread.
    g_sessionData.SetToken("5f0c2a9e7b1d4c38a6e2f9d1b0c7a345");
    for (const char* kind : {"nested", "nested_result"}) {
        SCOPED_TRACE(kind);
        // The log is cleared so that waiting for one call counts only this round's failure text.
        m_calls.clear();
        Json::Value fault = RefService::Fault(kLinkPath, kind);
        fault["count"] = 1;
        RefService::AddFault(fault);
        // On failure the request returns an empty address and posts its text to the main window,
        // from the task's worker thread.
        EXPECT_EQ(g_sessionData.GetEncryLink<g_testMainWnd>("https://127.0.0.1/files/x.zip", L"1"), "");
        ASSERT_TRUE(m_main.WaitForCalls(1));
        EXPECT_EQ(m_calls.back().text, L"加密链接解析失败。");
    }
}

TEST_F(RequestProtocolTest, DecipheredDataDropsItsPrefix)
{
    // Empty input gives empty output, while text that does not decode to a block throws
    // std::out_of_range, which a caller has to catch.
    EXPECT_EQ(DecryptResponseData(""), "");
    EXPECT_THROW(DecryptResponseData("not base64 of a block"), std::out_of_range);
}

TEST_F(RequestProtocolTest, JsonMembersReadAsTheServiceMeansThem)
{
    Json::Value object;
    ASSERT_TRUE(ParseJsonText(R"({"s":"x","i":5,"r":2.5,"t":true,"f":false,"n":null,"a":[1],"o":{},
                                  "big":2147483648,"neg":-2147483648})",
                              object));
    // Strings read as they are, and numbers and booleans as their text. Null, arrays, objects and
    // missing members all read as "".
    EXPECT_EQ(JsonMemberText(object, "s"), "x");
    EXPECT_EQ(JsonMemberText(object, "i"), "5");
    EXPECT_EQ(JsonMemberText(object, "t"), "true");
    EXPECT_EQ(JsonMemberText(object, "f"), "false");
    for (const char* empty : {"n", "a", "o", "missing"})
        EXPECT_EQ(JsonMemberText(object, empty), "") << empty;

    EXPECT_EQ(JsonMemberInt(object, "i"), 5);
    // 2.5 is cut to 2, true reads as 1, and strings, false, null, containers and missing members
    // read as 0.
    EXPECT_EQ(JsonMemberInt(object, "r"), 2);
    EXPECT_EQ(JsonMemberInt(object, "t"), 1);
    EXPECT_EQ(JsonMemberInt(object, "neg"), INT32_MIN);
    for (const char* zero : {"s", "f", "n", "a", "o", "missing"})
        EXPECT_EQ(JsonMemberInt(object, zero), 0) << zero;
    // 2147483648 is one past INT32_MAX and throws, while -2147483648 is exactly INT32_MIN and
    // reads whole.
    EXPECT_ANY_THROW(JsonMemberInt(object, "big"));

    // A null value reads as "", but an array or a string in the object's place throws, so the
    // caller checks the type of the outer value.
    EXPECT_EQ(JsonMemberText(Json::Value(), "code"), "");
    EXPECT_ANY_THROW(JsonMemberText(Json::Value(Json::arrayValue), "code"));
    EXPECT_ANY_THROW(JsonMemberInt(Json::Value("10001"), "code"));
}

TEST_F(RequestProtocolTest, DownloadAddressRequest)
{
    // Base64 of this address holds "+", "/" and "=", which travel encoded.
    const std::string url = "https://127.0.0.1/files/\xE6\xB8\xB8\xE6\x88\x8F?>>>x";
    // With no token and the item's flag "0" the address comes back unchanged, and the service is
    // never asked.
    EXPECT_EQ(g_sessionData.GetEncryLink<g_testMainWnd>(url, L"0"), url);
    EXPECT_EQ(RefService::Journal(kLinkPath).size(), 0u);

    g_sessionData.SetToken("5f0c2a9e7b1d4c38a6e2f9d1b0c7a345");
    // With a token and "1" the service is asked and answers with the same address; an empty
    // "problem" means it accepted the request's keys, encoding and signature.
    EXPECT_EQ(g_sessionData.GetEncryLink<g_testMainWnd>(url, L"1"), url);
    const Json::Value journal = RefService::Journal(kLinkPath);
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0]["problem"].asString(), "");

    // A failure code: the service's message, then the general text.
    g_sessionData.SetToken("stale");
    // A stale token posts two calls in this order: the server-error handler with the service's
    // code 10011 and its message, then the general download-address failure with code 0.
    EXPECT_EQ(g_sessionData.GetEncryLink<g_testMainWnd>(url, L"1"), "");
    ASSERT_TRUE(m_main.WaitForCalls(2));
    EXPECT_EQ(m_calls[0].handler, "OnServerError");
    EXPECT_EQ(m_calls[0].first, 10011u);
    EXPECT_EQ(m_calls[0].text, L"登录已过期，请重新登录");
    EXPECT_EQ(m_calls[1].first, 0u);
    EXPECT_EQ(m_calls[1].text, L"加密链接解析失败。");

    g_sessionData.SetToken("5f0c2a9e7b1d4c38a6e2f9d1b0c7a345");
    // A reply that does not parse, or that has empty data, gives the first text; an array or bad
    // data gives the second.
    const std::pair<const char*, std::wstring> unreadable[] = {
        {"not_json", L"加密链接解析失败。"},
        {"empty_data", L"加密链接解析失败。"},
        {"json_array", L"加密链接字段解析异常。"},
        {"bad_data", L"加密链接字段解析异常。"},
    };
    for (const auto& [kind, text] : unreadable) {
        SCOPED_TRACE(kind);
        m_calls.clear();
        Json::Value fault = RefService::Fault(kLinkPath, kind);
        fault["count"] = 1;
        RefService::AddFault(fault);
        EXPECT_EQ(g_sessionData.GetEncryLink<g_testMainWnd>(url, L"1"), "");
        ASSERT_TRUE(m_main.WaitForCalls(1));
        // Exactly one call is posted for each of these failures, with no server-error call before
        // it.
        EXPECT_EQ(m_calls.size(), 1u);
        EXPECT_EQ(m_calls[0].text, text);
    }
}
}  // namespace
