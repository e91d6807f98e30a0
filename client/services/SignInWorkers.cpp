/*
 * Sends a sign-in request, reads the deciphered result into a SignedInUser and, on success, copies
 * it into g_sessionData and sends a report. The parameter builders fill one login form with a type
 * of "1" (code), "2" (password) or "3" (token). Beside that, the signed-in user is written to and
 * read back from the client's registry key for the next start.
 */
#include "services/SignInWorkers.h"

#include "services/RegistryUtil.h"
#include "services/ShownText.h"
#include "services/TextConvert.h"
#include "services/WindowMultiThreadManager.h"
#include "services/WriteLogFile.h"

namespace {
const char kLoginPath[] = "/Box/User/login";

bool IsUsableKey(const std::string& key) { return !key.empty() && key.size() <= kLongestSignInKey; }

void SaveSetting(const char* name, const std::string& utf8)
{
    WriteRegValue(HKEY_CURRENT_USER, kClientSettingsKey, name, REG_SZ, utf8, static_cast<DWORD>(utf8.size()));
}

std::wstring ReadSetting(const wchar_t* name)
{
    std::wstring text;
    ReadRegValue(HKEY_CURRENT_USER, Utf8ToWide(kClientSettingsKey), name, REG_SZ, text);
    return text;
}

SignInOutcome StoreSignIn(const SignedInUser& user, uint32_t opType)
{
    g_sessionData.SetUserId(user.userId);
    g_sessionData.SetToken(user.token);
    g_sessionData.SetUsername(user.username);
    g_sessionData.SetSoftwareId(user.softwareId);
    g_sessionData.SetSoftwareUsername(user.softwareUsername);
    g_sessionData.SetIsOverseas(user.isOverseas);

    // Example: a password sign-in (opType 1) reports code MakeReportCode(0, 1, 1, 0) = 110110,
    // with the token just stored.
    uint32_t reportType = 0;
    uint32_t opStatus = 1;
    uint32_t objectId = 0;
    uint32_t code = CSessionData::MakeReportCode(reportType, opType, opStatus, objectId);
    BoxReport(reportType, opType, opStatus, objectId, code, g_sessionData.GetToken());

    SignInOutcome outcome;
    outcome.success = true;
    // Only an is_first of exactly "1" counts; nothing here ever clears IsFirst.
    outcome.first = Utf8ToWide(user.isFirst) == L"1";
    if (outcome.first)
        g_sessionData.SetIsFirst(true);
    return outcome;
}

RequestParams LoginParams(const std::string& password, const std::string& token, const std::string& mobile,
                          const std::string& code, const char* type)
{
    // Fields that a way of signing in does not use go as empty strings.
    return {TextParam("login_password", password),
            TextParam("login_token", token),
            TextParam("mobile", mobile),
            TextParam("mobile_code", code),
            TimestampParam(),
            TextParam("type", std::string(type))};
}
}  // namespace

std::optional<SignedInUser> ReadSignedInUser(const std::string& resultText)
{
    Json::Value result;
    if (resultText.empty() || !ParseJsonText(resultText, result))
        return std::nullopt;
    try {
        SignedInUser user;
        user.token = JsonMemberText(result, "token");
        user.isFirst = JsonMemberText(result, "is_first");
        user.userId = JsonMemberText(result, "user_id");
        user.username = ShownUtf8Text(JsonMemberText(result, "username"));
        user.softwareId = JsonMemberText(result, "software_id");
        // An overlong accelerator id is dropped rather than failing the sign-in; an overlong token
        // or user id fails it below.
        if (user.softwareId.size() > kLongestSignInKey)
            user.softwareId.clear();
        user.softwareUsername = ShownUtf8Text(JsonMemberText(result, "software_username"));
        user.isOverseas = ShownUtf8Text(JsonMemberText(result, "is_overseas"));
        if (!IsUsableKey(user.token) || !IsUsableKey(user.userId))
            return std::nullopt;
        return user;
    } catch (...) {
        return std::nullopt;
    }
}

void SaveSignedInUser()
{
    SaveSetting("token", g_sessionData.GetToken());
    // The user id is saved under "token2", as "0" when none is stored.
    SaveSetting("token2", g_sessionData.GetUserIdOrZero());
    SaveSetting("username", g_sessionData.GetUsername());
}

StringPair ReadSavedSignIn()
{
    std::string token = WideToUtf8(ReadSetting(L"token"));
    if (!IsUsableKey(token))
        token.clear();
    return StringPair{token, WideToUtf8(ShownText(ReadSetting(L"username")))};
}

RequestParams CodeSignInParams(const AccountParam& record)
{
    return LoginParams("", "", WideToUtf8(record.second), WideToUtf8(record.third), "1");
}

RequestParams PasswordSignInParams(const AccountParam& record)
{
    return LoginParams(WideToUtf8(record.third), "", WideToUtf8(record.second), "", "2");
}

// The saved user name goes in the mobile field.
RequestParams TokenSignInParams(const StringPair& saved) { return LoginParams("", saved.first, saved.second, "", "3"); }

SignInOutcome SignIn(const RequestParams& params, uint32_t opType)
{
    const ServiceAnswer answer = CallService(kLoginPath, params, RetryLog::kNone, ResultData::kDecipher);
    // A failure answer carries the service's message, shown as it is; a success without a readable
    // user, or an answer that is neither, is logged and given the fixed text.
    if (answer.Failed())
        return SignInOutcome{false, false, Utf8ToWide(answer.message)};
    std::optional<SignedInUser> user;
    if (answer.Succeeded())
        user = ReadSignedInUser(answer.result);
    if (user)
        return StoreSignIn(*user, opType);
    // A request cut short by the window's closing is no fault to log.
    if (!CWindowMultiThreadManager::IsStopRequested())
        WRITE_LOG(Utf8ToWide(answer.body).c_str());
    return SignInOutcome{false, false, kSignInFailedText};
}
