/*
 * Wraps a tree-view control through the inherited hwnd_, with node handles from the control used
 * for navigation. Numbers attached to nodes live in values_, keyed by node handle, and each node's
 * item data points at its map entry; here nodes are removed only by DeleteAll, which clears both
 * together.
 */
#include "gui/toolkit/tree_view_win32.h"

namespace tk {

void TreeView::SetIndent(int pixels) { SendMessageA(hwnd_, TVM_SETINDENT, pixels, 0); }

void TreeView::SetRedraw(bool on) {
    SendMessageA(hwnd_, WM_SETREDRAW, on ? TRUE : FALSE, 0);
    if (on) InvalidateRect(hwnd_, nullptr, TRUE);
}

TreeView::Node TreeView::Add(Node parent, const char* text) {
    TVINSERTSTRUCTA insert = {};
    // A null parent maps to TVI_ROOT, making a top-level node; TVI_LAST appends after existing
    // children.
    insert.hParent = parent == nullptr ? TVI_ROOT : parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = const_cast<char*>(text);
    return reinterpret_cast<Node>(
        SendMessageA(hwnd_, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
}

void TreeView::SetNumber(Node node, int32_t value) {
    if (node == nullptr) return;
    // operator[] creates the entry on first use; std::map entries keep their address until erased,
    // so the pointer stored below stays valid until DeleteAll.
    int32_t& kept = values_[node];
    kept = value;
    // The node carries the number's address too, so that tools that read the tree from
    // outside find it where a tree keeps its nodes' data.
    TVITEMA tv = {};
    tv.mask = TVIF_PARAM;
    tv.hItem = node;
    tv.lParam = reinterpret_cast<LPARAM>(&kept);
    TreeView_SetItem(hwnd_, &tv);
}

// Reads values_, not the item's data.
bool TreeView::Number(Node node, int32_t* value) const {
    auto it = values_.find(node);
    if (it == values_.end()) return false;
    *value = it->second;
    return true;
}

void TreeView::DeleteAll() {
    TreeView_DeleteAllItems(hwnd_);
    values_.clear();
}

void TreeView::Select(Node node) { TreeView_SelectItem(hwnd_, node); }

TreeView::Node TreeView::Selection() const { return TreeView_GetSelection(hwnd_); }

TreeView::Node TreeView::Parent(Node node) const { return TreeView_GetParent(hwnd_, node); }

TreeView::Node TreeView::NextSibling(Node node) const {
    return TreeView_GetNextSibling(hwnd_, node);
}

bool TreeView::Expanded(Node node) const {
    // Only the requested bits are returned, so this tests the expanded flag alone.
    return (TreeView_GetItemState(hwnd_, node, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
}

std::string TreeView::NodeText(Node node) const {
    char text[256] = {};
    TVITEMA tv = {};
    tv.mask = TVIF_TEXT;
    tv.hItem = node;
    tv.pszText = text;
    tv.cchTextMax = sizeof(text);
    if (!SendMessageA(hwnd_, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv))) return std::string();
    return text;
}

bool TreeView::TextRect(Node node, RECT* rect) const {
    return TreeView_GetItemRect(hwnd_, node, rect, TRUE) != FALSE;
}

TreeView::Node TreeView::HitTest(POINT point, bool* onItem) const {
    TVHITTESTINFO hit = {};
    hit.pt = point;
    Node node = TreeView_HitTest(hwnd_, &hit);
    *onItem = node != nullptr && (hit.flags & TVHT_ONITEM) != 0;
    return node;
}

}  // namespace tk
