// What a status client that connects late must see first: the messages that made the window's
// present picture (its status line, its message line and every account's item), kept as they
// went out, so that the client can show them as the window would have.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class StatusFeed {
  public:
    // Notes one message as built (the bytes before encoding).
    void Note(const uint8_t* message, size_t length);

    // The messages to show, in order: each account's last message (accounts in the order they
    // were first named), then the last message that set the status line, then a bare kind 28
    // when an error has turned the message line red.
    std::vector<std::vector<uint8_t>> Replay() const;

  private:
    struct AccountMessage {
        std::string key;
        std::vector<uint8_t> message;
    };
    std::vector<AccountMessage> accounts_;
    std::vector<uint8_t> statusLine_;
    bool errorLine_ = false;
};
