/*
 * Builds a RowLook for each state a row can show and applies it to that row's child controls. Each
 * factory fills a layout with speed, size and status texts. The running look also derives a
 * percentage, a speed text, a done/total size and a bar width from the progress figures.
 * ApplyRowLook then maps the layout to one visibility per child through VisibilityOf, where -1
 * leaves the child as it is, 0 hides it and 1 shows it. It also sets the texts, the bar's width
 * and the cancel button's tag.
 */
#include "mainwindow/RowLooks.h"

#include <algorithm>
#include <cwchar>
#include <iterator>

using namespace CalUI;

namespace {

constexpr int kResetBarWidth = 5;

// The fields are in child order: speed, size, status, download, bar, cancel and view. busy picks
// the row background: 1 sets kBusyRowColour, 0 sets no colour and -1 leaves it unchanged.
struct Visibility
{
    // -1 leaves the control (the background: its colour) as it is.
    int speed, size, status, download, bar, cancel, view;
    int busy;
};

// Only kRunning reads ownsButtons. A row that owns its buttons has download and view hidden (0);
// otherwise both are left as they are (-1).
Visibility VisibilityOf(const RowLook& look)
{
    const int buttons = look.ownsButtons ? 0 : -1;
    switch (look.layout) {
    case RowLayout::kQueued:
        return {1, -1, 1, 0, 1, 1, -1, 1};
    case RowLayout::kRunning:
        return {1, 1, 1, buttons, 1, 1, buttons, 1};
    case RowLayout::kWaiting:
        return {1, -1, 1, -1, 1, 1, -1, 1};
    case RowLayout::kFailed:
        return {0, -1, 1, 1, 0, 0, -1, 0};
    case RowLayout::kInstalled:
        return {0, 1, 1, 0, 0, 0, 1, 0};
    case RowLayout::kCancelled:
        return {0, -1, 0, 1, 0, 0, 0, 0};
    case RowLayout::kInstallNotDetected:
        return {0, 1, 0, 1, 0, 0, -1, 0};
    case RowLayout::kRemoving:
        return {-1, -1, 1, 0, 0, 0, 0, -1};
    case RowLayout::kUninstallerRunning:
        return {-1, 1, 1, 0, 0, 0, 1, -1};
    case RowLayout::kRemoved:
        return {-1, -1, 1, 1, 0, 0, 0, -1};
    case RowLayout::kProgramRemoved:
        return {0, -1, 1, 1, 0, 0, 0, 0};
    }
    // A layout outside the switch leaves every child and the background untouched.
    return {-1, -1, -1, -1, -1, -1, -1, -1};
}

// A missing child or a negative visibility changes nothing.
void Show(CControlUI* control, int visible)
{
    if (control != nullptr && visible >= 0)
        control->SetVisible(visible != 0);
}

void SetText(CControlUI* control, const std::wstring& text)
{
    if (control != nullptr)
        control->SetLiteralText(text.c_str());
}

// Sets only the layout and the three texts; barWidth, the cancel tag and ownsButtons keep their
// defaults.
RowLook Fixed(RowLayout layout, const wchar_t* speed, const std::wstring& size, const std::wstring& status)
{
    RowLook look;
    look.layout = layout;
    look.speed = speed;
    look.size = size;
    look.status = status;
    return look;
}

}  // namespace

// The only fixed look that sets the cancel child's tag, which it sets to threadId.
RowLook QueuedLook(UINT_PTR threadId)
{
    RowLook look = Fixed(RowLayout::kQueued, L"等待", L"", L"等待开始");
    look.cancelTag = threadId;
    look.setsCancelTag = true;
    return look;
}

// The same text serves as both speed and status.
RowLook WaitingLook(const std::wstring& text) { return Fixed(RowLayout::kWaiting, text.c_str(), L"", text); }
RowLook FailedLook(const std::wstring& text) { return Fixed(RowLayout::kFailed, L"等待", L"", text); }
RowLook InstalledLook(const std::wstring& sizeText)
{
    return Fixed(RowLayout::kInstalled, L"安装成功", sizeText, L"已安装");
}
RowLook LauncherInstalledLook(const std::wstring& sizeText)
{
    return Fixed(RowLayout::kInstalled, L"", sizeText, L"安装成功");
}
RowLook CancelledLook(const std::wstring& sizeText)
{
    return Fixed(RowLayout::kCancelled, L"等待", sizeText, L"已取消");
}
RowLook InstallNotDetectedLook(const std::wstring& sizeText)
{
    return Fixed(RowLayout::kInstallNotDetected, L"等待", sizeText, L"取消安装");
}
RowLook RemovingLook() { return Fixed(RowLayout::kRemoving, L"", L"", L"等待卸载"); }
RowLook UninstallerRunningLook(const std::wstring& sizeText)
{
    return Fixed(RowLayout::kUninstallerRunning, L"", sizeText, L"等待卸载");
}
RowLook RemovedLook() { return Fixed(RowLayout::kRemoved, L"", L"", L"已卸载"); }
RowLook ProgramRemovedLook() { return Fixed(RowLayout::kProgramRemoved, L"等待", L"", L"已卸载"); }

// A total of 0 gives 0, and a done count past the total is capped at 1.0; done 5 of 4 gives 1.0.
double ShareDone(uint64_t done, uint64_t total)
{
    if (total == 0)
        return 0.0;
    return std::min(1.0, static_cast<double>(done) / static_cast<double>(total));
}

// Up to 2048 the speed is printed as whole KB/S. Above that it is divided by 1024 and printed with
// two decimals: 3072 becomes "3.00 M/S".
std::wstring SpeedText(uint32_t speedKb)
{
    wchar_t text[64] = {};
    if (speedKb <= 2048)
        std::swprintf(text, std::size(text), L"%lu KB/S", static_cast<unsigned long>(speedKb));
    else
        std::swprintf(text, std::size(text), L"%.2f M/S", speedKb / 1024.0);
    return text;
}

// The product comes before the division: a share rounded first (a third of 3 GB) can fall
// a hair below its exact value, and the 32-bit build's x87 arithmetic then
// truncates the bar a pixel short.
int BarWidth(int rowWidth, uint64_t done, uint64_t total)
{
    // A total of 0 gives an empty bar and done at or past the total gives the full row. Otherwise,
    // with rowWidth 300, done 1 GB and total 3 GB, 300×1 GB÷3 GB gives exactly 100.
    if (total == 0)
        return 0;
    if (done >= total)
        return rowWidth;
    return static_cast<int>(static_cast<double>(rowWidth) * static_cast<double>(done) / static_cast<double>(total));
}

RowLook RunningLook(RowKind kind, const wchar_t* stageFormat, const ProgressFigures& figures, int rowWidth,
                    UINT_PTR threadId)
{
    const double share = ShareDone(figures.done, figures.total);
    wchar_t status[64] = {};
    // stageFormat receives the percentage as its single double argument, and the text is cut to 63
    // characters.
    std::swprintf(status, std::size(status), stageFormat, share * 100.0);
    RowLook look;
    look.layout = RowLayout::kRunning;
    look.speed = SpeedText(figures.speedKb);
    // Both figures are clamped to INT64_MAX before the signed conversion, so a value above it does
    // not turn negative.
    look.size = SizeText(static_cast<int64_t>(std::min<uint64_t>(figures.done, INT64_MAX))) + L"/" +
                SizeText(static_cast<int64_t>(std::min<uint64_t>(figures.total, INT64_MAX)));
    look.status = status;
    look.barWidth = BarWidth(rowWidth, figures.done, figures.total);
    // Jiasuqi rows do not own their buttons, so their download and view children are left alone
    // and their cancel tag is not overwritten.
    look.ownsButtons = kind != RowKind::kJiasuqi;
    look.cancelTag = threadId;
    look.setsCancelTag = look.ownsButtons;
    return look;
}

void ApplyRowLook(CControlUI* row, const RowLook& look)
{
    if (row == nullptr)
        return;
    // A null row is skipped before this point, so every child lookup below has a row.
    const Visibility shown = VisibilityOf(look);
    if (shown.busy >= 0)
        row->SetBkColor(shown.busy != 0 ? kBusyRowColour : 0);

    CControlUI* speed = RowChildOf(row, RowChild::kSpeed);
    // An empty speed or size keeps the child's previous text, whereas status is always written,
    // even when empty.
    if (!look.speed.empty())
        SetText(speed, look.speed);
    Show(speed, shown.speed);
    CControlUI* size = RowChildOf(row, RowChild::kSize);
    if (!look.size.empty())
        SetText(size, look.size);
    Show(size, shown.size);
    CControlUI* status = RowChildOf(row, RowChild::kStatus);
    SetText(status, look.status);
    Show(status, shown.status);
    Show(RowChildOf(row, RowChild::kDownload), shown.download);

    if (CControlUI* bar = RowChildOf(row, RowChild::kBar)) {
        // Outside kRunning the bar shrinks back to kResetBarWidth pixels. Its height always
        // follows the row's fixed height.
        const int width = look.layout == RowLayout::kRunning ? look.barWidth : kResetBarWidth;
        bar->SetPos({0, 0, width, row->GetFixedHeight()}, true);
        Show(bar, shown.bar);
    }
    CControlUI* cancel = RowChildOf(row, RowChild::kCancel);
    if (cancel != nullptr && look.setsCancelTag)
        cancel->SetTag(look.cancelTag);
    Show(cancel, shown.cancel);
    Show(RowChildOf(row, RowChild::kView), shown.view);
}
