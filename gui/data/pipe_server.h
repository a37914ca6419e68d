// The status pipe's server loop: one client at a time, one message per request, answered "OK"
// or "NO". The pipe's calls and the sleeps are seams, so the loop runs against a scripted pipe.
#pragma once

#include <cstdint>

#include "gui/data/status_display.h"
#include "gui/data/waiter.h"

// Error numbers the loop treats specially (the platform's values).
constexpr uint32_t kErrorAccessDenied = 5;
constexpr uint32_t kErrorInvalidParameter = 87;
constexpr uint32_t kErrorBrokenPipe = 109;
constexpr uint32_t kErrorPipeBusy = 231;
constexpr uint32_t kErrorNoData = 232;
constexpr uint32_t kErrorPipeNotConnected = 233;
constexpr uint32_t kErrorMoreData = 234;
constexpr uint32_t kErrorPipeConnected = 535;
constexpr uint32_t kErrorTimeout = 1460;

constexpr uint32_t kPipeReceiveMax = 1023;  // bytes read at once; a NUL fits after them

// A connected client must send within this time, after connecting and after each answer, and
// take its answer within it; otherwise it is disconnected and the next client is served. The
// service's sender waits as long for a free pipe.
constexpr uint32_t kPipeClientTimeoutMs = 2000;

// The status line while another program holds the pipe's name.
constexpr char kTextPipeOwnedByOther[] = "Another program holds the pipe - no messages";

// The server end of the status pipe, one method per call. A failing call leaves its error
// number for LastError.
class StatusPipeServer {
  public:
    virtual ~StatusPipeServer() = default;
    // The one instance, for the service and the administrators only, and refused when another
    // process already has the name. rejectRemote: also refuse clients of other machines by the
    // pipe's own flag, which systems before Vista do not know (they fail with 87).
    virtual bool Create(bool rejectRemote) = 0;
    virtual bool Connect() = 0;  // blocks until a client comes
    virtual bool Peek(uint32_t* available) = 0;
    virtual bool Read(char* out, uint32_t capacity, uint32_t* read) = 0;
    // Fails (kErrorTimeout) when the client does not take it within kPipeClientTimeoutMs.
    virtual bool Write(const char* data, uint32_t length) = 0;
    virtual void Flush() = 0;
    virtual void Disconnect() = 0;
    virtual void Close() = 0;
    virtual uint32_t LastError() = 0;
};

// The thread's loop, from creating the pipe to "Server stopped". Ends once
// context.shuttingDown is set and the pipe's blocking call returns.
void PipeServerThread(PipeServerContext& context, StatusPipeServer& pipe, Waiter& waiter);
