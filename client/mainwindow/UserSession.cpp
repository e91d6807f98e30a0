/*
 * Holds back the sign-in after a session ends until the last open handler scope closes. Each Scope
 * records its address and modal depth in m_scopes when made and erases itself when destroyed. The
 * destructor that empties the list while the sign-in waits for scopes moves it to Queued and calls
 * m_signInDue. LiveScopes first drops records whose handlers the stack shows will never return.
 */
#include "mainwindow/UserSession.h"

#include <utility>

#include "core/StackPlaces.h"

CUserSession::CUserSession(std::function<void()> signInDue) : m_signInDue(std::move(signInDue)) {}

bool CUserSession::PutOffSignInToScopes()
{
    // Once queued, the pending call brings the window, so the state stays Queued rather than going
    // back to waiting.
    if (m_signIn == SignIn::Queued)
        return true;
    if (LiveScopes().empty()) {
        m_signIn = SignIn::Due;  // the scopes it waited for will never end
        return false;
    }
    m_signIn = SignIn::WaitsForScopes;
    return true;
}

std::vector<size_t> CUserSession::ScopeDepths()
{
    std::vector<size_t> depths;
    for (const OpenScope& scope : LiveScopes())
        depths.push_back(scope.modalDepth);
    return depths;
}

std::vector<CUserSession::OpenScope>& CUserSession::LiveScopes()
{
    CalUI::EraseAbandoned(m_scopes, &PlaceOf);
    return m_scopes;
}

void CUserSession::ForgetBindingOffer() { m_bindingOffer = BindingOffer::NotMade; }

CUserSession::Scope::Scope(CUserSession& session, size_t modalDepth) : m_session(session), m_number(session.Number())
{
    CalUI::EraseLeftBehind(m_session.m_scopes, this, &PlaceOf);
    m_session.m_scopes.push_back({this, modalDepth});
}

CUserSession::Scope::~Scope()
{
    CalUI::EraseFrom(m_session.m_scopes, this, &PlaceOf);
    // Only the destructor that leaves no scope open while the sign-in waits for scopes queues it,
    // so m_signInDue runs once per wait.
    if (!m_session.m_scopes.empty() || m_session.m_signIn != SignIn::WaitsForScopes)
        return;
    m_session.m_signIn = SignIn::Queued;
    m_session.m_signInDue();
}
