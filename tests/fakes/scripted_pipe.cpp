/*
 * Plays the server side of a named pipe: each Connect takes the next scripted client, whose chunks
 * Peek and Read hand out in order, and Write collects the answers. Running out of clients, or a
 * shutdown chunk, begins the shutdown and notes the virtual time. Failures leave a scripted or
 * fixed error number in lastError_.
 */
#include "fakes/scripted_pipe.h"

#include <cstring>

void ScriptedPipe::BeginShutdown() {
    shuttingDown_ = true;
    shutdownAt = clock_.now;
}

bool ScriptedPipe::Create(bool rejectRemote) {
    log.push_back(rejectRemote ? "create" : "create without the remote flag");
    // Before Vista, asking to reject remote clients fails with the invalid-parameter error before
    // createFails is checked.
    if (rejectRemote && beforeVista) {
        lastError_ = kErrorInvalidParameter;
        return false;
    }
    if (createFails) {
        lastError_ = createError;
        return false;
    }
    return true;
}

bool ScriptedPipe::Connect() {
    log.push_back("connect");
    if (clients.empty()) {
        // The wake-up: a client that opens and closes at once.
        BeginShutdown();
        current_ = Client();
        return true;
    }
    current_ = clients.front();
    clients.pop_front();
    if (!current_.connectOk) {
        lastError_ = current_.connectError;
        // A client already there is served after this failure; a client that left is not.
        if (current_.connectError != kErrorPipeConnected) current_.chunks.clear();
        return false;
    }
    return true;
}

bool ScriptedPipe::Peek(uint32_t* available) {
    log.push_back("peek");
    // When a state is given, it is sampled on every peek, so a test sees its value while reading.
    if (connectionState != nullptr) connectionStateWhileReading = connectionState->load();
    *available = 0;
    if (current_.chunks.empty()) {
        lastError_ = kErrorBrokenPipe;
        return false;
    }
    Chunk& chunk = current_.chunks.front();
    switch (chunk.kind) {
        // A message is only peeked here and stays at the front until Read takes it.
        case Chunk::kMessage:
            *available = static_cast<uint32_t>(chunk.data.size());
            return true;
        // An empty poll is used up and reports zero bytes available.
        case Chunk::kNothing:
            current_.chunks.erase(current_.chunks.begin());
            return true;
        case Chunk::kShutdown:
            current_.chunks.erase(current_.chunks.begin());
            BeginShutdown();
            return true;
        case Chunk::kReadError:
            *available = 1;
            return true;
        case Chunk::kPeekError:
            lastError_ = chunk.error;
            current_.chunks.erase(current_.chunks.begin());
            return false;
    }
    return false;
}

bool ScriptedPipe::Read(char* out, uint32_t capacity, uint32_t* read) {
    log.push_back("read");
    *read = 0;
    if (current_.chunks.empty()) {
        lastError_ = kErrorBrokenPipe;
        return false;
    }
    Chunk& chunk = current_.chunks.front();
    if (chunk.kind == Chunk::kReadError) {
        lastError_ = chunk.error;
        current_.chunks.erase(current_.chunks.begin());
        return false;
    }
    // Any other chunk at the front cannot be read; it fails with access denied and stays in place.
    if (chunk.kind != Chunk::kMessage) {
        lastError_ = kErrorAccessDenied;
        return false;
    }
    // E.g. a 10-byte message read with capacity 4 returns 4 bytes and the more-data error, leaving
    // 6 bytes for the next read.
    if (chunk.data.size() > capacity) {
        // Message mode: the rest of the message waits for the next read.
        memcpy(out, chunk.data.data(), capacity);
        *read = capacity;
        chunk.data.erase(0, capacity);
        lastError_ = kErrorMoreData;
        return false;
    }
    memcpy(out, chunk.data.data(), chunk.data.size());
    *read = static_cast<uint32_t>(chunk.data.size());
    current_.chunks.erase(current_.chunks.begin());
    return true;
}

bool ScriptedPipe::Write(const char* data, uint32_t length) {
    if (!current_.takesAnswers) {
        log.push_back("write timed out");
        // A client that takes no answers costs the full client timeout on the virtual clock.
        clock_.now += kPipeClientTimeoutMs;
        lastError_ = kErrorTimeout;
        return false;
    }
    answers.push_back(std::string(data, length));
    log.push_back("write " + answers.back());
    return true;
}
