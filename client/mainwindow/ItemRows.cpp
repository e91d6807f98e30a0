/*
 * Builds the fixed-size rows of the game, plug-in and accelerator lists and formats byte counts
 * for their size column. Each row is a container whose children float at fixed places taken from
 * its kind's geometry. The row's tag is the item's record and, except on accelerator rows, its
 * user data is the item's id. BuildItemRow adds the children in one fixed order, and RowChildOf
 * fetches a child by its index in that order, so reordering or inserting an addition shifts what
 * every RowChild value reaches.
 */
#include "mainwindow/ItemRows.h"

#include <cwchar>
#include <iterator>

#include "controls/ButtonUI.h"
#include "controls/LabelUI.h"

using namespace CalUI;

namespace {

constexpr DWORD kMainTextColour = 0xFFFFFFFF;
constexpr DWORD kSecondaryTextColour = 0xFFA1A1A1;
constexpr DWORD kSpeedColour = 0xFF43CF7C;
constexpr int kDetailFont = 2;
// Every row is this tall, and the progress bar spans the full height.
constexpr int kRowHeight = 64;

// The places of the children that move with the row's width: game and
// plug-in rows are 840 wide, accelerator rows 1040.
struct RowGeometry
{
    // The row's fixed width, which RowWidth also reports.
    int width;
    // Each RECT is left, top, right, bottom inside the row; the download and view buttons share
    // the download place.
    RECT name, detail, speed, size, status, download, cancel;
};

// Game and plug-in rows differ only in the status label's place. Accelerator rows widen the name
// and detail by 200 and move the columns to their right. A kind other than plug-in or accelerator
// falls through to the game layout.
const RowGeometry& GeometryOf(RowKind kind)
{
    static const RowGeometry game = {840,
                                     {76, 12, 476, 32},
                                     {76, 32, 476, 52},
                                     {497, 22, 557, 42},
                                     {575, 22, 675, 42},
                                     {683, 22, 754, 42},
                                     {759, 20, 826, 44},
                                     {779, 20, 803, 44}};
    static const RowGeometry plugin = {840,
                                       {76, 12, 476, 32},
                                       {76, 32, 476, 52},
                                       {497, 22, 557, 42},
                                       {575, 22, 675, 42},
                                       {680, 22, 764, 42},
                                       {759, 20, 826, 44},
                                       {779, 20, 803, 44}};
    static const RowGeometry jiasuqi = {1040,
                                        {76, 12, 676, 32},
                                        {76, 32, 676, 52},
                                        {697, 22, 757, 42},
                                        {765, 22, 875, 42},
                                        {890, 22, 954, 42},
                                        {959, 20, 1026, 44},
                                        {979, 20, 1003, 44}};
    switch (kind) {
    case RowKind::kPlugin:
        return plugin;
    case RowKind::kJiasuqi:
        return jiasuqi;
    case RowKind::kGame:
        break;
    }
    return game;
}

// Float children keep their place through the container's layouts.
template <class Control>
Control* AddFloat(CContainerUI& row, Control* control, const RECT& place)
{
    control->SetFloat(true);
    control->SetFixedXY({place.left, place.top});
    // Size comes from the RECT: {76, 12, 476, 32} gives a 400 by 20 control at (76, 12).
    control->SetFixedWidth(place.right - place.left);
    control->SetFixedHeight(place.bottom - place.top);
    row.Add(control);
    return control;
}

CLabelUI* AddLabel(CContainerUI& row, const RECT& place, DWORD colour, LPCWSTR text, bool smallFont)
{
    CLabelUI* label = AddFloat(row, new CLabelUI, place);
    label->SetTextColor(colour);
    // The detail, speed, size and status labels take the smaller font; only the name keeps the
    // default.
    if (smallFont)
        label->SetFont(kDetailFont);
    label->SetLiteralText(text);
    return label;
}

CButtonUI* AddImageButton(CContainerUI& row, const RECT& place, LPCWSTR name, LPCWSTR text, LPCWSTR normal, LPCWSTR hot)
{
    CButtonUI* button = AddFloat(row, new CButtonUI, place);
    button->SetName(name);
    button->SetAttribute(L"align", L"left");
    button->SetTextColor(kMainTextColour);
    // The text starts 27 pixels in from the button's left edge.
    button->SetTextPadding({27, 0, 0, 0});
    button->SetLiteralText(text);
    button->SetNormalImage(normal);
    button->SetHotImage(hot);
    return button;
}

}  // namespace

int RowWidth(RowKind kind) { return GeometryOf(kind).width; }

// kGame and any unlisted kind get the game names; the same fallback holds in the two functions
// below.
LPCWSTR DownloadButtonName(RowKind kind)
{
    switch (kind) {
    case RowKind::kPlugin:
        return L"plugin_download_btn";
    case RowKind::kJiasuqi:
        return L"jiasuqi_download_btn";
    case RowKind::kGame:
        break;
    }
    return L"game_download_btn";
}

LPCWSTR CancelButtonName(RowKind kind)
{
    switch (kind) {
    case RowKind::kPlugin:
        return L"plugin_canceldownload_btn";
    case RowKind::kJiasuqi:
        return L"jiasuqi_canceldownload_btn";
    case RowKind::kGame:
        break;
    }
    return L"game_canceldownload_btn";
}

LPCWSTR ViewButtonName(RowKind kind)
{
    switch (kind) {
    case RowKind::kPlugin:
        return L"plugin_unintall_btn";
    case RowKind::kJiasuqi:
        return L"jiasuqi_unintall_btn";
    case RowKind::kGame:
        break;
    }
    return L"game_unintall_btn";
}

CContainerUI* BuildItemRow(RowKind kind, const ItemRowFace& face)
{
    const RowGeometry& at = GeometryOf(kind);
    auto* row = new CContainerUI;
    row->SetFixedWidth(at.width);
    row->SetFixedHeight(kRowHeight);
    // The row's tag is the item's record; accelerator rows get no user data, while the others get
    // the id's text.
    row->SetTag(face.record);
    if (kind != RowKind::kJiasuqi)
        row->SetUserData(face.id.c_str());

    // An empty 40 by 40 control at (20, 12) takes the first child slot.
    AddFloat(*row, new CControlUI, {20, 12, 60, 52});
    AddLabel(*row, at.name, kMainTextColour, face.name.c_str(), false);
    CLabelUI* detail = AddLabel(*row, at.detail, kSecondaryTextColour, face.detail.c_str(), true);
    detail->SetLiteralToolTip(face.detail.c_str());
    detail->SetAttribute(L"endellipsis", L"true");
    // The speed label starts empty and hidden.
    AddLabel(*row, at.speed, kSpeedColour, L"", true)->SetVisible(false);
    AddLabel(*row, at.size, kMainTextColour, SizeTextOf(face.size).c_str(), true);
    CLabelUI* status = AddLabel(*row, at.status, kMainTextColour, face.installed ? L"已安装" : L"", true);
    status->SetVisible(face.installed);

    CButtonUI* download =
        AddImageButton(*row, at.download, DownloadButtonName(kind), kind == RowKind::kPlugin ? L"安装" : L"下载",
                       L"img/download.png", L"img/download_hot.png");
    // The download and view buttons share one place and face.installed picks between them, so
    // exactly one of the two is visible, and the status label shows only alongside view.
    download->SetVisible(!face.installed);

    // The progress bar starts hidden with zero width over the full row height.
    CControlUI* bar = AddFloat(*row, new CControlUI, {0, 0, 0, kRowHeight});
    bar->SetBkImage(L"img/process.png");
    bar->SetVisible(false);

    // The cancel button lies inside the download button's place and starts hidden.
    CButtonUI* cancel = AddFloat(*row, new CButtonUI, at.cancel);
    cancel->SetName(CancelButtonName(kind));
    cancel->SetToolTip(L"取消下载");
    cancel->SetBkImage(L"img/cancel.png");
    cancel->SetVisible(false);

    CButtonUI* view =
        AddImageButton(*row, at.download, ViewButtonName(kind), kind == RowKind::kJiasuqi ? L"卸载" : L"查看",
                       L"img/view.png", L"img/view_hot.png");
    view->SetVisible(face.installed);
    return row;
}

CControlUI* RowChildOf(CControlUI* row, RowChild child)
{
    // A null row, or a control without the container interface, gives null.
    auto* container = row != nullptr ? static_cast<CContainerUI*>(row->GetInterface(L"Container")) : nullptr;
    return container != nullptr ? container->GetItemAt(static_cast<int>(child)) : nullptr;
}

std::wstring SizeText(int64_t bytes)
{
    // Nothing is smaller than nothing: a negative count would wrap below.
    const int64_t kb = bytes > 0 ? bytes / 1024 : 0;
    // Megabytes come from the truncated kilobytes: 5,000,000 bytes is 4882 KB and 4 MB, so it
    // prints "4882KB".
    const uint64_t mb = static_cast<uint64_t>(kb) / 1024;
    const double gb = static_cast<double>(mb) / 1024.0;
    wchar_t text[256] = {};
    // Gigabytes show only above 2.0: 2048 MB prints "2048MB" and 3072 MB prints "3.00GB".
    // Megabytes show from 11 MB up; anything smaller shows in KB.
    if (gb > 2.0)
        std::swprintf(text, std::size(text), L"%.02fGB", gb);
    else if (mb > 10)
        std::swprintf(text, std::size(text), L"%lluMB", static_cast<unsigned long long>(mb));
    else
        std::swprintf(text, std::size(text), L"%lldKB", static_cast<long long>(kb));
    return text;
}

// Text with no leading digits reads as 0 and prints "0KB"; a negative value also prints "0KB".
std::wstring SizeTextOf(const std::wstring& decimalBytes)
{
    // wcstoll saturates instead of overflowing and stops at the first
    // character that is no digit, as the list's texts need.
    return SizeText(std::wcstoll(decimalBytes.c_str(), nullptr, 10));
}

// Same null rule as RowChildOf: null for a null control or for one without the container
// interface.
CContainerUI* AsContainer(CControlUI* control)
{
    return control != nullptr ? static_cast<CContainerUI*>(control->GetInterface(L"Container")) : nullptr;
}
