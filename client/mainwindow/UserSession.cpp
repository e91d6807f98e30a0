#include "mainwindow/UserSession.h"

#include <utility>

CUserSession::CUserSession(std::function<void()> signInDue) : m_signInDue(std::move(signInDue)) {}

void CUserSession::End() { ++m_number; }

bool CUserSession::PutOffSignInToScopes()
{
    if (m_scopeDepths.empty())
        return false;
    m_signInWaits = true;
    return true;
}

void CUserSession::ForgetBindingOffer() { m_bindingOffer = BindingOffer::NotMade; }

CUserSession::Scope::Scope(CUserSession& session, size_t modalDepth) : m_session(session), m_number(session.m_number)
{
    m_session.m_scopeDepths.push_back(modalDepth);
}

CUserSession::Scope::~Scope()
{
    m_session.m_scopeDepths.pop_back();
    if (!m_session.m_scopeDepths.empty() || !m_session.m_signInWaits)
        return;
    m_session.m_signInWaits = false;
    m_session.m_signInDue();
}
