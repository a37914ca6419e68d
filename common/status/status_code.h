// A status message's code: message kind in the low 16 bits, result code in the high 16 bits.
#pragma once

#include <cstdint>

using StatusCode = uint32_t;

// Message kinds (the result codes of update answers are kinds too).
enum StatusKind : uint32_t {
    kKindConnectFailed = 11,
    kKindConnecting = 12,
    kKindConnected = 13,
    kKindNoAnswer = 14,
    kKindPassDone = 15,
    kKindWorkerFailed = 17,
    kKindCheckIp = 25,
    kKindCheckIpSuccess = 26,
    kKindStarted = 27,
    kKindError = 28,
    kKindCheckIpFail = 30,
    kKindUpdateDue = 230,
};

inline StatusCode MakeStatusCode(uint32_t kind, uint32_t result) {
    if (kind > 65000 || result > 65000) return 0;
    return kind | (result << 16);
}

// Replaces the halves whose new value is not 0.
inline void SetStatusCode(StatusCode* code, uint32_t kind, uint32_t result) {
    if (kind > 65000 || result > 65000) return;
    if (kind != 0) *code = (*code & 0xFFFF0000u) | kind;
    if (result != 0) *code = (*code & 0x0000FFFFu) | (result << 16);
}
