// An in-memory status display (the two labels and the account list's items) and a list guard
// event that can be refused.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "gui/data/status_display.h"

class FakeStatusScreen : public StatusScreen {
  public:
    struct Entry {
        std::string key;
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
    int ItemCount() override { return static_cast<int>(items.size()); }
    AccountItem Item(int index) override {
        const Entry& entry = items.at(index);
        AccountItem item;
        item.caption = entry.key[0] == '+' ? entry.key.substr(1) : entry.key;
        item.imageIndex = entry.image;
        item.status = entry.text;
        item.key = entry.key;
        return item;
    }
    void SetItemImage(int index, int imageIndex) override {
        items.at(index).image = imageIndex;
        ++itemChanges;
    }
    void SetItemStatus(int index, const std::string& status) override {
        items.at(index).text = status;
    }

    std::string statusLine = "Server stopped";
    std::vector<std::string> statusLines;
    std::string messageLine = "...";
    bool messageError = false;
    std::vector<Entry> items;
    int itemChanges = 0;
};

class FakeListGuard : public ListGuardEvent {
  public:
    bool Take(uint32_t waitMs) override {
        lastWait = waitMs;
        ++attempts;
        if (refuse || held) return false;
        ++acquired;
        held = true;
        return true;
    }
    void Give() override {
        ++released;
        held = false;
    }

    bool refuse = false;
    bool held = false;
    int attempts = 0;
    int acquired = 0;
    int released = 0;
    uint32_t lastWait = 0;
};
