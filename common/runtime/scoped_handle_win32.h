// Owns a kernel handle (event, thread, pipe, file) and closes it where the holder ends.
#pragma once

#include <windows.h>

class ScopedHandle {
  public:
    ScopedHandle() = default;
    explicit ScopedHandle(HANDLE handle) : handle_(handle) {}
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    ~ScopedHandle() { Reset(); }

    // Closes the handle held (if any) and holds handle instead.
    void Reset(HANDLE handle = nullptr) {
        if (Valid()) CloseHandle(handle_);
        handle_ = handle;
    }
    HANDLE get() const { return handle_; }
    // Neither null nor INVALID_HANDLE_VALUE, which the calls use for failure.
    bool Valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }

  private:
    HANDLE handle_ = nullptr;
};
