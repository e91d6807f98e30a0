#include "mainwindow/UserSession.h"

#include <utility>

CUserSession::CUserSession(std::function<void()> signInDue) : m_signInDue(std::move(signInDue)) {}

bool CUserSession::PutOffSignInToScopes()
{
    if (m_signIn == SignIn::Queued)
        return true;
    if (m_scopeDepths.empty())
        return false;
    m_signIn = SignIn::WaitsForScopes;
    return true;
}

void CUserSession::ForgetBindingOffer() { m_bindingOffer = BindingOffer::NotMade; }

CUserSession::Scope::Scope(CUserSession& session, size_t modalDepth) : m_session(session), m_number(session.Number())
{
    m_session.m_scopeDepths.push_back(modalDepth);
}

CUserSession::Scope::~Scope()
{
    m_session.m_scopeDepths.pop_back();
    if (!m_session.m_scopeDepths.empty() || m_session.m_signIn != SignIn::WaitsForScopes)
        return;
    m_session.m_signIn = SignIn::Queued;
    m_session.m_signInDue();
}
