// The accelerator-account binding as the main window offers it: from the
// user menu, to a download start, and after a first sign-in.

#include "mainwindow/MainWnd.h"

#include "services/SessionData.h"

#include "dialogs/LoginWnd.h"

// The binding is the signed-in user's: a session that ends while the window
// is open closes it with 0, and an ended session whose sign-in still waits
// gets none.
bool CMainWnd::OpenBindingWindow()
{
    if (g_bindUsrWnd != nullptr || m_session.SignInWaits())
        return false;
    const SessionScope session(*this);
    // Queued, the session is dropped after the binding window's loop has
    // ended and the code that opened it has gone on with result 0; by then a
    // later session may be the current one, which it does not drop.
    CBindUsrWnd window(AcceleratorChoices(), [this, opened = SessionNumber()] {
        QueueStampedCall(this, CallStamp{opened}, &CMainWnd::OnSessionExpired, 0, 0);
    });
    window.CreateOver(m_hWnd);
    const std::string account = g_sessionData.GetSoftwareUsername();
    if (!account.empty())
        window.SetBoundAccount(account, g_sessionData.GetSoftwareId());
    return window.ShowModal(true, true) == 1 && session.Holds();
}

void CMainWnd::OpenBindingFromMenu()
{
    HideUserMenu();
    OpenBindingWindow();
}

void CMainWnd::OpenBindingAfterFirstSignIn()
{
    if (m_session.BindingOfferMade() || !IsAlive())
        return;
    if (g_loginWnd != nullptr) {
        m_session.PutOffBindingOffer();
        return;
    }
    m_session.MakeBindingOffer();
    OpenBindingWindow();
}

std::vector<AcceleratorChoice> CMainWnd::AcceleratorChoices() const
{
    std::vector<AcceleratorChoice> choices;
    if (const std::deque<JiasuqiInfo*>* list = m_jiasuqiIcons.Newest()) {
        for (const JiasuqiInfo* record : *list)
            choices.push_back({record->name, record->software_id});
    }
    return choices;
}
