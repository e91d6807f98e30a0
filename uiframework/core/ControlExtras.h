#pragma once
// The parts of a control that few controls ever set: the tooltip, user data
// and virtual window texts, the background and fore images, the custom
// attributes, the float percentages, the shortcut and the hooks. A control
// holds them behind one pointer that stays null until the first of them is
// set, so the thousands of rows of a long list pay for none of them.

#include <windows.h>

#include "core/ControlUI.h"
#include "core/DelegateList.h"
#include "core/ImageDrawInfo.h"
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
    FloatPercent floatPercent;
    ImageDrawInfo bkImage;
    ImageDrawInfo foreImage;
    CUIStringMap customAttributes;  // name -> owned CUIString
    CDelegateList hooks[kHookCount];

    CDelegateList& Hook(UIHook hook) { return hooks[static_cast<int>(hook)]; }
};

}  // namespace CalUI
