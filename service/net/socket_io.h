// The platform's sockets as the connection uses them: name resolution, one connect with a
// time-out, waits, single sends and receives. Address families are numbered as the service
// keeps them on every platform: 2 for IPv4, 23 for IPv6 (the Windows numbers).
#pragma once

#include <cstdint>
#include <vector>

#include "service/net/connection.h"

constexpr int kSocketIpv4 = 2;
constexpr int kSocketIpv6 = 23;

struct ResolvedAddress {
    int family = kSocketIpv4;  // kSocketIpv4 or kSocketIpv6
    uint8_t bytes[16] = {};    // network order; IPv4 uses the first four
};

// Resolves host for family (0 = any, kSocketIpv4, kSocketIpv6) and appends the results of
// those two families in the resolver's order. False on a resolver error or a stop request.
bool ResolveHost(const char* host, int family, std::vector<ResolvedAddress>* out);

// Connects to one address (port in host order) within timeoutMs; a stop request ends the
// wait early. The socket is left non-blocking. kNoSocket on failure.
SocketHandle ConnectResolved(const ResolvedAddress& address, uint16_t port, uint32_t timeoutMs);

enum class SocketReady { kRead, kWrite };

// Waits up to milliseconds for the socket: 1 when ready, 0 when not yet, -1 on an error.
int PollSocket(SocketHandle socket, SocketReady ready, uint32_t milliseconds);

// One call each: the bytes moved, 0 when the peer closed, -1 on an error.
int SocketSend(SocketHandle socket, const char* data, int length);
int SocketReceive(SocketHandle socket, char* out, int length);

// After -1 from SocketSend or SocketReceive: the call would only have blocked.
bool SocketWouldBlock();

// Shuts both directions down and closes the socket.
void CloseSocket(SocketHandle socket);

// Milliseconds of a clock that only moves forward, low 32 bits; compare differences.
uint32_t TickCount();
