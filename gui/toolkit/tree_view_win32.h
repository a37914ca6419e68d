// The tree view: nodes with a text and an optional number attached, which the tree owns and
// drops with its nodes (each node's data is the number's address).
#pragma once

#include <windows.h>
// after windows.h
#include <commctrl.h>

#include <cstdint>
#include <map>
#include <string>

#include "gui/toolkit/control_win32.h"

namespace tk {

class TreeView : public Control {
  public:
    using Node = HTREEITEM;

    void SetIndent(int pixels);
    void SetRedraw(bool on);

    // Adds a node with no number as parent's last child (null parent: a top-level node).
    Node Add(Node parent, const char* text);
    // Attaches a number to a node, replacing one attached before.
    void SetNumber(Node node, int32_t value);
    // The node's number; false when none is attached.
    bool Number(Node node, int32_t* value) const;
    // Removes every node and their numbers.
    void DeleteAll();

    void Select(Node node);
    Node Selection() const;
    Node Parent(Node node) const;
    Node NextSibling(Node node) const;
    bool Expanded(Node node) const;
    std::string NodeText(Node node) const;
    // The rectangle of the node's text; false when it is not shown.
    bool TextRect(Node node, RECT* rect) const;
    // The node under the mouse (client coordinates), null when none; onItem when the point
    // lies on the node's image or text.
    Node HitTest(POINT point, bool* onItem) const;

  private:
    std::map<Node, int32_t> values_;
};

}  // namespace tk
