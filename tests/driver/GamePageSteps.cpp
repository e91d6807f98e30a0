/*
 * Test helpers that drive the client's main window. Row geometry comes from building a throwaway
 * item row and reading its fixed sizes; GamePageSteps offsets that geometry by the driver's item
 * rectangles to click row children or to read status labels as light pixels. Config.ini values are
 * read and whole sections removed through the Win32 private-profile calls on the session's config
 * path. Opening a category page follows a fixed order: wait for the categories reply, click the
 * matching tile, wait for the games and plugins requests, then wait for the lit title and a
 * steadily enabled window.
 */
#include "GamePageSteps.h"

#include <gtest/gtest.h>

#include <utility>

#include "DemoService.h"
#include "RefService.h"
#include "ServiceLists.h"
#include "mainwindow/ItemConfig.h"
#include "services/FileUtil.h"
#include "services/SessionData.h"

namespace {

// More than any field the folder window proposes holds.
constexpr int kFieldClearingKeys = 120;

SIZE RowSize(RowKind kind)
{
    // A row is built here only to read its fixed width and height.
    const RowPtr row(BuildItemRow(kind, ItemRowFace()));
    return SIZE{row->GetFixedWidth(), row->GetFixedHeight()};
}

}  // namespace

RECT RowPart(RowKind kind, RowChild child)
{
    const RowPtr row(BuildItemRow(kind, ItemRowFace()));
    const CalUI::CControlUI* part = RowChildOf(row.get(), child);
    const SIZE at = part->GetFixedXY();
    // Converts position and size to edges: a child at (10,4) that is 30 wide and 20 high gives
    // {10,4,40,24}.
    return RECT{at.cx, at.cy, at.cx + part->GetFixedWidth(), at.cy + part->GetFixedHeight()};
}

std::wstring ConfigValue(const std::wstring& section, LPCWSTR key)
{
    wchar_t value[512] = {};
    // Values longer than 511 characters are cut to fit the buffer, and a missing key yields the
    // empty default.
    GetPrivateProfileStringW(section.c_str(), key, L"", value, 512, g_sessionData.GetConfigIniPath().c_str());
    return value;
}

std::vector<Json::Value> Downloads(const std::string& path)
{
    std::vector<Json::Value> gets;
    for (const Json::Value& entry : RefService::Journal(path)) {
        // Only GET entries are kept, so HEAD size probes to the same path are not counted as
        // downloads.
        if (entry["method"].asString() == "GET")
            gets.push_back(entry);
    }
    return gets;
}

void WaitForFileSize(const std::wstring& file, const std::string& what, const std::function<bool(int64_t)>& done,
                     DWORD limitMs)
{
    WaitUntil(
        what, [&] { return done(GetLocalFileSize(file)); }, limitMs);
}

void WaitUntilEnabled(HWND main, const std::string& what)
{
    WaitUntilSteady(
        what + ", no overlay over it", [main] { return IsWindowEnabled(main) != FALSE; }, kPageSteadyMs, kWaitLimitMs);
}

OwnSections::OwnSections(std::vector<std::wstring> sections) : m_sections(std::move(sections)) { Remove(); }

OwnSections::~OwnSections() { Remove(); }

void OwnSections::Remove() const
{
    for (const std::wstring& section : m_sections) {
        // A null key deletes the whole section, and the next call drops that section's entry from
        // the removal notes.
        WritePrivateProfileStringW(section.c_str(), nullptr, nullptr, g_sessionData.GetConfigIniPath().c_str());
        WritePrivateProfileStringW(kRemovalNotesSection, section.c_str(), nullptr,
                                   g_sessionData.GetConfigIniPath().c_str());
    }
}

ItemSpot GamePageSteps::Row(RowKind kind, LPCWSTR list, int index, int count)
{
    ItemSpot spot;
    spot.container = list;
    spot.index = index;
    spot.count = count;
    spot.size = RowSize(kind);
    return spot;
}

void GamePageSteps::ClickRowChild(HWND main, RowKind kind, const ItemSpot& row, RowChild child)
{
    m_driver.ClickItem(main, L"main.xml", row, RowPart(kind, child));
}

bool GamePageSteps::StatusShown(HWND main, RowKind kind, const ItemSpot& row)
{
    RECT status = RowPart(kind, RowChild::kStatus);
    const RECT item = m_driver.ItemRect(L"main.xml", row);
    // RowPart is in the row's own coordinates, so it is moved by the item's top-left corner before
    // pixels are counted.
    OffsetRect(&status, item.left, item.top);
    return m_driver.CountLightPixels(main, status) > 10;
}

void GamePageSteps::ReplaceField(HWND window, LPCWSTR skinFile, LPCWSTR field, const std::wstring& text)
{
    m_driver.ClickControl(window, skinFile, field);
    m_driver.PressKey(window, VK_END);
    // Backspaces from the end clear at most kFieldClearingKeys characters, so a longer text would
    // leave part of itself behind.
    for (int i = 0; i < kFieldClearingKeys; ++i)
        m_driver.PressKey(window, VK_BACK);
    m_driver.Type(window, text);
}

void GamePageSteps::ConfirmFolders(HWND folders, const std::wstring& download, const std::wstring& install)
{
    ReplaceField(folders, L"selpath.xml", L"download_path_edit", download);
    ReplaceField(folders, L"selpath.xml", L"install_path_edit", install);
    m_driver.ClickControl(folders, L"selpath.xml", L"ok_btn");
    m_driver.WaitForWindowGone(folders, "the folder window");
}

void GamePageSteps::OpenCategoryPage(HWND main, const char* name, unsigned timesOpened)
{
    const Json::Value categories = ListInReply(m_driver.WaitForJournal(kCategoriesPath));
    // A failed ASSERT here only returns from this helper, so the caller keeps running unless it
    // checks for a fatal failure.
    ASSERT_EQ(static_cast<int>(categories.size()), kDemoCategoryTiles);
    const int index = IndexOfName(categories, name);
    ASSERT_GE(index, 0);
    WaitUntilEnabled(main, "the tiles");
    m_driver.ClickTile(main, index, kDemoCategoryTiles);
    WaitForGamePage(main, categories[index]["category_id"].asString(), timesOpened);
}

void GamePageSteps::WaitForGamePage(HWND main, const std::string& categoryId, unsigned timesOpened)
{
    // The nth games request must carry the clicked category's id in its body.
    EXPECT_EQ(RefService::BodyValue(m_driver.WaitForJournal(kGamesPath, timesOpened), "category_id"), categoryId);
    m_driver.WaitForJournal(kPluginsPath, timesOpened);
    const RECT title = m_driver.ControlRect(L"main.xml", L"game_name_lab");
    WaitUntil(
        "the game page's title", [&] { return m_driver.CountLightPixels(main, title) > 20; }, kWaitLimitMs);
    WaitUntilEnabled(main, "the game page");
}
