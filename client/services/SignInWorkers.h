#pragma once
// The three ways of signing in through "/Box/User/login": SMS code, password
// and the token saved by an earlier sign-in. A success stores the user in the
// session and reports the sign-in; each run queues exactly one call on the
// sign-in window. Only that window saves the user in the registry
// (SaveSignedInUser), once it ends with the sign-in: one given up before
// leaves nothing for the next start to sign in with. The workers are started
// with &CodeLoginThread<g_loginWnd> and so on (WindowCalls.h).

#include "services/ItemRecords.h"
#include "services/RequestProtocol.h"
#include "services/SessionData.h"
#include "services/WindowCalls.h"

#include <memory>
#include <optional>
#include <string>

// The text of a sign-in that got no readable answer.
inline constexpr wchar_t kSignInFailedText[] = L"登录错误！请稍后重试";

// What a sign-in came to.
struct SignInOutcome
{
    bool success = false;
    bool first = false;    // the user's first sign-in
    std::wstring message;  // of a failure: the service's message or the fixed text
};

// The longest token, user id or accelerator id that a sign-in keeps, in
// bytes. These go back to the service as they came (a request's token, the
// "Userid" header, the bound accelerator), so none can be cut: an answer with
// a longer token or user id signs nobody in, and a longer accelerator id is
// kept as none. The texts the client only shows and saves (the user's name,
// the bound account, the overseas flag) are cut as ShownText cuts.
inline constexpr size_t kLongestSignInKey = 1024;

// The members of a sign-in result, all read as text.
struct SignedInUser
{
    std::string token;
    std::string isFirst;
    std::string userId;
    std::string username;
    std::string softwareId;
    std::string softwareUsername;
    std::string isOverseas;
};

// The user a sign-in's deciphered result names. Nothing when the result is
// empty, not JSON, neither an object nor null, or names no token or no
// user: such a "success" signs nobody in, and storing it would put an empty
// token over the saved one. Nor does one whose token or user id is longer
// than any the client keeps.
std::optional<SignedInUser> ReadSignedInUser(const std::string& resultText);

// The report's op_type of each way of signing in.
constexpr uint32_t kSignInByCodeOrToken = 0;
constexpr uint32_t kSignInByPassword = 1;

// The request parameters; the area code is not sent.
RequestParams CodeSignInParams(const AccountParam& record);
RequestParams PasswordSignInParams(const AccountParam& record);
RequestParams TokenSignInParams(const StringPair& saved);

// Sends the sign-in and, on success, stores it in the session and reports it.
SignInOutcome SignIn(const RequestParams& params, uint32_t opType);

// Saves the session's user in the registry ("token", "token2", "username"),
// for the next start to sign in with. GUI thread.
void SaveSignedInUser();

// What SaveSignedInUser saved, for the start's sign-in: {token, user name}.
// Whatever an older client saved, a token longer than kLongestSignInKey reads
// as none and the name is cut as ShownText cuts.
StringPair ReadSavedSignIn();

template <auto& LoginWnd>
void QueueSignInOutcome(const SignInOutcome& outcome, WindowHandler<WindowOf<LoginWnd>> done,
                        WindowHandler<WindowOf<LoginWnd>> failed)
{
    if (outcome.success)
        QueueCall(LoginWnd, done, outcome.first ? 1 : 0, 0);
    else
        QueueMessage(LoginWnd, failed, 0, outcome.message);
}

// Parameter: heap AccountParam {area code, mobile number, SMS code}, freed here.
template <auto& LoginWnd>
void CodeLoginThread(void* param)
{
    using Wnd = WindowOf<LoginWnd>;
    const RequestParams params = CodeSignInParams(*std::unique_ptr<AccountParam>(static_cast<AccountParam*>(param)));
    QueueSignInOutcome<LoginWnd>(SignIn(params, kSignInByCodeOrToken), &Wnd::OnCodeLoginDone, &Wnd::OnCodeLoginFailed);
}

// Parameter: heap AccountParam {area code, mobile number, password}, freed here.
template <auto& LoginWnd>
void PasswordLoginThread(void* param)
{
    using Wnd = WindowOf<LoginWnd>;
    const RequestParams params =
        PasswordSignInParams(*std::unique_ptr<AccountParam>(static_cast<AccountParam*>(param)));
    QueueSignInOutcome<LoginWnd>(SignIn(params, kSignInByPassword), &Wnd::OnPasswordLoginDone,
                                 &Wnd::OnPasswordLoginFailed);
}

// Parameter: heap StringPair {saved token, saved user name}, freed here. The
// saved token stands in the session's user id (and so in the "Userid" header)
// until a sign-in stores the real one; without a token nothing is sent.
template <auto& LoginWnd>
void TokenLoginThread(void* param)
{
    using Wnd = WindowOf<LoginWnd>;
    const StringPair saved = *std::unique_ptr<StringPair>(static_cast<StringPair*>(param));
    g_sessionData.SetUserId(saved.first);
    if (saved.first.empty()) {
        QueueCall(LoginWnd, &Wnd::OnTokenLoginFailed, 0, 0);
        return;
    }
    QueueSignInOutcome<LoginWnd>(SignIn(TokenSignInParams(saved), kSignInByCodeOrToken), &Wnd::OnTokenLoginDone,
                                 &Wnd::OnTokenLoginFailed);
}
