// The rows' icons: the icon worker of a list's batch reports each record as
// soon as its icon is cached, and the record's row shows it.

#include "mainwindow/MainWnd.h"

using namespace CalUI;

namespace {

// Gives the record whose icon its row shows now; none when the batch is gone.
template <class Ref>
auto ShowIcon(const CRecordRows& rows, CImageBatchList<Ref>& batches, UINT_PTR list, UINT_PTR index) -> const
    typename CImageBatchList<Ref>::Record*
{
    const auto* records = reinterpret_cast<const typename CImageBatchList<Ref>::List*>(list);
    // A batch already released has no records left to show.
    if (!batches.Contains(records) || index >= records->size())
        return nullptr;
    const auto* record = (*records)[index];
    if (CControlUI* icon = RowChildOf(rows.Find(record), RowChild::kIcon))
        icon->SetBkImage(record->local_icon.c_str());
    batches.FinishIfLast(records, index);
    return record;
}

}  // namespace

void CMainWnd::OnGameIconReady(UINT_PTR list, UINT_PTR index)
{
    if (const GameInfo* record = ShowIcon(m_gameRows, m_gameIcons, list, index))
        NoteServerPicture(record->local_icon, DefaultIconOf(*record));
}

void CMainWnd::OnPluginIconReady(UINT_PTR list, UINT_PTR index)
{
    if (const PluginInfo* record = ShowIcon(m_pluginRows, m_pluginIcons, list, index))
        NoteServerPicture(record->local_icon, DefaultIconOf(*record));
}

void CMainWnd::OnJiasuqiIconReady(UINT_PTR list, UINT_PTR index)
{
    if (const JiasuqiInfo* record = ShowIcon(m_jiasuqiRows, m_jiasuqiIcons, list, index))
        NoteServerPicture(record->local_icon, DefaultIconOf(*record));
}
