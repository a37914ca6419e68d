#include <windows.h>

#include "gui/data/list_guard.h"

namespace {

// An auto-reset event: a successful wait resets it in the same step, so the guard is taken
// atomically.
class Win32ListGuardEvent : public ListGuardEvent {
  public:
    explicit Win32ListGuardEvent(HANDLE event) : event_(event) {}
    ~Win32ListGuardEvent() override { CloseHandle(event_); }

    bool Take(uint32_t waitMs) override {
        return WaitForSingleObject(event_, waitMs) == WAIT_OBJECT_0;
    }

    void Give() override { SetEvent(event_); }

  private:
    HANDLE event_;
};

}  // namespace

std::unique_ptr<ListGuardEvent> CreateListGuardEvent() {
    HANDLE event = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    if (event == nullptr) return nullptr;
    return std::unique_ptr<ListGuardEvent>(new Win32ListGuardEvent(event));
}
