/*
 * Turns status messages received over the pipe into screen changes and carries them to the window.
 * StatusChangeFor maps a message's kind and result to an error line, a status line text, and the
 * image and text of the account item with the matching key. StatusHandOver either applies a change
 * at once or, when a Post callback exists, keeps it in a bounded queue under a mutex and posts a
 * token. Apply later applies every kept change up to that token, in arrival order.
 */
#include "gui/data/status_display.h"

#include <vector>

#include "gui/data/editor_screen.h"  // the list's image numbers

namespace {

// The result codes a message can carry, with the image of the account's item. A result code
// that is also a message kind updates the item, and sets the status line where noted.
struct ResultRow {
    uint32_t code;
    int image;
    bool isKind;          // a message of this kind is known
    bool setsStatusLine;  // such a message shows its text in the status line
};

// Codes not listed show kImageNoInformation. Code 205 has an image but is not a kind, so a message
// of kind 205 is treated as unknown.
const ResultRow kResults[] = {
    {200, kImageSuccess, true, false},  // updated
    {204, kImageSuccess, true, false},  // no change of the address
    {205, kImageWarning, false, false},
    {401, kImageError, true, true},  // user name or password wrong
    {409, kImageError, true, true},  // no zone
    {410, kImageError, true, true},  // account inactive
    {411, kImageError, true, true},
    {412, kImageError, true, true},  // a private address
    {503, kImageError, true, true},  // updates too soon
    {550, kImageError, true, true},  // any other answer or failure
};

// Linear search: the first row with the code wins, and nullptr is returned when none matches.
const ResultRow* FindResult(uint32_t code) {
    for (const ResultRow& row : kResults)
        if (row.code == code) return &row;
    return nullptr;
}

constexpr uint32_t kUnknownKindResult = 550;
const char kUnknownKindLine[] =
    "Ein unbekannter Status wurde \xFC"
    "bergeben";
const char kNoDataLine[] = "No Data received from Update Server";
const char kPassDoneLine[] = "Wait for the next message of the service ...";

void SetStatusLine(StatusChange* change, const char* text) {
    change->setStatusLine = true;
    change->statusLine = text;
}

}  // namespace

int StatusImageIndex(uint32_t result) {
    const ResultRow* row = FindResult(result);
    return row != nullptr ? row->image : kImageNoInformation;
}

StatusChange StatusChangeFor(const ReceivedStatus& message) {
    StatusChange change;
    const uint32_t kind = message.kind;
    uint32_t result = message.result;
    // A null key or text becomes an empty string, so a null key leaves every item untouched below.
    const char* name = message.key != nullptr ? message.key : "";
    const char* text = message.text != nullptr ? message.text : "";

    // Cases that return change no item; cases that break go on to update the item named by the
    // key.
    switch (kind) {
        case kKindStarted:
            return change;
        case kKindWorkerFailed:
        case kKindError:
            change.errorLine = true;
            return change;
        case kKindConnectFailed:
            change.errorLine = true;
            SetStatusLine(&change, text);
            break;
        case kKindConnecting:
        case kKindConnected:
        case kKindCheckIp:
        case kKindCheckIpSuccess:
        case kKindCheckIpFail:
            SetStatusLine(&change, text);
            return change;
        case kKindNoAnswer:
            SetStatusLine(&change, kNoDataLine);
            break;
        case kKindPassDone:
            SetStatusLine(&change, kPassDoneLine);
            return change;
        case kKindUpdateDue:
            SetStatusLine(&change, text);
            break;
        default: {
            // A kind found with isKind sets the item's image from the message's result, not from
            // its kind. Example: kind 401 with result 401 sets the error image and puts the text
            // in the status line.
            const ResultRow* row = FindResult(kind);
            if (row != nullptr && row->isKind) {
                if (row->setsStatusLine) SetStatusLine(&change, text);
            } else {
                // Any other kind, 205 included, shows the fixed unknown-status line and forces
                // result 550, so the item gets the error image.
                SetStatusLine(&change, kUnknownKindLine);
                result = kUnknownKindResult;
            }
            break;
        }
    }
    if (name[0] != '\0') {  // an empty name matches no item
        change.itemKey = name;
        change.itemImage = StatusImageIndex(result);
        change.itemText = text;
    }
    return change;
}

void ApplyStatusChange(const StatusChange& change, StatusScreen& screen, bool shuttingDown) {
    if (change.errorLine) screen.SetMessageLine(kStatusErrorLine, true);
    if (change.setStatusLine) screen.SetStatusLine(change.statusLine.c_str());
    if (change.itemKey.empty()) return;
    const size_t count = screen.ItemCount();
    // Only the first item with a matching key is updated, and once shutdown has begun no item is
    // touched.
    for (size_t i = 0; i < count && !shuttingDown; ++i) {
        if (screen.ItemKey(i) == change.itemKey) {
            screen.SetItemStatus(i, change.itemImage, change.itemText.c_str());
            return;
        }
    }
}

StatusHandOver::StatusHandOver(StatusScreen* screen, const std::atomic<bool>* shuttingDown,
                               Post post)
    : screen_(screen), shuttingDown_(shuttingDown), post_(std::move(post)) {}

void StatusHandOver::HandOver(StatusChange change) {
    // Without a screen, every change is dropped.
    if (screen_ == nullptr) return;
    if (!post_) {
        // With no Post callback, the change is applied on the calling thread.
        ApplyStatusChange(change, *screen_, shuttingDown_ != nullptr && shuttingDown_->load());
        return;
    }
    uint32_t token;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        if (++lastToken_ == 0) ++lastToken_;  // 0 is never a token
        token = lastToken_;
        // At kStatusHandOverMax entries the oldest change is dropped, so a window that stops
        // applying cannot make the queue grow. Apply for the dropped token then returns false.
        if (kept_.size() >= kStatusHandOverMax) kept_.pop_front();
        kept_.push_back(Entry{token, std::move(change)});
    }
    // Posting happens outside the lock, so Apply can take the mutex meanwhile. If posting fails,
    // the entry is found and removed, since no Apply will come for its token.
    if (post_(token)) return;
    std::lock_guard<std::mutex> hold(mutex_);
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
        if (it->token == token) {
            kept_.erase(it);
            break;
        }
    }
}

void StatusHandOver::SetStatusLine(const char* text) {
    StatusChange change;
    ::SetStatusLine(&change, text != nullptr ? text : "");
    HandOver(std::move(change));
}

bool StatusHandOver::Apply(uint32_t token) {
    std::vector<StatusChange> due;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        size_t count = 0;
        while (count < kept_.size() && kept_[count].token != token) ++count;
        // Returns false for token 0, for a token already applied or dropped, or when there is no
        // screen; nothing is removed in those cases.
        if (token == 0 || count == kept_.size() || screen_ == nullptr) return false;
        // Everything kept before the token is applied too, in order. With tokens 5, 6 and 7 kept,
        // Apply(6) applies 5 and 6 and leaves 7.
        for (size_t i = 0; i <= count; ++i) {
            due.push_back(std::move(kept_.front().change));
            kept_.pop_front();
        }
    }
    // The changes are applied after the lock is released, so screen calls do not block HandOver on
    // another thread.
    for (const StatusChange& change : due) {
        ApplyStatusChange(change, *screen_, shuttingDown_ != nullptr && shuttingDown_->load());
    }
    return true;
}

size_t StatusHandOver::Kept() {
    std::lock_guard<std::mutex> hold(mutex_);
    return kept_.size();
}

void ShowStatusMessage(PipeServerContext& context, const ReceivedStatus& message) {
    if (context.display != nullptr) context.display->HandOver(StatusChangeFor(message));
}
