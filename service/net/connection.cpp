// One exchange over a connection: the deadline, the waits cut into slices so a stop request
// ends them, sending and receiving in pieces, plain or over TLS. The sockets themselves are
// the platform's (connection_win32.cpp, connection_posix.cpp).
#include "service/net/connection.h"

#include <vector>

#include "service/net/socket_io.h"
#include "service/net/stop_event.h"
#include "service/net/tls.h"
#include "service/net/tls_api.h"

// Set only by OpenConnection when it fails; nothing in this file sets it back to 0.
uint32_t LastConnectError = 0;

namespace {

// Used until SetTransferWait is called, and again whenever SetTransferWait is given 0.
constexpr uint32_t kDefaultTransferWait = 60000;
// Waits for a socket are cut into slices so that a stop request ends them early.
constexpr uint32_t kWaitSlice = 250;
constexpr uint32_t kExchangeLimitFactor = 2;  // of the connect time-out

// Shared by every connection, so SetTransferWait changes the wait of all later sends and receives.
uint32_t transferWait = kDefaultTransferWait;

// Values below 1000 are taken as seconds: 30 becomes 30000 ms, while 1500 stays 1500 ms, and 0
// stays 0.
uint32_t Milliseconds(uint32_t timeout) { return timeout < 1000 ? timeout * 1000 : timeout; }

// Waits until the socket can be read or written, at most the transfer wait and never past
// the exchange's deadline.
bool WaitForSocket(const Connection* connection, SocketHandle s, SocketReady ready) {
    const uint32_t left = ExchangeTimeLeft(connection);
    const uint32_t wait = left < transferWait ? left : transferWait;
    if (wait == 0) return false;
    uint32_t waited = 0;
    for (;;) {
        const uint32_t remaining = wait - waited;
        // Example: with 700 ms left before the deadline and the default wait of 60000 ms, wait is
        // 700 and the slices are 250, 250 and 200 ms.
        const uint32_t slice = remaining < kWaitSlice ? remaining : kWaitSlice;
        // PollSocket does not watch the stop event, so a stop is noticed only between slices;
        // waited counts slice lengths, not the time actually spent.
        const int result = PollSocket(s, ready, slice);
        if (result > 0) return true;
        if (result < 0) return false;
        waited += slice;
        if (waited >= wait || StopRequested()) return false;
    }
}

// With a TLS session and a loaded SSL_get_fd, the descriptor comes from the session; otherwise the
// connection's own socket is used.
SocketHandle SocketOf(const Connection* connection) {
    if (connection->session != nullptr && Tls.SSL_get_fd != nullptr)
        return static_cast<SocketHandle>(Tls.SSL_get_fd(connection->session));
    return connection->socket;
}

// After a failed send or receive (n < 0): whether the call only would have blocked, and what
// the socket must become ready for before trying again.
bool WouldBlock(const Connection* connection, int n, SocketReady usual, SocketReady* ready) {
    *ready = usual;
    // Under TLS the library's error code decides, and it can name the other direction, such as a
    // write that needs the socket readable first; any other TLS error is a real failure.
    if (connection->session != nullptr) {
        const int error = Tls.SSL_get_error(connection->session, n);
        if (error == kSslWantRead) *ready = SocketReady::kRead;
        if (error == kSslWantWrite) *ready = SocketReady::kWrite;
        return error == kSslWantRead || error == kSslWantWrite;
    }
    return SocketWouldBlock();
}

SocketHandle ConnectHostWithin(const char* host, int port, int family, uint32_t timeout,
                               const Connection* exchange) {
    // Only the low 16 bits count: 65616 becomes 80, and a port of 0 or 65536 is refused before any
    // lookup.
    const uint16_t port16 = static_cast<uint16_t>(port & 0xFFFF);
    if (host == nullptr || host[0] == '\0' || port16 == 0) return kNoSocket;

    std::vector<ResolvedAddress> addresses;
    if (!ResolveHost(host, family, &addresses)) return kNoSocket;
    for (const ResolvedAddress& address : addresses) {
        // A stop request ends the attempt between addresses; a connect already under way is cut
        // short inside ConnectResolved.
        if (StopRequested()) break;
        if (family != 0 && address.family != family) continue;
        // Each address gets the full time-out, but none runs past the exchange's deadline.
        const uint32_t left = exchange != nullptr ? ExchangeTimeLeft(exchange) : UINT32_MAX;
        if (left == 0) break;
        // Example: with a time-out of 30000 ms and 12000 ms of the exchange left, this address
        // gets 12000 ms.
        const SocketHandle s = ConnectResolved(address, port16, left < timeout ? left : timeout);
        if (s != kNoSocket) return s;
    }
    return kNoSocket;
}

}  // namespace

uint32_t ExchangeTimeLeft(const Connection* connection) {
    // A limit of 0, as after CloseConnection or ResetConnection, means there is no deadline.
    if (connection->exchangeLimit == 0) return UINT32_MAX;
    // Unsigned subtraction survives the tick counter wrapping: a start of 4294967000 and a current
    // count of 200 give 496 ms used.
    const uint32_t used = TickCount() - connection->exchangeStart;
    return used < connection->exchangeLimit ? connection->exchangeLimit - used : 0;
}

void SetTransferWait(uint32_t milliseconds) {
    transferWait = milliseconds == 0 ? kDefaultTransferWait : milliseconds;
}

void ResetConnection(Connection* connection) {
    // CloseConnection already clears the session, context, socket and limit; this function also
    // clears exchangeStart.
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
    // Only port 80 is moved; any other port keeps its number under TLS.
    if (tlsLevel != 0 && port == 80) port = 443;
    const uint32_t timeoutMs = Milliseconds(timeout);
    // The deadline starts before the connect, so resolution, the connect, the handshake and the
    // transfer all count against it; a 30-second time-out gives 60000 ms in all.
    connection->exchangeStart = TickCount();
    connection->exchangeLimit = kExchangeLimitFactor * timeoutMs;
    // Passing the connection lets each address attempt be shortened to the time the exchange has
    // left.
    connection->socket = ConnectHostWithin(host, port, family, timeoutMs, connection);
    if (connection->socket == kNoSocket) {
        // A family of 0 (any) or any number other than IPv4 or IPv6 is reported as kTlsFailed.
        LastConnectError = family == kSocketIpv4   ? kNoIpv4Connection
                           : family == kSocketIpv6 ? kNoIpv6Connection
                                                   : kTlsFailed;
        return false;
    }
    // After a failed handshake the socket stays in the connection; it is released only when the
    // caller closes it.
    if (tlsLevel != 0 && !StartTls(connection, tlsLevel, host, tlsInfo)) {
        LastConnectError = kTlsFailed;
        return false;
    }
    return true;
}

SocketHandle ConnectHost(const char* host, int port, int family, uint32_t timeout) {
    // With no exchange there is no overall deadline, so each address gets the full time-out.
    return ConnectHostWithin(host, port, family, Milliseconds(timeout), nullptr);
}

size_t SendAll(Connection* connection, const char* data, size_t length) {
    if (data == nullptr) return 0;
    const SocketHandle s = SocketOf(connection);
    size_t total = 0;
    // Each pass sends at most kPieceLimit bytes: 20000 bytes go out as 8191, 8191 and 3618 when
    // every call takes its whole piece, and a call that takes fewer bytes only shortens the next
    // piece.
    while (!StopRequested() && total < length && ExchangeTimeLeft(connection) > 0) {
        const size_t remaining = length - total;
        const int piece = static_cast<int>(remaining < kPieceLimit ? remaining : kPieceLimit);
        const int n = connection->session != nullptr
                          ? Tls.SSL_write(connection->session, data + total, piece)
                          : SocketSend(s, data + total, piece);
        if (n < 0) {
            SocketReady ready;
            if (!WouldBlock(connection, n, SocketReady::kWrite, &ready)) break;
            if (!WaitForSocket(connection, s, ready)) break;
            continue;
        }
        // A call that moves 0 bytes ends the loop instead of repeating it.
        if (n == 0) break;
        total += static_cast<size_t>(n);
    }
    return total;
}

size_t SendFormattedList(Connection* connection, const char* format, FormatArgList args) {
    // The text is written into the connection's buffer, so anything received there earlier is
    // lost; what is sent is the length that FormatList reports.
    const size_t length = FormatList(connection->buffer, sizeof(connection->buffer), format, args);
    return SendAll(connection, connection->buffer, length);
}

int ReceiveSome(Connection* connection, size_t* position, size_t limit) {
    // Room for the terminating NUL stays whatever the caller asks.
    if (limit > kConnectionBufferSize - 1) limit = kConnectionBufferSize - 1;
    // Nothing is read once the position reaches the limit; at position 16000 with limit 16380 the
    // read may add at most 380 bytes.
    if (*position >= limit) return kNothingMore;
    const size_t room = limit - *position;
    const int piece = static_cast<int>(room < kPieceLimit ? room : kPieceLimit);
    const SocketHandle s = SocketOf(connection);
    char* target = connection->buffer + *position;

    int n = -1;
    // The loop ends when bytes arrive, the peer closes, a real error occurs, a wait fails, a stop
    // is requested or the deadline passes.
    while (!StopRequested() && ExchangeTimeLeft(connection) > 0) {
        n = connection->session != nullptr ? Tls.SSL_read(connection->session, target, piece)
                                           : SocketReceive(s, target, piece);
        if (n >= 0) break;
        SocketReady ready;
        if (!WouldBlock(connection, n, SocketReady::kRead, &ready)) break;
        if (!WaitForSocket(connection, s, ready)) break;
        // n is reset so that leaving the loop through a stop request or the deadline still counts
        // as nothing received.
        n = -1;
    }
    // A closed peer (0) and a failure (-1) both give kNothingMore, so the caller cannot tell them
    // apart.
    if (n < 1) return kNothingMore;
    *position += static_cast<size_t>(n);
    return 0;
}

size_t ReceiveAll(Connection* connection) {
    connection->buffer[0] = '\0';
    size_t position = 0;
    while (!StopRequested() && position < kAnswerLimit) {
        const int result = ReceiveSome(connection, &position, kAnswerLimit);
        // The buffer is terminated after every piece, so it stays a string even when a later read
        // fails; position never passes 16380, inside the 16384-byte buffer.
        connection->buffer[position] = '\0';
        if (result != 0) break;
    }
    return position;
}

void CloseConnection(Connection* connection) {
    if (connection->session != nullptr) {
        if (Tls.SSL_shutdown != nullptr) {
            // SSL_shutdown returns 1 once the close is complete in both directions; it is called
            // at most four times, and any other result after that is ignored.
            for (int i = 0; i < 4; ++i)
                if (Tls.SSL_shutdown(connection->session) == 1) break;
        }
        // The session is freed before its context, and the socket is closed last.
        if (Tls.SSL_free != nullptr) Tls.SSL_free(connection->session);
        connection->session = nullptr;
    }
    if (connection->context != nullptr) {
        if (Tls.SSL_CTX_free != nullptr) Tls.SSL_CTX_free(connection->context);
        connection->context = nullptr;
    }
    if (connection->socket != kNoSocket) {
        CloseSocket(connection->socket);
        connection->socket = kNoSocket;
    }
    // Clearing the limit removes the deadline, so ExchangeTimeLeft returns UINT32_MAX until the
    // next OpenConnection.
    connection->exchangeLimit = 0;
    connection->buffer[0] = '\0';
}
