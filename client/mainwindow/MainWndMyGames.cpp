// The user's own categories at the left edge: the narrow panel's icons, the
// wide panel's entries that open a game page, and the add entries.

#include "mainwindow/MainWnd.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "services/CatalogueWorkers.h"
#include "services/ImageCache.h"

#include "controls/ButtonUI.h"
#include "controls/OptionUI.h"
#include "core/ContainerUI.h"
#include "dialogs/MsgBoxWnd.h"

using namespace CalUI;

namespace {

constexpr WCHAR kNarrowList[] = L"mygamelist";
constexpr WCHAR kWideList[] = L"mygamelist_expand";
constexpr WCHAR kEntryHotImage[] = L"img/ellipseh.png";
constexpr DWORD kWideEntryColour = 0xFFA1A1A1;
constexpr int kNarrowEntrySize = 30;
constexpr int kWideEntryWidth = 195;
constexpr int kWideEntryHeight = 40;

const CategoryInfo* CategoryOf(CControlUI* entry) { return reinterpret_cast<const CategoryInfo*>(entry->GetTag()); }

// The wide entries share this look, the add entry included.
void SetWideEntryLook(CButtonUI* entry)
{
    entry->SetTextColor(kWideEntryColour);
    entry->SetAttribute(L"align", L"left");
    entry->SetAttribute(L"textpadding", L"50,0,10,0");
    entry->SetFixedWidth(kWideEntryWidth);
    entry->SetFixedHeight(kWideEntryHeight);
}

CButtonUI* NewNarrowEntry(LPCWSTR name)
{
    auto* entry = new CButtonUI;
    entry->SetName(name);
    entry->SetFixedWidth(kNarrowEntrySize);
    entry->SetFixedHeight(kNarrowEntrySize);
    return entry;
}

// The icon's path goes quoted, as the value of "file", which has no escape:
// a path that holds a quote (the program's folder may) would end the value
// early, so the entry shows the default icon instead.
std::wstring ForeImageOf(const std::wstring& icon)
{
    const std::wstring file = icon.find(L'\'') == std::wstring::npos ? icon : CSessionData::GetDefaultCategoryIcon();
    return L"file='" + file + L"' dest='10,5,40,35'";
}

}  // namespace

void CMainWnd::OnMyGamesReply(UINT_PTR categories, UINT_PTR)
{
    const std::unique_ptr<OwnCategories> own(reinterpret_cast<OwnCategories*>(categories));
    auto* narrow = static_cast<CContainerUI*>(m_manager.FindControl(kNarrowList));
    auto* wide = static_cast<CContainerUI*>(m_manager.FindControl(kWideList));
    if (!own || narrow == nullptr || wide == nullptr || m_myGameBatches.IsLoading())
        return;
    switch (own->reading) {
    case ListReading::kEmpty:
        return ClearMyGames();
    case ListReading::kUnreadable:
        ShowMsgBox(m_hWnd, L"数据错误", L"我的游戏分类列表解析异常！", MsgBoxButtons::Ok, L"确定", L"取消");
        return;
    case ListReading::kRead:
        return RebuildMyGames(own->categories.release());
    }
}

void CMainWnd::ClearMyGames()
{
    DropPlacement(Placement::kOwnCategories);
    m_myGameIcons.ForgetAll();
    m_myGameEntries.ForgetAll();
    // The add entries are always last.
    for (LPCWSTR name : {kNarrowList, kWideList}) {
        if (auto* list = static_cast<CContainerUI*>(m_manager.FindControl(name))) {
            while (list->GetCount() > 1)
                list->RemoveAt(0);
        }
    }
    m_addedMyGames.clear();
}

void CMainWnd::RebuildMyGames(CategoryList* categories)
{
    std::unique_ptr<CategoryList> list(categories);
    auto* narrow = static_cast<CContainerUI*>(m_manager.FindControl(kNarrowList));
    auto* wide = static_cast<CContainerUI*>(m_manager.FindControl(kWideList));
    m_myGameIcons.ForgetAll();
    m_myGameEntries.ForgetAll();
    narrow->RemoveAll();
    wide->RemoveAll();
    // An added category lives as long as its entries: the new list shows
    // the user's categories in the service's order, added ones included.
    // A list asked for before an add (the sign-in's, still on its way when
    // the user added) lacks it: the add the service confirmed stays first,
    // where it was.
    std::vector<std::unique_ptr<CategoryInfo>> added = std::move(m_addedMyGames);
    m_addedMyGames.clear();
    std::erase_if(added, [&list](const std::unique_ptr<CategoryInfo>& category) {
        return std::any_of(list->begin(), list->end(), [&category](const CategoryInfo* listed) {
            return listed->category_id == category->category_id;
        });
    });
    m_myGameBatches.ReleaseFinished();
    AddMyGameAddEntries();
    for (std::unique_ptr<CategoryInfo>& category : added) {
        InsertMyGameEntries(category.get(), 0);
        SetMyGameIcons(category.get());
        m_addedMyGames.push_back(std::move(category));
    }
    if (list->empty())
        return;
    // The batch counts as loading from now on: a newer list waits for it.
    CategoryList* batch = list.release();
    m_myGameBatches.Add(batch);
    PendingPlacement placement;
    placement.count = batch->size();
    placement.placeOne = [this, batch](size_t index) { InsertMyGameEntries((*batch)[index], -1); };
    placement.placedAll = [this, batch] { StartMyGameIcons(batch); };
    placement.dropped = [this, batch] { m_myGameBatches.FinishUnwalked(batch); };
    PlaceInSteps(Placement::kOwnCategories, std::move(placement));
}

void CMainWnd::StartMyGameIcons(CategoryList* batch)
{
    if (m_threads.StartThread(&CacheMyGameImagesThread<g_mainWnd>, batch) == 0) {
        m_myGameBatches.FinishNewest();
        ApplyPendingPagePictures(batch);
    }
}

void CMainWnd::InsertMyGameEntries(CategoryInfo* category, int index)
{
    const auto tag = reinterpret_cast<UINT_PTR>(category);
    CButtonUI* icon = NewNarrowEntry(L"user_game_category_btn");
    icon->SetLiteralToolTip(category->name.c_str());
    icon->SetTag(tag);

    auto* entry = new COptionUI;
    entry->SetName(L"mygamelist_btn");
    entry->SetGroup(L"mygamelist_group");
    const std::wstring text = category->name + category->server;
    entry->SetLiteralText(text.c_str());
    entry->SetLiteralToolTip(text.c_str());
    SetWideEntryLook(entry);
    entry->SetTag(tag);

    auto* narrow = static_cast<CContainerUI*>(m_manager.FindControl(kNarrowList));
    auto* wide = static_cast<CContainerUI*>(m_manager.FindControl(kWideList));
    // The add entries are always last.
    narrow->AddAt(icon, index < 0 ? narrow->GetCount() - 1 : index);
    wide->AddAt(entry, index < 0 ? wide->GetCount() - 1 : index);
    m_myGameIcons.Note(icon);
    m_myGameEntries.Note(entry);
}

void CMainWnd::AddMyGameAddEntries()
{
    CButtonUI* add = NewNarrowEntry(L"add_btn");
    add->SetNormalImage(L"img/gameadd.png");
    static_cast<CContainerUI*>(m_manager.FindControl(kNarrowList))->Add(add);

    auto* addWide = new CButtonUI;
    addWide->SetName(L"add_my_game");
    addWide->SetText(L"添加游戏");
    addWide->SetToolTip(L"点击然后选择要添加的游戏分类添加我的游戏");
    SetWideEntryLook(addWide);
    addWide->SetAttribute(L"foreimage", L"file='img/gameadd.png' dest='10,5,40,35'");
    addWide->SetHotImage(kEntryHotImage);
    static_cast<CContainerUI*>(m_manager.FindControl(kWideList))->Add(addWide);
}

// The first entry of each list that carries the category shows its icon.
void CMainWnd::SetMyGameIcons(CategoryInfo* category)
{
    NoteServerPicture(category->local_icon, CSessionData::GetDefaultCategoryIcon());
    if (auto* icon = static_cast<CButtonUI*>(m_myGameIcons.Find(category)))
        icon->SetNormalImage(category->local_icon.c_str());
    if (auto* entry = static_cast<COptionUI*>(m_myGameEntries.Find(category))) {
        entry->SetAttribute(L"foreimage", ForeImageOf(category->local_icon).c_str());
        entry->SetHotImage(kEntryHotImage);
        entry->SetSelectedImage(kEntryHotImage);
    }
}

void CMainWnd::OnMyGameIconReady(UINT_PTR list, UINT_PTR index)
{
    const auto* batch = reinterpret_cast<const CategoryList*>(list);
    if (!m_myGameBatches.Contains(batch) || index >= batch->size())
        return;
    SetMyGameIcons((*batch)[index]);
    if (m_myGameBatches.FinishIfLast(batch, index))
        ApplyPendingPagePictures(batch);
}

// A category the lists hold already (by id) is not listed twice; the record
// of a new one belongs to the window from now on.
void CMainWnd::OnAddMyGameReply(UINT_PTR category, UINT_PTR)
{
    std::unique_ptr<CategoryInfo> record(reinterpret_cast<CategoryInfo*>(category));
    if (!record || m_manager.FindControl(kNarrowList) == nullptr || m_manager.FindControl(kWideList) == nullptr ||
        MyGamesHoldId(record->category_id))
        return;
    InsertMyGameEntries(record.get(), 0);
    SetMyGameIcons(record.get());
    m_addedMyGames.push_back(std::move(record));
}

bool CMainWnd::MyGamesHoldId(const std::wstring& categoryId)
{
    auto* wide = static_cast<CContainerUI*>(m_manager.FindControl(kWideList));
    for (int i = 0; wide != nullptr && i < wide->GetCount(); ++i) {
        const CategoryInfo* held = CategoryOf(wide->GetItemAt(i));
        if (held != nullptr && held->category_id == categoryId)
            return true;
    }
    return false;
}

// The wide panel lies over the narrow one: it opens when the mouse comes
// over the narrow panel and closes when the mouse leaves the wide one.
void CMainWnd::OnMouseEnter(const NotifyMsg& msg)
{
    if (!IsNotifyFrom(msg, L"small_nav_layout"))
        return;
    if (CControlUI* panel = m_manager.FindControl(L"expand_nav_layout"))
        panel->SetVisible(true);
}

void CMainWnd::OnMouseLeave(const NotifyMsg& msg)
{
    if (!IsNotifyFrom(msg, L"expand_nav_layout"))
        return;
    if (CControlUI* panel = m_manager.FindControl(L"expand_nav_layout"))
        panel->SetVisible(false);
}
