#include "common/status/status_message.h"

#include <cstring>

#include "common/text/hex.h"

namespace {

constexpr size_t kHeaderSize = 7;  // "[", the code, the two length bytes

}  // namespace

size_t BuildStatusMessageList(uint8_t* out, StatusCode code, const char* key, const char* format,
                              FormatArgList args) {
    memset(out, 0, kStatusBufferSize);
    out[0] = '[';
    out[1] = static_cast<uint8_t>(code);
    out[2] = static_cast<uint8_t>(code >> 8);
    out[3] = static_cast<uint8_t>(code >> 16);
    out[4] = static_cast<uint8_t>(code >> 24);

    size_t end = kHeaderSize;
    const bool hasKey = key != nullptr && key[0] != '\0';
    if (hasKey) {
        size_t keyLength = strnlen(key, kStatusKeyMax);
        memcpy(out + end, key, keyLength);
        out[5] = static_cast<uint8_t>(keyLength);
        end += keyLength;
    }
    if (format != nullptr) {
        if (hasKey) ++end;  // the NUL between key and text (already there)
        // The text may use the rest of the buffer but for the closing "]"; anything that long
        // is refused below anyway.
        char* text = reinterpret_cast<char*>(out + end);
        size_t textLength = FormatList(text, kStatusBufferSize - end - 1, format, args);
        out[6] = static_cast<uint8_t>(textLength);
        end += textLength;
    }
    out[end++] = ']';
    return end > kStatusMessageMax ? 0 : end;
}

size_t HexEncode(const uint8_t* data, size_t length, char* out, size_t capacity) {
    static const char kDigits[] = "0123456789abcdef";
    if (capacity == 0) return 0;
    if (length > (capacity - 1) / 2) {
        out[0] = '\0';
        return 0;
    }
    for (size_t i = 0; i < length; ++i) {
        out[2 * i] = kDigits[data[i] >> 4];
        out[2 * i + 1] = kDigits[data[i] & 0x0F];
    }
    out[2 * length] = '\0';
    return 2 * length;
}

bool ParseStatusMessage(const char* encoded, size_t length, ReceivedStatus* out) {
    memset(out->bytes, 0, sizeof(out->bytes));
    out->length = 0;
    out->code = 0;
    out->kind = 0;
    out->result = 0;
    out->key = nullptr;
    out->text = nullptr;

    if (length % 2 != 0 || length / 2 > kStatusDecodedMax) return false;
    size_t count = length / 2;
    for (size_t i = 0; i < count; ++i) {
        int high = HexDigitValue(encoded[2 * i]);
        int low = HexDigitValue(encoded[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        out->bytes[i] = static_cast<uint8_t>(high << 4 | low);
    }
    if (count < 2 || out->bytes[0] != '[' || out->bytes[count - 1] != ']') return false;

    // A message shorter than its header, or whose length bytes point past its closing "]",
    // did not come from our sender; it is refused rather than read in part.
    const size_t end = count - 1;  // where the "]" stands
    if (count < kHeaderSize + 1) return false;
    const size_t keyLength = out->bytes[5];
    const size_t textLength = out->bytes[6];  // low 8 bits: never more than the real length
    if (kHeaderSize + keyLength > end) return false;
    const size_t textStart = kHeaderSize + (keyLength != 0 ? keyLength + 1 : 0);
    if (textLength != 0 && textStart + textLength > end) return false;

    out->length = count;
    out->bytes[end] = '\0';
    out->code =
        static_cast<StatusCode>(out->bytes[1]) | static_cast<StatusCode>(out->bytes[2]) << 8 |
        static_cast<StatusCode>(out->bytes[3]) << 16 | static_cast<StatusCode>(out->bytes[4]) << 24;
    out->kind = static_cast<uint16_t>(out->code & 0xFFFF);
    out->result = static_cast<uint16_t>(out->code >> 16);

    // Both texts end at a NUL inside the message: the separator or the replaced "]".
    const char* base = reinterpret_cast<const char*>(out->bytes);
    if (keyLength != 0) out->key = base + kHeaderSize;
    if (textLength != 0) out->text = base + textStart;
    return true;
}
