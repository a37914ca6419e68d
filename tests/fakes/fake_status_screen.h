// An in-memory status display (the two labels and the account list's items), and a list guard
// and a guard event that can be refused.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "gui/data/status_display.h"

// Keeps the last status line and message line, every status line in turn, and the list items; item
// access goes through at, so a bad index throws std::out_of_range.
class FakeStatusScreen : public StatusScreen {
  public:
    struct Entry {
        std::string key;
        // An entry added without values carries these defaults until SetItemStatus changes them.
        int image = 8;
        std::string text = "Es sind noch keine Informationen verf\xFCgbar";
    };

    void SetStatusLine(const char* text) override {
        statusLine = text;
        statusLines.push_back(text);
    }
    void SetMessageLine(const char* text, bool error) override {
        messageLine = text;
        messageError = error;
    }
    size_t ItemCount() override { return items.size(); }
    std::string ItemKey(size_t index) override { return items.at(index).key; }
    void SetItemStatus(size_t index, int imageIndex, const char* text) override {
        items.at(index).image = imageIndex;
        items.at(index).text = text;
        // Every status set is counted, including one that repeats the same image and text.
        ++itemChanges;
    }

    std::string statusLine = "Server stopped";
    std::vector<std::string> statusLines;
    std::string messageLine = "...";
    bool messageError = false;
    std::vector<Entry> items;
    int itemChanges = 0;
};

class FakeListGuard : public ListGuard {
  public:
    bool Acquire(uint32_t timeoutMs) override {
        lastTimeout = timeoutMs;
        // A guard already held is refused just like with refuse set, so a second Acquire without
        // Release fails; the timeout is recorded either way.
        if (refuse || held) return false;
        ++acquired;
        held = true;
        return true;
    }
    void Release() override {
        // Release counts even when the guard was not held, so comparing acquired and released
        // shows whether the calls were balanced.
        ++released;
        held = false;
    }

    bool refuse = false;
    bool held = false;
    int acquired = 0;
    int released = 0;
    uint32_t lastTimeout = 0;
};

// StatusEvent itself, counting the attempts to take it.
class FakeListGuardEvent : public ListGuardEvent {
  public:
    bool Take(uint32_t waitMs) override {
        lastWait = waitMs;
        // Every attempt counts, whether refused or not.
        ++attempts;
        if (refuse || held) return false;
        held = true;
        return true;
    }
    // Give is not counted, so a test checks it through held.
    void Give() override { held = false; }

    bool refuse = false;
    bool held = false;
    int attempts = 0;
    uint32_t lastWait = 0;
};
