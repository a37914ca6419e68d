// The status display: what a status message of the service changes on the window (the status
// line, the message line and the account list's items), behind one small screen seam.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/status/status_message.h"
#include "gui/data/list_guard.h"

// What the status display changes. Called on the pipe thread; an implementation whose toolkit
// wants widget changes on the window thread hands them over there.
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

// The pipe thread's shared record, owned by the main window.
struct PipeServerContext {
    std::atomic<int> connectionState{0};  // 0 waiting for a client, 1 connected
    ListGuard* guard = nullptr;
    StatusScreen* screen = nullptr;
    const std::atomic<bool>* shuttingDown = nullptr;

    bool ShuttingDown() const { return shuttingDown != nullptr && shuttingDown->load(); }
};

// The image index of an account's item for a result code.
int StatusImageIndex(uint32_t result);

// Shows one well-formed message; runs with the guard held.
void ShowStatusMessage(PipeServerContext& context, const ReceivedStatus& message);
