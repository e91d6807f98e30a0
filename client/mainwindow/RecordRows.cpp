/*
 * Maps each noted control's nonzero tag to the control, so a record's address finds its control in
 * one lookup.
 */
#include "mainwindow/RecordRows.h"

void CRecordRows::Note(CalUI::CControlUI* control)
{
    // A tag of 0 marks a control with no record and is skipped; emplace keeps the first control of
    // a tag and ignores a later duplicate.
    if (control->GetTag() != 0)
        m_controls.emplace(control->GetTag(), control);
}

CalUI::CControlUI* CRecordRows::Find(const void* record) const
{
    const auto found = m_controls.find(reinterpret_cast<UINT_PTR>(record));
    return found != m_controls.end() ? found->second : nullptr;
}
