// Status messages from the service to the configuration program: the layout, its hexadecimal
// encoding on the pipe, and the receiver's reading of it. No platform code, so both programs
// can use it.
//
// Layout: "[", the code (4 bytes, little-endian), the key length (0..254), the low 8 bits of
// the text length, the key, a NUL only when key and text are both present, the text, "]".
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/runtime/product.h"  // kStatusPipeName
#include "common/status/status_code.h"
#include "common/text/format.h"

constexpr size_t kStatusBufferSize = 1024;  // the sender's message and encoding buffers
constexpr size_t kStatusMessageMax = 505;   // longer messages are not sent
constexpr size_t kStatusKeyMax = 254;       // longer keys are cut
constexpr size_t kStatusDecodedMax = 1023;  // the receiver refuses more decoded bytes

// Builds one message into out (kStatusBufferSize bytes, zero-filled here). key and format may
// be null (none); an empty key counts as none, since the receiver could not tell it from a
// missing one. Returns the message length, or 0 when it would exceed kStatusMessageMax.
size_t BuildStatusMessageList(uint8_t* out, StatusCode code, const char* key, const char* format,
                              FormatArgList args);

template <class... A>
size_t BuildStatusMessage(uint8_t* out, StatusCode code, const char* key, const char* format,
                          const A&... args) {
    const FormatArg list[sizeof...(A) + 1] = {FormatArg(args)...};
    return BuildStatusMessageList(out, code, key, format, FormatArgList{list, sizeof...(A)});
}

// Writes each byte as two lower-case hexadecimal digits and a closing NUL. Returns the number
// of digits, or 0 (and writes nothing but an empty text) when out cannot hold them.
size_t HexEncode(const uint8_t* data, size_t length, char* out, size_t capacity);

// A message as the receiver reads it.
struct ReceivedStatus {
    ReceivedStatus() = default;
    ReceivedStatus(const ReceivedStatus&) = delete;  // key and text point into bytes
    ReceivedStatus& operator=(const ReceivedStatus&) = delete;

    uint8_t bytes[kStatusBufferSize];  // the decoded message, its "]" replaced by a NUL
    size_t length = 0;                 // decoded bytes
    StatusCode code = 0;
    uint16_t kind = 0;
    uint16_t result = 0;
    const char* key = nullptr;   // null when absent
    const char* text = nullptr;  // null when absent
};

// Decodes and reads one message as it came from the pipe (upper- or lower-case digits).
// Returns false (answer "NO") for an odd number of digits, a character that is not a digit,
// more than kStatusDecodedMax bytes, a message that is not framed by "[" and "]", one shorter
// than its header, or one whose length bytes point past its end. Nothing beyond the received
// bytes is ever read.
bool ParseStatusMessage(const char* encoded, size_t length, ReceivedStatus* out);
