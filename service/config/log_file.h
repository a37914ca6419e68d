// The file operations the log writer needs, so that tests can look at the bytes it writes.
#pragma once

#include <cstdint>

class LogFileAccess {
  public:
    virtual ~LogFileAccess() = default;

    // Opens the file for reading and writing, shared for reading and writing, creating it
    // when missing. Any file still open is closed first.
    virtual bool Open(const char* path) = 0;
    virtual bool Size(uint32_t* size) = 0;
    virtual bool Seek(uint32_t offset) = 0;
    // Reads at the current position; returns the number of bytes read (0 at the end or on
    // failure).
    virtual uint32_t Read(void* buffer, uint32_t length) = 0;
    virtual bool Write(const void* data, uint32_t length) = 0;
    // Ends the file at the current position.
    virtual bool SetEnd() = 0;
    virtual void Close() = 0;
};

// The platform's file access (one per process, used by the log writer only).
LogFileAccess* SystemLogFileAccess();
