#include "service/net/connection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "local_server.h"
#include "service/net/stop_event.h"
#include "service/net/tls.h"

namespace {

class ConnectionTest : public ::testing::Test {
  protected:
    ConnectionTest() {
        SetTransferWait(1000);
        LastConnectError = 0;
    }
    ~ConnectionTest() override {
        SetTransferWait(0);
        SetStopEvent(nullptr);
    }

    WinsockUser winsock_;
};

// A port on 127.0.0.1 where nobody listens.
int ClosedPort() {
    LocalServer probe;
    return probe.Port();
}

TEST_F(ConnectionTest, SendsRequestAndReceivesTheWholeAnswer) {
    LocalServer server;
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

TEST_F(ConnectionTest, LongRequestGoesOutInPiecesAndLongAnswerIsCut) {
    LocalServer server;
    ASSERT_NE(server.Port(), 0);
    std::string answer(20000, 'a');
    for (size_t i = 0; i < answer.size(); i += 97) answer[i] = static_cast<char>('b' + i % 20);
    server.Serve({answer});

    Connection connection;
    ASSERT_TRUE(OpenConnection(&connection, 2, "127.0.0.1", server.Port(), 0, nullptr, 5000));
    const std::string request = std::string(30000, 'x') + "\r\n\r\n";
    EXPECT_EQ(SendAll(&connection, request.data(), request.size()), request.size());
    EXPECT_EQ(ReceiveAll(&connection), kAnswerLimit);
    EXPECT_EQ(std::string(connection.buffer), answer.substr(0, kAnswerLimit));
    EXPECT_EQ(server.Request(), request);
}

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
        EXPECT_EQ(ReceiveAll(&connection), std::strlen(row.expected));
        const DWORD elapsed = GetTickCount() - start;
        EXPECT_STREQ(connection.buffer, row.expected);
        EXPECT_GE(elapsed, 900u);
        EXPECT_LT(elapsed, 4000u);
    }
}

TEST_F(ConnectionTest, DrippingServerEndsAtTheExchangeDeadline) {
    // Every byte comes well within the transfer wait, but the whole answer would take 20 s.
    SetTransferWait(0);
    LocalServer server;
    ASSERT_NE(server.Port(), 0);
    LocalServer::Script script;
    script.answer = "HTTP/1.0 200 OK\r\n\r\n" + std::string(81, 'x');
    script.dripMs = 200;
    server.Serve(script);

    Connection connection;
    const DWORD start = GetTickCount();
    // The time-out of 1 s bounds the whole exchange to 2 s.
    ASSERT_TRUE(OpenConnection(&connection, 2, "127.0.0.1", server.Port(), 0, nullptr, 1));
    SendFormatted(&connection, "GET / HTTP/1.0\r\n\r\n");
    const size_t received = ReceiveAll(&connection);
    const DWORD elapsed = GetTickCount() - start;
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

TEST_F(ConnectionTest, StopRequestEndsSendingAndReceiving) {
    HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    SetStopEvent(stop);
    SetTransferWait(30000);
    LocalServer server;
    ASSERT_NE(server.Port(), 0);
    server.Serve({"", true});
    Connection connection;
    ASSERT_TRUE(OpenConnection(&connection, 2, "127.0.0.1", server.Port(), 0, nullptr, 5));
    SendFormatted(&connection, "GET / HTTP/1.0\r\n\r\n");

    // A stop during the wait for a silent server ends it long before the wait is over.
    std::thread stopper([stop] {
        Sleep(300);
        SetEvent(stop);
    });
    const DWORD start = GetTickCount();
    EXPECT_EQ(ReceiveAll(&connection), 0u);
    EXPECT_LT(GetTickCount() - start, 3000u);
    stopper.join();

    // Once stopped, nothing more is sent or read.
    EXPECT_EQ(SendAll(&connection, "abc", 3), 0u);
    size_t position = 0;
    EXPECT_EQ(ReceiveSome(&connection, &position, kAnswerLimit), kNothingMore);
    EXPECT_EQ(position, 0u);
    CloseConnection(&connection);
    SetStopEvent(nullptr);
    CloseHandle(stop);
}

TEST_F(ConnectionTest, FailedConnectionsSetLastConnectError) {
    const int closed = ClosedPort();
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
        {"empty host", 2, "", closed, kNoIpv4Connection},
        {"port 0", 2, "127.0.0.1", 0, kNoIpv4Connection},
        {"port 65536 is port 0", 2, "127.0.0.1", 65536, kNoIpv4Connection},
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

TEST_F(ConnectionTest, IPv6OnlyAcceptsIPv6Addresses) {
    LocalServer v4;
    ASSERT_NE(v4.Port(), 0);
    v4.Serve({"four"});
    // The IPv4 listener is never tried for an IPv6 connection.
    Connection connection;
    EXPECT_FALSE(OpenConnection(&connection, 23, "127.0.0.1", v4.Port(), 0, nullptr, 5));
    EXPECT_EQ(LastConnectError, kNoIpv6Connection);

    LocalServer v6(AF_INET6);
    if (v6.Port() == 0) GTEST_SKIP() << "no IPv6 loopback here";
    v6.Serve({"six"});
    ASSERT_TRUE(OpenConnection(&connection, 23, "::1", v6.Port(), 0, nullptr, 5));
    SendFormatted(&connection, "\r\n\r\n");
    EXPECT_EQ(ReceiveAll(&connection), 3u);
    EXPECT_STREQ(connection.buffer, "six");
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
    LastConnectError = 0;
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
    HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    SetStopEvent(stop);
    std::thread stopper([stop] {
        Sleep(300);
        SetEvent(stop);
    });
    const DWORD start = GetTickCount();
    EXPECT_EQ(ConnectAddress(AF_INET, listener.Address(), 30, false), kNoSocket);
    EXPECT_LT(GetTickCount() - start, 2000u);
    stopper.join();
    SetStopEvent(nullptr);
    CloseHandle(stop);
}

}  // namespace
