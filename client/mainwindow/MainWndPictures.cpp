// The pictures of the web service's lists (game pages, tiles, navigation
// entries, row icons), files of the cache: the window's image table asks for
// them at the size they are drawn, the decoding worker makes them ready, and
// the table keeps the ones shown and, of the others, those drawn last within
// a count and a sum of bytes (CWindowManagerUI::kReadyImageLimit and
// kReadyImageHiddenBytes).
// They also go once nothing on screen shows them. The skin's own pictures,
// the defaults among them, stay: they are few and many controls share them.

#include "mainwindow/MainWnd.h"

#include "services/AppFolder.h"
#include "services/SessionData.h"

#include "core/ContainerUI.h"
#include "core/ImageDrawInfo.h"

#include <memory>
#include <utility>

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
        if (shown.count(path) == 0) {
            m_manager.RemoveImage(path.c_str());
            m_pictureDefaults.erase(path);
            m_failedPictures.erase({path, ReadyImageKind::kStill});
            m_failedPictures.erase({path, ReadyImageKind::kAnimation});
        }
    }
}

void CMainWnd::AskForPicture(LPCWSTR path, SIZE size, ReadyImageKind kind)
{
    if (!m_pictureQueue.Add(PictureRequest{path, size, kind}) ||
        m_threads.StartThread(&DecodePicturesThread<g_mainWnd>, &m_pictureQueue) != 0)
        return;
    // No worker: the pictures show their defaults. Not from here, in the
    // middle of a paint, but as the worker's outcome would come.
    for (PictureRequest& request : m_pictureQueue.WorkerNotStarted())
        QueueCall(this, &CMainWnd::OnPictureDecoded,
                  std::make_unique<DecodedPicture>(
                      DecodedPicture{request.path, request.kind, PictureOutcome::kFailed, nullptr}),
                  0);
}

void CMainWnd::NoteServerPicture(const std::wstring& path, const std::wstring& defaultPath)
{
    if (m_manager.IsReadyImageName(path.c_str()))
        m_pictureDefaults[path] = defaultPath;
}

void CMainWnd::OnPictureDecoded(UINT_PTR decoded, UINT_PTR)
{
    const std::unique_ptr<DecodedPicture> outcome(reinterpret_cast<DecodedPicture*>(decoded));
    if (!outcome)
        return;
    const LPCWSTR path = outcome->path.c_str();
    switch (outcome->outcome) {
    case PictureOutcome::kDecoded:
        m_manager.AddReadyImage(path, outcome->kind, std::move(outcome->picture));
        break;
    case PictureOutcome::kFailed: {
        const auto known = m_pictureDefaults.find(outcome->path);
        m_manager.AddReadyImageStandIn(path, outcome->kind,
                                       known != m_pictureDefaults.end() ? known->second.c_str()
                                                                        : CSessionData::GetDefaultGameIcon().c_str());
        m_failedPictures.insert({outcome->path, outcome->kind});
        ShowPageDefaultsFor(outcome->path, outcome->kind);
        break;
    }
    case PictureOutcome::kDropped:
        // Asked for again if a control still draws it.
        m_manager.AddReadyImage(path, outcome->kind, nullptr);
        break;
    }
    if (CControlUI* root = m_manager.GetRoot())
        root->Invalidate();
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
