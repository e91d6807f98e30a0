#pragma once
// The signed-in user's session as the main window keeps it. A session begins
// when a user signs in and ends at a sign-out or when the service drops it;
// both give the process a new session number (CSessionData::SessionNumber),
// so that what began under one number (a handler's windows, a worker's calls)
// can tell that its session is over, and what began between an end and the
// next sign-in belongs to nobody's. The handlers that run windows of
// the session do so inside scopes; an ended session's sign-in window waits
// until the outermost of them has gone on, and the session counts as waiting
// for its sign-in until that window comes.

#include <cstddef>
#include <functional>
#include <vector>

#include "services/SessionData.h"

class CUserSession
{
public:
    // signInDue queues the waiting sign-in once the last scope has gone.
    explicit CUserSession(std::function<void()> signInDue);
    CUserSession(const CUserSession&) = delete;
    CUserSession& operator=(const CUserSession&) = delete;

    // Any thread: workers stamp their results with it.
    unsigned Number() const { return g_sessionData.SessionNumber(); }
    // A user has signed in.
    void Begin()
    {
        g_sessionData.NextSession();
        m_signedIn = true;
    }
    // The session is over: the saved sign-in goes, and so does its number.
    void End()
    {
        g_sessionData.NextSession();
        m_signedIn = false;
    }
    // Between a sign-in and the end of its session; an open sign-in window
    // may already hold a new user's session (the first password page).
    bool IsSignedIn() const { return m_signedIn; }

    // The sign-in after an end: put off while scopes are open or while the
    // sign-in is already on its way (true), due at once otherwise (false).
    bool PutOffSignInToScopes();
    // An ended session whose sign-in window has not come yet.
    bool SignInWaits() const { return m_signIn != SignIn::Due; }
    // The queued sign-in runs: its window comes now.
    void SignInComes() { m_signIn = SignIn::Due; }
    // Of each open scope, outermost first: how many modal loops ran when it
    // was made, which is the index of the loop its handler opens.
    std::vector<size_t> ScopeDepths();

    // The binding offer of the current sign-in, made once: after a first
    // sign-in, and put off while the sign-in window is still open.
    void ForgetBindingOffer();
    bool BindingOfferMade() const { return m_bindingOffer == BindingOffer::Made; }
    bool BindingOfferPutOff() const { return m_bindingOffer == BindingOffer::PutOff; }
    void PutOffBindingOffer() { m_bindingOffer = BindingOffer::PutOff; }
    void MakeBindingOffer() { m_bindingOffer = BindingOffer::Made; }

    // While one lives, the windows that its handler runs modally from the
    // given loop depth on belong to the session current at its making.
    class Scope
    {
    public:
        Scope(CUserSession& session, size_t modalDepth);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        // The session is still the one the scope began in.
        bool Holds() const { return m_session.Number() == m_number; }

    private:
        CUserSession& m_session;
        unsigned m_number;
    };

private:
    enum class SignIn
    {
        Due,             // signed in, or the sign-in window runs
        WaitsForScopes,  // until the last scope has gone
        Queued,          // once it had, until its queued call runs
    };
    enum class BindingOffer
    {
        NotMade,
        PutOff,
        Made,
    };

    // A scope open on the stack: its address and its loop depth. A handler
    // that never returned (a fault swallowed at the system's callback
    // boundary) leaves its scope open; its record goes once the stack shows
    // that (core/StackPlaces.h), so that the sign-in never waits for it.
    struct OpenScope
    {
        const Scope* place;
        size_t modalDepth;
    };
    static const Scope* PlaceOf(const OpenScope& scope) { return scope.place; }
    // The scopes whose handlers can still return.
    std::vector<OpenScope>& LiveScopes();

    std::function<void()> m_signInDue;
    bool m_signedIn = false;
    std::vector<OpenScope> m_scopes;
    SignIn m_signIn = SignIn::Due;
    BindingOffer m_bindingOffer = BindingOffer::NotMade;
};
