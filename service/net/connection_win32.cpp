#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>

#include "service/net/connection.h"
#include "service/net/stop_event.h"
#include "service/net/tls.h"
#include "service/net/tls_api.h"

uint32_t LastConnectError = 0;

namespace {

constexpr DWORD kDefaultTransferWait = 60000;
// Waits for a socket are cut into slices so that a stop request ends them early.
constexpr DWORD kWaitSlice = 250;

DWORD transferWait = kDefaultTransferWait;

enum class Ready { kRead, kWrite };

constexpr uint32_t kExchangeLimitFactor = 2;  // of the connect time-out

SocketHandle ConnectHostWithin(const char* host, int port, int family, uint32_t timeoutMs,
                               const Connection* exchange);
SocketHandle ConnectAddressMs(int family, const sockaddr* address, uint32_t timeoutMs,
                              bool returnToBlocking);

}  // namespace

uint32_t ExchangeTimeLeft(const Connection* connection) {
    if (connection->exchangeLimit == 0) return UINT32_MAX;
    const uint32_t used = GetTickCount() - connection->exchangeStart;
    return used < connection->exchangeLimit ? connection->exchangeLimit - used : 0;
}

namespace {

// Waits until the socket can be read or written, at most the transfer wait and never past
// the exchange's deadline.
bool WaitForSocket(const Connection* connection, SOCKET s, Ready ready) {
    const uint32_t left = ExchangeTimeLeft(connection);
    const DWORD wait = left < transferWait ? left : transferWait;
    if (wait == 0) return false;
    DWORD waited = 0;
    for (;;) {
        const DWORD remaining = wait - waited;
        const DWORD slice = remaining < kWaitSlice ? remaining : kWaitSlice;
        fd_set set;
        FD_ZERO(&set);
        FD_SET(s, &set);
        timeval limit;
        limit.tv_sec = static_cast<long>(slice / 1000);
        limit.tv_usec = static_cast<long>(slice % 1000) * 1000;
        const int result = select(0, ready == Ready::kRead ? &set : nullptr,
                                  ready == Ready::kWrite ? &set : nullptr, nullptr, &limit);
        if (result > 0) return true;
        if (result < 0) return false;
        waited += slice;
        if (waited >= wait || StopRequested()) return false;
    }
}

SOCKET SocketOf(const Connection* connection) {
    if (connection->session != nullptr && Tls.SSL_get_fd != nullptr)
        return static_cast<SOCKET>(Tls.SSL_get_fd(connection->session));
    return static_cast<SOCKET>(connection->socket);
}

// After a failed send or receive (n < 0): whether the call only would have blocked, and what
// the socket must become ready for before trying again.
bool WouldBlock(const Connection* connection, int n, Ready usual, Ready* ready) {
    *ready = usual;
    if (connection->session != nullptr) {
        const int error = Tls.SSL_get_error(connection->session, n);
        if (error == kSslWantRead) *ready = Ready::kRead;
        if (error == kSslWantWrite) *ready = Ready::kWrite;
        return error == kSslWantRead || error == kSslWantWrite;
    }
    return WSAGetLastError() == WSAEWOULDBLOCK;
}

}  // namespace

void SetTransferWait(uint32_t milliseconds) {
    transferWait = milliseconds == 0 ? kDefaultTransferWait : milliseconds;
}

void ResetConnection(Connection* connection) {
    CloseConnection(connection);
    connection->session = nullptr;
    connection->context = nullptr;
    connection->socket = kNoSocket;
    connection->exchangeStart = 0;
    connection->exchangeLimit = 0;
    connection->buffer[0] = '\0';
}

bool OpenConnection(Connection* connection, int family, const char* host, int port, int tlsLevel,
                    char* tlsInfo, uint32_t timeout) {
    // A connection still holding a socket would lose it here.
    CloseConnection(connection);
    if (tlsLevel != 0 && port == 80) port = 443;
    const uint32_t timeoutMs = timeout < 1000 ? timeout * 1000 : timeout;
    connection->exchangeStart = GetTickCount();
    connection->exchangeLimit = kExchangeLimitFactor * timeoutMs;
    connection->socket = ConnectHostWithin(host, port, family, timeoutMs, connection);
    if (connection->socket == kNoSocket) {
        LastConnectError = family == AF_INET    ? kNoIpv4Connection
                           : family == AF_INET6 ? kNoIpv6Connection
                                                : kTlsFailed;
        return false;
    }
    if (tlsLevel != 0 && !StartTls(connection, tlsLevel, host, tlsInfo)) {
        LastConnectError = kTlsFailed;
        return false;
    }
    return true;
}

SocketHandle ConnectHost(const char* host, int port, int family, uint32_t timeout) {
    return ConnectHostWithin(host, port, family, timeout < 1000 ? timeout * 1000 : timeout,
                             nullptr);
}

SocketHandle ConnectAddress(int family, const sockaddr* address, uint32_t timeout,
                            bool returnToBlocking) {
    return ConnectAddressMs(family, address, timeout < 1000 ? timeout * 1000 : timeout,
                            returnToBlocking);
}

namespace {

SocketHandle ConnectHostWithin(const char* host, int port, int family, uint32_t timeout,
                               const Connection* exchange) {
    const u_short port16 = static_cast<u_short>(port & 0xFFFF);
    if (host == nullptr || host[0] == '\0' || port16 == 0) return kNoSocket;

    addrinfo hints;
    std::memset(&hints, 0, sizeof(hints));
    hints.ai_family = family;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* results = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &results) != 0) return kNoSocket;

    SocketHandle s = kNoSocket;
    for (addrinfo* r = results; r != nullptr && s == kNoSocket; r = r->ai_next) {
        if (StopRequested()) break;
        // Each address gets the full time-out, but none runs past the exchange's deadline.
        const uint32_t left = exchange != nullptr ? ExchangeTimeLeft(exchange) : UINT32_MAX;
        if (left == 0) break;
        const uint32_t wait = left < timeout ? left : timeout;
        if (r->ai_family == AF_INET && (family == 0 || family == AF_INET) &&
            r->ai_addrlen >= sizeof(sockaddr_in)) {
            sockaddr_in address;
            std::memcpy(&address, r->ai_addr, sizeof(address));
            address.sin_port = htons(port16);
            s = ConnectAddressMs(AF_INET, reinterpret_cast<sockaddr*>(&address), wait, false);
        } else if (r->ai_family == AF_INET6 && (family == 0 || family == AF_INET6) &&
                   r->ai_addrlen >= sizeof(sockaddr_in6)) {
            sockaddr_in6 address;
            std::memcpy(&address, r->ai_addr, sizeof(address));
            address.sin6_port = htons(port16);
            s = ConnectAddressMs(AF_INET6, reinterpret_cast<sockaddr*>(&address), wait, false);
        }
    }
    freeaddrinfo(results);
    return s;
}

SocketHandle ConnectAddressMs(int family, const sockaddr* address, uint32_t timeout,
                              bool returnToBlocking) {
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
    if (WSAEventSelect(s, event, FD_CONNECT) == 0 &&
        (WSAConnect(s, address, length, nullptr, nullptr, nullptr, nullptr) == 0 ||
         WSAGetLastError() == WSAEWOULDBLOCK)) {
        // A stop request ends the wait early; without a stop event only the socket counts.
        WSAEVENT events[2] = {event, static_cast<WSAEVENT>(StopEventHandle())};
        const DWORD count = events[1] != nullptr ? 2 : 1;
        if (WSAWaitForMultipleEvents(count, events, FALSE, timeout, FALSE) == WSA_WAIT_EVENT_0) {
            WSANETWORKEVENTS happened;
            connected = WSAEnumNetworkEvents(s, event, &happened) == 0 &&
                        (happened.lNetworkEvents & FD_CONNECT) != 0 &&
                        happened.iErrorCode[FD_CONNECT_BIT] == 0;
        }
    }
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

size_t SendAll(Connection* connection, const char* data, size_t length) {
    if (data == nullptr) return 0;
    const SOCKET s = SocketOf(connection);
    size_t total = 0;
    while (!StopRequested() && total < length && ExchangeTimeLeft(connection) > 0) {
        const size_t remaining = length - total;
        const int piece = static_cast<int>(remaining < kPieceLimit ? remaining : kPieceLimit);
        const int n = connection->session != nullptr
                          ? Tls.SSL_write(connection->session, data + total, piece)
                          : send(s, data + total, piece, 0);
        if (n < 0) {
            Ready ready;
            if (!WouldBlock(connection, n, Ready::kWrite, &ready)) break;
            if (!WaitForSocket(connection, s, ready)) break;
            continue;
        }
        if (n == 0) break;
        total += static_cast<size_t>(n);
    }
    return total;
}

size_t SendFormattedList(Connection* connection, const char* format, FormatArgList args) {
    const size_t length = FormatList(connection->buffer, sizeof(connection->buffer), format, args);
    return SendAll(connection, connection->buffer, length);
}

int ReceiveSome(Connection* connection, size_t* position, size_t limit) {
    // Room for the terminating NUL stays whatever the caller asks.
    if (limit > kConnectionBufferSize - 1) limit = kConnectionBufferSize - 1;
    if (*position >= limit) return kNothingMore;
    const size_t room = limit - *position;
    const int piece = static_cast<int>(room < kPieceLimit ? room : kPieceLimit);
    const SOCKET s = SocketOf(connection);
    char* target = connection->buffer + *position;

    int n = -1;
    while (!StopRequested() && ExchangeTimeLeft(connection) > 0) {
        n = connection->session != nullptr ? Tls.SSL_read(connection->session, target, piece)
                                           : recv(s, target, piece, 0);
        if (n >= 0) break;
        Ready ready;
        if (!WouldBlock(connection, n, Ready::kRead, &ready)) break;
        if (!WaitForSocket(connection, s, ready)) break;
        n = -1;
    }
    if (n < 1) return kNothingMore;
    *position += static_cast<size_t>(n);
    return 0;
}

size_t ReceiveAll(Connection* connection) {
    connection->buffer[0] = '\0';
    size_t position = 0;
    while (!StopRequested() && position < kAnswerLimit) {
        const int result = ReceiveSome(connection, &position, kAnswerLimit);
        connection->buffer[position] = '\0';
        if (result != 0) break;
    }
    return position;
}

void CloseConnection(Connection* connection) {
    if (connection->session != nullptr) {
        if (Tls.SSL_shutdown != nullptr) {
            for (int i = 0; i < 4; ++i)
                if (Tls.SSL_shutdown(connection->session) == 1) break;
        }
        if (Tls.SSL_free != nullptr) Tls.SSL_free(connection->session);
        connection->session = nullptr;
    }
    if (connection->context != nullptr) {
        if (Tls.SSL_CTX_free != nullptr) Tls.SSL_CTX_free(connection->context);
        connection->context = nullptr;
    }
    if (connection->socket != kNoSocket) {
        const SOCKET s = static_cast<SOCKET>(connection->socket);
        shutdown(s, SD_BOTH);
        closesocket(s);
        connection->socket = kNoSocket;
    }
    connection->exchangeLimit = 0;
    connection->buffer[0] = '\0';
}
