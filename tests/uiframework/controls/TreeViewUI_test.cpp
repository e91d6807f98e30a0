// The tree view in a real layered window: the flat rows of a built tree,
// folder buttons and double clicks that hide and show subtrees, check boxes
// that tick a subtree, and inserting and removing nodes.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ClickableTestWindow.h"
#include "controls/ListElementUI.h"
#include "controls/ListHeaderUI.h"
#include "controls/TreeViewUI.h"

using namespace CalUI;

namespace {

using Notes = std::vector<std::wstring>;

// Where the test window sits on the screen, and a client point that lies outside both trees: both
// end at x 270, and the lower one ends at y 290.
constexpr POINT kScreenPlace = {640, 80};
constexpr POINT kParking = {395, 295};

// A holds B and D, and B holds E. Both views are built from this same tree, so they start out
// alike.
const std::wstring kTree = L"<TreeNode name=\"A\" text=\"A\"><TreeNode name=\"B\" text=\"B\">"
                           L"<TreeNode name=\"E\" text=\"E\"/></TreeNode><TreeNode name=\"D\" text=\"D\"/></TreeNode>";

// The second view uses the Tree tag with check boxes shown, and is found through the same TreeView
// interface.
const std::wstring kSkin = L"<TreeView name=\"tree\" float=\"true\" pos=\"10,10,270,140\">" + kTree +
                           L"</TreeView><Tree name=\"ticks\" float=\"true\" pos=\"10,150,270,290\""
                           L" visiblecheckbtn=\"true\">" +
                           kTree + L"</Tree>";

class TreeView : public testing::Test
{
protected:
    // The window and both views live for the whole suite, so any test that changes the trees has
    // to restore them before it ends.
    static void SetUpTestSuite()
    {
        ui = new ClickableTestWindow(kScreenPlace, kSkin);
        tree = ui->Find<CTreeViewUI>(L"tree", L"TreeView");
        ticks = ui->Find<CTreeViewUI>(L"ticks", L"TreeView");
        ASSERT_NE(tree, nullptr);
        ASSERT_NE(ticks, nullptr);
    }
    static void TearDownTestSuite() { delete ui; }

    // Parks the mouse away from both trees and throws away old notifications, so each test sees
    // only what it causes itself.
    void SetUp() override
    {
        ui->MoveTo(kParking.x, kParking.y);
        ui->Repaint();
        ui->TakeNotifications();
    }

    // Reads each row's button text in row order. With visibleOnly set, rows hidden under a closed
    // folder are skipped.
    static std::vector<std::wstring> Rows(CTreeViewUI* view, bool visibleOnly = false)
    {
        std::vector<std::wstring> rows;
        for (int i = 0; i < view->GetCount(); ++i) {
            auto* node = static_cast<CTreeNodeUI*>(view->GetItemAt(i)->GetInterface(L"TreeNode"));
            if (!visibleOnly || node->IsVisible())
                rows.push_back(std::wstring(node->GetItemButton()->GetText()));
        }
        return rows;
    }

    static CTreeNodeUI* Node(CTreeViewUI* view, int index)
    {
        return static_cast<CTreeNodeUI*>(view->GetItemAt(index)->GetInterface(L"TreeNode"));
    }

    // Clicks the middle of the control, then repaints, so the check that follows sees the state
    // after the click.
    static void ClickControl(CControlUI* control)
    {
        const RECT r = control->GetPos();
        ui->Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        ui->Repaint();
    }

    static ClickableTestWindow* ui;
    static CTreeViewUI* tree;
    static CTreeViewUI* ticks;
};

ClickableTestWindow* TreeView::ui = nullptr;
CTreeViewUI* TreeView::tree = nullptr;
CTreeViewUI* TreeView::ticks = nullptr;

TEST_F(TreeView, TheBuiltTreeIsFlatDepthFirstAndIndentedByDepth)
{
    for (CTreeViewUI* view : {tree, ticks}) {
        EXPECT_EQ(Rows(view), (std::vector<std::wstring>{L"A", L"B", L"E", L"D"}));
        EXPECT_FALSE(Node(view, 0)->GetDotLine()->IsVisible());
        std::vector<int> widths;
        for (int i = 1; i < 4; ++i)
            widths.push_back(Node(view, i)->GetDotLine()->GetFixedWidth());
        // Indentation grows 16 pixels per level below the top: B and D at depth 1 get 18, and E at
        // depth 2 gets 34. A, at the top, shows no dot line at all.
        EXPECT_EQ(widths, (std::vector<int>{18, 34, 18}));
        EXPECT_EQ(Node(view, 2)->GetTreeIndex(), 2);
        // A has only two children, so index 2 is past its end and gives null.
        EXPECT_EQ(Node(view, 0)->GetChildNode(2), nullptr);
    }
    EXPECT_FALSE(tree->GetHeader()->IsVisible());
}

TEST_F(TreeView, FolderButtonsHideAndShowSubtreesAndAHiddenSelectedRowIsUnselected)
{
    CTreeNodeUI* a = Node(tree, 0);
    CTreeNodeUI* b = Node(tree, 1);
    // Selects E (row 2), so that closing B next hides the selected row.
    ASSERT_TRUE(tree->SelectItem(2, false, false));

    ClickControl(b->GetFolderButton());
    EXPECT_EQ(Rows(tree, true), (std::vector<std::wstring>{L"A", L"B", L"D"}));
    EXPECT_EQ(tree->GetSelectedIndex(), -1) << "E was selected and went out of sight";
    EXPECT_FALSE(Node(tree, 2)->IsSelected());

    ClickControl(a->GetFolderButton());
    EXPECT_EQ(Rows(tree, true), (std::vector<std::wstring>{L"A"}));
    // Opening A again shows B but not E, because B's own folder is still closed; each node keeps
    // its folder state while an ancestor is closed.
    ClickControl(a->GetFolderButton());
    EXPECT_EQ(Rows(tree, true), (std::vector<std::wstring>{L"A", L"B", L"D"})) << "E stays under the closed B";
    ClickControl(b->GetFolderButton());
    EXPECT_EQ(Rows(tree, true), (std::vector<std::wstring>{L"A", L"B", L"E", L"D"}));
}

TEST_F(TreeView, TickingANodeTicksItsSubtree)
{
    CTreeNodeUI* a = Node(ticks, 0);
    ASSERT_TRUE(a->GetCheckBox()->IsVisible());
    ClickControl(a->GetCheckBox());
    std::vector<bool> ticked;
    // The click on A alone ticks all four rows, including E two levels down.
    for (int i = 0; i < 4; ++i)
        ticked.push_back(Node(ticks, i)->GetCheckBox()->GetCheck());
    EXPECT_EQ(ticked, (std::vector<bool>{true, true, true, true}));
    ClickControl(a->GetCheckBox());
    EXPECT_FALSE(Node(ticks, 2)->GetCheckBox()->GetCheck());
}

TEST_F(TreeView, ADoubleClickActivatesThenReportsAndTogglesTheNode)
{
    CTreeNodeUI* a = Node(tree, 0);
    const RECT text = a->GetItemButton()->GetPos();
    const int x = (text.left + text.right) / 2;
    const int y = (text.top + text.bottom) / 2;
    // A single click comes first, so the double click follows a click the way real input does. Its
    // notifications are discarded just after.
    ui->Click(x, y);
    ui->TakeNotifications();
    ui->Post(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, y));
    ui->Post(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    ui->Repaint();
    Notes order;
    for (const std::wstring& n : ui->TakeNotifications()) {
        // Only A's activate and double-click notices are kept, in the order they arrived, so the
        // test checks which one comes first.
        if (n == L"itemactivate A" || n == L"itemdbclick A")
            order.push_back(n);
    }
    EXPECT_EQ(order, (Notes{L"itemactivate A", L"itemdbclick A"}));
    // The double click closed A, so only its row stays visible. The click below opens A again for
    // the other tests.
    EXPECT_TRUE(a->GetFolderButton()->IsSelected());
    EXPECT_EQ(Rows(tree, true), (std::vector<std::wstring>{L"A"}));
    ClickControl(a->GetFolderButton());
    EXPECT_EQ(Rows(tree, true), (std::vector<std::wstring>{L"A", L"B", L"E", L"D"}));
}

TEST_F(TreeView, NodesInsertedAndRemovedKeepTheRowsDepthFirst)
{
    CTreeViewUI* view = ticks;
    CTreeNodeUI* d = Node(view, 3);
    auto* f = new CTreeNodeUI;
    f->SetAttribute(L"text", L"F");
    // F goes under D, and since D's subtree ends the list, F becomes the last row.
    ASSERT_TRUE(d->AddChildNode(f)) << "D's last descendant is the last row";
    EXPECT_EQ(Rows(view), (std::vector<std::wstring>{L"A", L"B", L"E", L"D", L"F"}));

    auto* g = new CTreeNodeUI;
    g->SetAttribute(L"text", L"G");
    // An index past the row count is refused with -1 and G is left out. The valid insert that
    // follows puts G at row 1.
    EXPECT_EQ(view->InsertNodeAt(g, view->GetCount() + 1), -1) << "past the row count";
    EXPECT_EQ(view->InsertNodeAt(g, 1), 2);
    EXPECT_EQ(Rows(view), (std::vector<std::wstring>{L"A", L"G", L"B", L"E", L"D", L"F"}));
    // Lives on the stack; since the view refuses it, it is destroyed at the end of the test like
    // any local.
    CListLabelElementUI refused;  // the test's own: the view does not take it
    EXPECT_FALSE(view->Add(&refused)) << "only nodes";

    CTreeNodeUI* a = Node(view, 0);
    CTreeNodeUI* b = Node(view, 2);
    // Removing B also takes its row E, and leaves A with a single child.
    ASSERT_TRUE(view->Remove(b));
    EXPECT_EQ(Rows(view), (std::vector<std::wstring>{L"A", L"G", L"D", L"F"})) << "E went with B";
    EXPECT_EQ(a->GetChildCount(), 1);
    ASSERT_TRUE(view->Remove(g));
    ASSERT_TRUE(view->Remove(d));
    EXPECT_EQ(Rows(view), (std::vector<std::wstring>{L"A"}));
    // Lets the window handle the messages queued by the removals before the tree is built again.
    ui->window.Pump();

    // Back as it was for the other cases.
    auto* nb = new CTreeNodeUI;
    nb->SetAttribute(L"text", L"B");
    auto* ne = new CTreeNodeUI;
    ne->SetAttribute(L"text", L"E");
    auto* nd = new CTreeNodeUI;
    nd->SetAttribute(L"text", L"D");
    // The order matters. B goes in before D so that D comes after B's subtree, and E, added under
    // B once B is in the view, lands between B and D.
    ASSERT_TRUE(a->AddChildNode(nb));
    ASSERT_TRUE(nb->AddChildNode(ne));
    ASSERT_TRUE(a->AddChildNode(nd));
    EXPECT_EQ(Rows(view), (std::vector<std::wstring>{L"A", L"B", L"E", L"D"}));
}

}  // namespace

namespace {

CTreeNodeUI* NewNode(LPCWSTR text)
{
    auto* node = new CTreeNodeUI;
    node->SetAttribute(L"text", text);
    return node;
}

std::wstring TextOf(CTreeNodeUI* node) { return std::wstring(node->GetItemButton()->GetText()); }

// The nodes as a depth-first walk from the view's top nodes meets them.
void WalkDepthFirst(CTreeNodeUI* node, std::vector<std::wstring>& texts)
{
    // Each parent comes before its children, and children follow their index order, which is the
    // order the rows must match.
    texts.push_back(TextOf(node));
    for (int i = 0; i < node->GetChildCount(); ++i)
        WalkDepthFirst(node->GetChildNode(i), texts);
}

}  // namespace

// Nodes A (children B with E, and D) and C; a node N with its child M goes
// under A or B at each index.
TEST(TreeNodeInsertion, RowsStayDepthFirstWhateverTheIndex)
{
    // Names the parent, the index handed to AddAt, and the child order that must result.
    struct Case
    {
        LPCWSTR parent;
        int index;
        std::vector<std::wstring> children;
    };
    // Indices past the end (9, 5) and -1 all append the node after the existing children.
    const Case cases[] = {
        {L"A", 0, {L"N", L"B", L"D"}}, {L"A", 1, {L"B", L"N", L"D"}},  {L"A", 2, {L"B", L"D", L"N"}},
        {L"A", 9, {L"B", L"D", L"N"}}, {L"A", -1, {L"B", L"D", L"N"}}, {L"B", 0, {L"N", L"E"}},
        {L"B", 1, {L"E", L"N"}},       {L"B", 5, {L"E", L"N"}},
    };
    for (const Case& c : cases) {
        // The parent names are single letters, so the first character is enough to label the case.
        SCOPED_TRACE(testing::Message() << std::string(c.parent, c.parent + 1) << " at " << c.index);
        // A fresh view per case, so no insert carries over into the next case.
        CTreeViewUI view;
        CTreeNodeUI* a = NewNode(L"A");
        CTreeNodeUI* b = NewNode(L"B");
        ASSERT_TRUE(b->Add(NewNode(L"E")));
        ASSERT_TRUE(a->Add(b));
        ASSERT_TRUE(a->Add(NewNode(L"D")));
        ASSERT_TRUE(view.Add(a));
        ASSERT_TRUE(view.Add(NewNode(L"C")));
        CTreeNodeUI* n = NewNode(L"N");
        ASSERT_TRUE(n->Add(NewNode(L"M")));

        CTreeNodeUI* parent = c.parent == std::wstring(L"A") ? a : b;
        ASSERT_TRUE(parent->AddAt(n, c.index));
        std::vector<std::wstring> children;
        for (int i = 0; i < parent->GetChildCount(); ++i)
            children.push_back(TextOf(parent->GetChildNode(i)));
        EXPECT_EQ(children, c.children);

        // Only nodes with no parent start a walk, so each subtree is walked once. The rows, M
        // included, must match that walk exactly.
        std::vector<std::wstring> rows;
        std::vector<std::wstring> walk;
        for (int i = 0; i < view.GetCount(); ++i) {
            auto* node = static_cast<CTreeNodeUI*>(view.GetItemAt(i)->GetInterface(L"TreeNode"));
            rows.push_back(TextOf(node));
            if (node->GetParentNode() == nullptr)
                WalkDepthFirst(node, walk);
        }
        EXPECT_EQ(rows, walk);
        // N's child M must come directly after N, wherever N was inserted.
        EXPECT_EQ(n->GetTreeIndex() + 1, view.GetItemIndex(n->GetChildNode(0))) << "M right under N";
    }
}
