// The connection on the Linux edge: real sockets on the loopback address, the waits, the
// exchange's deadline and the StopEvent (an eventfd), as the Windows tests check Winsock.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "service/engine/address.h"
#include "service/net/connection.h"
#include "service/net/socket_io.h"
#include "service/net/stop_event.h"

namespace {

uint32_t Now() { return TickCount(); }

// A one-connection server on 127.0.0.1 or ::1, run on a thread of the test.
class LocalServer {
  public:
    struct Script {
        std::string answer;
        bool silent = false;  // read, answer nothing until destroyed
        int dripMs = 0;       // the answer one byte per dripMs
    };

    explicit LocalServer(bool ipv6 = false) {
        listener_ = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_storage address{};
        socklen_t length;
        if (ipv6) {
            auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
            v6->sin6_family = AF_INET6;
            v6->sin6_addr = in6addr_loopback;
            length = sizeof(sockaddr_in6);
        } else {
            auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
            v4->sin_family = AF_INET;
            v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            length = sizeof(sockaddr_in);
        }
        if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(listener_, 4) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                           : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    }
    ~LocalServer() {
        done_ = true;
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) close(listener_);
    }

    int Port() const { return port_; }

    void Serve(Script script) {
        thread_ = std::thread([this, script] {
            // Every wait gives way when the test ends, also when no client ever came.
            if (!Ready(listener_)) return;
            const int c = accept(listener_, nullptr, nullptr);
            if (c < 0) return;
            char buffer[65536];
            while (request_.find("\r\n\r\n") == std::string::npos && Ready(c)) {
                const ssize_t n = recv(c, buffer, sizeof(buffer), 0);
                if (n <= 0) break;
                request_.append(buffer, static_cast<size_t>(n));
            }
            if (!script.silent) {
                for (size_t i = 0; i < script.answer.size() && !done_;) {
                    const size_t piece = script.dripMs > 0 ? 1 : script.answer.size() - i;
                    const ssize_t n = send(c, script.answer.data() + i, piece, MSG_NOSIGNAL);
                    if (n <= 0) break;
                    i += static_cast<size_t>(n);
                    if (script.dripMs > 0)
                        std::this_thread::sleep_for(std::chrono::milliseconds(script.dripMs));
                }
            }
            while (script.silent && !done_)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            close(c);
        });
    }
    const std::string& Request() const { return request_; }

  private:
    bool Ready(int fd) {
        while (!done_) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 50) > 0) return true;
        }
        return false;
    }

    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> done_{false};
    std::string request_;
};

int ClosedPort() {
    LocalServer probe;
    return probe.Port();
}

class ConnectionPosixTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetTransferWait(1000);
        LastConnectError = 0;
        stop_ = eventfd(0, EFD_CLOEXEC);
    }
    void TearDown() override {
        SetTransferWait(0);
        SetStopEvent(nullptr);
        close(stop_);
    }
    void Stop() {
        const uint64_t one = 1;
        ASSERT_EQ(write(stop_, &one, sizeof(one)), 8);
    }

    int stop_ = -1;
};

TEST_F(ConnectionPosixTest, SendsTheRequestAndReceivesTheWholeAnswer) {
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
    CloseConnection(&connection);
    EXPECT_EQ(LastConnectError, 0u);
}

TEST_F(ConnectionPosixTest, LongRequestGoesOutInPiecesAndLongAnswerIsCut) {
    LocalServer server;
    ASSERT_NE(server.Port(), 0);
    const std::string answer(20000, 'a');
    server.Serve({answer});
    Connection connection;
    ASSERT_TRUE(OpenConnection(&connection, 2, "localhost", server.Port(), 0, nullptr, 5000));
    const std::string request = std::string(300000, 'x') + "\r\n\r\n";
    EXPECT_EQ(SendAll(&connection, request.data(), request.size()), request.size());
    EXPECT_EQ(ReceiveAll(&connection), kAnswerLimit);
    EXPECT_EQ(std::string(connection.buffer), answer.substr(0, kAnswerLimit));
}

TEST_F(ConnectionPosixTest, DrippingServerEndsAtTheExchangeDeadline) {
    SetTransferWait(0);
    LocalServer server;
    ASSERT_NE(server.Port(), 0);
    LocalServer::Script script;
    script.answer = "HTTP/1.0 200 OK\r\n\r\n" + std::string(81, 'x');
    script.dripMs = 200;
    server.Serve(script);
    Connection connection;
    const uint32_t start = Now();
    // A time-out of 1 s bounds the whole exchange to 2 s.
    ASSERT_TRUE(OpenConnection(&connection, 2, "127.0.0.1", server.Port(), 0, nullptr, 1));
    SendFormatted(&connection, "GET / HTTP/1.0\r\n\r\n");
    const size_t received = ReceiveAll(&connection);
    const uint32_t elapsed = Now() - start;
    EXPECT_GE(elapsed, 1800u);
    EXPECT_LT(elapsed, 3500u);
    EXPECT_GT(received, 3u);
    EXPECT_LT(received, 20u);
    EXPECT_EQ(SendAll(&connection, "abc", 3), 0u);
}

TEST_F(ConnectionPosixTest, AStopEndsTheWaitForASilentServer) {
    SetStopEvent(&stop_);
    SetTransferWait(30000);
    LocalServer server;
    ASSERT_NE(server.Port(), 0);
    server.Serve({"", true});
    Connection connection;
    ASSERT_TRUE(OpenConnection(&connection, 2, "127.0.0.1", server.Port(), 0, nullptr, 5));
    SendFormatted(&connection, "GET / HTTP/1.0\r\n\r\n");
    std::thread stopper([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Stop();
    });
    const uint32_t start = Now();
    EXPECT_EQ(ReceiveAll(&connection), 0u);
    EXPECT_LT(Now() - start, 1000u);
    stopper.join();
    EXPECT_TRUE(StopRequested());
    EXPECT_EQ(SendAll(&connection, "abc", 3), 0u);
}

TEST_F(ConnectionPosixTest, AStopEndsAConnectThatHangs) {
    // A listener whose backlog is full: further connects are never answered.
    const int full = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(bind(full, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(listen(full, 0), 0);
    ASSERT_EQ(getsockname(full, reinterpret_cast<sockaddr*>(&address), &length), 0);
    std::vector<int> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
        connect(held.back(), reinterpret_cast<sockaddr*>(&address), length);
    }
    const int port = ntohs(address.sin_port);

    // Without a stop the connect runs its time-out.
    Connection connection;
    uint32_t start = Now();
    EXPECT_FALSE(OpenConnection(&connection, 2, "127.0.0.1", port, 0, nullptr, 1));
    if (Now() - start < 900) GTEST_SKIP() << "connects to a full backlog do not hang here";
    EXPECT_EQ(LastConnectError, kNoIpv4Connection);

    SetStopEvent(&stop_);
    std::thread stopper([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Stop();
    });
    start = Now();
    EXPECT_FALSE(OpenConnection(&connection, 2, "127.0.0.1", port, 0, nullptr, 60000));
    EXPECT_LT(Now() - start, 1000u);
    stopper.join();
    for (int fd : held) close(fd);
    close(full);
}

TEST_F(ConnectionPosixTest, FailedConnectionsSetLastConnectError) {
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
    }
}

TEST_F(ConnectionPosixTest, IPv6ReachesOnlyIPv6Addresses) {
    LocalServer v4;
    ASSERT_NE(v4.Port(), 0);
    v4.Serve({"four"});
    Connection connection;
    EXPECT_FALSE(OpenConnection(&connection, 23, "127.0.0.1", v4.Port(), 0, nullptr, 5));
    EXPECT_EQ(LastConnectError, kNoIpv6Connection);

    LocalServer v6(true);
    if (v6.Port() == 0) GTEST_SKIP() << "no IPv6 loopback here";
    v6.Serve({"six"});
    ASSERT_TRUE(OpenConnection(&connection, 23, "::1", v6.Port(), 0, nullptr, 5));
    SendFormatted(&connection, "x\r\n\r\n");
    EXPECT_EQ(ReceiveAll(&connection), 3u);
    EXPECT_STREQ(connection.buffer, "six");
}

TEST_F(ConnectionPosixTest, ResolveNameKeepsToTheFamily) {
    char out[kAddressTextSize] = "junk";
    EXPECT_EQ(ResolveName(2, "127.0.0.1", out, nullptr), 0x0100007Fu);
    EXPECT_STREQ(out, "127.0.0.1");
    EXPECT_EQ(ResolveName(23, "::1", out, nullptr), 1u);
    EXPECT_STREQ(out, "0000:0000:0000:0000:0000:0000:0000:0001");
    EXPECT_EQ(ResolveName(23, "127.0.0.1", out, nullptr), kNoIpv4);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(ResolveName(2, "", out, nullptr), kNoIpv4);
}

TEST_F(ConnectionPosixTest, QueryIpServerTakesTheAddressFromTheBody) {
    LocalServer server;
    ASSERT_NE(server.Port(), 0);
    server.Serve({"HTTP/1.0 200 OK\r\nX: 9.9.9.9\r\n\r\nCurrent IP Address: 198.51.100.4\r\n"});
    char out[kIpv4TextSize] = "junk";
    const std::string url = "127.0.0.1:" + std::to_string(server.Port()) + "/ip.php";
    EXPECT_TRUE(QueryIpServer(url.c_str(), out));
    EXPECT_STREQ(out, "198.51.100.4");
    EXPECT_EQ(server.Request(),
              "GET /ip.php HTTP/1.0\r\nUser-Agent: Vorlanek RevEve Updater\r\nHost: "
              "127.0.0.1\r\nConnection: Close\r\n\r\n");
}

}  // namespace
