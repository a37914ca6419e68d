// The account editor's screen in memory: texts, button states, list items and every message
// shown, with the answers to questions scripted by the test.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "gui/data/editor_screen.h"

class FakeEditorScreen : public EditorScreen {
  public:
    struct Message {
        std::string caption;  // as passed; empty for the default one
        std::string text;
        bool question = false;
    };

    std::string Text(EditorControl control) override;
    // Like the window, a change of Edit1, Edit2 or Edit3 is a change notification.
    void SetText(EditorControl control, const std::string& text) override;
    void EnableButton(EditorButton button, bool enabled) override;
    void ShowPanel1() override { panel1Shown = true; }

    void SetListRedraw(bool on) override;
    int ItemCount() override { return static_cast<int>(items.size()); }
    AccountItem Item(int index) override;
    void AddItem(const AccountItem& item) override { items.push_back(item); }
    void SetItemImage(int index, int imageIndex) override;
    void SetItemStatus(int index, const std::string& status) override;
    void DeleteItem(int index) override;
    void DeleteAllItems() override { items.clear(); }
    int SelectedItem() override { return selected; }
    void ClearSelection() override { selected = -1; }

    void Notice(const char* text, const char* caption) override;
    bool Question(const char* text) override;

    // The item whose key is key; null when none.
    const AccountItem* FindItem(const std::string& key) const;

    // The edits' change notification (the window runs CheckEditorFields on it).
    std::function<void()> onEditChange;

    std::map<EditorControl, std::string> texts;
    bool saveEnabled = false;
    bool deleteEnabled = false;
    bool panel1Shown = false;
    bool redrawOn = true;
    int redrawSuspensions = 0;
    std::vector<AccountItem> items;
    int selected = -1;
    std::vector<Message> messages;
    std::deque<bool> answers;  // for the next questions; a question without one is answered no
};
