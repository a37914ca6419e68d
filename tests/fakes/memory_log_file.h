// An in-memory log file: install it with SetLogFileAccess (and set a non-empty log path) to
// see the bytes WriteLog writes.
#pragma once

#include <cstdint>
#include <string>

#include "service/config/log_file.h"

class MemoryLogFile : public LogFileAccess {
  public:
    bool Open(const char* path) override;
    bool Size(uint32_t* size) override;
    bool Seek(uint32_t offset) override;
    uint32_t Read(void* buffer, uint32_t length) override;
    bool Write(const void* data, uint32_t length) override;
    bool SetEnd() override;
    void Close() override;

    std::string bytes;      // the file's content
    std::string lastPath;   // the path of the last Open
    bool failOpen = false;  // Open fails (as for a missing directory)
    int opens = 0;
    bool open = false;

  private:
    uint32_t position_ = 0;
};
