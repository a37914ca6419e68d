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

#include "connection_cases.h"
#include "service/engine/address.h"
#include "service/net/connection.h"
#include "service/net/socket_io.h"
#include "service/net/stop_event.h"

// A one-connection server on 127.0.0.1 or ::1, run on a thread of the test.
class LocalServer {
  public:
    struct Script {
        std::string answer;
        bool silent = false;  // read, answer nothing until destroyed
        int dripMs = 0;       // the answer one byte per dripMs
    };

    // Listens on 127.0.0.1 (AF_INET) or ::1 (AF_INET6); Port() is 0 when that failed.
    explicit LocalServer(int family = AF_INET) {
        const bool ipv6 = family == AF_INET6;
        listener_ = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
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

// The Linux edge for the shared cases: its StopEvent is an eventfd. Outside the anonymous
// namespace, so that the tests' names carry its own.
struct LinuxSockets {
    using Server = LocalServer;
    static constexpr int kIpv6 = AF_INET6;
    static constexpr uint32_t kStopWithinMs = 1000;

    LinuxSockets() : stop(eventfd(0, EFD_CLOEXEC)) {}
    ~LinuxSockets() { close(stop); }
    void ArmStop() { SetStopEvent(&stop); }
    void Stop() {
        const uint64_t one = 1;
        ASSERT_EQ(write(stop, &one, sizeof(one)), 8);
    }

    int stop;
};

namespace {

INSTANTIATE_TYPED_TEST_SUITE_P(ConnectionPosixTest, ConnectionCases, LinuxSockets);

using ConnectionPosixTest = ConnectionCases<LinuxSockets>;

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
    uint32_t start = TickCount();
    EXPECT_FALSE(OpenConnection(&connection, 2, "127.0.0.1", port, 0, nullptr, 1));
    if (TickCount() - start < 900) GTEST_SKIP() << "connects to a full backlog do not hang here";
    EXPECT_EQ(LastConnectError, kNoIpv4Connection);

    sockets_.ArmStop();
    std::thread stopper = StopSoon();
    start = TickCount();
    EXPECT_FALSE(OpenConnection(&connection, 2, "127.0.0.1", port, 0, nullptr, 60000));
    EXPECT_LT(TickCount() - start, 1000u);
    stopper.join();
    for (int fd : held) close(fd);
    close(full);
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
