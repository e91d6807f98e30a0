// Signing in by password, by SMS code and by saved token against the reference
// web service, with the results arriving on a real window.
#include "services/AccountWorkers.h"
#include "RecordingWnd.h"
#include "LongText.h"
#include "RefService.h"
#include "services/BuildSettings.h"
#include "services/RegistryUtil.h"
#include "services/SessionData.h"
#include "services/ShownText.h"
#include "services/SignInWorkers.h"
#include "services/TextConvert.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {
CRecordingWnd* g_testLoginWnd = nullptr;

const char kLoginPath[] = "/Box/User/login";
const char kReportPath[] = "/Box/Server/boxReport";

std::wstring Setting(const wchar_t* name)
{
    std::wstring text;
    ReadRegValue(HKEY_CURRENT_USER, L"Software\\calverin", name, REG_SZ, text);
    return text;
}

void ClearSession()
{
    g_sessionData.SetUserId("");
    g_sessionData.SetToken("");
    g_sessionData.SetUsername("");
    g_sessionData.SetSoftwareId("");
    g_sessionData.SetSoftwareUsername("");
    g_sessionData.SetIsOverseas("");
    g_sessionData.SetIsFirst(false);
}

class SignInWorkersTest : public testing::Test
{
protected:
    void SetUp() override
    {
        RefService::Reset();
        ClearSession();
        for (const char* name : {"token", "token2", "username"})
            DeleteRegValue(HKEY_CURRENT_USER, "Software\\calverin", name);
        g_testLoginWnd = &m_window;
        ASSERT_NE(m_window.GetWindowHandle(), nullptr);
    }
    void TearDown() override { g_testLoginWnd = nullptr; }

    // Starts the worker with the record and waits for its one call.
    template <class Record>
    ReceivedCall Run(CWindowMultiThreadManager::ThreadProc worker, Record* record)
    {
        const size_t before = m_calls.size();
        EXPECT_NE(m_window.Threads().StartThread(worker, record), 0u);
        if (!m_window.WaitForCalls(before + 1))
            return ReceivedCall();
        return m_calls.back();
    }

    CallLog m_calls;
    CRecordingWnd m_window{&m_calls};
};

// The worker stores the user in the session only; the sign-in window saves
// it once it ends with the sign-in.
TEST_F(SignInWorkersTest, PasswordSignInStoresTheUserReportsItAndTheWindowSavesIt)
{
    const ReceivedCall call =
        Run(&PasswordLoginThread<g_testLoginWnd>, new AccountParam{L"+86", L"13900139000", L"mima5678"});
    EXPECT_EQ(call.handler, "OnPasswordLoginDone");
    EXPECT_EQ(call.first, 0u);
    EXPECT_NE(call.thread, 0u);

    EXPECT_EQ(g_sessionData.GetToken(), "a81e4d6c2f0b9e3d7c5a1f8e4b2d6c90");
    EXPECT_EQ(g_sessionData.GetUserIdOrZero(), "1002");
    EXPECT_EQ(g_sessionData.GetUsername(), "张伟");
    EXPECT_FALSE(g_sessionData.GetIsFirst());
    EXPECT_EQ(Setting(L"token"), L"");
    SaveSignedInUser();
    // Written as UTF-8 through the byte-string registry call, read back whole.
    EXPECT_EQ(Setting(L"token"), L"a81e4d6c2f0b9e3d7c5a1f8e4b2d6c90");
    EXPECT_EQ(Setting(L"token2"), L"1002");
    EXPECT_EQ(Setting(L"username"), L"张伟");

    const Json::Value reports = RefService::Journal(kReportPath);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(RefService::BodyValue(reports[0], "code"), "110110");
    EXPECT_EQ(RefService::BodyValue(reports[0], "token"), "a81e4d6c2f0b9e3d7c5a1f8e4b2d6c90");
    EXPECT_TRUE(reports[0]["sign_ok"].asBool());
    EXPECT_EQ(reports[0]["problem"].asString(), "");
    // The area code is not sent; the service checked the keys.
    const Json::Value login = RefService::Journal(kLoginPath)[0];
    EXPECT_EQ(login["problem"].asString(), "");
    EXPECT_EQ(login["body"].asString().find("%2B86"), std::string::npos);
}

TEST_F(SignInWorkersTest, CodeSignInOfANewUserIsAFirstSignIn)
{
    const std::string mobile = "13700137000";
    ASSERT_EQ(Run(&LoginSendCodeThread<g_testLoginWnd>, new AccountParam{L"86", L"1", L"13700137000"}).handler,
              "OnSendCodeDone");
    const std::wstring code = Utf8ToWide(RefService::SmsCode(mobile));
    ASSERT_FALSE(code.empty());

    const ReceivedCall call = Run(&CodeLoginThread<g_testLoginWnd>, new AccountParam{L"86", L"13700137000", code});
    EXPECT_EQ(call.handler, "OnCodeLoginDone");
    EXPECT_EQ(call.first, 1u);
    EXPECT_TRUE(g_sessionData.GetIsFirst());
    EXPECT_EQ(g_sessionData.GetUsername(), mobile);
    EXPECT_FALSE(g_sessionData.GetToken().empty());

    const Json::Value login = RefService::Journal(kLoginPath);
    ASSERT_EQ(login.size(), 1u);
    EXPECT_EQ(login[0]["body"].asString().rfind("login_password=&login_token=&mobile=13700137000&mobile_code=", 0), 0u);
    const Json::Value reports = RefService::Journal(kReportPath);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(RefService::BodyValue(reports[0], "code"), "110010");
}

TEST_F(SignInWorkersTest, SavedTokenSignInCarriesTheTokenAsUserIdUntilItSucceeds)
{
    const ReceivedCall call =
        Run(&TokenLoginThread<g_testLoginWnd>, new StringPair{"5f0c2a9e7b1d4c38a6e2f9d1b0c7a345", "13800138000"});
    EXPECT_EQ(call.handler, "OnTokenLoginDone");
    EXPECT_EQ(call.first, 0u);
    EXPECT_EQ(RefService::Header(RefService::Journal(kLoginPath)[0], "Userid"), "5f0c2a9e7b1d4c38a6e2f9d1b0c7a345");
    EXPECT_EQ(g_sessionData.GetUserIdOrZero(), "1001");
    EXPECT_EQ(RefService::BodyValue(RefService::Journal(kReportPath)[0], "code"), "110010");
}

TEST_F(SignInWorkersTest, FailedSignInsLeaveRegistryAndSessionAlone)
{
    // A refused token keeps standing in as the user id for later requests.
    const ReceivedCall token = Run(&TokenLoginThread<g_testLoginWnd>, new StringPair{"stale", "13800138000"});
    EXPECT_EQ(token.handler, "OnTokenLoginFailed");
    EXPECT_EQ(token.text, L"登录已过期，请重新登录");
    EXPECT_EQ(g_sessionData.GetUserIdOrZero(), "stale");

    const ReceivedCall password =
        Run(&PasswordLoginThread<g_testLoginWnd>, new AccountParam{L"", L"13800138000", L"wrong"});
    EXPECT_EQ(password.handler, "OnPasswordLoginFailed");
    EXPECT_EQ(password.text, L"手机号或密码错误");

    // A success without a result: the fixed text, not a success.
    RefService::AddFault(RefService::Fault(kLoginPath, "empty_data"));
    const ReceivedCall empty =
        Run(&PasswordLoginThread<g_testLoginWnd>, new AccountParam{L"", L"13800138000", L"demo1234"});
    EXPECT_EQ(empty.handler, "OnPasswordLoginFailed");
    EXPECT_EQ(empty.text, L"登录错误！请稍后重试");

    EXPECT_EQ(g_sessionData.GetToken(), "");
    EXPECT_EQ(Setting(L"token"), L"");
    EXPECT_EQ(RefService::Journal(kReportPath).size(), 0u);
}

namespace {
// The requests of the path that reached each listener, by its name.
std::map<std::string, int> LoginsByListener()
{
    std::map<std::string, int> counts;
    for (const Json::Value& entry : RefService::Journal(kLoginPath))
        ++counts[entry["listener"].asString()];
    return counts;
}

Json::Value LoginRedirect(int status, const std::string& location)
{
    Json::Value fault = RefService::Fault(kLoginPath, "redirect");
    fault["status"] = status;
    fault["location"] = location;
    return fault;
}
}  // namespace

// The phone number, the password and the session's headers go to the
// service's own host only, whatever a reply (or anyone in the middle) names:
// a 307 or 308 would post them again, a 302 would carry the headers. The
// fallback address is asked as after any unusable answer.
TEST_F(SignInWorkersTest, SignInIsNeverSentOnToAnotherHost)
{
    for (const char* scheme : {"http", "https"}) {
        for (const int status : {302, 307, 308}) {
            RefService::Reset();
            const std::string elsewhere = RefService::OtherHost(scheme) + kLoginPath;
            SCOPED_TRACE(std::to_string(status) + " to " + elsewhere);
            ClearSession();
            g_sessionData.SetUserId("1001");
            RefService::AddFault(LoginRedirect(status, elsewhere));
            const ReceivedCall call =
                Run(&PasswordLoginThread<g_testLoginWnd>, new AccountParam{L"", L"13800138000", L"demo1234"});
            EXPECT_EQ(call.handler, "OnPasswordLoginFailed");
            EXPECT_EQ(call.text, L"登录错误！请稍后重试");
            const std::map<std::string, int> expected = {{"api", 1}, {"fallback", 1}};
            EXPECT_EQ(LoginsByListener(), expected);
            EXPECT_EQ(g_sessionData.GetToken(), "");
        }
    }
}

// Within the service's own host a redirect is followed, the body with it.
TEST_F(SignInWorkersTest, SignInFollowsARedirectWithinTheServiceHost)
{
    const std::string absolute = std::string("https://") + CALVERIN_API_HOST + kLoginPath;
    for (const std::string& location : {std::string(kLoginPath), absolute}) {
        for (const int status : {307, 308}) {
            SCOPED_TRACE(std::to_string(status) + " to " + location);
            RefService::Reset();
            ClearSession();
            Json::Value fault = LoginRedirect(status, location);
            fault["listener"] = "api";
            fault["count"] = 1;
            RefService::AddFault(fault);
            const ReceivedCall call =
                Run(&PasswordLoginThread<g_testLoginWnd>, new AccountParam{L"", L"13800138000", L"demo1234"});
            EXPECT_EQ(call.handler, "OnPasswordLoginDone");
            EXPECT_EQ(g_sessionData.GetToken(), "5f0c2a9e7b1d4c38a6e2f9d1b0c7a345");
            const std::map<std::string, int> expected = {{"api", 2}};
            EXPECT_EQ(LoginsByListener(), expected);
        }
    }
}

TEST_F(SignInWorkersTest, EmptySavedTokenSendsNothing)
{
    g_sessionData.SetUserId("1001");
    const ReceivedCall call = Run(&TokenLoginThread<g_testLoginWnd>, new StringPair{"", "13800138000"});
    EXPECT_EQ(call.handler, "OnTokenLoginFailed");
    EXPECT_FALSE(call.hasText);
    EXPECT_EQ(g_sessionData.GetUserIdOrZero(), "0");
    EXPECT_EQ(RefService::Journal(kLoginPath).size(), 0u);
}

// What the result object holds decides the first-sign-in flag and what is
// stored. A result without a token or a user id is no sign-in: storing it
// would put an empty token over the saved one, and the next start could not
// sign in by itself.
TEST_F(SignInWorkersTest, ResultObjectsAreReadAsText)
{
    struct Case
    {
        const char* result;
        const char* handler;
        UINT_PTR first;
        const char* token;
    };
    const Case cases[] = {
        {R"({"token":"t1","user_id":"5","is_first":1})", "OnPasswordLoginDone", 1, "t1"},
        {R"({"token":"t2","user_id":5,"is_first":"true"})", "OnPasswordLoginDone", 0, "t2"},
        {R"({"token":"t3","user_id":"5","is_first":"01"})", "OnPasswordLoginDone", 0, "t3"},
        {R"({"token":["x"],"user_id":7})", "OnPasswordLoginFailed", 0, "kept"},
        {R"({"token":"t4"})", "OnPasswordLoginFailed", 0, "kept"},
        {R"({"token":"t5","user_id":""})", "OnPasswordLoginFailed", 0, "kept"},
        {R"({"token":"","user_id":"1001"})", "OnPasswordLoginFailed", 0, "kept"},
        {"null", "OnPasswordLoginFailed", 0, "kept"},
        {R"(["token"])", "OnPasswordLoginFailed", 0, "kept"},
        {R"("text")", "OnPasswordLoginFailed", 0, "kept"},
        {"not json", "OnPasswordLoginFailed", 0, "kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        g_sessionData.SetToken("kept");
        g_sessionData.SetUserId("kept-id");
        g_sessionData.SetIsFirst(false);
        const std::string saved = "saved";
        WriteRegValue(HKEY_CURRENT_USER, "Software\\calverin", "token", REG_SZ, saved,
                      static_cast<DWORD>(saved.size()));
        Json::Value fault = RefService::Fault(kLoginPath, "result");
        fault["text"] = c.result;
        fault["count"] = 1;
        RefService::AddFault(fault);
        const ReceivedCall call =
            Run(&PasswordLoginThread<g_testLoginWnd>, new AccountParam{L"", L"13800138000", L"demo1234"});
        EXPECT_EQ(call.handler, c.handler);
        EXPECT_EQ(call.first, c.first);
        EXPECT_EQ(g_sessionData.GetIsFirst(), c.first == 1);
        EXPECT_EQ(g_sessionData.GetToken(), c.token);
        const bool signedIn = std::string(c.handler) == "OnPasswordLoginDone";
        // Only the window that ends with the sign-in saves it.
        EXPECT_EQ(Setting(L"token"), L"saved");
        if (!signedIn) {
            EXPECT_EQ(call.text, L"登录错误！请稍后重试");
            EXPECT_EQ(g_sessionData.GetUserIdOrZero(), "kept-id");
        }
    }
}

// A sign-in answer's texts are bounded before anything shows or saves them:
// what is only shown and saved is cut, and a key that goes back to the
// service as it came, which a cut would break, is no sign-in when no key the
// client keeps is that long.
TEST_F(SignInWorkersTest, LongTextsOfASignInAreCutAndLongKeysRefused)
{
    const std::string longest(kLongestSignInKey, '7');
    const std::string tooLong = longest + "7";
    const std::string huge(500000, 'u');
    const std::string cut = std::string(kLongestShownText, 'u') + "\u2026";
    struct Case
    {
        const char* what;
        Json::Value result;
        bool signedIn;
        std::string username, softwareId, softwareUsername, isOverseas;
    };
    const auto result = [](const std::string& token, const std::string& userId, const std::string& username,
                           const std::string& softwareId, const std::string& softwareUsername,
                           const std::string& isOverseas) {
        Json::Value value;
        value["token"] = token;
        value["user_id"] = userId;
        value["username"] = username;
        value["software_id"] = softwareId;
        value["software_username"] = softwareUsername;
        value["is_overseas"] = isOverseas;
        return value;
    };
    const Case cases[] = {
        {"names far past what a window shows", result("t1", "5", huge, "2", huge, huge), true, cut, "2", cut, cut},
        {"keys of the longest length kept", result(longest, longest, "n", "2", "a", "0"), true, "n", "2", "a", "0"},
        {"an accelerator id too long to keep", result("t2", "5", "n", tooLong, "a", "0"), true, "n", "", "a", "0"},
        {"a token too long to keep", result(tooLong, "5", "n", "2", "a", "0"), false},
        {"a user id too long to keep", result("t3", tooLong, "n", "2", "a", "0"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearSession();
        DeleteRegValue(HKEY_CURRENT_USER, "Software\\calverin", "username");
        Json::Value fault = RefService::Fault(kLoginPath, "result");
        fault["text"] = Json::FastWriter().write(c.result);
        fault["count"] = 1;
        RefService::AddFault(fault);
        const ReceivedCall call =
            Run(&PasswordLoginThread<g_testLoginWnd>, new AccountParam{L"", L"13800138000", L"demo1234"});
        if (!c.signedIn) {
            EXPECT_EQ(call.handler, "OnPasswordLoginFailed");
            EXPECT_EQ(call.text, kSignInFailedText);
            EXPECT_TRUE(SameText(g_sessionData.GetToken(), std::string()));
            continue;
        }
        ASSERT_EQ(call.handler, "OnPasswordLoginDone");
        EXPECT_TRUE(SameText(g_sessionData.GetUsername(), c.username));
        EXPECT_TRUE(SameText(g_sessionData.GetSoftwareId(), c.softwareId));
        EXPECT_TRUE(SameText(g_sessionData.GetSoftwareUsername(), c.softwareUsername));
        EXPECT_TRUE(SameText(g_sessionData.GetIsOverseas(), c.isOverseas));
        SaveSignedInUser();
        EXPECT_TRUE(SameText(Setting(L"username"), Utf8ToWide(c.username)));
        EXPECT_TRUE(SameText(ReadSavedSignIn().first, c.result["token"].asString()));
    }
}

// What an earlier client saved whole is bounded as it is read back: the name
// is cut, and a token no sign-in keeps is none, so the start sends nothing.
TEST_F(SignInWorkersTest, SavedValuesAreBoundedAsTheyAreReadBack)
{
    const std::string longest(kLongestSignInKey, 't');
    const struct
    {
        const char* what;
        std::string token, username;
        StringPair read;
    } cases[] = {
        {"as saved", "5f0c2a9e7b1d4c38a6e2f9d1b0c7a345", "张伟", {"5f0c2a9e7b1d4c38a6e2f9d1b0c7a345", "张伟"}},
        {"a token of the longest length kept", longest, "n", {longest, "n"}},
        {"a million bytes of each",
         std::string(1000000, 't'),
         std::string(1000000, 'u'),
         {"", std::string(kLongestShownText, 'u') + "\u2026"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [name, value] : {std::pair{"token", c.token}, std::pair{"username", c.username}})
            WriteRegValue(HKEY_CURRENT_USER, "Software\\calverin", name, REG_SZ, value,
                          static_cast<DWORD>(value.size()));
        const StringPair read = ReadSavedSignIn();
        EXPECT_TRUE(SameText(read.first, c.read.first));
        EXPECT_TRUE(SameText(read.second, c.read.second));
    }
}
}  // namespace
