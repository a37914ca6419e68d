// IPv4 and IPv6 socket addresses as Linux and Windows both lay them out, so that the socket
// edges convert between them and ResolvedAddress in one place. sockaddr_in: 16 bytes, the
// family at byte 0, the port at byte 2, the address at byte 4. sockaddr_in6: 28 bytes, the
// family, the port, the flow label, the address at byte 8, the scope. The family is the
// platform's own number in host order, the port in network order. Each edge checks these
// places against its own headers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "service/net/socket_io.h"

constexpr size_t kSockaddrFamilyAt = 0;
constexpr size_t kSockaddrPortAt = 2;
constexpr size_t kSockaddrIpv4Size = 16;
constexpr size_t kSockaddrIpv4AddressAt = 4;
constexpr size_t kSockaddrIpv6Size = 28;
constexpr size_t kSockaddrIpv6AddressAt = 8;

// Whether the platform's sockaddr_in and sockaddr_in6 are laid out so; each edge asserts it.
template <class In4, class In6>
constexpr bool SockaddrLayoutMatches() {
    return sizeof(In4) == kSockaddrIpv4Size && offsetof(In4, sin_family) == kSockaddrFamilyAt &&
           sizeof(In4::sin_family) == 2 && offsetof(In4, sin_port) == kSockaddrPortAt &&
           offsetof(In4, sin_addr) == kSockaddrIpv4AddressAt && sizeof(In6) == kSockaddrIpv6Size &&
           offsetof(In6, sin6_family) == kSockaddrFamilyAt && sizeof(In6::sin6_family) == 2 &&
           offsetof(In6, sin6_port) == kSockaddrPortAt &&
           offsetof(In6, sin6_addr) == kSockaddrIpv6AddressAt;
}

// The address in one of the resolver's results: family kSocketIpv4 or kSocketIpv6 (its
// ai_family in the service's numbers), sockaddr and length its ai_addr and ai_addrlen. False
// for another family or a result too short for its family's layout.
bool ReadSockaddr(int family, const void* sockaddr, size_t length, ResolvedAddress* out);

// Lays address out with port (host order) as the platform's sockaddr_in (kSocketIpv4) or
// sockaddr_in6 (otherwise), nativeFamily (its AF_INET or AF_INET6) in the family field, all
// other bytes zero. Returns the length written, 0 when capacity is too small.
size_t WriteSockaddr(const ResolvedAddress& address, uint16_t port, uint16_t nativeFamily,
                     void* out, size_t capacity);
