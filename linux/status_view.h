// What "vorlanek-updater status" shows: the window's status line and message line and each
// account's item, kept by the window's own status display from the daemon's messages.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/status/status_message.h"
#include "gui/data/status_display.h"

struct StatusViewLines;

class StatusView {
  public:
    StatusView();
    ~StatusView();
    StatusView(const StatusView&) = delete;
    StatusView& operator=(const StatusView&) = delete;

    // An account of prog.ini, by its section name (IPv6 accounts with their "+"), in the
    // store's order: shown before the daemon has said anything of it.
    void AddAccount(const std::string& key);

    // Shows one message as the window would. An account the list lacks (prog.ini unreadable,
    // or changed since) gets its item when a message names it. Returns the lines that changed.
    std::vector<std::string> Show(const ReceivedStatus& message);

    // The whole picture: the status line, the message line when it is red, every account.
    std::vector<std::string> Picture() const;

  private:
    // The lines and items, which the status display changes through a file-local screen.
    std::unique_ptr<StatusViewLines> lines_;
};
