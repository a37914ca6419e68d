/*
 * Keeps the editor screen's state in plain members that tests read and set directly: texts by
 * control, button flags, the list items and selection, and every notice and question shown.
 * Setting an edit's text fires onEditChange as the window would, questions take their answers from
 * the front of answers, and gtest expectations flag a redraw switched twice the same way or an
 * item index out of range.
 */
#include "fakes/fake_editor_screen.h"

#include <gtest/gtest.h>

// A control that was never set reads as empty text.
std::string FakeEditorScreen::Text(EditorControl control) {
    auto it = texts.find(control);
    return it != texts.end() ? it->second : std::string();
}

void FakeEditorScreen::SetText(EditorControl control, const std::string& text) {
    texts[control] = text;
    if (control == EditorControl::kEdit1 || control == EditorControl::kEdit2 ||
        control == EditorControl::kEdit3) {
        if (onEditChange) onEditChange();
    }
}

void FakeEditorScreen::EnableButton(EditorButton button, bool enabled) {
    (button == EditorButton::kSave ? saveEnabled : deleteEnabled) = enabled;
}

void FakeEditorScreen::SetListRedraw(bool on) {
    EXPECT_NE(on, redrawOn) << "redrawing switched twice the same way";
    redrawOn = on;
    // Only the switches off are counted, so a test sees how many times redrawing was suspended.
    if (!on) ++redrawSuspensions;
}

AccountItem FakeEditorScreen::Item(int index) {
    EXPECT_GE(index, 0);
    EXPECT_LT(index, ItemCount());
    // Out of range, the failed expectations are reported and a default item is returned.
    return index >= 0 && index < ItemCount() ? items[index] : AccountItem();
}

void FakeEditorScreen::SetItemImage(int index, int imageIndex) {
    if (index >= 0 && index < ItemCount()) items[index].imageIndex = imageIndex;
}

void FakeEditorScreen::SetItemStatus(int index, const std::string& status) {
    if (index >= 0 && index < ItemCount()) items[index].status = status;
}

void FakeEditorScreen::DeleteItem(int index) {
    ASSERT_TRUE(index >= 0 && index < ItemCount());
    items.erase(items.begin() + index);
    // Deleting the selected item clears the selection, and deleting one above it moves the
    // selection down, e.g. selected 3 and delete 1 gives 2.
    if (selected == index) selected = -1;
    if (selected > index) --selected;
}

void FakeEditorScreen::Notice(const char* text, const char* caption) {
    messages.push_back({caption != nullptr ? caption : "", text, false});
}

bool FakeEditorScreen::Question(const char* text) {
    messages.push_back({"", text, true});
    // With no scripted answer left, the question is answered no.
    if (answers.empty()) return false;
    const bool yes = answers.front();
    answers.pop_front();
    return yes;
}

const AccountItem* FakeEditorScreen::FindItem(const std::string& key) const {
    for (const AccountItem& item : items)
        if (item.key == key) return &item;
    return nullptr;
}
