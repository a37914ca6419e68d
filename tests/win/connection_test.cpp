/*
 * Runs the shared connection cases on Windows and adds tests that only hold here: a receive that
 * ends after its wait, TLS that moves port 80 to 443, and connect timeouts. Winsock supplies the
 * socket start-up, the IPv6 family constant and a manual-reset stop event. Tests arm it with
 * ArmStop and signal it with Stop.
 */
#include "service/net/connection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "connection_cases.h"
#include "local_server.h"
#include "service/net/stop_event.h"
#include "service/net/tls.h"

// The Windows edge for the shared cases: Winsock started for the test, a manual-reset event
// as the StopEvent. Outside the anonymous namespace, so that the tests' names carry its own.
struct Winsock {
    using Server = LocalServer;
    static constexpr int kIpv6 = AF_INET6;
    // The time within which the shared cases expect a signalled stop to end a blocking call.
    static constexpr uint32_t kStopWithinMs = 3000;

    ~Winsock() { CloseHandle(stop); }
    void ArmStop() { SetStopEvent(stop); }
    void Stop() { SetEvent(stop); }

    WinsockUser user;
    HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
};

namespace {

// Binds the typed suite ConnectionCases to the Winsock edge, so every shared case runs with it.
INSTANTIATE_TYPED_TEST_SUITE_P(ConnectionTest, ConnectionCases, Winsock);

using ConnectionTest = ConnectionCases<Winsock>;

TEST_F(ConnectionTest, ServerThatStaysOpenOrSilentEndsAfterTheWait) {
    struct Row {
        const char* name;
        LocalServer::Script script;
        const char* expected;
    };
    const std::vector<Row> rows = {
        {"answers, then keeps the connection",
         {"HTTP/1.0 200 OK\r\n\r\n1.2.3.4", false, true},
         "HTTP/1.0 200 OK\r\n\r\n1.2.3.4"},
        {"never answers", {"", true}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LocalServer server;
        ASSERT_NE(server.Port(), 0);
        server.Serve(row.script);
        Connection connection;
        ASSERT_TRUE(OpenConnection(&connection, 2, "127.0.0.1", server.Port(), 0, nullptr, 5));
        SendFormatted(&connection, "GET / HTTP/1.0\r\n\r\n");
        const DWORD start = GetTickCount();
        // Neither server closes the connection, so ReceiveAll returns only when its wait runs out,
        // with whatever arrived before that.
        EXPECT_EQ(ReceiveAll(&connection), std::strlen(row.expected));
        const DWORD elapsed = GetTickCount() - start;
        EXPECT_STREQ(connection.buffer, row.expected);
        EXPECT_GE(elapsed, 900u);
        EXPECT_LT(elapsed, 4000u);
    }
}

TEST_F(ConnectionTest, TlsTakesPort443InsteadOf80Only) {
    // Without loaded libraries the handshake fails, after the connection to the port was made.
    ReleaseTls();
    LocalServer other;
    ASSERT_NE(other.Port(), 0);
    other.Serve({"", true, false, false});
    Connection connection;
    EXPECT_FALSE(OpenConnection(&connection, 2, "127.0.0.1", other.Port(), 12, nullptr, 5));
    EXPECT_NE(connection.socket, kNoSocket);  // kept for CloseConnection
    EXPECT_EQ(LastConnectError, kTlsFailed);
    CloseConnection(&connection);

    // A listener on 443, if this machine lets us have it.
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(443);
    const bool bound =
        bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && listen(s, 1) == 0;
    if (!bound) {
        closesocket(s);
        GTEST_SKIP() << "port 443 is not available";
    }
    // Cleared so that the error checked next comes from this call alone.
    LastConnectError = 0;
    // Asked for port 80 with TLS, it reaches the listener on 443. The result is then a TLS failure
    // rather than a connect failure.
    EXPECT_FALSE(OpenConnection(&connection, 2, "127.0.0.1", 80, 12, nullptr, 5));
    EXPECT_EQ(LastConnectError, kTlsFailed);  // connected, then no TLS
    CloseConnection(&connection);
    closesocket(s);
}

TEST_F(ConnectionTest, ConnectTimeOutBelow1000CountsInSecondsAndAStopEndsIt) {
    FullListener listener;
    ASSERT_TRUE(listener.Full()) << "the backlog never filled up";
    const struct {
        uint32_t timeout;
        DWORD least, most;
    } rows[] = {{1, 900, 1800}, {1500, 1400, 2300}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.timeout);
        const DWORD start = GetTickCount();
        EXPECT_EQ(ConnectAddress(AF_INET, listener.Address(), row.timeout, false), kNoSocket);
        const DWORD elapsed = GetTickCount() - start;
        EXPECT_GE(elapsed, row.least);
        EXPECT_LT(elapsed, row.most);
    }

    // A stop request ends a long connection wait at once.
    sockets_.ArmStop();
    std::thread stopper = StopSoon();
    const DWORD start = GetTickCount();
    // Thirty seconds of connect wait are cut short by the stop signalled soon after.
    EXPECT_EQ(ConnectAddress(AF_INET, listener.Address(), 30, false), kNoSocket);
    EXPECT_LT(GetTickCount() - start, 2000u);
    stopper.join();
}

}  // namespace
