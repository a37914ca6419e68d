// The platform's INI file access with one step made to fail, to show what a save leaves on
// disk when that step fails.
#pragma once

#include <string>
#include <vector>

#include "gui/data/ini_file.h"

class FailingIniFile : public IniFileAccess {
  public:
    enum class Step { kNone, kCreate, kWrite, kFlush, kClose, kReplace, kCopy };

    bool Create(const char* path) override;
    // A failing write still writes the first half of the bytes, as a full disk would.
    bool Write(const void* data, uint32_t length) override;
    bool Flush() override;
    bool Close() override;
    bool Replace(const char* from, const char* to) override;
    bool Copy(const char* from, const char* to) override;
    void Remove(const char* path) override;
    bool Stamp(const char* path, IniFileStamp* stamp) override;

    Step failAt = Step::kNone;
    std::vector<std::string> calls;  // "Create path", "Write", ... in order

  private:
    bool Fails(Step step, const std::string& call);
};
