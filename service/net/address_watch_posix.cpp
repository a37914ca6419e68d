// Linux: a netlink socket on the IPv4 and IPv6 address groups and the link group tells of
// every change; one eventfd carries the posted reports and reload requests (from the SIGHUP
// handler), and the StopEvent's eventfd ends every wait.
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "service/net/address_watch.h"
#include "service/net/stop_event.h"
#include "service/net/stop_event_posix.h"

namespace {

int wakeFd = -1;
int watchFd = -1;
std::atomic<bool> reportPending{false};
std::atomic<bool> reloadPending{false};

void Post() {
    if (wakeFd < 0) return;
    const uint64_t one = 1;
    const int saved = errno;  // signal handlers must leave errno as it was
    ssize_t ignored = write(wakeFd, &one, sizeof(one));
    (void)ignored;
    errno = saved;
}

// Reads everything the watch socket holds; true when it told of any change. A lost message
// (the socket's buffer overflowed) counts as a change too.
bool DrainWatch() {
    bool changed = false;
    alignas(nlmsghdr) char buffer[8192];
    for (;;) {
        const ssize_t got = recv(watchFd, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (got < 0) {
            if (errno == ENOBUFS) {
                changed = true;
                continue;
            }
            return changed;
        }
        if (got == 0) return changed;
        const size_t length = static_cast<size_t>(got);
        size_t at = 0;
        while (at + sizeof(nlmsghdr) <= length) {
            nlmsghdr header;
            std::memcpy(&header, buffer + at, sizeof(header));
            if (header.nlmsg_len < sizeof(nlmsghdr) || header.nlmsg_len > length - at) break;
            switch (header.nlmsg_type) {
                case RTM_NEWADDR:
                case RTM_DELADDR:
                case RTM_NEWLINK:
                case RTM_DELLINK:
                    changed = true;
                    break;
                default:
                    break;
            }
            at += NLMSG_ALIGN(header.nlmsg_len);
        }
    }
}

void DrainWake() {
    uint64_t count;
    ssize_t ignored = read(wakeFd, &count, sizeof(count));
    (void)ignored;
}

}  // namespace

bool PrepareWake() {
    if (wakeFd < 0) wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return wakeFd >= 0;
}

bool StartAddressWatch() {
    if (watchFd >= 0) return true;
    const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fd < 0) return false;
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) {
        close(fd);
        return false;
    }
    watchFd = fd;
    return true;
}

void StopAddressWatch() {
    if (watchFd >= 0) close(watchFd);
    watchFd = -1;
    reportPending = false;
}

void PostAddressReport() {
    reportPending = true;
    Post();
}

void PostReloadRequest() {
    reloadPending = true;
    Post();
}

WakeReason WaitForStopOrWake(uint32_t milliseconds, uint32_t* waited) {
    const unsigned start = MonotonicMilliseconds();
    WakeReason reason = WakeReason::kTimeOut;
    for (;;) {
        const unsigned spent = MonotonicMilliseconds() - start;
        const bool pending = reportPending || reloadPending;
        if (spent >= milliseconds && !pending) break;
        const uint32_t rest = pending || spent >= milliseconds ? 0 : milliseconds - spent;
        pollfd p[3] = {{StopEventFd(), POLLIN, 0}, {wakeFd, POLLIN, 0}, {watchFd, POLLIN, 0}};
        const int ready = poll(p, 3, rest > INT32_MAX ? INT32_MAX : static_cast<int>(rest));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) break;
        if (p[0].revents != 0) {
            reason = WakeReason::kStop;  // a stop wins over everything else
            break;
        }
        if (p[1].revents != 0) DrainWake();
        if (p[2].revents != 0 && DrainWatch()) reportPending = true;
        if (reportPending || reloadPending) {
            reason = WakeReason::kWake;
            break;
        }
    }
    if (waited != nullptr) *waited = MonotonicMilliseconds() - start;
    return reason;
}

bool TakeAddressReport() {
    // Reports that arrived while nobody waited (during a pass) are still in the socket.
    if (watchFd >= 0 && DrainWatch()) reportPending = true;
    return reportPending.exchange(false);
}

bool TakeReloadRequest() { return reloadPending.exchange(false); }
