// One short TCP connection per exchange, plain or over TLS: connect with a time-out, send one
// request, read the answer until the server closes, close.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/text/format.h"

struct ssl_st;
struct ssl_ctx_st;
struct sockaddr;

using SocketHandle = uintptr_t;
constexpr SocketHandle kNoSocket = ~static_cast<SocketHandle>(0);  // INVALID_SOCKET

constexpr size_t kConnectionBufferSize = 16384;
constexpr size_t kAnswerLimit = 16380;  // longest answer kept; the buffer adds the NUL
constexpr size_t kPieceLimit = 8191;    // most bytes per send or receive call
constexpr size_t kTlsInfoSize = 128;

// ReceiveSome's result when the connection gave nothing more.
constexpr int kNothingMore = 10054;

// LastConnectError values.
constexpr uint32_t kNoIpv4Connection = 2;
constexpr uint32_t kNoIpv6Connection = 4;
constexpr uint32_t kTlsFailed = 6;  // also a family other than 2 and 23

struct Connection;
void CloseConnection(Connection* connection);

struct Connection {
    ssl_st* session = nullptr;
    ssl_ctx_st* context = nullptr;
    SocketHandle socket = kNoSocket;
    // The whole exchange (connect, handshake, send, receive) ends by this many milliseconds
    // after exchangeStart (TickCount); 0 = no limit.
    uint32_t exchangeStart = 0;
    uint32_t exchangeLimit = 0;
    char buffer[kConnectionBufferSize];

    Connection() { buffer[0] = '\0'; }
    ~Connection() { CloseConnection(this); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
};

// Describes the last failure of OpenConnection (kNoIpv4Connection, kNoIpv6Connection,
// kTlsFailed); the update cycle reads it for its log entry and sets it back to 0.
extern uint32_t LastConnectError;

// Makes the connection ready for a new exchange: releases what it still holds, then no
// session, no context, no socket, empty buffer.
void ResetConnection(Connection* connection);

// Connects to host:port over family 2 (IPv4) or 23 (IPv6, on every platform), then, with tlsLevel
// 10/11/12, performs the TLS handshake; TLS moves port 80 to 443. tlsInfo (kTlsInfoSize) may be
// null. A time-out below 1000 counts in seconds. The whole exchange on this connection, from the
// connect to the end of the answer, is bounded by twice the time-out: a server that drips its
// answer ends like one that falls silent. On failure sets LastConnectError; the caller still
// closes the connection.
bool OpenConnection(Connection* connection, int family, const char* host, int port, int tlsLevel,
                    char* tlsInfo, uint32_t timeout);

// Resolves host and connects to the first address of the family (0 = any) that answers
// within the time-out; each address gets the full time-out. kNoSocket on failure.
SocketHandle ConnectHost(const char* host, int port, int family, uint32_t timeout);

// Connects one address (the platform's socket address). The socket stays non-blocking unless
// returnToBlocking is asked.
SocketHandle ConnectAddress(int family, const sockaddr* address, uint32_t timeout,
                            bool returnToBlocking);

// Milliseconds left before the exchange's deadline; UINT32_MAX when it has none.
uint32_t ExchangeTimeLeft(const Connection* connection);

// Sends length bytes in pieces; returns how many went out before an error, a time-out, the
// exchange's deadline or a stop request.
size_t SendAll(Connection* connection, const char* data, size_t length);

// Formats into the connection's buffer and sends that text.
size_t SendFormattedList(Connection* connection, const char* format, FormatArgList args);

template <class... A>
size_t SendFormatted(Connection* connection, const char* format, const A&... args) {
    const FormatArg list[sizeof...(A) + 1] = {FormatArg(args)...};
    return SendFormattedList(connection, format, FormatArgList{list, sizeof...(A)});
}

// Reads into the buffer at *position, at most up to limit. Returns 0 when bytes were added
// (*position advanced), kNothingMore when the connection gave nothing more.
int ReceiveSome(Connection* connection, size_t* position, size_t limit);

// Reads the answer into the buffer until the server closes, no data comes within the
// transfer wait, the exchange's deadline has passed, kAnswerLimit bytes have arrived, or a
// stop is requested. The buffer is
// NUL-terminated; returns the number of bytes.
size_t ReceiveAll(Connection* connection);

// Releases whatever the connection holds and empties its buffer (only its first byte).
void CloseConnection(Connection* connection);

// How long a send or receive waits for the socket to become ready: 60000 ms. Tests shorten
// it so that a silent server does not hold them for a minute; 0 restores the default.
void SetTransferWait(uint32_t milliseconds);
