#pragma once
// Opens a combo's popup the way a test drives it and waits for the popup's
// first layout.
//
// Test programs run side by side on one display, and now and then one of
// them activates a window of its own, or one of theirs comes or goes. A
// popup loses the focus then: to that window, or to the window under the
// pointer, this program's own, as Wine follows the X server's focus. It
// closes, as it must for a user, so a test may see its popup go before it
// used it. Only such a close, after the popup lost the focus, is forgiven:
// the popup is opened again, a few times at most. A popup that closes or is
// never laid out without having lost the focus fails the test, and so does
// one that loses it at every attempt; the failure says what each attempt
// found and where the focus went.

#include <windows.h>

#include <functional>

#include "ManagedWindow.h"
#include "controls/ComboUI.h"

class ComboPopupOpener
{
public:
    // `open` does what opens the popup (a click on the combo, a key) and
    // pumps what it posted. The popup, open and laid out, or null after a
    // failure the test has been told of.
    static CalUI::CComboWnd* Open(ManagedWindow& window, CalUI::CComboUI* combo, const std::function<void()>& open);

    // Whether `popup` is still the combo's open popup. Asks the combo, never
    // the popup, which deletes itself when its window goes.
    static bool IsOpen(CalUI::CComboUI* combo, const CalUI::CComboWnd* popup);
};
