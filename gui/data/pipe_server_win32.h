// The status pipe on the system's named pipes, and the thread that serves it.
#pragma once

#include <atomic>

#include "gui/data/pipe_server.h"

// The pipe's rights: SYSTEM and the administrators only (the service and the window), and
// nobody who comes over the network.
constexpr char kStatusPipeSecurity[] = "D:P(D;;FA;;;NU)(A;;FA;;;SY)(A;;FA;;;BA)";

class SystemStatusPipe : public StatusPipeServer {
  public:
    // Connect gives up once *shuttingDown is set (checked every 100 ms), so no client is
    // needed to end the thread.
    SystemStatusPipe(const char* name, const std::atomic<bool>* shuttingDown = nullptr)
        : name_(name), shuttingDown_(shuttingDown) {}
    ~SystemStatusPipe() override { Close(); }
    SystemStatusPipe(const SystemStatusPipe&) = delete;
    SystemStatusPipe& operator=(const SystemStatusPipe&) = delete;

    bool Create(bool rejectRemote) override;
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
    static constexpr uint32_t kWaitForever = 0xFFFFFFFF;
    // Completes an operation begun on the pipe with the OVERLAPPED record: waits for it up to
    // timeoutMs (kWaitForever: until shutdown begins), else cancels it. False (error_ set) when
    // it failed or was cancelled; transferred (may be null) gets the bytes moved.
    bool Finish(bool started, void* overlapped, uint32_t timeoutMs, uint32_t* transferred);

    const char* name_;
    const std::atomic<bool>* shuttingDown_;
    void* pipe_ = nullptr;   // the pipe's handle while it exists
    void* event_ = nullptr;  // signals the end of its operations
    uint32_t error_ = 0;
};

// Starts PipeServerThread on a thread of its own serving pipeName (the status pipe unless a
// test names another). Returns the thread's handle (a HANDLE, for the caller to wait on and
// close), or null when it could not be created. context must stay valid until the thread has
// ended.
void* StartPipeServer(PipeServerContext* context, const char* pipeName = kStatusPipeName);

// Releases a thread that waits for a client, once context.shuttingDown is set: opens the pipe
// as a client and closes it at once. (The thread also sees the flag by itself within 100 ms,
// for a process whose rights the pipe refuses.)
void WakePipeServer(const char* pipeName = kStatusPipeName);
