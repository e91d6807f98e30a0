// The message box from the client's own skin archive, over a stand-in owner
// the size of the main window: its buttons by kind, its results and the keys
// it swallows.

#include <gtest/gtest.h>

#include <windows.h>

#include <gdiplus.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "controls/LabelUI.h"
#include "dialogs/MsgBoxWnd.h"
#include "ProcessWindows.h"
#include "ScratchFolder.h"
#include "TestPaths.h"
#include "ThreadTimerAction.h"

using namespace CalUI;

namespace {

// Whether the box took the activation is seen on its owner, which lost it
// to the box at once if so. The desktop's foreground is no witness: other
// test programs share it, and one whose window closes may hand the
// activation to the box, which no showing of ours did.
class OwnerWnd : public CWindowWnd
{
public:
    LPCWSTR GetWindowClassName() const override { return L"CalverinMsgBoxOwner"; }

    std::vector<HWND> lostActivationTo;

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_ACTIVATE && LOWORD(wParam) == WA_INACTIVE)
            lostActivationTo.push_back(reinterpret_cast<HWND>(lParam));
        return CWindowWnd::HandleMessage(message, wParam, lParam);
    }
};

// The box as ShowMsgBox runs it, with its controls in reach of the test.
class ProbedMsgBox : public CMsgBoxWnd
{
public:
    using CDialogWnd::FindControl;
    using CMsgBoxWnd::CMsgBoxWnd;
};

// The height that GDI+, which draws the box's text, gives the label's text
// at the label's width: the witness of what shows.
int DrawnHeight(CLabelUI& label)
{
    const RECT pos = label.GetPos();
    const RECT padding = label.GetTextPadding();
    const CUIString text = label.GetText();
    HDC dc = label.GetManager()->GetMeasureDC();
    const Gdiplus::Font font(dc, label.GetManager()->GetFont(label.GetFont()));
    Gdiplus::Graphics graphics(dc);
    Gdiplus::StringFormat format;
    format.SetAlignment(Gdiplus::StringAlignmentNear);
    const Gdiplus::RectF layout(
        0.0f, 0.0f, static_cast<Gdiplus::REAL>(pos.right - pos.left - padding.left - padding.right), 100000.0f);
    Gdiplus::RectF bound;
    graphics.MeasureString(text.GetData(), -1, &font, layout, &format, &bound);
    return static_cast<int>(bound.Height + 0.999f) + padding.top + padding.bottom;
}

void ClickAt(HWND window, const RECT& rc)
{
    const LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    PostMessageW(window, WM_MOUSEMOVE, 0, at);
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(window, WM_LBUTTONUP, 0, at);
}

class MsgBoxTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Read once: the manager goes on reading the first archive's bytes,
        // also when the suite is set up again by a repeated run.
        if (archive.empty())
            archive = ScratchFolder::ReadFile(BuildTreePath(L"client\\skin\\client.zip"));
        CWindowManagerUI::SetInstance(GetModuleHandleW(nullptr));
        // A process keeps the first archive it is given.
        CWindowManagerUI::SetResourceZip(archive.data(), static_cast<unsigned>(archive.size()), nullptr);
    }

    void SetUp() override
    {
        ASSERT_NE(owner.Create(nullptr, L"owner", WS_POPUP | WS_VISIBLE, 0, 100, 50, 1200, 800, nullptr), nullptr);
    }

    void TearDown() override { DestroyWindow(owner.GetWindowHandle()); }

    static std::string archive;
    OwnerWnd owner;
};

std::string MsgBoxTest::archive;

TEST_F(MsgBoxTest, ButtonsByKindAndTheResultOfEachWayOut)
{
    struct Case
    {
        const char* what;
        MsgBoxButtons buttons;
        bool okShown, cancelShown;
        LPCWSTR clicked;  // null: Escape
        MsgBoxResult result;
    } cases[] = {
        {"OK only, clicked", MsgBoxButtons::Ok, true, false, L"msgbox_ok", MsgBoxResult::Ok},
        {"both, cancel clicked", MsgBoxButtons::OkCancel, true, true, L"msgbox_cancel", MsgBoxResult::Cancel},
        {"both, OK clicked", MsgBoxButtons::OkCancel, true, true, L"msgbox_ok", MsgBoxResult::Ok},
        {"neither, closed by its close button", MsgBoxButtons::None, false, false, L"close_btn", MsgBoxResult::Closed},
        {"both, Escape", MsgBoxButtons::OkCancel, true, true, nullptr, MsgBoxResult::Closed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProbedMsgBox box(L"标题 Title", L"正文 text", c.buttons, L"好的 OK", L"不要 Cancel");
        ASSERT_NE(box.CreateOver(owner.GetWindowHandle(), DialogCreation::HiddenUntilShowModal), nullptr);
        bool ownerDisabled = false, centred = false;
        std::wstring title, okText, cancelText;
        bool okVisible = false, cancelVisible = false;
        RunFromTheLoopIn(300, [&] {
            HWND window = box.GetWindowHandle();
            ownerDisabled = !IsWindowEnabled(owner.GetWindowHandle());
            RECT boxRect, ownerRect;
            GetWindowRect(window, &boxRect);
            GetWindowRect(owner.GetWindowHandle(), &ownerRect);
            centred = EqualRect(&boxRect, &ownerRect) != FALSE;
            title = box.FindControl(L"msgbox_title")->GetText().GetData();
            CControlUI* ok = box.FindControl(L"msgbox_ok");
            CControlUI* cancel = box.FindControl(L"msgbox_cancel");
            okVisible = ok->IsVisible();
            cancelVisible = cancel->IsVisible();
            okText = ok->GetText().GetData();
            cancelText = cancel->GetText().GetData();
            // Keys other than Escape are swallowed: Return does not press
            // a focused button.
            PostMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
            PostMessageW(window, WM_KEYDOWN, L'A', 0);
            if (c.clicked != nullptr)
                ClickAt(window, box.FindControl(c.clicked)->GetPos());
            else
                PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
        });
        EXPECT_EQ(static_cast<MsgBoxResult>(box.ShowModal(true, false)), c.result);
        EXPECT_TRUE(ownerDisabled);
        EXPECT_TRUE(centred);
        EXPECT_TRUE(IsWindowEnabled(owner.GetWindowHandle()));
        EXPECT_EQ(title, L"标题 Title");
        EXPECT_EQ(okVisible, c.okShown);
        EXPECT_EQ(cancelVisible, c.cancelShown);
        if (c.okShown) {
            EXPECT_EQ(okText, L"好的 OK");
        }
        if (c.cancelShown) {
            EXPECT_EQ(cancelText, L"不要 Cancel");
        }
    }
}

// The box shows over its owner without taking the activation from it: a box
// raised by a worker's reply must not pull the user out of what they type.
TEST_F(MsgBoxTest, ShownWithoutTakingTheFocusAndClosedBySystemCloseWithZero)
{
    SetForegroundWindow(owner.GetWindowHandle());
    SetActiveWindow(owner.GetWindowHandle());
    HWND box = nullptr;
    RunFromTheLoopIn(300, [&] {
        box = OwnVisibleWindow(L"CMsgBoxWnd");
        PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    EXPECT_EQ(ShowMsgBox(owner.GetWindowHandle(), L"t", L"x", MsgBoxButtons::Ok, L"OK", L"取消"), MsgBoxResult::Closed);
    ASSERT_NE(box, nullptr) << "no box shown";
    EXPECT_EQ(std::count(owner.lostActivationTo.begin(), owner.lostActivationTo.end(), box), 0);
}

// A text longer than the skin's text area gets the room it needs: the panel
// grows so that every line shows between the title and the buttons, as far
// as the mask has room, upwards first: the button stays where the skin has
// it while the room above holds the text. A short text leaves the panel as
// the skin has it. A word longer than a line (an item's name, a folder)
// counts as the lines it is drawn on.
TEST_F(MsgBoxTest, TheTextGetsTheRoomItNeeds)
{
    const std::wstring note =
        L"上次卸载【星海征途】时：Calverin在卸载完成前就结束了，【D:\\Games\\星海征途\\】里可能还有"
        L"它的文件没有删除，可点击“查看”→“我要卸载”继续卸载！";
    // A name as long as a note keeps it, in one word, and a folder named so.
    const std::wstring longName = L"StarSeaJourneyRemasteredCollectorsEditionWithEveryExpansionPack";
    const std::wstring pathNote =
        L"上次卸载【" + longName + L"】时：【D:\\Games\\" + longName + L"\\】里可能还有它的文件没有删除！";
    std::wstring many;
    for (int i = 0; i < 12; ++i)
        many += (many.empty() ? L"" : L"\n") + note;
    const struct
    {
        const char* what;
        std::wstring text;
        bool fits;  // every line has room
    } cases[] = {{"a short text", L"退出程序将停止全部任务，确定退出吗？", true},
                 {"two notes", note + L"\n" + note, true},
                 {"two notes with long words", pathNote + L"\n" + pathNote, true},
                 {"more than the mask holds", many, false}};
    RECT shortPanel = {}, shortOk = {};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProbedMsgBox box(L"卸载没有完成", c.text.c_str(), MsgBoxButtons::Ok, L"确定", L"取消");
        ASSERT_NE(box.CreateOver(owner.GetWindowHandle(), DialogCreation::HiddenUntilShowModal), nullptr);
        RECT panel = {}, title = {}, text = {}, ok = {}, window = {};
        int needed = 0;
        RunFromTheLoopIn(300, [&] {
            CControlUI* label = box.FindControl(L"msgbox_text");
            panel = label->GetParent()->GetPos();
            title = box.FindControl(L"msgbox_title")->GetPos();
            text = label->GetPos();
            ok = box.FindControl(L"msgbox_ok")->GetPos();
            GetClientRect(box.GetWindowHandle(), &window);
            needed = DrawnHeight(*static_cast<CLabelUI*>(label));
            PostMessageW(box.GetWindowHandle(), WM_KEYDOWN, VK_ESCAPE, 0);
        });
        box.ShowModal(true, false);
        if (shortPanel.bottom == 0) {
            shortPanel = panel;
            shortOk = ok;
        }
        EXPECT_LE(title.bottom, text.top);
        EXPECT_LE(text.bottom, ok.top);
        EXPECT_LE(ok.bottom, panel.bottom);
        EXPECT_GE(panel.top, window.top);
        EXPECT_LE(panel.bottom, window.bottom);
        EXPECT_TRUE(EqualRect(&ok, &shortOk)) << "the button moved";
        if (c.fits)
            EXPECT_GE(text.bottom - text.top, needed) << "the text needs more room than it has";
        else
            EXPECT_EQ(panel.top, window.top + 48) << "the panel did not take the room above it, to the box's margin";
    }
    EXPECT_EQ(shortPanel.bottom - shortPanel.top, 216) << "a short text changed the skin's panel";
}

}  // namespace
