// The main window's catalogue and picture handlers of the recording window.
// Picture calls free nothing and record the record's pictures as they stand
// when the call runs, which is after the worker has finished that record.
#include "services/CatalogueWorkers.h"
#include "RecordingWnd.h"

#include <memory>

namespace {
// Reads the record at index from a deque of record pointers passed as a number; at throws
// std::out_of_range on a bad index, and the deque is only read.
template <class Record>
const Record& BatchRecord(UINT_PTR list, UINT_PTR index)
{
    return *reinterpret_cast<std::deque<Record*>*>(list)->at(index);
}
}  // namespace

void CRecordingWnd::OnCategoryListReply(UINT_PTR first, UINT_PTR second)
{
    // Each record is copied by value, since the entry must outlive the list that this handler took
    // over from the worker.
    CategoryListPtr list(reinterpret_cast<CategoryList*>(first));
    ReceivedCall& call = Record("OnCategoryListReply", first);
    call.second = second;
    for (const CategoryInfo* record : *list)
        call.categories.push_back(*record);
}

void CRecordingWnd::OnCategoryListFailed(UINT_PTR first, UINT_PTR second)
{
    RecordText("OnCategoryListFailed", first, second);
}

// An item list as its worker read it.
template <class Item>
ReceivedCall& CRecordingWnd::RecordItemList(const char* handler, UINT_PTR list,
                                            std::vector<Item> ReceivedCall::*records)
{
    // Takes over the whole read result; its records pointer may be null, which leaves the entry
    // with only the reading and installed looks.
    std::unique_ptr<ReadItemList<Item>> read(reinterpret_cast<ReadItemList<Item>*>(list));
    ReceivedCall& call = Record(handler, 0);
    call.reading = read->reading;
    call.installed = read->installed;
    if (read->records) {
        // records names which vector of ReceivedCall gets the copies, so one body serves games,
        // plugins and programs.
        for (const Item* record : *read->records)
            (call.*records).push_back(*record);
    }
    return call;
}

void CRecordingWnd::OnMyGamesReply(UINT_PTR first, UINT_PTR second)
{
    // first is recorded as 0 because its payload is freed here; second passes through as a plain
    // number.
    std::unique_ptr<OwnCategories> own(reinterpret_cast<OwnCategories*>(first));
    ReceivedCall& call = Record("OnMyGamesReply", 0);
    call.second = second;
    call.reading = own->reading;
    if (own->categories) {
        for (const CategoryInfo* record : *own->categories)
            call.categories.push_back(*record);
    }
}

void CRecordingWnd::OnMyGamesFailed(UINT_PTR first, UINT_PTR second) { RecordText("OnMyGamesFailed", first, second); }

void CRecordingWnd::OnAddMyGameReply(UINT_PTR first, UINT_PTR)
{
    std::unique_ptr<CategoryInfo> record(reinterpret_cast<CategoryInfo*>(first));
    Record("OnAddMyGameReply", 0).categories.push_back(*record);
}

void CRecordingWnd::OnAddMyGameFailed(UINT_PTR first, UINT_PTR second)
{
    RecordText("OnAddMyGameFailed", first, second);
}

void CRecordingWnd::OnGameListReply(UINT_PTR first, UINT_PTR second)
{
    std::unique_ptr<CategoryInfo> category(reinterpret_cast<CategoryInfo*>(first));
    // The category comes in first and the list in second; the category is added to the entry that
    // RecordItemList returns.
    RecordItemList("OnGameListReply", second, &ReceivedCall::games).categories.push_back(*category);
}

void CRecordingWnd::OnGameListFailed(UINT_PTR first, UINT_PTR second)
{
    std::unique_ptr<CategoryInfo> category(reinterpret_cast<CategoryInfo*>(first));
    // RecordText frees the error text and returns nothing, so the category, when one came, is
    // added to the entry just logged through back.
    RecordText("OnGameListFailed", 0, second);
    if (category)
        m_log->back().categories.push_back(*category);
}

void CRecordingWnd::OnPluginListReply(UINT_PTR first, UINT_PTR second)
{
    std::unique_ptr<std::wstring> categoryId(reinterpret_cast<std::wstring*>(first));
    // The category id goes into text, so this entry's text is an id rather than an error message.
    RecordItemList("OnPluginListReply", second, &ReceivedCall::plugins).text = *categoryId;
}

void CRecordingWnd::OnPluginListFailed(UINT_PTR first, UINT_PTR second)
{
    std::unique_ptr<std::wstring> categoryId(reinterpret_cast<std::wstring*>(first));
    RecordText("OnPluginListFailed", 0, second);
    // On failure the id goes into itemId instead, because text already holds the error message.
    if (categoryId)
        m_log->back().itemId = *categoryId;
}

void CRecordingWnd::OnJiasuqiListReply(UINT_PTR first, UINT_PTR second)
{
    // Unlike the game and plugin lists, this list comes in first, and second is kept as a number.
    RecordItemList("OnJiasuqiListReply", first, &ReceivedCall::programs).second = second;
}

void CRecordingWnd::OnJiasuqiListFailed(UINT_PTR first, UINT_PTR second)
{
    RecordText("OnJiasuqiListFailed", first, second);
}

void CRecordingWnd::RecordPicture(const char* handler, UINT_PTR first, UINT_PTR index, const std::wstring& localIcon)
{
    // second is the record's index in the batch and text is its local picture path as read when
    // the call runs.
    ReceivedCall& call = Record(handler, first);
    call.second = index;
    call.text = localIcon;
}

void CRecordingWnd::OnPluginIconReady(UINT_PTR first, UINT_PTR second)
{
    RecordPicture("OnPluginIconReady", first, second, BatchRecord<PluginInfo>(first, second).local_icon);
}

void CRecordingWnd::OnGameIconReady(UINT_PTR first, UINT_PTR second)
{
    RecordPicture("OnGameIconReady", first, second, BatchRecord<GameInfo>(first, second).local_icon);
}

void CRecordingWnd::OnJiasuqiIconReady(UINT_PTR first, UINT_PTR second)
{
    RecordPicture("OnJiasuqiIconReady", first, second, BatchRecord<JiasuqiInfo>(first, second).local_icon);
}

void CRecordingWnd::OnMyGameIconReady(UINT_PTR first, UINT_PTR second)
{
    // The whole record is copied too, so a test can check its other fields as they stood when its
    // picture was ready.
    const CategoryInfo& record = BatchRecord<CategoryInfo>(first, second);
    RecordPicture("OnMyGameIconReady", first, second, record.local_icon);
    m_log->back().categories.push_back(record);
}

void CRecordingWnd::OnAllGamesTileImageReady(UINT_PTR first, UINT_PTR second)
{
    // Here first is a holder whose list member is the deque; the entry records the holder's
    // address as first, not the deque's.
    const auto* batch = reinterpret_cast<OwnedListRef<CategoryInfo>*>(first);
    const CategoryInfo& record = BatchRecord<CategoryInfo>(reinterpret_cast<UINT_PTR>(batch->list), second);
    RecordPicture("OnAllGamesTileImageReady", first, second, record.local_icon);
    m_log->back().categories.push_back(record);
}
