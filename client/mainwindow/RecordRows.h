#pragma once
// The controls of one of the main window's lists by the record each carries
// as its tag, so that a picture that is ready finds its row, tile or entry at
// once: a list can hold thousands, and every one of its pictures reports on
// its own. The window keeps the index in step with its list: it notes each
// control it adds and forgets them all whenever the list lets its controls
// go (the lists only ever let all of them go at once), before any is freed.
// Controls without a record (the add entries) are not noted.

#include <windows.h>

#include <unordered_map>

#include "core/ControlUI.h"

class CRecordRows
{
public:
    // By its tag; a second control of the same record is not noted.
    void Note(CalUI::CControlUI* control);
    // The control of the record; null when it has gone.
    CalUI::CControlUI* Find(const void* record) const;
    void ForgetAll() { m_controls.clear(); }

private:
    std::unordered_map<UINT_PTR, CalUI::CControlUI*> m_controls;  // not owned: the list's
};
