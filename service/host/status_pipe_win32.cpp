#include <windows.h>

#include "common/status/status_message.h"
#include "service/host/status_pipe.h"
#include "service/net/stop_event.h"

bool GuiListening = true;

namespace {

constexpr DWORD kConnectTimeoutMs = 2000;
constexpr DWORD kPauseMs = 1000;
constexpr DWORD kAnswerSize = 63;

const char* pipeName = kStatusPipeName;

}  // namespace

void SetStatusPipeName(const char* name) { pipeName = name != nullptr ? name : kStatusPipeName; }

int SendStatusList(StatusCode code, const char* key, const char* format, FormatArgList args) {
    if (!GuiListening) return 0;

    uint8_t message[kStatusBufferSize];
    size_t length = BuildStatusMessageList(message, code, key, format, args);
    if (length == 0) return 0;
    char encoded[kStatusBufferSize];
    size_t encodedLength = HexEncode(message, length, encoded, kStatusBufferSize - 1);

    char answer[kAnswerSize + 1] = {};
    DWORD answerLength = 0;
    if (!CallNamedPipeA(pipeName, encoded, static_cast<DWORD>(encodedLength), answer, kAnswerSize,
                        &answerLength, kConnectTimeoutMs) &&
        GetLastError() != ERROR_MORE_DATA) {  // a longer answer is still an answer
        answerLength = 0;
    }
    if (answerLength > kAnswerSize) answerLength = kAnswerSize;
    answer[answerLength] = '\0';
    if (answerLength == 0) GuiListening = false;

    // Paces the messages; a stop request ends the pause at once.
    HANDLE stopEvent = static_cast<HANDLE>(StopEventHandle());
    if (stopEvent != nullptr) {
        WaitForSingleObject(stopEvent, kPauseMs);
    } else {
        Sleep(kPauseMs);
    }
    return static_cast<int>(answerLength);
}
