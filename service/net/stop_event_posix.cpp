/*
 * A process-wide stop flag built on an eventfd. CreateStopEvent makes the descriptor once and
 * publishes its address through SetStopEvent; SignalStopEvent writes to it; StopRequested and
 * WaitForStop poll it for readability. Nothing ever reads the counter, so once written the
 * descriptor stays readable and every later check reports a stop. The handle passed to
 * SetStopEvent points to an int descriptor rather than being the descriptor itself.
 */
#include "service/net/stop_event_posix.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "service/net/stop_event.h"

namespace {

const int* stopEvent = nullptr;  // the handed-over descriptor
int ownEvent = -1;               // the one CreateStopEvent made

}  // namespace

// 2^32 ms wraps after about 49.7 days, but subtracting two readings unsigned still gives the right
// difference across the wrap.
unsigned MonotonicMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<unsigned>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                                 static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

void SetStopEvent(void* handle) { stopEvent = static_cast<const int*>(handle); }

void* StopEventHandle() { return const_cast<int*>(stopEvent); }

int StopEventFd() { return stopEvent != nullptr ? *stopEvent : -1; }

bool CreateStopEvent() {
    // A second call reuses the descriptor already made. EFD_NONBLOCK keeps the write in
    // SignalStopEvent from blocking.
    if (ownEvent < 0) ownEvent = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (ownEvent < 0) return false;
    SetStopEvent(&ownEvent);
    return true;
}

void SignalStopEvent() {
    // Only the event made by CreateStopEvent can be set here; a handle handed over through
    // SetStopEvent alone is never written.
    if (ownEvent < 0) return;
    const uint64_t one = 1;
    const int saved = errno;  // a signal handler must leave errno as it found it
    ssize_t ignored = write(ownEvent, &one, sizeof(one));
    (void)ignored;
    errno = saved;
}

bool StopRequested() {
    const int fd = StopEventFd();
    if (fd < 0) return false;
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

bool WaitForStop(uint32_t milliseconds) {
    const int fd = StopEventFd();
    const unsigned start = MonotonicMilliseconds();
    for (;;) {
        // The time left is recomputed on each pass, so an interrupted poll resumes with only the
        // remainder. For example, with 1000 ms asked and EINTR at 300 ms, the next poll waits 700.
        const unsigned waited = MonotonicMilliseconds() - start;
        const int left = waited >= milliseconds ? 0 : static_cast<int>(milliseconds - waited);
        pollfd p{fd, POLLIN, 0};
        // Without an event poll only sleeps (a negative descriptor is ignored).
        const int ready = poll(&p, 1, left);
        if (ready > 0 && (p.revents & POLLIN) != 0) return true;
        if (ready < 0 && errno == EINTR) continue;  // a signal: wait out the rest
        return false;
    }
}
