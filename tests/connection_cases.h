// The connection over real sockets on the loopback address, and name resolution: what they do
// is the same on both edges, so both run these cases, each with its own Sockets:
//   Server           a one-connection server: Server(family), Port() (0 when it could not
//                    listen), Serve(Script), Request(); a Script begins {answer, silent} and
//                    has dripMs (the answer one byte per dripMs)
//   kIpv6            the platform's family number of IPv6, for Server
//   kStopWithinMs    how soon a stop ends a wait on this platform
//   ArmStop(), Stop() hand a StopEvent of its own over, then set it
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "service/engine/address.h"
#include "service/net/connection.h"
#include "service/net/socket_io.h"
#include "service/net/stop_event.h"

template <class Sockets>
class ConnectionCases : public ::testing::Test {
  protected:
    using Server = typename Sockets::Server;

    ConnectionCases() {
        SetTransferWait(1000);
        LastConnectError = 0;
    }
    ~ConnectionCases() override {
        SetTransferWait(0);
        SetStopEvent(nullptr);
    }

    // A port on the loopback address where nobody listens.
    static int ClosedPort() {
        Server probe;
        return probe.Port();
    }

    // Sets the StopEvent after a moment, on a thread of its own.
    std::thread StopSoon() {
        return std::thread([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            sockets_.Stop();
        });
    }

    Sockets sockets_;
};

TYPED_TEST_SUITE_P(ConnectionCases);

TYPED_TEST_P(ConnectionCases, SendsTheRequestAndReceivesTheWholeAnswer) {
    typename TestFixture::Server server;
    ASSERT_NE(server.Port(), 0);
    server.Serve({"HTTP/1.0 200 OK\r\n\r\nbody"});

    Connection connection;
    ResetConnection(&connection);
    ASSERT_TRUE(OpenConnection(&connection, 2, "127.0.0.1", server.Port(), 0, nullptr, 5000));
    EXPECT_EQ(SendFormatted(&connection, "GET /%s HTTP/1.0\r\nHost: %s\r\n\r\n", "ip", "h"), 29u);
    EXPECT_EQ(ReceiveAll(&connection), 23u);
    EXPECT_STREQ(connection.buffer, "HTTP/1.0 200 OK\r\n\r\nbody");
    EXPECT_EQ(server.Request(), "GET /ip HTTP/1.0\r\nHost: h\r\n\r\n");

    CloseConnection(&connection);
    EXPECT_EQ(connection.socket, kNoSocket);
    EXPECT_EQ(connection.buffer[0], '\0');
    EXPECT_EQ(connection.buffer[1], 'T');  // the rest of the text stays readable
    CloseConnection(&connection);
    EXPECT_EQ(LastConnectError, 0u);
}

TYPED_TEST_P(ConnectionCases, LongRequestGoesOutInPiecesAndLongAnswerIsCut) {
    typename TestFixture::Server server;
    ASSERT_NE(server.Port(), 0);
    std::string answer(20000, 'a');
    for (size_t i = 0; i < answer.size(); i += 97) answer[i] = static_cast<char>('b' + i % 20);
    server.Serve({answer});

    Connection connection;
    ASSERT_TRUE(OpenConnection(&connection, 2, "localhost", server.Port(), 0, nullptr, 5000));
    const std::string request = std::string(300000, 'x') + "\r\n\r\n";
    EXPECT_EQ(SendAll(&connection, request.data(), request.size()), request.size());
    EXPECT_EQ(ReceiveAll(&connection), kAnswerLimit);
    EXPECT_EQ(std::string(connection.buffer), answer.substr(0, kAnswerLimit));
    EXPECT_EQ(server.Request(), request);
}

TYPED_TEST_P(ConnectionCases, DrippingServerEndsAtTheExchangeDeadline) {
    // Every byte comes well within the transfer wait, but the whole answer would take 20 s.
    SetTransferWait(0);
    typename TestFixture::Server server;
    ASSERT_NE(server.Port(), 0);
    typename TestFixture::Server::Script script;
    script.answer = "HTTP/1.0 200 OK\r\n\r\n" + std::string(81, 'x');
    script.dripMs = 200;
    server.Serve(script);

    Connection connection;
    const uint32_t start = TickCount();
    // The time-out of 1 s bounds the whole exchange to 2 s.
    ASSERT_TRUE(OpenConnection(&connection, 2, "127.0.0.1", server.Port(), 0, nullptr, 1));
    SendFormatted(&connection, "GET / HTTP/1.0\r\n\r\n");
    const size_t received = ReceiveAll(&connection);
    const uint32_t elapsed = TickCount() - start;
    EXPECT_GE(elapsed, 1800u);
    EXPECT_LT(elapsed, 3500u);
    EXPECT_GT(received, 3u);
    EXPECT_LT(received, 20u);
    EXPECT_EQ(std::string(connection.buffer), script.answer.substr(0, received));

    // Past the deadline nothing more goes out or comes in.
    EXPECT_EQ(SendAll(&connection, "abc", 3), 0u);
    size_t position = 0;
    EXPECT_EQ(ReceiveSome(&connection, &position, kAnswerLimit), kNothingMore);
    CloseConnection(&connection);
}

TYPED_TEST_P(ConnectionCases, AStopEndsSendingAndReceiving) {
    this->sockets_.ArmStop();
    SetTransferWait(30000);
    typename TestFixture::Server server;
    ASSERT_NE(server.Port(), 0);
    server.Serve({"", true});
    Connection connection;
    ASSERT_TRUE(OpenConnection(&connection, 2, "127.0.0.1", server.Port(), 0, nullptr, 5));
    SendFormatted(&connection, "GET / HTTP/1.0\r\n\r\n");

    // A stop during the wait for a silent server ends it long before the wait is over.
    std::thread stopper = this->StopSoon();
    const uint32_t start = TickCount();
    EXPECT_EQ(ReceiveAll(&connection), 0u);
    EXPECT_LT(TickCount() - start, TypeParam::kStopWithinMs);
    stopper.join();
    EXPECT_TRUE(StopRequested());

    // Once stopped, nothing more is sent or read.
    EXPECT_EQ(SendAll(&connection, "abc", 3), 0u);
    size_t position = 0;
    EXPECT_EQ(ReceiveSome(&connection, &position, kAnswerLimit), kNothingMore);
    EXPECT_EQ(position, 0u);
    CloseConnection(&connection);
}

TYPED_TEST_P(ConnectionCases, FailedConnectionsSetLastConnectError) {
    const int closed = TestFixture::ClosedPort();
    ASSERT_NE(closed, 0);
    struct Row {
        const char* name;
        int family;
        const char* host;
        int port;
        uint32_t error;
    };
    const std::vector<Row> rows = {
        {"nobody listens, IPv4", 2, "127.0.0.1", closed, kNoIpv4Connection},
        {"only an IPv4 address for IPv6", 23, "127.0.0.1", closed, kNoIpv6Connection},
        {"unknown family", 5, "127.0.0.1", closed, kTlsFailed},
        {"Linux's own number for IPv6 is not the service's", 10, "::1", closed, kTlsFailed},
        {"empty host", 2, "", closed, kNoIpv4Connection},
        {"port 0", 2, "127.0.0.1", 0, kNoIpv4Connection},
        {"port 65536 is port 0", 2, "127.0.0.1", 65536, kNoIpv4Connection},
        {"a name that does not resolve", 2, "no-such-host.invalid", closed, kNoIpv4Connection},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LastConnectError = 0;
        Connection connection;
        EXPECT_FALSE(OpenConnection(&connection, row.family, row.host, row.port, 0, nullptr, 5));
        EXPECT_EQ(connection.socket, kNoSocket);
        EXPECT_EQ(LastConnectError, row.error);
        CloseConnection(&connection);
    }
}

TYPED_TEST_P(ConnectionCases, IPv6ReachesOnlyIPv6Addresses) {
    typename TestFixture::Server v4;
    ASSERT_NE(v4.Port(), 0);
    v4.Serve({"four"});
    // The IPv4 listener is never tried for an IPv6 connection.
    Connection connection;
    EXPECT_FALSE(OpenConnection(&connection, 23, "127.0.0.1", v4.Port(), 0, nullptr, 5));
    EXPECT_EQ(LastConnectError, kNoIpv6Connection);

    typename TestFixture::Server v6(TypeParam::kIpv6);
    if (v6.Port() == 0) GTEST_SKIP() << "no IPv6 loopback here";
    v6.Serve({"six"});
    ASSERT_TRUE(OpenConnection(&connection, 23, "::1", v6.Port(), 0, nullptr, 5));
    SendFormatted(&connection, "x\r\n\r\n");
    EXPECT_EQ(ReceiveAll(&connection), 3u);
    EXPECT_STREQ(connection.buffer, "six");
}

TYPED_TEST_P(ConnectionCases, ResolveNameGivesTheFirstAddressOfTheFamily) {
    char out[kAddressTextSize] = "junk";
    EXPECT_EQ(ResolveName(2, "127.0.0.1", out, nullptr), 0x0100007Fu);
    EXPECT_STREQ(out, "127.0.0.1");
    EXPECT_EQ(ResolveName(2, "localhost", out, nullptr), 0x0100007Fu);
    EXPECT_STREQ(out, "127.0.0.1");
    EXPECT_EQ(ResolveName(2, "127.0.0.1", nullptr, nullptr), 0x0100007Fu);

    EXPECT_EQ(ResolveName(23, "::1", out, nullptr), 1u);
    EXPECT_STREQ(out, "0000:0000:0000:0000:0000:0000:0000:0001");
    uint8_t bytes[16] = {};
    EXPECT_EQ(ResolveName(23, "2001:db8::2", nullptr, bytes), 1u);
    EXPECT_EQ(bytes[0], 0x20);
    EXPECT_EQ(bytes[1], 0x01);
    EXPECT_EQ(bytes[15], 0x02);

    // Only IPv4 addresses for an IPv6 lookup, and no such name.
    std::strcpy(out, "junk");
    EXPECT_EQ(ResolveName(23, "127.0.0.1", out, nullptr), kNoIpv4);
    EXPECT_STREQ(out, "");
    std::strcpy(out, "junk");
    EXPECT_EQ(ResolveName(2, "", out, nullptr), kNoIpv4);
    EXPECT_STREQ(out, "");
}

REGISTER_TYPED_TEST_SUITE_P(ConnectionCases, SendsTheRequestAndReceivesTheWholeAnswer,
                            LongRequestGoesOutInPiecesAndLongAnswerIsCut,
                            DrippingServerEndsAtTheExchangeDeadline, AStopEndsSendingAndReceiving,
                            FailedConnectionsSetLastConnectError, IPv6ReachesOnlyIPv6Addresses,
                            ResolveNameGivesTheFirstAddressOfTheFamily);
