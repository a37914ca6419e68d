// The status pipe on the system's named pipes, and the thread that serves it.
#pragma once

#include "gui/data/pipe_server.h"

class SystemStatusPipe : public StatusPipeServer {
  public:
    explicit SystemStatusPipe(const char* name) : name_(name) {}
    ~SystemStatusPipe() override { Close(); }
    SystemStatusPipe(const SystemStatusPipe&) = delete;
    SystemStatusPipe& operator=(const SystemStatusPipe&) = delete;

    bool Create() override;
    bool Connect() override;
    bool Peek(uint32_t* available) override;
    bool Read(char* out, uint32_t capacity, uint32_t* read) override;
    bool Write(const char* data, uint32_t length) override;
    void Flush() override;
    void Disconnect() override;
    void Close() override;
    uint32_t LastError() override { return error_; }

  private:
    bool Check(bool result);

    const char* name_;
    void* pipe_ = nullptr;  // the pipe's handle while it exists
    uint32_t error_ = 0;
};

// Starts PipeServerThread on a thread of its own serving pipeName (the status pipe unless a
// test names another). Returns the thread's handle (a HANDLE, for the caller to wait on and
// close), or null when it could not be created. context must stay valid until the thread has
// ended.
void* StartPipeServer(PipeServerContext* context, const char* pipeName = kStatusPipeName);

// Releases a thread that waits for a client, once context.shuttingDown is set: opens the pipe
// as a client and closes it at once.
void WakePipeServer(const char* pipeName = kStatusPipeName);
