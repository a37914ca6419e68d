/*
 * Tests QueryIpServer, the fetch of the public IPv4 address from a text answer over HTTP, and
 * ParseIpv6 against the platform's parser. The fixture sends the service log into memory and sets
 * a transfer wait of 1000 ms, then puts both back afterwards. The tests serve scripted answers
 * from a LocalServer and check three things: the address written out, the exact request sent, and
 * the log lines. Logged() strips the time stamps, so lines compare as fixed text. On a stop event,
 * the queries end early without logging.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fakes/memory_log_file.h"
#include "local_server.h"
#include "service/config/service_log.h"
#include "service/engine/address.h"
#include "service/net/connection.h"
#include "service/net/stop_event.h"

namespace {

constexpr char kOk[] = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n";

class AddressDetectTest : public ::testing::Test {
  protected:
    AddressDetectTest() {
        SetLogFileAccess(&log_);
        SetLogPath("C:\\vk\\logfiles\\service.log");
        SetTransferWait(1000);
    }
    ~AddressDetectTest() override {
        SetTransferWait(0);
        SetLogFileAccess(nullptr);
        SetLogPath("");
    }

    // The log's text without the time stamps ("dd.mm.yyyy hh:mm:ss ").
    std::string Logged() const {
        std::string text;
        size_t at = 0;
        while (at < log_.bytes.size()) {
            const size_t end = log_.bytes.find("\r\n", at);
            const size_t stop = end == std::string::npos ? log_.bytes.size() : end + 2;
            // Each line begins with a 20-character stamp, 10 for the date, 8 for the time and two
            // spaces, so the text is taken from offset at + 20.
            text += log_.bytes.substr(at + 20, stop - at - 20);
            at = stop;
        }
        return text;
    }

    WinsockUser winsock_;
    MemoryLogFile log_;
};

TEST_F(AddressDetectTest, QueryIpServerTakesTheAddressFromTheBody) {
    struct Row {
        const char* name;
        std::string answer;
        const char* address;  // empty: failure
    };
    // The address is looked for only in the body after the empty line. It is accepted after other
    // words but not when a tag follows it. A candidate 16 characters long is rejected even though
    // it ends in an address.
    const std::vector<Row> rows = {
        {"address alone", std::string(kOk) + "84.12.3.200", "84.12.3.200"},
        {"address and LF", std::string(kOk) + "84.12.3.200\n", "84.12.3.200"},
        {"after words", std::string(kOk) + "Current IP Address: 84.12.3.200\r\n", "84.12.3.200"},
        {"before a tag", std::string(kOk) + "<body>IP: 84.12.3.200</body>", ""},
        {"empty body", kOk, ""},
        {"no empty line", "HTTP/1.0 200 OK\r\n84.12.3.200\r\n", ""},
        {"only in a header", "HTTP/1.0 200 OK\r\nX-Ip: 1.2.3.4\r\n\r\nnone", ""},
        {"no answer at all", "", ""},
        {"found but 16 characters long", std::string(kOk) + "0000000010.1.2.3", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        log_.bytes.clear();
        LocalServer server;
        ASSERT_NE(server.Port(), 0);
        server.Serve({row.answer});
        const std::string url = "127.0.0.1:" + std::to_string(server.Port());
        // Pre-filled with "junk" so the test shows that a failure clears the output rather than
        // leaving it as it was.
        char out[kIpv4TextSize] = "junk";
        EXPECT_EQ(QueryIpServer(url.c_str(), out), row.address[0] != '\0');
        EXPECT_STREQ(out, row.address);
        // The Host header carries only the host part, without the port.
        EXPECT_EQ(server.Request(),
                  "GET / HTTP/1.0\r\nUser-Agent: Vorlanek RevEve Updater\r\nHost: 127.0.0.1\r\n"
                  "Connection: Close\r\n\r\n");
        if (row.address[0] != '\0') {
            EXPECT_EQ(log_.bytes, "");
        } else {
            // Every failure with an answer, or with none, gives the same 550 line naming the URL.
            EXPECT_EQ(Logged(), "550 None or faulty data from " + url + " was received\r\n");
        }
    }
}

TEST_F(AddressDetectTest, QueryIpServerAsksForThePathOnTheUrlsPort) {
    LocalServer server;
    ASSERT_NE(server.Port(), 0);
    server.Serve({std::string(kOk) + "1.2.3.4"});
    const std::string url = "localhost:" + std::to_string(server.Port()) + "/ip.php?format=text";
    char out[kIpv4TextSize];
    EXPECT_TRUE(QueryIpServer(url.c_str(), out));
    EXPECT_STREQ(out, "1.2.3.4");
    EXPECT_EQ(server.Request(),
              "GET /ip.php?format=text HTTP/1.0\r\nUser-Agent: Vorlanek RevEve Updater\r\n"
              "Host: localhost\r\nConnection: Close\r\n\r\n");
}

TEST_F(AddressDetectTest, QueryIpServerFailures) {
    // Nobody listens.
    int closed;
    {
        // The probe's port is freed when it leaves scope, so the connect below finds nobody
        // listening.
        LocalServer probe;
        closed = probe.Port();
    }
    ASSERT_NE(closed, 0);
    char out[kIpv4TextSize] = "junk";
    const std::string url = "127.0.0.1:" + std::to_string(closed) + "/ip";
    EXPECT_FALSE(QueryIpServer(url.c_str(), out));
    EXPECT_STREQ(out, "");
    EXPECT_EQ(Logged(),
              "550 No connect to IP server: 127.0.0.1:" + std::to_string(closed) + "\r\n");

    // An URL that cannot be split is no entry worth a log line.
    log_.bytes.clear();
    const std::string longHost(300, 'a');
    // A 300-character host fails before any connect and logs nothing.
    EXPECT_FALSE(QueryIpServer(longHost.c_str(), out));
    EXPECT_EQ(log_.bytes, "");

    // A server that never answers is given up after the transfer wait.
    LocalServer silent;
    ASSERT_NE(silent.Port(), 0);
    silent.Serve({"", true});
    const std::string silentUrl = "127.0.0.1:" + std::to_string(silent.Port());
    const DWORD start = GetTickCount();
    EXPECT_FALSE(QueryIpServer(silentUrl.c_str(), out));
    // The silent server is dropped after the 1000 ms transfer wait, and the 4000 ms bound allows
    // for scheduling.
    EXPECT_LT(GetTickCount() - start, 4000u);
    EXPECT_EQ(Logged(), "550 None or faulty data from " + silentUrl + " was received\r\n");
}

TEST_F(AddressDetectTest, QueryIpServerCutShortByAStopLogsNoFailure) {
    // A manual-reset event stays signalled once set, so the second query also ends at once.
    HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    SetStopEvent(stop);
    std::thread stopper([stop] {
        Sleep(300);
        SetEvent(stop);
    });
    // One server that never takes the connection, one that never answers.
    FullListener unanswered;
    // The full backlog leaves the connect pending, so only the stop can end it.
    ASSERT_TRUE(unanswered.Full()) << "the backlog never filled up";
    LocalServer silent;
    ASSERT_NE(silent.Port(), 0);
    silent.Serve({"", true});
    for (int port : {unanswered.Port(), silent.Port()}) {
        SCOPED_TRACE(port);
        char address[kIpv4TextSize] = "x";
        const DWORD start = GetTickCount();
        EXPECT_FALSE(QueryIpServer(("127.0.0.1:" + std::to_string(port) + "/").c_str(), address));
        // Both queries must end well before any connect or transfer wait would, and neither logs.
        EXPECT_LT(GetTickCount() - start, 2000u);
        EXPECT_STREQ(address, "");
    }
    stopper.join();
    EXPECT_EQ(Logged(), "");
    // The stop event is unregistered before its handle is closed, so later tests never wait on a
    // closed handle.
    SetStopEvent(nullptr);
    CloseHandle(stop);
}

// The platform's own reading of an IPv6 text.
int PlatformParseIpv6(const char* text, uint8_t bytes[16]) {
    sockaddr_in6 address;
    std::memset(&address, 0, sizeof(address));
    INT length = sizeof(address);
    // WSAStringToAddressA takes a non-const char*, hence the copy. Failure maps to -1 and success
    // to 0, the values ParseIpv6 is expected to return.
    std::string copy(text);
    if (WSAStringToAddressA(&copy[0], AF_INET6, nullptr, reinterpret_cast<sockaddr*>(&address),
                            &length) != 0)
        return -1;
    std::memcpy(bytes, &address.sin6_addr, 16);
    return 0;
}

TEST_F(AddressDetectTest, ParseIpv6ReadsWhatThePlatformReads) {
    struct Row {
        const char* text;
        bool valid;
    };
    const Row rows[] = {
        {"::", true},
        {"::1", true},
        {"1::", true},
        {"2001:db8::1", true},
        {"2001:DB8:0:0:0:0:0:1", true},
        {"2001:0db8:0000:0000:0000:0000:0000:0001", true},
        {"1:2:3:4:5:6:7:8", true},
        {"1:2:3:4:5:6:7::", true},
        {"::2:3:4:5:6:7:8", true},
        {"1:2:3:4:5:6::8", true},
        {"::ffff:192.168.1.1", true},
        {"::192.168.1.1", true},
        {"1:2:3:4:5:6:1.2.3.4", true},
        {"64:ff9b::10.0.0.1", true},
        {"fe80::1%4", true},
        {"[2001:db8::1]", true},
        {"[::1]:80", true},
        {"", false},
        {":", false},
        {":::", false},
        {"1:2:3:4:5:6:7:8:9", false},
        {"1::2::3", false},
        {"12345::", false},
        {"g::", false},
        {"1.2.3.4", false},
        {"::1.2.3", false},
        {"::1.2.3.256", false},
        {"1:2:3:4:5:6:7:1.2.3.4", false},
        {"1:2:3:4:5:6:7:8::", false},
        {"::1%", false},
        {"[::1", false},
        {"::1]", false},
        {" ::1", false},
        {"::1 ", false},
        {"1:2:3:4:5:6:7", false},
        {":1::", false},
        {"1::2:", false},
        {"::1.2.3.4.5", false},
        {"::1.2.3.4:1", false},
        {"[::1]:", false},
        {"[::1]:x", false},
        {"[::1]x", false},
        {"0x1::", false},
        {"::-1", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        uint8_t ours[16] = {};
        uint8_t platform[16] = {};
        const int expected = PlatformParseIpv6(row.text, platform);
        EXPECT_EQ(expected, row.valid ? 0 : -1);
        // The two parsers must agree on validity, and on the 16 bytes whenever the text is valid.
        EXPECT_EQ(ParseIpv6(row.text, ours), expected);
        if (expected == 0) {
            EXPECT_EQ(std::memcmp(ours, platform, 16), 0);
        }
    }
}

}  // namespace
