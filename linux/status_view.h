// What "vorlanek-updater status" shows: the window's status line and message line and each
// account's item, kept by the window's own status display from the daemon's messages.
#pragma once

#include <string>
#include <vector>

#include "common/status/status_message.h"
#include "gui/data/status_display.h"

class StatusView : public StatusScreen {
  public:
    StatusView();

    // An account of prog.ini, by its section name (IPv6 accounts with their "+"), in the
    // store's order: shown before the daemon has said anything of it.
    void AddAccount(const std::string& key);

    // Shows one message as the window would. An account the list lacks (prog.ini unreadable,
    // or changed since) gets its item when a message names it. Returns the lines that changed.
    std::vector<std::string> Show(const ReceivedStatus& message);

    // The whole picture: the status line, the message line when it is red, every account.
    std::vector<std::string> Picture() const;

    // StatusScreen, for the status display.
    void SetStatusLine(const char* text) override;
    void SetMessageLine(const char* text, bool error) override;
    size_t ItemCount() override { return items_.size(); }
    std::string ItemKey(size_t index) override { return items_[index].key; }
    void SetItemStatus(size_t index, int imageIndex, const char* text) override;

  private:
    struct Item {
        std::string key;
        int image;
        std::string text;
    };
    std::string StatusLine() const;
    std::string MessageLine() const;
    std::string ItemLine(const Item& item) const;

    std::string statusLine_;
    std::string messageLine_;
    bool messageError_ = false;
    std::vector<Item> items_;
    std::vector<std::string> changed_;
};
