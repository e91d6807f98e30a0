// Cached pictures let go: the window's image table keeps every picture drawn
// by name, so the pictures of the web service's lists (game pages, tiles,
// navigation entries, row icons) go once nothing on screen shows them, or a
// long session would keep every one it ever showed. The skin's own pictures,
// the defaults among them, stay: they are few and many controls share them.

#include "mainwindow/MainWnd.h"

#include "services/AppFolder.h"

using namespace CalUI;

void CMainWnd::LetGoPictures(const std::vector<std::wstring>& paths)
{
    const std::wstring cache = g_appFolder + L"cache\\";
    for (const std::wstring& path : paths) {
        if (path.compare(0, cache.size(), cache) == 0 && !IsPictureShown(path))
            m_manager.RemoveImage(path.c_str());
    }
}

// A batch still held may have a record whose control waits for its picture:
// it counts as shown, which at worst keeps a picture until the next release.
bool CMainWnd::IsPictureShown(const std::wstring& path)
{
    for (LPCWSTR name : {L"root", L"game_pic", L"game_ads_btn"}) {
        const CControlUI* control = m_manager.FindControl(name);
        if (control != nullptr && path == control->GetBkImage().GetData())
            return true;
    }
    for (const auto& added : m_addedMyGames) {
        if (RecordShowsPicture(*added, path))
            return true;
    }
    return m_tileBatches.ShowsPicture(path) || m_myGameBatches.ShowsPicture(path) || m_gameIcons.ShowsPicture(path) ||
           m_pluginIcons.ShowsPicture(path) || m_jiasuqiIcons.ShowsPicture(path);
}
