// Winsock under the connection: resolution, the event-based connect, select, send and recv.
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>

#include "service/net/connection.h"
#include "service/net/socket_address.h"
#include "service/net/socket_io.h"
#include "service/net/stop_event.h"

namespace {

static_assert(SockaddrLayoutMatches<sockaddr_in, sockaddr_in6>(), "socket_address.h's layout");
// Because Winsock's AF_INET and AF_INET6 are the service's 2 and 23, family numbers pass through
// this file unchanged.
static_assert(AF_INET == kSocketIpv4 && AF_INET6 == kSocketIpv6, "the service's numbers");

SocketHandle ConnectAddressMs(int family, const sockaddr* address, uint32_t timeout,
                              bool returnToBlocking) {
    // 16 and 28 are the sizes of sockaddr_in and sockaddr_in6; any other family gets 0 and is
    // refused.
    const int length = family == AF_INET ? 16 : family == AF_INET6 ? 28 : 0;
    if (address == nullptr || length == 0) return kNoSocket;

    WSAEVENT event = WSACreateEvent();
    if (event == WSA_INVALID_EVENT) return kNoSocket;
    SOCKET s = socket(family, SOCK_STREAM, 0);
    if (s == INVALID_SOCKET) {
        WSACloseEvent(event);
        return kNoSocket;
    }

    bool connected = false;
    // WSAEventSelect also makes the socket non-blocking, so WSAConnect returns WSAEWOULDBLOCK
    // while the connect is under way.
    if (WSAEventSelect(s, event, FD_CONNECT) == 0 &&
        (WSAConnect(s, address, length, nullptr, nullptr, nullptr, nullptr) == 0 ||
         WSAGetLastError() == WSAEWOULDBLOCK)) {
        // A stop request ends the wait early; without a stop event only the socket counts.
        WSAEVENT events[2] = {event, static_cast<WSAEVENT>(StopEventHandle())};
        const DWORD count = events[1] != nullptr ? 2 : 1;
        // Only index 0, the socket's own event, counts as progress; a stop (index 1) or a time-out
        // leaves connected false.
        if (WSAWaitForMultipleEvents(count, events, FALSE, timeout, FALSE) == WSA_WAIT_EVENT_0) {
            WSANETWORKEVENTS happened;
            // The event also fires for a failed connect, so the error code for FD_CONNECT decides
            // the outcome.
            connected = WSAEnumNetworkEvents(s, event, &happened) == 0 &&
                        (happened.lNetworkEvents & FD_CONNECT) != 0 &&
                        happened.iErrorCode[FD_CONNECT_BIT] == 0;
        }
    }
    // The event is detached from the socket before it is closed and before ioctlsocket can change
    // the blocking mode; the socket stays non-blocking.
    if (connected) connected = WSAEventSelect(s, event, 0) == 0;
    WSACloseEvent(event);
    if (connected && returnToBlocking) {
        u_long blocking = 0;
        connected = ioctlsocket(s, FIONBIO, &blocking) == 0;
    }
    if (!connected) {
        closesocket(s);
        return kNoSocket;
    }
    return static_cast<SocketHandle>(s);
}

}  // namespace

SocketHandle ConnectAddress(int family, const sockaddr* address, uint32_t timeout,
                            bool returnToBlocking) {
    return ConnectAddressMs(family, address, timeout < 1000 ? timeout * 1000 : timeout,
                            returnToBlocking);
}

bool ResolveHost(const char* host, int family, std::vector<ResolvedAddress>* out) {
    addrinfo hints;
    std::memset(&hints, 0, sizeof(hints));
    // A family of 0 equals AF_UNSPEC, so the service's number passes to the resolver as it is.
    hints.ai_family = family;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* results = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &results) != 0) return false;
    // The Winsock numbers of both families are the service's own.
    for (const addrinfo* r = results; r != nullptr; r = r->ai_next) {
        ResolvedAddress address;
        if (ReadSockaddr(r->ai_family, r->ai_addr, r->ai_addrlen, &address))
            out->push_back(address);
    }
    freeaddrinfo(results);
    return true;
}

SocketHandle ConnectResolved(const ResolvedAddress& address, uint16_t port, uint32_t timeoutMs) {
    const int family = address.family == kSocketIpv4 ? AF_INET : AF_INET6;
    sockaddr_storage native;
    WriteSockaddr(address, port, static_cast<uint16_t>(family), &native, sizeof(native));
    return ConnectAddressMs(family, reinterpret_cast<sockaddr*>(&native), timeoutMs, false);
}

int PollSocket(SocketHandle socket, SocketReady ready, uint32_t milliseconds) {
    const SOCKET s = static_cast<SOCKET>(socket);
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval limit;
    // Example: 250 ms becomes 0 seconds and 250000 microseconds.
    limit.tv_sec = static_cast<long>(milliseconds / 1000);
    limit.tv_usec = static_cast<long>(milliseconds % 1000) * 1000;
    // Winsock ignores select's first argument; the single set holds only this socket and goes in
    // the read or the write position.
    const int result = select(0, ready == SocketReady::kRead ? &set : nullptr,
                              ready == SocketReady::kWrite ? &set : nullptr, nullptr, &limit);
    return result > 0 ? 1 : result == 0 ? 0 : -1;
}

int SocketSend(SocketHandle socket, const char* data, int length) {
    return send(static_cast<SOCKET>(socket), data, length, 0);
}

int SocketReceive(SocketHandle socket, char* out, int length) {
    return recv(static_cast<SOCKET>(socket), out, length, 0);
}

// Only WSAEWOULDBLOCK counts here; Winsock gives no interrupted-call case to retry.
bool SocketWouldBlock() { return WSAGetLastError() == WSAEWOULDBLOCK; }

void CloseSocket(SocketHandle socket) {
    const SOCKET s = static_cast<SOCKET>(socket);
    shutdown(s, SD_BOTH);
    closesocket(s);
}

// GetTickCount wraps about every 49.7 days; the unsigned difference in ExchangeTimeLeft still
// works across the wrap.
uint32_t TickCount() { return GetTickCount(); }
