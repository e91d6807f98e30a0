/*
 * Controls and helpers for layout tests. CountedControl keeps a count of live instances and turns
 * a button release inside it into a "click" notification. BuildDetached builds a control tree from
 * skin XML with the window's manager without making it the root. ChildRects, NotificationsOfType
 * and PaintRecorder read back child positions, notifications of one type and the order of
 * painting.
 */
#include "LayoutTestControls.h"

#include "core/ControlInterfaces.h"
#include "builder/SkinBuilder.h"
#include "core/UIInterfaces.h"
#include "core/WindowManagerUI.h"

using namespace CalUI;

int CountedControl::live = 0;

CountedControl::CountedControl(int width, int height)
{
    ++live;
    SetFixedWidth(width);
    SetFixedHeight(height);
}

CountedControl::~CountedControl() { --live; }

LPCWSTR CountedControl::GetClass() const { return L"Counted"; }

void CountedControl::OnEvent(UIEvent& event)
{
    // A release outside m_pos, or with no manager, goes to the base handler instead.
    if (event.type == UIEventType::ButtonUp && m_manager != nullptr && ::PtInRect(&m_pos, event.mousePoint)) {
        m_manager->SendNotify(this, L"click");
        return;
    }
    CControlUI::OnEvent(event);
}

CControlUI* BuildDetached(ManagedWindow& window, LPCWSTR xml)
{
    CSkinBuilder builder;
    // Null when the XML does not build; only a built tree is initialised.
    CControlUI* control = builder.Create(xml, nullptr, nullptr, &window.manager);
    if (control != nullptr)
        window.manager.InitControls(control);
    return control;
}

std::vector<RECT> ChildRects(CControlUI& container)
{
    std::vector<RECT> rects;
    // A control without the container interface yields an empty list.
    auto* items = static_cast<IContainerUI*>(container.GetInterface(kContainerInterface));
    for (int i = 0; items != nullptr && i < items->GetCount(); ++i)
        rects.push_back(items->GetItemAt(i)->GetPos());
    return rects;
}

std::vector<ReceivedNotify> NotificationsOfType(const ManagedWindow& window, LPCWSTR type)
{
    std::vector<ReceivedNotify> found;
    for (const ReceivedNotify& n : window.notifications) {
        // Matches are kept in arrival order.
        if (n.type == type)
            found.push_back(n);
    }
    return found;
}

void PaintRecorder::Watch(CControlUI* control)
{
    control->AddHook(UIHook::Paint, CDelegate<PaintRecorder, PaintRecorder>(this, &PaintRecorder::OnPaint));
}

bool PaintRecorder::OnPaint(void* control)
{
    // Records the name of each painted control, in paint order.
    painted.push_back(static_cast<CControlUI*>(control)->GetName().GetData());
    return true;
}
