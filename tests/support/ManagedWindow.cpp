/*
 * A real popup window whose messages go first to a CWindowManagerUI, plus controls that record
 * what reaches them. ManagedWindow binds the manager on WM_CREATE, collects every notification and
 * every message the manager left unhandled, and pumps the thread's queue. RecordingControl logs
 * each event into a shared EventLog and counts activations. TestBox places its children at their
 * fixed offsets inside it, owns them and searches them for FindControl.
 */
#include "ManagedWindow.h"

using namespace CalUI;

// ---- RecordingControl -------------------------------------------------------------

RecordingControl::RecordingControl(EventLog* log, LPCWSTR name, RECT relativePos, UIControlFlag flags,
                                   LPCWSTR className)
    : m_log(log), m_flags(flags), m_className(className)
{
    // relativePos is split into a fixed offset and size, which TestBox::SetPos places relative to
    // the box's top left corner.
    SetName(name);
    SetFixedXY({relativePos.left, relativePos.top});
    SetFixedWidth(relativePos.right - relativePos.left);
    SetFixedHeight(relativePos.bottom - relativePos.top);
}

LPCWSTR RecordingControl::GetClass() const { return m_className; }
UIControlFlag RecordingControl::GetControlFlags() const { return m_flags; }

bool RecordingControl::Activate()
{
    // Activations the base class refuses are not counted.
    if (!CControlUI::Activate())
        return false;
    ++activations;
    return true;
}

void RecordingControl::OnEvent(UIEvent& event)
{
    ReceivedEvent received;
    received.receiver = GetName().GetData();
    received.type = event.type;
    // An event with no sender is logged with an empty sender name.
    received.sender = event.sender != nullptr ? event.sender->GetName().GetData() : L"";
    received.event = event;
    // The event is logged before the base class handles it.
    m_log->push_back(received);
    CControlUI::OnEvent(event);
}

// ---- TestBox ------------------------------------------------------------------------

TestBox::~TestBox()
{
    // The box owns its children: each is deleted with the box, and Remove deletes the child it
    // takes out.
    for (CControlUI* child : m_children)
        child->Delete();
}

void TestBox::Add(CControlUI* child)
{
    m_children.push_back(child);
    // A child added before the box has a manager gets one later, when SetManager reaches it.
    if (m_manager != nullptr)
        m_manager->InitControls(child, this);
}

void TestBox::Remove(CControlUI* child)
{
    std::erase(m_children, child);
    child->Delete();
}

void TestBox::SetManager(CWindowManagerUI* manager, CControlUI* parent, bool init)
{
    // Children get the manager before the box itself does.
    for (CControlUI* child : m_children)
        child->SetManager(manager, this, init);
    CControlUI::SetManager(manager, parent, init);
}

void TestBox::SetPos(RECT rc, bool invalidate)
{
    CControlUI::SetPos(rc, invalidate);
    for (CControlUI* child : m_children) {
        SIZE xy = child->GetFixedXY();
        // Example: a box at (10, 20) with a child fixed at (5, 5), 30 x 10, places the child at
        // (15, 25, 45, 35).
        RECT place = {rc.left + xy.cx, rc.top + xy.cy, rc.left + xy.cx + child->GetFixedWidth(),
                      rc.top + xy.cy + child->GetFixedHeight()};
        child->SetPos(place, invalidate);
    }
}

CControlUI* TestBox::FindControl(FindControlProc proc, void* data, UIFindFlag flags)
{
    // When the flags ask, an invisible or disabled box hides its whole subtree. A hit test also
    // needs data to be a POINT inside the box.
    if (HasAny(flags, UIFindFlag::Visible) && !IsVisible())
        return nullptr;
    if (HasAny(flags, UIFindFlag::Enabled) && !IsEnabled())
        return nullptr;
    if (HasAny(flags, UIFindFlag::HitTest) && !PtInRect(&m_pos, *static_cast<POINT*>(data)))
        return nullptr;
    // With UpdateTest, a box that proc accepts ends the search with null.
    if (HasAny(flags, UIFindFlag::UpdateTest) && proc(this, data) != nullptr)
        return nullptr;
    // In a hit test the box itself is offered only when it takes the mouse, but its children are
    // searched either way.
    bool offerSelf = !HasAny(flags, UIFindFlag::HitTest) || IsMouseEnabled();
    if (HasAny(flags, UIFindFlag::SelfFirst) && offerSelf) {
        if (CControlUI* found = proc(this, data))
            return found;
    }
    auto search = [&](CControlUI* child) { return child->FindControl(proc, data, flags); };
    // TopFirst searches the children from the last added to the first.
    if (HasAny(flags, UIFindFlag::TopFirst)) {
        for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
            if (CControlUI* found = search(*it))
                return found;
        }
    } else {
        for (CControlUI* child : m_children) {
            if (CControlUI* found = search(child))
                return found;
        }
    }
    // Without SelfFirst the box is offered after all its children.
    if (!HasAny(flags, UIFindFlag::SelfFirst) && offerSelf)
        return proc(this, data);
    return nullptr;
}

// ---- ManagedWindow ----------------------------------------------------------------------

ManagedWindow::ManagedWindow()
{
    CWindowManagerUI::SetInstance(GetModuleHandleW(nullptr));
    RECT rc = {0, 0, 400, 300};
    // Turns a 400 x 300 client area into the outer size a WS_POPUP window needs.
    AdjustWindowRectEx(&rc, WS_POPUP, FALSE, 0);
    Create(nullptr, L"managed", WS_POPUP, 0, 100, 100, rc.right - rc.left, rc.bottom - rc.top, nullptr);
    // Shown without taking the activation: test programs run side by side,
    // and a window shown active takes the focus, and the capture of a held
    // press, from another program's window in the middle of its test. A test
    // that needs the foreground asks for it (SetForegroundWindow).
    ::ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
}

ManagedWindow::~ManagedWindow()
{
    // A test may already have destroyed the window.
    if (IsWindow(m_hWnd))
        DestroyWindow(m_hWnd);
}

LPCWSTR ManagedWindow::GetWindowClassName() const { return L"CalverinManagedTestWnd"; }

LRESULT ManagedWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE) {
        manager.Init(m_hWnd);
        manager.AddNotifyReceiver(this);
    }
    LRESULT result = 0;
    // Messages the manager handles end here. The rest are recorded in unhandled, shown to
    // onUnhandled and passed to the default handling.
    if (manager.HandleWindowMessage(message, wParam, lParam, result))
        return result;
    unhandled.push_back(message);
    if (onUnhandled)
        onUnhandled(message, wParam, lParam);
    return CWindowWnd::HandleMessage(message, wParam, lParam);
}

void ManagedWindow::Notify(NotifyMsg& msg)
{
    ReceivedNotify received;
    received.type = msg.type.GetData();
    received.sender = msg.sender != nullptr ? msg.sender->GetName().GetData() : L"";
    received.wParam = msg.wParam;
    received.lParam = msg.lParam;
    received.senderControl = msg.sender;
    notifications.push_back(received);
}

void ManagedWindow::Attach(CControlUI* root)
{
    manager.AttachRoot(root);
    InvalidateRect(m_hWnd, nullptr, FALSE);
    UpdateWindow(m_hWnd);  // the first paint lays the tree out and sends "windowinit"
}

void ManagedWindow::Pump()
{
    Pump([](MSG&) {});
}

void ManagedWindow::Pump(const std::function<void(MSG&)>& taken)
{
    MSG msg;
    // Returns as soon as the queue is empty, without waiting. taken sees each message before the
    // manager's loop translation may consume it.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        taken(msg);
        if (CWindowManagerUI::TranslateLoopMessage(&msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

LRESULT ManagedWindow::Send(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Synchronous: the window handles the message before this returns.
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

// x goes in the low word and y in the high word, as mouse messages carry them.
LPARAM PointParam(int x, int y) { return MAKELPARAM(x, y); }
