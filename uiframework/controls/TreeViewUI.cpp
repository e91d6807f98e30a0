/*
 * Shows a tree as the rows of a list. Every node, at any depth, is one row, and the rows are kept
 * in depth-first order. Each node builds its own row of a dot-line label for indent, a folder
 * check box, a check box and an option button for its text, and keeps a list of child nodes next
 * to its row. Adding a node to a node or to the view inserts the whole subtree's rows after the
 * right anchor row. Removing one takes the descendant rows out first. The view hooks each prepared
 * node's notifications, so double clicks and folder clicks show or hide descendants and check
 * boxes tick whole subtrees.
 */
#include "controls/TreeViewUI.h"

#include <cwchar>

#include "controls/ListHeaderUI.h"
#include "controls/ListRowState.h"
#include "core/AttributeValues.h"
#include "core/DelegateList.h"
#include "core/WindowManagerUI.h"

namespace CalUI {

namespace {

// The node height also sets the width of the folder button and check box, making them square.
constexpr int kNodeHeight = 18;
constexpr int kNodeWidth = 250;
// Each level of depth widens the dot line by this step. A child of a root is 2 + 16 = 18 wide, and
// a grandchild is 34.
constexpr int kIndentStep = 16;
constexpr int kRootDotLineWidth = 2;

bool IsTreeNodeClass(CControlUI* control)
{
    // The class name is compared without case, and only "TreeNode" itself matches. AsTreeNode asks
    // for the interface instead.
    return control != nullptr && lstrcmpiW(control->GetClass(), L"TreeNode") == 0;
}

CTreeNodeUI* AsTreeNode(CControlUI* control)
{
    // Null in, or a control that does not answer the interface, gives null.
    return control != nullptr ? static_cast<CTreeNodeUI*>(control->GetInterface(L"TreeNode")) : nullptr;
}

using ViewDelegate = CDelegate<CTreeViewUI, CTreeViewUI>;

}  // namespace

// ---- Node -----------------------------------------------------------------------------------

CTreeNodeUI::CTreeNodeUI(CTreeNodeUI* parent)
    : m_rowLayout(new CHorizontalLayoutUI),
      m_folderButton(new CCheckBoxUI),
      m_dotLine(new CLabelUI),
      m_checkBox(new CCheckBoxUI),
      m_itemButton(new COptionUI)
{
    SetFixedHeight(kNodeHeight);
    SetFixedWidth(kNodeWidth);
    m_folderButton->SetFixedWidth(kNodeHeight);
    m_checkBox->SetFixedWidth(kNodeHeight);
    m_dotLine->SetFixedWidth(kRootDotLineWidth);
    m_itemButton->SetAttribute(L"align", L"left");
    m_dotLine->SetVisible(false);
    m_checkBox->SetVisible(false);
    // Clicks on the text reach the node itself.
    m_itemButton->SetMouseEnabled(false);
    // Only a parent given as a tree node indents this node, and its visibility sets whether the
    // dot line shows.
    if (IsTreeNodeClass(parent)) {
        m_dotLine->SetVisible(parent->IsVisible());
        m_dotLine->SetFixedWidth(parent->m_dotLine->GetFixedWidth() + kIndentStep);
        m_parentNode = parent;
    }
    m_rowLayout->Add(m_dotLine);
    m_rowLayout->Add(m_folderButton);
    m_rowLayout->Add(m_checkBox);
    m_rowLayout->Add(m_itemButton);
    // The row layout is the node's first own child, ahead of any extra controls added through Add.
    CContainerUI::AddAt(m_rowLayout, 0);
}

// Children that no owner holds as rows (recorded while outside a view, or
// kept together when their subtree left one) go with this node.
CTreeNodeUI::~CTreeNodeUI()
{
    // Unlinking first stops the parent's later walks from reaching this node.
    if (m_parentNode != nullptr)
        m_parentNode->ForgetChildNode(this);
    // Each pass takes index 0, so the list shrinks every time. A child still held by an owner is
    // only unlinked, and its owner decides its fate.
    while (!m_childNodes.IsEmpty()) {
        auto* child = static_cast<CTreeNodeUI*>(m_childNodes[0]);
        m_childNodes.RemoveAt(0);
        child->m_parentNode = nullptr;
        if (child->GetOwner() == nullptr) {
            child->SetManager(m_manager, nullptr, false);
            child->Delete();
        }
    }
}

LPCWSTR CTreeNodeUI::GetClass() const { return L"TreeNode"; }

void* CTreeNodeUI::GetInterface(LPCWSTR name)
{
    if (std::wcscmp(name, kTreeNodeInterface) == 0)
        return this;
    // The row interface hands out the node's inner row layout rather than the node.
    if (std::wcscmp(name, kTreeNodeRowInterface) == 0)
        return static_cast<IContainerUI*>(m_rowLayout);
    return CListContainerElementUI::GetInterface(name);
}

void CTreeNodeUI::OnEvent(UIEvent& event)
{
    // With the mouse disabled, mouse events go to the owning list if there is one.
    if (!IsMouseEnabled() && IsMouseEvent(event.type)) {
        if (m_row.owner != nullptr)
            m_row.owner->OnEvent(event);
        else
            CContainerUI::OnEvent(event);
        return;
    }
    // The base element handles the event first. The colour changes below apply only while enabled.
    CListContainerElementUI::OnEvent(event);
    if (!IsEnabled())
        return;
    switch (event.type) {
    case UIEventType::DoubleClick:
        if (m_manager != nullptr)
            m_manager->SendNotify(this, L"itemdbclick");
        InvalidateListItem(*this);
        break;
    case UIEventType::MouseEnter:
        // A selected node takes the selected hot colour only when it is nonzero. Otherwise it uses
        // the plain hot colour.
        if (IsSelected() && m_selectedItemHotTextColor != 0)
            m_itemButton->SetTextColor(m_selectedItemHotTextColor);
        else
            m_itemButton->SetTextColor(m_itemHotTextColor);
        break;
    case UIEventType::MouseLeave:
        // A selected node with no selected colour, which is 0, keeps whatever colour it last had.
        if (!IsSelected())
            m_itemButton->SetTextColor(m_itemTextColor);
        else if (m_selectedItemTextColor != 0)
            m_itemButton->SetTextColor(m_selectedItemTextColor);
        break;
    default:
        break;
    }
}

void CTreeNodeUI::SetAttribute(LPCWSTR name, LPCWSTR value)
{
    const auto is = [name](LPCWSTR candidate) { return std::wcscmp(name, candidate) == 0; };
    if (is(L"text"))
        m_itemButton->SetText(value);
    else if (is(L"horizattr"))
        m_rowLayout->SetAttributeList(value);
    else if (is(L"dotlineattr"))
        m_dotLine->SetAttributeList(value);
    else if (is(L"folderattr"))
        m_folderButton->SetAttributeList(value);
    else if (is(L"checkboxattr"))
        m_checkBox->SetAttributeList(value);
    else if (is(L"itemattr"))
        m_itemButton->SetAttributeList(value);
    else if (is(L"itemtextcolor"))
        SetItemTextColor(ParseColorValue(value));
    else if (is(L"itemhottextcolor"))
        SetItemHotTextColor(ParseColorValue(value));
    else if (is(L"selitemtextcolor"))
        SetSelectedItemTextColor(ParseColorValue(value));
    else if (is(L"selitemhottextcolor"))
        SetSelectedItemHotTextColor(ParseColorValue(value));
    else
        CListContainerElementUI::SetAttribute(name, value);
}

bool CTreeNodeUI::Add(CControlUI* control)
{
    // Controls whose class is TreeNode become child nodes. Anything else joins the node's own
    // controls after the row layout.
    if (IsTreeNodeClass(control))
        return AddChildNode(control);
    return CContainerUI::AddAt(control, CContainerUI::GetCount());
}

// A child that no other child is at `index` for comes last, its rows after
// this node's last descendant: the rows stay in depth-first order.
bool CTreeNodeUI::AddAt(CControlUI* control, int index)
{
    // Only tree nodes are accepted.
    CTreeNodeUI* child = AsTreeNode(control);
    if (child == nullptr)
        return false;
    // An index with no child there appends at the end.
    CTreeNodeUI* before = GetChildNode(index);
    if (before == nullptr)
        return AppendChildNode(child);
    if (!m_childNodes.InsertAt(index, child))
        return false;
    SetupChildNode(child);
    // Outside a view only the child list changes. Inside one, the subtree's rows go in front of
    // the node now at that index.
    return m_treeView == nullptr || m_treeView->InsertNodeBefore(child, before);
}

bool CTreeNodeUI::Select(bool select, bool notify)
{
    const bool result = CListContainerElementUI::Select(select, notify);
    // Selection always resets the text colour, even when the selected colour is 0.
    m_itemButton->SetTextColor(IsSelected() ? m_selectedItemTextColor : m_itemTextColor);
    return result;
}

void CTreeNodeUI::SetItemTextColor(DWORD color)
{
    m_itemTextColor = color;
    // Only the normal colour is applied at once. The hot and selected colours take effect on the
    // next enter, leave or select.
    m_itemButton->SetTextColor(color);
}

void CTreeNodeUI::SetItemHotTextColor(DWORD color)
{
    m_itemHotTextColor = color;
    InvalidateListItem(*this);
}

void CTreeNodeUI::SetSelectedItemTextColor(DWORD color)
{
    m_selectedItemTextColor = color;
    InvalidateListItem(*this);
}

void CTreeNodeUI::SetSelectedItemHotTextColor(DWORD color)
{
    m_selectedItemHotTextColor = color;
    InvalidateListItem(*this);
}

void CTreeNodeUI::SetFolderButtonVisible(bool visible) { m_folderButton->SetVisible(visible); }
void CTreeNodeUI::SetCheckBoxVisible(bool visible) { m_checkBox->SetVisible(visible); }

CTreeNodeUI* CTreeNodeUI::GetChildNode(int index) const
{
    if (index < 0 || index >= m_childNodes.GetCount())
        return nullptr;
    return static_cast<CTreeNodeUI*>(m_childNodes[index]);
}

int CTreeNodeUI::GetTreeIndex() const
{
    // A node in no view has no row, which gives -1.
    if (m_treeView == nullptr)
        return -1;
    return m_treeView->GetItemIndex(const_cast<CTreeNodeUI*>(this));
}

CTreeNodeUI* CTreeNodeUI::GetLastNode()
{
    // Follows last children down to the bottom. The result is the subtree's final row in
    // depth-first order.
    if (!HasChildren())
        return this;
    return GetChildNode(GetChildCount() - 1)->GetLastNode();
}

// The child is indented one step past this node and shares its item button's group and view.
void CTreeNodeUI::SetupChildNode(CTreeNodeUI* child)
{
    child->m_dotLine->SetVisible(true);
    child->m_dotLine->SetFixedWidth(m_dotLine->GetFixedWidth() + kIndentStep);
    child->m_parentNode = this;
    child->m_itemButton->SetGroup(m_itemButton->GetGroup());
    child->m_treeView = m_treeView;
}

bool CTreeNodeUI::AddChildNode(CControlUI* control)
{
    return IsTreeNodeClass(control) && AppendChildNode(static_cast<CTreeNodeUI*>(control));
}

bool CTreeNodeUI::AppendChildNode(CTreeNodeUI* child)
{
    SetupChildNode(child);
    if (m_treeView != nullptr) {
        // The anchor is worked out before the child is recorded, so it is the old last descendant.
        // Example: this node at row 3 whose last child's subtree ends at row 7 puts the new child
        // at row 8.
        CTreeNodeUI* anchor = HasChildren() ? GetChildNode(GetChildCount() - 1)->GetLastNode() : this;
        if (m_treeView->InsertNodeAt(child, anchor->GetTreeIndex() + 1) < 0)
            return false;
    }
    return m_childNodes.Add(child);
}

void CTreeNodeUI::ForgetChildNode(CTreeNodeUI* child)
{
    // A child that is not in the list is ignored.
    const int index = m_childNodes.Find(child);
    if (index >= 0)
        m_childNodes.RemoveAt(index);
}

// ---- View -----------------------------------------------------------------------------------

CTreeViewUI::CTreeViewUI()
{
    // Tree views have no column header.
    if (CListHeaderUI* header = GetHeader())
        header->SetVisible(false);
}

LPCWSTR CTreeViewUI::GetClass() const { return L"TreeView"; }

void* CTreeViewUI::GetInterface(LPCWSTR name)
{
    if (std::wcscmp(name, kTreeViewInterface) == 0)
        return this;
    return CListUI::GetInterface(name);
}

// Notifications to the view itself are dropped. Node events arrive through the hooks set in
// PrepareNode.
void CTreeViewUI::Notify(NotifyMsg&) {}

CTreeNodeUI* CTreeViewUI::NodeAtRow(int index) const { return AsTreeNode(GetItemAt(index)); }

// Every node entering the view gets the three hooks and the view's current button and width
// settings. A minimum width of 0 leaves the node's own minimum.
void CTreeViewUI::PrepareNode(CTreeNodeUI* node)
{
    node->AddHook(UIHook::Notify, ViewDelegate(this, &CTreeViewUI::OnItemDoubleClick));
    node->GetFolderButton()->AddHook(UIHook::Notify, ViewDelegate(this, &CTreeViewUI::OnFolderButtonSelectChanged));
    node->GetCheckBox()->AddHook(UIHook::Notify, ViewDelegate(this, &CTreeViewUI::OnCheckBoxSelectChanged));
    node->SetFolderButtonVisible(m_folderButtonsVisible);
    node->SetCheckBoxVisible(m_checkBoxesVisible);
    if (m_itemMinWidth != 0)
        node->SetMinWidth(m_itemMinWidth);
}

bool CTreeViewUI::Add(CControlUI* control)
{
    CTreeNodeUI* node = AsTreeNode(control);
    if (node == nullptr)
        return false;
    PrepareNode(node);
    // The node is only bound to the view if the list took it.
    if (!CListUI::Add(node))
        return false;
    node->SetTreeView(this);
    // Each child is added right after its parent's subtree is started, so the appended rows come
    // out in depth-first order.
    for (int i = 0; i < node->GetChildCount(); ++i)
        Add(node->GetChildNode(i));
    return true;
}

int CTreeViewUI::InsertNodeAt(CTreeNodeUI* node, int index)
{
    // The index may equal the count, which appends.
    if (AsTreeNode(node) == nullptr || index < 0 || index > GetCount())
        return -1;
    PrepareNode(node);
    if (!CListUI::AddAt(node, index))
        return -1;
    node->SetTreeView(this);
    int next = index + 1;
    for (int i = 0; i < node->GetChildCount() && next >= 0; ++i)
        next = InsertNodeAt(node->GetChildNode(i), next);
    return next;
}

bool CTreeViewUI::AddAt(CControlUI* control, int index)
{
    CTreeNodeUI* node = AsTreeNode(control);
    return node != nullptr && InsertNodeAt(node, index) >= 0;
}

bool CTreeViewUI::InsertNodeBefore(CTreeNodeUI* node, CControlUI* row)
{
    if (node == nullptr || row == nullptr)
        return false;
    // A row that is not in the list gives false.
    const int index = GetItemIndex(row);
    return index >= 0 && InsertNodeAt(node, index) >= 0;
}

namespace {

// Takes the rows of the node's descendants out of the view, deepest last
// first. Kept rows keep their links; destroyed ones are unlinked now, as
// they are destroyed only after the current event.
void RemoveDescendantRows(CListUI& list, CTreeNodeUI* node, bool keep)
{
    // Children are taken in reverse and recursed into first, so the deepest descendants leave
    // before their parents.
    for (int i = node->GetChildCount() - 1; i >= 0; --i) {
        CTreeNodeUI* child = node->GetChildNode(i);
        RemoveDescendantRows(list, child, keep);
        child->SetTreeView(nullptr);
        // The qualified call skips the view's own Remove, which would walk the subtree again.
        list.CListUI::Remove(child, keep);
        if (!keep) {
            node->ForgetChildNode(child);
            child->SetParentNode(nullptr);
        }
    }
}

}  // namespace

bool CTreeViewUI::Remove(CControlUI* control, bool keep)
{
    if (control == nullptr)
        return false;
    CTreeNodeUI* node = AsTreeNode(control);
    // Controls that are not tree nodes are removed as plain rows.
    if (node == nullptr)
        return CListUI::Remove(control, keep);
    // A node that has no row here is refused before anything is unlinked.
    if (GetItemIndex(node) < 0)
        return false;
    RemoveDescendantRows(*this, node, keep);
    if (CTreeNodeUI* parent = node->GetParentNode())
        parent->ForgetChildNode(node);
    node->SetParentNode(nullptr);
    node->SetTreeView(nullptr);
    return CListUI::Remove(node, keep);
}

bool CTreeViewUI::RemoveAt(int index, bool keep)
{
    // An index out of range gives no row and returns false.
    CControlUI* row = GetItemAt(index);
    return row != nullptr && Remove(row, keep);
}

void CTreeViewUI::RemoveAll()
{
    // Every node goes: none may reach another after this.
    for (int i = 0; i < GetCount(); ++i) {
        // Child lists and parent and view links are cleared on every row, so no node's destructor
        // reaches another node the list frees.
        if (CTreeNodeUI* node = NodeAtRow(i)) {
            while (node->HasChildren())
                node->ForgetChildNode(node->GetChildNode(0));
            node->SetParentNode(nullptr);
            node->SetTreeView(nullptr);
        }
    }
    CListUI::RemoveAll();
}

CTreeNodeUI* CTreeViewUI::NodeOfButton(CControlUI* button) const
{
    // A button sits in the row layout, whose parent is the node. Nodes that belong to another view
    // give null.
    CControlUI* row = button != nullptr ? button->GetParent() : nullptr;
    CTreeNodeUI* node = AsTreeNode(row != nullptr ? row->GetParent() : nullptr);
    return node != nullptr && node->GetTreeView() == this ? node : nullptr;
}

bool CTreeViewUI::OnCheckBoxSelectChanged(void* param)
{
    const auto* msg = static_cast<NotifyMsg*>(param);
    // Only "selectchanged" acts. Other notifications return true untouched.
    if (msg->type != L"selectchanged")
        return true;
    if (CTreeNodeUI* node = NodeOfButton(msg->sender))
        SetChildrenChecked(node->GetCheckBox()->GetCheck(), node);
    return true;
}

bool CTreeViewUI::OnFolderButtonSelectChanged(void* param)
{
    const auto* msg = static_cast<NotifyMsg*>(param);
    if (msg->type != L"selectchanged")
        return true;
    if (CTreeNodeUI* node = NodeOfButton(msg->sender))
        SetChildrenExpanded(!node->GetFolderButton()->GetCheck(), node);
    return true;
}

bool CTreeViewUI::OnItemDoubleClick(void* param)
{
    const auto* msg = static_cast<NotifyMsg*>(param);
    // Unlike the other hooks, a notification that is not a double click returns false.
    if (msg->type != L"itemdbclick")
        return false;
    CTreeNodeUI* node = AsTreeNode(msg->sender);
    if (node == nullptr || node->GetTreeView() != this)
        return true;
    CCheckBoxUI* folder = node->GetFolderButton();
    // The double click flips the folder button with notification, then shows or hides to match its
    // new state.
    folder->SetSelected(!folder->IsSelected(), true);
    SetChildrenExpanded(!folder->GetCheck(), node);
    return true;
}

bool CTreeViewUI::SetChildrenChecked(bool tick, CTreeNodeUI* node)
{
    auto tickBelow = [this, tick](CTreeNodeUI* parent) {
        for (int i = 0; i < parent->GetChildCount(); ++i) {
            CTreeNodeUI* child = parent->GetChildNode(i);
            // Each descendant's check box is set with notification.
            child->GetCheckBox()->SetSelected(tick, true);
            if (child->HasChildren())
                SetChildrenChecked(tick, child);
        }
    };
    if (node != nullptr) {
        tickBelow(node);
        return true;
    }
    // With no node given, every row's subtree is ticked, so nested nodes are reached once from
    // each ancestor row as well.
    for (int i = 0; i < GetCount(); ++i) {
        if (CTreeNodeUI* row = NodeAtRow(i))
            tickBelow(row);
    }
    return true;
}

bool CTreeViewUI::SetChildrenExpanded(bool expand, CTreeNodeUI* node)
{
    auto showBelow = [this, expand](CTreeNodeUI* parent) {
        for (int i = 0; i < parent->GetChildCount(); ++i) {
            CTreeNodeUI* child = parent->GetChildNode(i);
            child->SetVisible(expand);
            // Descendants below a collapsed child are skipped, so expanding leaves them hidden.
            if (child->HasChildren() && !child->GetFolderButton()->IsSelected())
                SetChildrenExpanded(expand, child);
        }
    };
    if (node != nullptr) {
        showBelow(node);
        return true;
    }
    for (int i = 0; i < GetCount(); ++i) {
        if (CTreeNodeUI* row = NodeAtRow(i))
            showBelow(row);
    }
    return true;
}

// A plain function pointer takes only captureless lambdas, so the setting travels as the DWORD
// value.
void CTreeViewUI::ForEachNode(void (*apply)(CTreeNodeUI* node, DWORD value), DWORD value)
{
    for (int i = 0; i < GetCount(); ++i) {
        if (CTreeNodeUI* node = NodeAtRow(i))
            apply(node, value);
    }
}

void CTreeViewUI::SetFolderButtonVisible(bool visible)
{
    m_folderButtonsVisible = visible;
    // The flag is stored, so PrepareNode gives later nodes the same setting.
    ForEachNode([](CTreeNodeUI* node, DWORD on) { node->SetFolderButtonVisible(on != 0); }, visible);
}

bool CTreeViewUI::IsFolderButtonVisible() const { return m_folderButtonsVisible; }

void CTreeViewUI::SetCheckButtonVisible(bool visible)
{
    m_checkBoxesVisible = visible;
    ForEachNode([](CTreeNodeUI* node, DWORD on) { node->SetCheckBoxVisible(on != 0); }, visible);
}

bool CTreeViewUI::IsCheckButtonVisible() const { return m_checkBoxesVisible; }

void CTreeViewUI::SetItemMinWidth(int width)
{
    m_itemMinWidth = width;
    // The width goes through DWORD and is cast back to int for each node.
    ForEachNode([](CTreeNodeUI* node, DWORD w) { node->SetMinWidth(static_cast<int>(w)); }, static_cast<DWORD>(width));
    Invalidate();
}

int CTreeViewUI::GetItemMinWidth() const { return m_itemMinWidth; }

void CTreeViewUI::SetItemTextColor(DWORD color)
{
    // The text colours are not stored. Only the nodes in the view now receive them.
    ForEachNode([](CTreeNodeUI* node, DWORD c) { node->SetItemTextColor(c); }, color);
}

void CTreeViewUI::SetItemHotTextColor(DWORD color)
{
    ForEachNode([](CTreeNodeUI* node, DWORD c) { node->SetItemHotTextColor(c); }, color);
}

void CTreeViewUI::SetSelectedItemTextColor(DWORD color)
{
    ForEachNode([](CTreeNodeUI* node, DWORD c) { node->SetSelectedItemTextColor(c); }, color);
}

void CTreeViewUI::SetSelectedItemHotTextColor(DWORD color)
{
    ForEachNode([](CTreeNodeUI* node, DWORD c) { node->SetSelectedItemHotTextColor(c); }, color);
}

void CTreeViewUI::SetAttribute(LPCWSTR name, LPCWSTR value)
{
    const auto is = [name](LPCWSTR candidate) { return std::wcscmp(name, candidate) == 0; };
    // Unknown names fall through to the list's attributes.
    if (is(L"visiblefolderbtn"))
        SetFolderButtonVisible(IsTrueValue(value));
    else if (is(L"visiblecheckbtn"))
        SetCheckButtonVisible(IsTrueValue(value));
    else if (is(L"itemminwidth"))
        SetItemMinWidth(_wtoi(value));
    else if (is(L"itemtextcolor"))
        SetItemTextColor(ParseColorValue(value));
    else if (is(L"itemhottextcolor"))
        SetItemHotTextColor(ParseColorValue(value));
    else if (is(L"selitemtextcolor"))
        SetSelectedItemTextColor(ParseColorValue(value));
    else if (is(L"selitemhottextcolor"))
        SetSelectedItemHotTextColor(ParseColorValue(value));
    else
        CListUI::SetAttribute(name, value);
}

}  // namespace CalUI
