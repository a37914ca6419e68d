// The service's side of the status pipe: one short client call per message.
#pragma once

#include "common/status/status_code.h"
#include "common/status/status_message.h"  // kStatusPipeName
#include "common/text/format.h"

// True at program start; cleared when a message gets no answer, after which nothing is sent
// until the update cycle sets it again.
extern bool GuiListening;

// Tests talk to a pipe of their own; null restores kStatusPipeName.
void SetStatusPipeName(const char* name);

// Sends one message (key and format may be null) and then pauses up to 1000 ms on the
// StopEvent (service/net/stop_event.h), so a stop request ends the pause at once. Returns the
// number of answer bytes; 0 when nothing was sent (nobody listening, message too long) or
// nobody answered.
int SendStatusList(StatusCode code, const char* key, const char* format, FormatArgList args);

template <class... A>
int SendStatus(StatusCode code, const char* key, const char* format, const A&... args) {
    const FormatArg list[sizeof...(A) + 1] = {FormatArg(args)...};
    return SendStatusList(code, key, format, FormatArgList{list, sizeof...(A)});
}
