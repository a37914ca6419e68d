// A status pipe server end that plays a script of clients: what each connection attempt gives,
// and for each client what its peeks and reads find. When the script runs out, the next
// connection is the shutdown's wake-up: the flag is set and the connection succeeds.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "fakes/virtual_waiter.h"
#include "gui/data/pipe_server.h"

class ScriptedPipe : public StatusPipeServer {
  public:
    struct Chunk {
        enum Kind {
            kMessage,    // one message of the client (read whole or in pieces)
            kNothing,    // a peek that finds no bytes
            kPeekError,  // a peek that fails with error
            kReadError,  // a peek that finds bytes, then a read that gets none and fails
            kShutdown,   // shutdown begins here (a peek that finds nothing)
        };
        Kind kind;
        std::string data;
        uint32_t error = 0;
    };
    struct Client {
        bool connectOk = true;
        uint32_t connectError = 0;
        std::vector<Chunk> chunks;  // after them the client is gone (broken pipe)
        bool takesAnswers = true;   // false: every answer times out
    };

    ScriptedPipe(std::atomic<bool>& shuttingDown, VirtualWaiter& clock)
        : shuttingDown_(shuttingDown), clock_(clock) {}

    bool Create(bool rejectRemote) override;
    bool Connect() override;
    bool Peek(uint32_t* available) override;
    bool Read(char* out, uint32_t capacity, uint32_t* read) override;
    bool Write(const char* data, uint32_t length) override;
    void Flush() override { log.push_back("flush"); }
    void Disconnect() override { log.push_back("disconnect"); }
    void Close() override {
        log.push_back("close");
        closedAt = clock_.now;
    }
    uint32_t LastError() override { return lastError_; }

    static Chunk Message(const std::string& hex) { return {Chunk::kMessage, hex, 0}; }
    static Chunk Nothing() { return {Chunk::kNothing, "", 0}; }
    static Chunk PeekError(uint32_t error) { return {Chunk::kPeekError, "", error}; }
    static Chunk ReadError(uint32_t error) { return {Chunk::kReadError, "", error}; }
    static Chunk Shutdown() { return {Chunk::kShutdown, "", 0}; }

    bool createFails = false;
    uint32_t createError = 0;
    bool beforeVista = false;  // the remote clients' flag is refused with 87
    std::deque<Client> clients;
    std::vector<std::string> answers;
    std::vector<std::string> log;  // every call but LastError
    uint32_t shutdownAt = 0;       // the clock when the flag was set
    uint32_t closedAt = 0;
    int connectionStateWhileReading = -1;
    const std::atomic<int>* connectionState = nullptr;

  private:
    void BeginShutdown();

    std::atomic<bool>& shuttingDown_;
    VirtualWaiter& clock_;
    uint32_t lastError_ = 0;
    bool connected_ = false;
    Client current_;
};
