// Cached pictures let go: the window's image table keeps every picture drawn
// by name, so the pictures of the web service's lists (game pages, tiles,
// navigation entries, row icons) go once nothing on screen shows them, or a
// long session would keep every one it ever showed. The skin's own pictures,
// the defaults among them, stay: they are few and many controls share them.

#include "mainwindow/MainWnd.h"

#include "services/AppFolder.h"
#include "services/SessionData.h"

#include "core/ContainerUI.h"
#include "core/ImageDrawInfo.h"

using namespace CalUI;

namespace {

// The picture that an image attribute names, as the table keeps it.
std::wstring ImageNameOf(const CUIString& attributeText)
{
    ImageDrawInfo record;
    record.attributeText = attributeText;
    record.Parse();
    return record.imageName.GetData();
}

// The parts of the items of the container that show their pictures.
using PicturePart = CControlUI* (*)(CControlUI* item);

CControlUI* TilePicture(CControlUI* tile)
{
    CContainerUI* parts = AsContainer(tile);
    return parts != nullptr && parts->GetCount() > 0 ? parts->GetItemAt(0) : nullptr;
}

CControlUI* RowIcon(CControlUI* row) { return RowChildOf(row, RowChild::kIcon); }

// The picture of each item of the container, shown on the item's part.
void AddPicturesOfItems(CWindowManagerUI& manager, LPCWSTR containerName, std::set<std::wstring>& shown,
                        PicturePart pictureOf)
{
    CContainerUI* items = AsContainer(manager.FindControl(containerName));
    for (int i = 0; items != nullptr && i < items->GetCount(); ++i) {
        if (const CControlUI* part = pictureOf(items->GetItemAt(i)))
            shown.insert(ImageNameOf(part->GetBkImage()));
    }
}

void ShowDefaultWhereNone(CWindowManagerUI& manager, LPCWSTR containerName, PicturePart pictureOf,
                          const std::wstring& defaultPath)
{
    CContainerUI* items = AsContainer(manager.FindControl(containerName));
    for (int i = 0; items != nullptr && i < items->GetCount(); ++i) {
        CControlUI* part = pictureOf(items->GetItemAt(i));
        if (part != nullptr && part->GetBkImage().IsEmpty())
            part->SetBkImage(defaultPath.c_str());
    }
}

}  // namespace

void CMainWnd::StopWaitingForPictures(WaitMode mode)
{
    if (mode == WaitMode::AllGames) {
        if (!m_tileBatches.IsLoading())
            return;
        m_tileBatches.RetireUnfinished();
        ShowDefaultWhereNone(m_manager, L"all_game_tilelayout", &TilePicture,
                             CSessionData::GetDefaultCategoryBigIcon());
        EnableSearch();
        return;
    }
    m_gameIcons.RetireUnfinished();
    m_pluginIcons.RetireUnfinished();
    ShowDefaultWhereNone(m_manager, L"game_list", &RowIcon, CSessionData::GetDefaultGameIcon());
    ShowDefaultWhereNone(m_manager, L"plugin_list", &RowIcon, CSessionData::GetDefaultPluginIcon());
}

void CMainWnd::LetGoPictures(const std::vector<std::wstring>& paths)
{
    const std::wstring cache = g_appFolder + L"cache\\";
    std::set<std::wstring> shown;
    bool looked = false;
    for (const std::wstring& path : paths) {
        if (path.compare(0, cache.size(), cache) != 0)
            continue;
        if (!looked) {
            shown = ShownPictures();
            looked = true;
        }
        if (shown.count(path) == 0)
            m_manager.RemoveImage(path.c_str());
    }
}

// Read from the controls, not from the records: a batch still loading has
// records that its worker is writing.
std::set<std::wstring> CMainWnd::ShownPictures()
{
    std::set<std::wstring> shown;
    for (LPCWSTR name : {L"root", L"game_pic", L"game_ads_btn"}) {
        if (const CControlUI* control = m_manager.FindControl(name))
            shown.insert(ImageNameOf(control->GetBkImage()));
    }
    AddPicturesOfItems(m_manager, L"all_game_tilelayout", shown, &TilePicture);
    for (LPCWSTR list : {L"game_list", L"plugin_list", L"jiasuqi_list"})
        AddPicturesOfItems(m_manager, list, shown, &RowIcon);
    // The narrow entries show the same icons as these.
    CContainerUI* entries = AsContainer(m_manager.FindControl(L"mygamelist_expand"));
    for (int i = 0; entries != nullptr && i < entries->GetCount(); ++i)
        shown.insert(ImageNameOf(entries->GetItemAt(i)->GetForeImage()));
    return shown;
}
