// The socket addresses both edges convert through, checked against Linux's own structures.
#include "service/net/socket_address.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <vector>

namespace {

// Compile-time check that the layout SockaddrLayoutMatches expects agrees with the sockaddr_in and
// sockaddr_in6 this platform defines.
static_assert(SockaddrLayoutMatches<sockaddr_in, sockaddr_in6>(), "Linux's layout");

// kSocketIpv4 selects AF_INET and any other family AF_INET6; the library's family numbers are not
// the system's, as the row refusing AF_INET6 below shows.
ResolvedAddress Resolved(int family, const char* text) {
    ResolvedAddress address;
    address.family = family;
    inet_pton(family == kSocketIpv4 ? AF_INET : AF_INET6, text, address.bytes);
    return address;
}

TEST(SocketAddress, ReadsTheResolversResultsOfBothFamilies) {
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(8080);
    inet_pton(AF_INET, "198.51.100.4", &in.sin_addr);
    sockaddr_in6 in6{};
    in6.sin6_family = AF_INET6;
    in6.sin6_port = htons(443);
    in6.sin6_flowinfo = 0xFFFFFFFF;
    // Flow info and scope id are given non-zero values, yet only the family and the 4 or 16
    // address bytes are compared.
    in6.sin6_scope_id = 7;
    inet_pton(AF_INET6, "2001:db8::1", &in6.sin6_addr);

    ResolvedAddress out;
    ASSERT_TRUE(ReadSockaddr(kSocketIpv4, &in, sizeof(in), &out));
    EXPECT_EQ(out.family, kSocketIpv4);
    EXPECT_EQ(std::memcmp(out.bytes, &in.sin_addr, 4), 0);
    ASSERT_TRUE(ReadSockaddr(kSocketIpv6, &in6, sizeof(in6), &out));
    EXPECT_EQ(out.family, kSocketIpv6);
    EXPECT_EQ(std::memcmp(out.bytes, &in6.sin6_addr, 16), 0);
}

TEST(SocketAddress, RefusesOtherFamiliesAndShortResults) {
    const sockaddr_in6 in6{};
    struct Row {
        const char* name;
        int family;
        size_t length;
    };
    const std::vector<Row> rows = {
        {"IPv4, one byte short", kSocketIpv4, sizeof(sockaddr_in) - 1},
        {"IPv6, one byte short", kSocketIpv6, sizeof(sockaddr_in6) - 1},
        {"IPv6 with the length of IPv4", kSocketIpv6, sizeof(sockaddr_in)},
        {"Linux's number for IPv6", AF_INET6, sizeof(sockaddr_in6)},
        {"unknown family", 5, sizeof(sockaddr_in6)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ResolvedAddress out = Resolved(kSocketIpv4, "1.2.3.4");
        EXPECT_FALSE(ReadSockaddr(row.family, &in6, row.length, &out));
        EXPECT_EQ(out.family, kSocketIpv4);
        EXPECT_EQ(out.bytes[0], 1);
    }
    ResolvedAddress out;
    // A null source pointer is refused even with a fitting length.
    EXPECT_FALSE(ReadSockaddr(kSocketIpv4, nullptr, sizeof(sockaddr_in), &out));
}

// The port goes in host order and must come out in network order. The want structures are
// value-initialized, so their zero padding must match too.
TEST(SocketAddress, WritesWhatTheSystemWouldConnectTo) {
    sockaddr_in want4{};
    want4.sin_family = AF_INET;
    want4.sin_port = htons(65535);
    want4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sockaddr_in6 want6{};
    want6.sin6_family = AF_INET6;
    want6.sin6_port = htons(80);
    want6.sin6_addr = in6addr_loopback;
    struct Row {
        const char* name;
        ResolvedAddress address;
        uint16_t port;
        uint16_t nativeFamily;
        const void* want;
        size_t size;
    };
    const Row rows[] = {
        {"IPv4", Resolved(kSocketIpv4, "127.0.0.1"), 65535, AF_INET, &want4, sizeof(want4)},
        {"IPv6", Resolved(kSocketIpv6, "::1"), 80, AF_INET6, &want6, sizeof(want6)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        sockaddr_storage storage;
        // Filling with 0xAB makes the check show two things: the returned size is the exact extent
        // written, and padding inside that extent is zeroed.
        std::memset(&storage, 0xAB, sizeof(storage));
        ASSERT_EQ(WriteSockaddr(row.address, row.port, row.nativeFamily, &storage, sizeof(storage)),
                  row.size);
        EXPECT_EQ(std::memcmp(&storage, row.want, row.size), 0);
        // Nothing beyond the address is touched.
        EXPECT_EQ(reinterpret_cast<const unsigned char*>(&storage)[row.size], 0xAB);
    }
}

// 27 and 15 are one byte less than sockaddr_in6 and sockaddr_in on Linux; these sizes and a null
// destination return 0 and leave every byte untouched.
TEST(SocketAddress, WritesNothingIntoTooSmallAPlace) {
    unsigned char place[27];
    std::memset(place, 0xAB, sizeof(place));
    EXPECT_EQ(WriteSockaddr(Resolved(kSocketIpv6, "::1"), 80, AF_INET6, place, sizeof(place)), 0u);
    EXPECT_EQ(WriteSockaddr(Resolved(kSocketIpv4, "1.2.3.4"), 80, AF_INET, place, 15), 0u);
    EXPECT_EQ(WriteSockaddr(Resolved(kSocketIpv4, "1.2.3.4"), 80, AF_INET, nullptr, 16), 0u);
    for (unsigned char byte : place) EXPECT_EQ(byte, 0xAB);
}

}  // namespace
