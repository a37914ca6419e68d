// The status message receiver on anything a pipe client may write, and the round trip: a
// message the service builds reads back with its code, key and text (a text whose length is
// a multiple of 256 has a length byte of 0 and reads as absent, as the layout defines).
#include "common/status/status_message.h"
#include "fuzz_support.h"

namespace {

void CheckReceived(const ReceivedStatus& r) {
    const char* begin = reinterpret_cast<const char*>(r.bytes);
    const char* end = begin + sizeof(r.bytes);
    FUZZ_CHECK(r.length >= 2 && r.length <= kStatusDecodedMax);
    FUZZ_CHECK(r.bytes[r.length - 1] == 0);
    FUZZ_CHECK(r.kind == (r.code & 0xFFFF) && r.result == (r.code >> 16));
    for (const char* text : {r.key, r.text}) {
        if (text == nullptr) continue;
        FUZZ_CHECK(text >= begin && text < end);
        FUZZ_CHECK(std::memchr(text, '\0', end - text) != nullptr);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The raw input as the pipe's bytes.
    {
        ReceivedStatus received;
        if (ParseStatusMessage(reinterpret_cast<const char*>(data), size, &received))
            CheckReceived(received);
    }

    // The input as key and text of a message the service sends.
    const std::vector<std::string> t = SplitTexts(data, size, 2);
    const std::string& key = t[0];
    const std::string& text = t[1];
    const StatusCode code = static_cast<StatusCode>(size * 2654435761u);
    uint8_t message[kStatusBufferSize];
    const size_t length =
        BuildStatusMessage(message, code, key.c_str(), text.empty() ? nullptr : "%s", text);
    if (length == 0) {
        FUZZ_CHECK(7 + key.size() + 1 + text.size() + 1 > kStatusMessageMax);
        return 0;
    }
    FUZZ_CHECK(length <= kStatusMessageMax);
    char hex[kStatusBufferSize];
    const size_t digits = HexEncode(message, length, hex, sizeof(hex));
    FUZZ_CHECK(digits == 2 * length);

    for (bool upper : {false, true}) {
        if (upper)
            for (size_t i = 0; i < digits; ++i) hex[i] = static_cast<char>(std::toupper(hex[i]));
        ReceivedStatus received;
        FUZZ_CHECK(ParseStatusMessage(hex, digits, &received));
        CheckReceived(received);
        FUZZ_CHECK(received.code == code && received.length == length);
        if (key.empty()) {
            FUZZ_CHECK(received.key == nullptr);
        } else {
            FUZZ_CHECK(received.key != nullptr && key.substr(0, kStatusKeyMax) == received.key);
        }
        if (text.size() % 256 == 0) {
            FUZZ_CHECK(received.text == nullptr);
        } else {
            FUZZ_CHECK(received.text != nullptr && text == received.text);
        }
    }
    return 0;
}
