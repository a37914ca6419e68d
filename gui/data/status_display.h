// The status display: what a status message of the service changes on the window (the status
// line, the message line and the account list's items), behind one small screen seam.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/status/status_message.h"
#include "gui/data/editor_screen.h"
#include "gui/data/list_guard.h"

// What the status display changes. Called on the pipe thread; an implementation whose toolkit
// wants widget changes on the window thread hands them over there. The list's methods are the
// editor screen's own, so one window class serves both.
class StatusScreen {
  public:
    virtual ~StatusScreen() = default;
    // Label4.
    virtual void SetStatusLine(const char* text) = 0;
    // Label6: error is red with the hand cursor, otherwise black with the normal cursor.
    virtual void SetMessageLine(const char* text, bool error) = 0;
    // The account list's items, in list order (AccountItem::key is the second sub-item).
    virtual int ItemCount() = 0;
    virtual AccountItem Item(int index) = 0;
    virtual void SetItemImage(int index, int imageIndex) = 0;
    virtual void SetItemStatus(int index, const std::string& status) = 0;
};

constexpr char kStatusErrorLine[] = "An error has occurred - click here for details";
constexpr char kMessageLineIdle[] = "...";

// The pipe thread's shared record, owned by the main window. The thread takes the guard with
// plain waits: it has no window messages to process.
struct PipeServerContext {
    std::atomic<int> connectionState{0};  // 0 waiting for a client, 1 connected
    ListGuardEvent* guard = nullptr;      // StatusEvent
    StatusScreen* screen = nullptr;
    const std::atomic<bool>* shuttingDown = nullptr;

    bool ShuttingDown() const { return shuttingDown != nullptr && shuttingDown->load(); }
};

// The image index of an account's item for a result code.
int StatusImageIndex(uint32_t result);

// Shows one well-formed message; runs with the guard held.
void ShowStatusMessage(PipeServerContext& context, const ReceivedStatus& message);
