// The status display: what a status message of the service changes on the window (the status
// line, the message line and the account list's items). The pipe thread works out one change
// per message and hands it to the window thread in one step; the window thread applies it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "common/status/status_message.h"
#include "gui/data/list_guard.h"

// What the status display changes on the window. Called on the window thread.
class StatusScreen {
  public:
    virtual ~StatusScreen() = default;
    // Label4.
    virtual void SetStatusLine(const char* text) = 0;
    // Label6: error is red with the hand cursor, otherwise black with the normal cursor.
    virtual void SetMessageLine(const char* text, bool error) = 0;
    // The account list's items, in list order; the key is the second sub-item.
    virtual size_t ItemCount() = 0;
    virtual std::string ItemKey(size_t index) = 0;
    // Sets an item's image index and its first sub-item (the status text).
    virtual void SetItemStatus(size_t index, int imageIndex, const char* text) = 0;
};

// The account list's guard, shared with the window thread. Acquire gives up after the time-out
// or once shutdown has begun; two threads never both hold it.
class ListGuard {
  public:
    virtual ~ListGuard() = default;
    virtual bool Acquire(uint32_t timeoutMs) = 0;
    virtual void Release() = 0;
};

constexpr uint32_t kListGuardTimeoutMs = kListGuardTimeout;

// The pipe thread's hold on StatusEvent: plain waits of AcquireListGuard, no message
// processing, given up once shutdown begins.
class PlainListGuard : public ListGuard {
  public:
    PlainListGuard(ListGuardEvent* statusEvent, const std::atomic<bool>* shuttingDown)
        : statusEvent_(statusEvent), shuttingDown_(shuttingDown) {}
    bool Acquire(uint32_t timeoutMs) override {
        return shuttingDown_ != nullptr &&
               AcquireListGuard(statusEvent_, timeoutMs, *shuttingDown_);
    }
    void Release() override { ReleaseListGuard(statusEvent_); }

  private:
    ListGuardEvent* statusEvent_;
    const std::atomic<bool>* shuttingDown_;
};

constexpr char kStatusErrorLine[] = "An error has occurred - click here for details";
constexpr char kMessageLineIdle[] = "...";

// What one message changes, worked out without the window.
struct StatusChange {
    bool setStatusLine = false;
    std::string statusLine;
    bool errorLine = false;  // the message line shows kStatusErrorLine in red
    std::string itemKey;     // the account whose item changes; empty for none
    int itemImage = 0;
    std::string itemText;
};

// The image index of an account's item for a result code.
int StatusImageIndex(uint32_t result);

// The change that one well-formed message makes.
StatusChange StatusChangeFor(const ReceivedStatus& message);

// Applies a change on the window thread: the message line, the status line, then the first
// item whose key equals the change's (none once shutdown has begun).
void ApplyStatusChange(const StatusChange& change, StatusScreen& screen, bool shuttingDown);

// Changes kept for the window thread at most; beyond that the oldest is dropped.
constexpr size_t kStatusHandOverMax = 64;

// Hands changes from the pipe thread to the window thread without waiting for it. Each change
// stays here, in the process; the window is only told its number (a token), and applies the
// kept changes up to that one. A token that is not kept does nothing, so nothing that comes
// with a window message is ever used as an address.
class StatusHandOver {
  public:
    // Asks the window thread to call Apply(token) later; false when it cannot be asked.
    using Post = std::function<bool(uint32_t token)>;

    // Without post, every change is applied at once on the calling thread.
    StatusHandOver(StatusScreen* screen, const std::atomic<bool>* shuttingDown,
                   Post post = nullptr);
    StatusHandOver(const StatusHandOver&) = delete;
    StatusHandOver& operator=(const StatusHandOver&) = delete;

    // Any thread. A change whose token cannot be posted is dropped.
    void HandOver(StatusChange change);
    // The pipe thread's own start and end texts of the status line.
    void SetStatusLine(const char* text);

    // The window thread: applies the kept changes up to and including the token's, in the
    // order they were handed over. False, changing nothing, for a token that is not kept.
    bool Apply(uint32_t token);
    size_t Kept();

  private:
    struct Entry {
        uint32_t token;
        StatusChange change;
    };

    StatusScreen* screen_;
    const std::atomic<bool>* shuttingDown_;
    Post post_;
    std::mutex mutex_;
    std::deque<Entry> kept_;
    uint32_t lastToken_ = 0;
};

// The pipe thread's shared record, owned by the main window.
struct PipeServerContext {
    std::atomic<int> connectionState{0};  // 0 waiting for a client, 1 connected
    ListGuard* guard = nullptr;
    StatusHandOver* display = nullptr;
    const std::atomic<bool>* shuttingDown = nullptr;

    bool ShuttingDown() const { return shuttingDown != nullptr && shuttingDown->load(); }
};

// Shows one well-formed message: its change goes to the window in one hand-over. Runs with
// the guard held.
void ShowStatusMessage(PipeServerContext& context, const ReceivedStatus& message);
