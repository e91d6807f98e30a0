#pragma once
// The signed-in user's session as the main window keeps it. A session ends
// at a sign-out or when the service drops it, and its end gives it a new
// number, so that what began under the old number (a handler's windows)
// can tell that its session is over. The handlers that run windows of the
// session do so inside scopes; an ended session's sign-in window waits until
// the outermost of them has gone on.

#include <cstddef>
#include <functional>
#include <vector>

class CUserSession
{
public:
    // signInDue queues the waiting sign-in once the last scope has gone.
    explicit CUserSession(std::function<void()> signInDue);
    CUserSession(const CUserSession&) = delete;
    CUserSession& operator=(const CUserSession&) = delete;

    unsigned Number() const { return m_number; }
    // The session is over: the saved sign-in goes, and so does its number.
    void End();

    // The sign-in after an end: put off while scopes are open (true), due at
    // once otherwise (false).
    bool PutOffSignInToScopes();
    // An ended session whose sign-in waits for its scopes.
    bool SignInWaits() const { return m_signInWaits; }
    // Of each open scope, outermost first: how many modal loops ran when it
    // was made, which is the index of the loop its handler opens.
    const std::vector<size_t>& ScopeDepths() const { return m_scopeDepths; }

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
        bool Holds() const { return m_session.m_number == m_number; }

    private:
        CUserSession& m_session;
        unsigned m_number;
    };

private:
    enum class BindingOffer
    {
        NotMade,
        PutOff,
        Made,
    };

    std::function<void()> m_signInDue;
    unsigned m_number = 0;
    std::vector<size_t> m_scopeDepths;
    bool m_signInWaits = false;
    BindingOffer m_bindingOffer = BindingOffer::NotMade;
};
