#pragma once
// The parts of a control that few controls ever set: the tooltip, user data
// and virtual window texts, the background and fore images, the custom
// attributes, the float percentages, the shortcut and the hooks. A control
// holds them behind one pointer that stays null until the first of them is
// set, so the thousands of rows of a long list pay for none of them.

#include <windows.h>

#include <array>
#include <memory>

#include "core/ControlUI.h"
#include "core/DelegateList.h"
#include "core/ImageSlot.h"
#include "core/UIString.h"
#include "core/UIStringMap.h"

namespace CalUI {

struct ControlExtras
{
    static constexpr int kHookCount = static_cast<int>(UIHook::PostPaint) + 1;
    static constexpr int kDefaultToolTipWidth = 300;

    CUIString virtualWnd;
    CUIString toolTip;
    CUIString userData;
    int toolTipWidth = kDefaultToolTipWidth;
    WCHAR shortcut = 0;
    bool toolTipLiteral = false;
    FloatPercent floatPercent;
    ImageSlot bkImage;
    ImageSlot foreImage;
    CUIStringMap customAttributes;  // name -> owned CUIString
    // Null until the first hook: a control with a tooltip pays nothing for
    // the hooks it has none of.
    std::unique_ptr<std::array<CDelegateList, kHookCount>> hooks;

    // Makes the lists on first use.
    CDelegateList& Hook(UIHook hook)
    {
        if (hooks == nullptr)
            hooks = std::make_unique<std::array<CDelegateList, kHookCount>>();
        return (*hooks)[static_cast<size_t>(hook)];
    }
    // True when every delegate of the moment returned true, or there is none.
    bool CallHook(UIHook hook, void* param)
    {
        return hooks == nullptr || (*hooks)[static_cast<size_t>(hook)].Invoke(param);
    }
};

}  // namespace CalUI
