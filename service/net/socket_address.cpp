/*
 * Converts between ResolvedAddress and the raw bytes of the platform's sockaddr_in or
 * sockaddr_in6, using only the fixed offsets from socket_address.h and no platform headers. The
 * socket edges call ReadSockaddr on each resolver result and WriteSockaddr before connecting to
 * one address.
 */
#include "service/net/socket_address.h"

#include <cstring>

bool ReadSockaddr(int family, const void* sockaddr, size_t length, ResolvedAddress* out) {
    const uint8_t* bytes = static_cast<const uint8_t*>(sockaddr);
    if (bytes == nullptr) return false;
    if (family == kSocketIpv4 && length >= kSockaddrIpv4Size) {
        out->family = kSocketIpv4;
        // Only the address bytes are kept; the port that the resolver result carries is dropped.
        std::memcpy(out->bytes, bytes + kSockaddrIpv4AddressAt, 4);
        return true;
    }
    if (family == kSocketIpv6 && length >= kSockaddrIpv6Size) {
        out->family = kSocketIpv6;
        std::memcpy(out->bytes, bytes + kSockaddrIpv6AddressAt, 16);
        return true;
    }
    return false;
}

size_t WriteSockaddr(const ResolvedAddress& address, uint16_t port, uint16_t nativeFamily,
                     void* out, size_t capacity) {
    const bool ipv4 = address.family == kSocketIpv4;
    const size_t size = ipv4 ? kSockaddrIpv4Size : kSockaddrIpv6Size;
    if (out == nullptr || capacity < size) return 0;
    uint8_t* bytes = static_cast<uint8_t*>(out);
    // Zeroing first clears the padding, the flow label and the scope, which are never written
    // below.
    std::memset(bytes, 0, size);
    std::memcpy(bytes + kSockaddrFamilyAt, &nativeFamily, sizeof(nativeFamily));
    // The port is written high byte first, which is network order: 443 becomes 0x01 then 0xBB.
    bytes[kSockaddrPortAt] = static_cast<uint8_t>(port >> 8);
    bytes[kSockaddrPortAt + 1] = static_cast<uint8_t>(port & 0xFF);
    if (ipv4) {
        std::memcpy(bytes + kSockaddrIpv4AddressAt, address.bytes, 4);
    } else {
        std::memcpy(bytes + kSockaddrIpv6AddressAt, address.bytes, 16);
    }
    return size;
}
