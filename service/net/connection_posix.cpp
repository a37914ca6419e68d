// Linux sockets under the connection: resolution that a stop request cuts short, a
// non-blocking connect waited for with poll, send and recv.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "service/net/connection.h"
#include "service/net/socket_address.h"
#include "service/net/socket_io.h"
#include "service/net/stop_event.h"
#include "service/net/stop_event_posix.h"

namespace {

// socket_address.cpp writes addresses at fixed offsets, so this checks at compile time that these
// headers use the same layout.
static_assert(SockaddrLayoutMatches<sockaddr_in, sockaddr_in6>(), "socket_address.h's layout");

// Maps the service's 2 and 23 to AF_INET and AF_INET6; any other number gives -1, which
// ResolveHost refuses.
int NativeFamily(int family) {
    return family == kSocketIpv4 ? AF_INET : family == kSocketIpv6 ? AF_INET6 : -1;
}

// The reverse mapping, from the resolver's native family back to the service's number; other
// families give -1, which ReadSockaddr rejects.
int ServiceFamily(int native) {
    return native == AF_INET ? kSocketIpv4 : native == AF_INET6 ? kSocketIpv6 : -1;
}

// Passed as the time-out, it makes PollWithStop wait with no limit, because poll is given -1.
constexpr uint32_t kForever = UINT32_MAX;

// Waits for the descriptor (and the StopEvent): 1 ready, 0 time-out or stop, -1 error.
int PollWithStop(int fd, short events, uint32_t milliseconds) {
    const unsigned start = MonotonicMilliseconds();
    for (;;) {
        // The time left is worked out again from the monotonic clock on each pass, so restarting
        // after EINTR does not lengthen the total wait.
        const unsigned waited = MonotonicMilliseconds() - start;
        int left = -1;  // kForever
        if (milliseconds != kForever) {
            const uint32_t rest = waited >= milliseconds ? 0 : milliseconds - waited;
            // The value is capped at INT32_MAX because poll takes an int.
            left = rest > INT32_MAX ? INT32_MAX : static_cast<int>(rest);
        }
        // When StopEventFd returns a negative number, poll ignores that entry, so only the
        // descriptor counts.
        pollfd p[2] = {{fd, events, 0}, {StopEventFd(), POLLIN, 0}};
        const int ready = poll(p, 2, left);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return -1;
        // A set stop event wins even when the descriptor is ready at the same moment.
        if (p[1].revents != 0) return 0;  // stopped
        if (p[0].revents != 0) return 1;
        if (ready == 0) return 0;
    }
}

SocketHandle ConnectNative(const sockaddr* address, socklen_t length, uint32_t timeoutMs,
                           bool returnToBlocking) {
    // The socket is created non-blocking so that connect returns at once and the wait for it can
    // be bounded and stopped.
    const int s = socket(address->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0) return kNoSocket;
    bool connected = connect(s, address, length) == 0;
    // EINPROGRESS means the connect is under way; the socket becomes writable when it ends,
    // whether it succeeded or failed.
    if (!connected && errno == EINPROGRESS && PollWithStop(s, POLLOUT, timeoutMs) == 1) {
        int error = 0;
        socklen_t size = sizeof(error);
        // SO_ERROR holds the outcome of the finished connect, and 0 means it succeeded.
        connected = getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    if (connected && returnToBlocking) {
        int one = 0;
        // Passing 0 to FIONBIO makes the socket blocking again; if that fails, the socket is
        // closed and kNoSocket is returned.
        connected = ioctl(s, FIONBIO, &one) == 0;
    }
    if (!connected) {
        close(s);
        return kNoSocket;
    }
    return static_cast<SocketHandle>(s);
}

// One name resolution on a thread of its own, so that the worker can give up on it when a
// stop is requested; the thread finishes (and frees its result) by itself later.
struct Lookup {
    // Guards done, abandoned, result and list, which the lookup thread and the caller both read
    // and write.
    std::mutex lock;
    bool done = false;
    // Set by the caller when it gives up; the thread then frees its own result instead of handing
    // it over.
    bool abandoned = false;
    int result = EAI_FAIL;
    addrinfo* list = nullptr;
    // Becomes readable when the thread has stored its result, which ends the caller's poll.
    int ready = -1;  // eventfd written when done

    // Runs when the caller and the thread have both dropped their shared_ptr, freeing a list that
    // nobody took and closing the eventfd.
    ~Lookup() {
        if (list != nullptr) freeaddrinfo(list);
        if (ready >= 0) close(ready);
    }
};

int GetAddresses(const std::string& host, const addrinfo& hints, addrinfo** list) {
    // With no stop event there is nothing to cut the lookup short, so it runs on this thread.
    if (StopEventFd() < 0) return getaddrinfo(host.c_str(), nullptr, &hints, list);

    auto lookup = std::make_shared<Lookup>();
    lookup->ready = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // The same blocking fallback is used when no eventfd can be made or no thread can be started.
    if (lookup->ready < 0) return getaddrinfo(host.c_str(), nullptr, &hints, list);
    try {
        // The thread holds copies of host and hints and its own reference to the lookup, so it can
        // outlive this call.
        std::thread([lookup, host, hints] {
            addrinfo* found = nullptr;
            const int result = getaddrinfo(host.c_str(), nullptr, &hints, &found);
            std::lock_guard<std::mutex> hold(lookup->lock);
            lookup->done = true;
            lookup->result = result;
            if (lookup->abandoned) {
                if (found != nullptr) freeaddrinfo(found);
                return;
            }
            lookup->list = found;
            const uint64_t one = 1;
            // The write happens under the lock after list is stored, so the woken caller finds
            // done and list already set.
            ssize_t ignored = write(lookup->ready, &one, sizeof(one));
            (void)ignored;
        }).detach();
    } catch (...) {
        return getaddrinfo(host.c_str(), nullptr, &hints, list);
    }

    // The return value is not used, because done, read under the lock, decides whether a result
    // arrived or a stop ended the wait.
    PollWithStop(lookup->ready, POLLIN, kForever);
    std::lock_guard<std::mutex> hold(lookup->lock);
    if (!lookup->done) {
        lookup->abandoned = true;  // stopped: the thread cleans up after itself
        // EAI_AGAIN is non-zero, so ResolveHost reports failure after a stop request.
        return EAI_AGAIN;
    }
    *list = lookup->list;
    // Clearing the field hands the list to the caller, so Lookup's destructor does not free it.
    lookup->list = nullptr;
    return lookup->result;
}

}  // namespace

SocketHandle ConnectAddress(int family, const sockaddr* address, uint32_t timeout,
                            bool returnToBlocking) {
    // The family number must agree with the address itself: family 2 needs an AF_INET address, and
    // any mismatch or unknown family gives kNoSocket.
    if (address == nullptr || NativeFamily(family) != address->sa_family) return kNoSocket;
    const socklen_t length =
        address->sa_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
    // The same rule as for connections: a value below 1000 is taken as seconds, so 5 becomes 5000
    // ms.
    return ConnectNative(address, length, timeout < 1000 ? timeout * 1000 : timeout,
                         returnToBlocking);
}

bool ResolveHost(const char* host, int family, std::vector<ResolvedAddress>* out) {
    addrinfo hints;
    std::memset(&hints, 0, sizeof(hints));
    hints.ai_family = family == 0 ? AF_UNSPEC : NativeFamily(family);
    if (hints.ai_family < 0 || host == nullptr) return false;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* results = nullptr;
    if (GetAddresses(host, hints, &results) != 0) return false;
    for (const addrinfo* r = results; r != nullptr; r = r->ai_next) {
        ResolvedAddress address;
        // Results of other families fail ReadSockaddr and are skipped; an empty list still returns
        // true.
        if (ReadSockaddr(ServiceFamily(r->ai_family), r->ai_addr, r->ai_addrlen, &address))
            out->push_back(address);
    }
    if (results != nullptr) freeaddrinfo(results);
    return true;
}

SocketHandle ConnectResolved(const ResolvedAddress& address, uint16_t port, uint32_t timeoutMs) {
    sockaddr_storage native;
    // sockaddr_storage is large enough for either layout, so the length written is 16 or 28.
    const size_t length = WriteSockaddr(
        address, port, address.family == kSocketIpv4 ? AF_INET : AF_INET6, &native, sizeof(native));
    return ConnectNative(reinterpret_cast<sockaddr*>(&native), static_cast<socklen_t>(length),
                         timeoutMs, false);
}

int PollSocket(SocketHandle socket, SocketReady ready, uint32_t milliseconds) {
    const short events = ready == SocketReady::kRead ? POLLIN : POLLOUT;
    pollfd p{static_cast<int>(socket), events, 0};
    const int result = poll(&p, 1, static_cast<int>(milliseconds));
    // EINTR counts as not ready yet, so WaitForSocket simply moves on to its next slice.
    if (result < 0) return errno == EINTR ? 0 : -1;
    // An error or hang-up is "ready": the next call finds out what happened.
    return result > 0 ? 1 : 0;
}

int SocketSend(SocketHandle socket, const char* data, int length) {
    // A peer that has gone must not end the daemon with SIGPIPE.
    const ssize_t n =
        send(static_cast<int>(socket), data, static_cast<size_t>(length), MSG_NOSIGNAL);
    return n < 0 ? -1 : static_cast<int>(n);
}

int SocketReceive(SocketHandle socket, char* out, int length) {
    const ssize_t n = recv(static_cast<int>(socket), out, static_cast<size_t>(length), 0);
    return n < 0 ? -1 : static_cast<int>(n);
}

// EINTR counts as would-block, so an interrupted call is tried again after a wait.
bool SocketWouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }

void CloseSocket(SocketHandle socket) {
    const int s = static_cast<int>(socket);
    shutdown(s, SHUT_RDWR);
    close(s);
}

uint32_t TickCount() { return MonotonicMilliseconds(); }
