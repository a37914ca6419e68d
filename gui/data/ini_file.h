// The file operations the INI store needs to write prog.ini safely and to notice changes made
// by others, so that tests can make each step fail and check that the file on disk stays as it
// was.
#pragma once

#include <cstdint>

// What tells the store that somebody else has written prog.ini since it read it.
struct IniFileStamp {
    uint64_t size = 0;
    uint64_t writeTime = 0;  // the platform's last-write time, compared for equality only

    bool operator==(const IniFileStamp& other) const {
        return size == other.size && writeTime == other.writeTime;
    }
    bool operator!=(const IniFileStamp& other) const { return !(*this == other); }
};

class IniFileAccess {
  public:
    virtual ~IniFileAccess() = default;

    // Creates the file for writing, emptying an existing one. Any file still open is closed
    // first (without flushing).
    virtual bool Create(const char* path) = 0;
    // Writes all of data at the current position; false when not every byte was written.
    virtual bool Write(const void* data, uint32_t length) = 0;
    // Pushes what was written to the disk.
    virtual bool Flush() = 0;
    // Closes the open file; true when nothing is open.
    virtual bool Close() = 0;
    // Puts the file `from` in place of `to` (replacing it) in one step, written through.
    virtual bool Replace(const char* from, const char* to) = 0;
    // Copies `from` to `to`, overwriting an existing copy.
    virtual bool Copy(const char* from, const char* to) = 0;
    // Deletes the file if it exists.
    virtual void Remove(const char* path) = 0;
    // The file's size and last-write time; false when it does not exist (or cannot be asked).
    virtual bool Stamp(const char* path, IniFileStamp* stamp) = 0;
};

// The platform's file access (one per process).
IniFileAccess* SystemIniFileAccess();
