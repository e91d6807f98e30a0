/*
 * Subclasses one window for the object's life. The constructor stores the object as a window
 * property and swaps in Proc. Proc finds the object through that property and raises m_depth
 * around forwarding WM_LBUTTONUP and WM_KEYDOWN to the original procedure. The destructor puts the
 * original procedure back while the window still exists.
 */
#include "ReleaseUnderWay.h"

namespace {

constexpr wchar_t kProperty[] = L"ReleaseUnderWay";

}  // namespace

ReleaseUnderWay::ReleaseUnderWay(HWND window) : m_window(window)
{
    // The property is set before the swap, so Proc finds the object from the very first message it
    // sees.
    SetPropW(window, kProperty, this);
    m_original = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc)));
}

ReleaseUnderWay::~ReleaseUnderWay()
{
    // A destroyed window has no procedure left to restore.
    if (!IsWindow(m_window))
        return;
    SetWindowLongPtrW(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_original));
    RemovePropW(m_window, kProperty);
}

LRESULT CALLBACK ReleaseUnderWay::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = static_cast<ReleaseUnderWay*>(GetPropW(window, kProperty));
    // Raising the count before the original procedure and lowering it after makes nested
    // deliveries add up.
    const bool counted = message == WM_LBUTTONUP || message == WM_KEYDOWN;
    if (counted)
        ++self->m_depth;
    const LRESULT result = CallWindowProcW(self->m_original, window, message, wParam, lParam);
    if (counted)
        --self->m_depth;
    return result;
}
