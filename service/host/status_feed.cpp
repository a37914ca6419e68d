/*
 * Keeps, per account key, the latest message, plus the latest message that set the status line and
 * whether an error was seen; Replay rebuilds a late client's list from these. Note reads the
 * header itself: bytes 1 to 4 are the code, little-endian, byte 5 is the key length, and the key
 * follows the seven header bytes.
 */
#include "service/host/status_feed.h"

#include "common/status/status_code.h"
#include "common/status/status_message.h"

namespace {

constexpr size_t kHeaderSize = 7;  // "[", the code, the two lengths

// Kinds the window shows nowhere but in its message line (27 not even there).
bool LeavesStatusLine(uint32_t kind) {
    return kind == kKindStarted || kind == kKindWorkerFailed || kind == kKindError || kind == 200 ||
           kind == 204;
}

// Kinds after which the window leaves the account list alone.
bool LeavesList(uint32_t kind) {
    switch (kind) {
        case kKindStarted:
        case kKindWorkerFailed:
        case kKindError:
        case kKindConnecting:
        case kKindConnected:
        case kKindPassDone:
        case kKindCheckIp:
        case kKindCheckIpSuccess:
        case kKindCheckIpFail:
            return true;
        default:
            return false;
    }
}

}  // namespace

void StatusFeed::Note(const uint8_t* message, size_t length) {
    // A message must have at least one byte past the header, so seven bytes or fewer are ignored.
    if (message == nullptr || length < kHeaderSize + 1) return;
    const uint32_t code =
        message[1] | message[2] << 8 | message[3] << 16 | static_cast<uint32_t>(message[4]) << 24;
    // Only the low 16 bits of the code choose the kind.
    const uint32_t kind = code & 0xFFFF;
    const size_t keyLength = message[5];
    std::vector<uint8_t> copy(message, message + length);

    if (kind == kKindConnectFailed || kind == kKindWorkerFailed || kind == kKindError)
        errorLine_ = true;
    if (!LeavesStatusLine(kind)) statusLine_ = copy;
    // The key must end before the last byte: for a 20-byte message a key of up to 12 bytes is
    // taken, while 13 is not, because 7 + 13 > 19.
    if (keyLength == 0 || LeavesList(kind) || kHeaderSize + keyLength > length - 1) return;
    const std::string key(reinterpret_cast<const char*>(message) + kHeaderSize, keyLength);
    for (AccountMessage& account : accounts_) {
        if (account.key == key) {
            account.message = std::move(copy);
            return;
        }
    }
    accounts_.push_back(AccountMessage{key, std::move(copy)});
}

std::vector<std::vector<uint8_t>> StatusFeed::Replay() const {
    std::vector<std::vector<uint8_t>> replay;
    for (const AccountMessage& account : accounts_) replay.push_back(account.message);
    if (!statusLine_.empty()) replay.push_back(statusLine_);
    if (errorLine_) {
        uint8_t error[kStatusBufferSize];
        const size_t length =
            BuildStatusMessage(error, MakeStatusCode(kKindError, 0), nullptr, nullptr);
        replay.emplace_back(error, error + length);
    }
    return replay;
}
