// The server's name in the handshake and the optional certificate check, against TLS servers
// on 127.0.0.1 with certificates made at test time (tests/win/tls_check_server.py).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fakes/memory_log_file.h"
#include "file_bytes.h"
#include "local_server.h"
#include "service/config/service_log.h"
#include "service/net/connection.h"
#include "service/net/stop_event.h"
#include "service/net/tls.h"

namespace {

// Cuts the module path at its last backslash, so "C:\a\tests.exe" gives "C:\a".
std::string ProgramDirectory() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof(path));
    std::string directory(path);
    return directory.substr(0, directory.rfind('\\'));
}

// Only libssl is looked for here. The check-on and check-off cases then rely on LoadTls finding
// the rest.
bool LibrariesBesideProgram() {
    return GetFileAttributesA((ProgramDirectory() + "\\libssl-1_1.dll").c_str()) !=
           INVALID_FILE_ATTRIBUTES;
}

// Runs a shell command as a host process; Wine starts it but cannot wait for it.
void StartHostCommand(const std::string& script) {
    // The script goes inside double quotes, so it must not contain any of its own.
    std::string command = "/bin/sh -c \"" + script + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &process)) {
        // The handles are closed at once, so the command runs on unwatched and its result is never
        // seen.
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
}

// The three servers of tls_check_server.py in a folder of their own under /tmp, which also
// holds data\cacert.pem with the test CA, so the folder serves as an installation folder.
class CheckServers {
  public:
    // The process id and tick count keep folders of parallel or repeated runs apart.
    CheckServers() {
        char unique[64];
        std::snprintf(unique, sizeof(unique), "/tmp/vk_tlscheck_%lu_%lu", GetCurrentProcessId(),
                      GetTickCount());
        unixDir_ = unique;
        StartHostCommand("exec python3 " VK_TESTS_UNIX_DIR "/win/tls_check_server.py --dir " +
                         unixDir_ + " --seconds 120 >/dev/null 2>&1");
        // Polls ready.json every 50 ms, up to 600 times (about 30 s). An empty read means not yet
        // written, and Ready stays false if it never appears.
        for (int i = 0; i < 600 && ready_.empty(); ++i) {
            ready_ = ReadFileBytes(Dir() + "\\ready.json");
            if (ready_.empty()) Sleep(50);
        }
    }
    // Writing the stop file asks the servers to end. The folder is removed one second later,
    // giving them time to see it.
    ~CheckServers() {
        WriteFileBytes(Dir() + "\\stop", "");
        StartHostCommand("sleep 1; rm -rf " + unixDir_);
    }

    bool Ready() const { return !ready_.empty(); }
    // The folder as the Windows side sees it.
    std::string Dir() const {
        // Turns "/tmp/x" into "Z:\tmp\x", the drive under which the tests reach the host's root.
        std::string dir = "Z:" + unixDir_;
        for (char& c : dir)
            if (c == '/') c = '\\';
        return dir;
    }
    int Port(const std::string& label) const {
        const size_t at = ready_.find("\"" + label + "\": ");
        // The offset skips the two quotes, the colon and the space around the label. For "trusted"
        // that is 7 + 4 = 11 characters. A missing label gives port 0.
        return at == std::string::npos ? 0 : std::atoi(ready_.c_str() + at + label.size() + 4);
    }
    // One JSON line per connection the server has finished, waiting up to 5 s for count.
    std::vector<std::string> Records(const std::string& label, size_t count) const {
        // Reads the whole file again on each try, up to 100 tries 50 ms apart. It returns what it
        // found even if that is fewer than count.
        std::vector<std::string> lines;
        for (int i = 0; i < 100; ++i) {
            lines.clear();
            const std::string text = ReadFileBytes(Dir() + "\\" + label + ".jsonl");
            size_t start = 0;
            // Only lines ended by '\n' count, so a line still being written is left out.
            for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
                lines.push_back(text.substr(start, end - start));
            if (lines.size() >= count) break;
            Sleep(50);
        }
        return lines;
    }

  private:
    std::string unixDir_;
    std::string ready_;
};

class TlsCheckTest : public ::testing::Test {
  protected:
    // The members, servers_ among them, are built before this body runs. Log lines therefore land
    // in log_ from the first test step on.
    TlsCheckTest() {
        SetLogFileAccess(&log_);
        SetLogPath("C:\\vk\\logfiles\\service.log");
        LastConnectError = 0;
    }
    ~TlsCheckTest() override {
        // Runs before the log is detached, so anything ReleaseTls writes still goes to log_.
        ReleaseTls();
        SetLogFileAccess(nullptr);
        SetLogPath("");
    }
    void SetUp() override {
        // A skipped SetUp also skips the test body.
        if (!LibrariesBesideProgram()) GTEST_SKIP() << "no OpenSSL libraries beside the tests";
        ASSERT_TRUE(servers_.Ready()) << "the TLS servers did not start";
        char message[kTlsInfoSize];
        ASSERT_EQ(LoadTls(kTls12, message, sizeof(message)), kTls12) << message;
    }

    // One update exchange with host:port; the answer, or "" when the connection failed.
    std::string Exchange(const char* host, int port) {
        Connection connection;
        // On failure the connection is still closed, since OpenConnection may have left a socket
        // open.
        if (!OpenConnection(&connection, 2, host, port, kTls12, nullptr, 5000)) {
            CloseConnection(&connection);
            return "";
        }
        SendFormatted(&connection, "GET /update HTTP/1.1\r\nHost: %s\r\n\r\n", host);
        ReceiveAll(&connection);
        // The answer is copied before CloseConnection, which may reuse or clear the buffer.
        std::string answer = connection.buffer;
        CloseConnection(&connection);
        return answer;
    }

    WinsockUser winsock_;
    MemoryLogFile log_;
    CheckServers servers_;
};

// The request as the servers record it in JSON, with CR and LF escaped. It ends at the Host value
// so that what follows it does not matter.
const char kRequestOfLocalhost[] = "\"request\": \"GET /update HTTP/1.1\\r\\nHost: localhost";

TEST_F(TlsCheckTest, HandshakeNamesTheUpdateHostButNeverAnAddress) {
    const struct {
        const char* host;
        const char* server;
        const char* answer;
    } rows[] = {
        {"localhost", "trusted", "HTTP/1.0 200 OK\r\n\r\nstatus=200 name=localhost"},
        {"LocalHost", "trusted", "HTTP/1.0 200 OK\r\n\r\nstatus=200 name=LocalHost"},
        {"127.0.0.1", "trusted", "HTTP/1.0 200 OK\r\n\r\nstatus=200 name=None"},
        // Without the check any certificate is taken, as before.
        {"localhost", "self", "HTTP/1.0 200 OK\r\n\r\nstatus=200 name=localhost"},
        {"localhost", "other", "HTTP/1.0 200 OK\r\n\r\nstatus=200 name=localhost"},
    };
    // With no trust anchors loaded the check is off. The "name" in each answer is the server name
    // the handshake carried: the host as given, case kept, and None for an address.
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.host) + " " + row.server);
        EXPECT_EQ(Exchange(row.host, servers_.Port(row.server)), row.answer) << log_.bytes;
        EXPECT_EQ(LastConnectError, 0u);
    }
}

TEST_F(TlsCheckTest, CheckedCertificateMustLeadToAnAnchorAndNameTheHost) {
    char message[256];
    // The message names the certificate count and the file, data\cacert.pem below the given
    // folder.
    ASSERT_TRUE(LoadTrustAnchors(servers_.Dir().c_str(), message, sizeof(message))) << message;
    EXPECT_EQ(std::string(message), "SSL certificate check on: 2 certificates from " +
                                        servers_.Dir() + "\\data\\cacert.pem");
    const struct {
        const char* host;
        const char* server;
        const char* refusal;  // null: the update goes through
    } rows[] = {
        {"localhost", "trusted", nullptr},
        {"localhost", "self", "self-signed certificate"},
        {"localhost", "other", "hostname mismatch"},
        {"127.0.0.1", "trusted", "IP address mismatch"},
    };
    // The servers' record files keep growing, so each label needs its own running count to know
    // how many lines to wait for. The slots are trusted, self and other.
    size_t connections[3] = {};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.host) + " " + row.server);
        log_.bytes.clear();
        LastConnectError = 0;
        const std::string answer = Exchange(row.host, servers_.Port(row.server));
        const std::string label = row.server;
        const size_t n = ++connections[label == "trusted" ? 0 : label == "self" ? 1 : 2];
        const std::vector<std::string> records = servers_.Records(label, n);
        // A refused handshake still reaches the server, so every row adds a record.
        ASSERT_EQ(records.size(), n);
        if (row.refusal == nullptr) {
            EXPECT_EQ(answer, "HTTP/1.0 200 OK\r\n\r\nstatus=200 name=localhost") << log_.bytes;
            EXPECT_NE(records.back().find(kRequestOfLocalhost), std::string::npos);
            EXPECT_NE(log_.bytes.find(" SSL handshake success: "), std::string::npos);
            continue;
        }
        EXPECT_EQ(answer, "");
        EXPECT_EQ(LastConnectError, kTlsFailed);
        // One clear line with the reason, and the server never saw a request.
        EXPECT_NE(log_.bytes.find(" SSL certificate of " + std::string(row.host) +
                                  " refused: " + row.refusal + "\r\n"),
                  std::string::npos)
            << log_.bytes;
        // A refusal is logged only as the certificate line, not also as a generic handshake error.
        EXPECT_EQ(log_.bytes.find("SSL_connect error"), std::string::npos) << log_.bytes;
        // An empty request means nothing was sent after the refusal.
        EXPECT_NE(records.back().find("\"request\": \"\""), std::string::npos) << records.back();
    }
}

// The rows depend on their order. The file is absent in the first row, and each later row
// overwrites the file left by the one before.
TEST_F(TlsCheckTest, WithoutTrustAnchorsEveryCheckedHandshakeIsRefused) {
    const std::string empty = servers_.Dir() + "\\empty";
    CreateDirectoryA(empty.c_str(), nullptr);
    CreateDirectoryA((empty + "\\data").c_str(), nullptr);
    const struct {
        const char* name;
        std::string content;  // of data\cacert.pem; "-" for no file
        std::string message;
    } rows[] = {
        {"missing", "-",
         "SSL certificate check impossible: cannot read " + empty + "\\data\\cacert.pem"},
        {"empty", "",
         "SSL certificate check impossible: cannot read " + empty + "\\data\\cacert.pem"},
        {"no certificate", "-----BEGIN CERTIFICATE-----\nbroken\n-----END CERTIFICATE-----\n",
         "SSL certificate check impossible: no certificate in " + empty + "\\data\\cacert.pem"},
    };
    size_t connections = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // "-" leaves the file as it is, which is absent only because this row comes first.
        if (row.content != "-") WriteFileBytes(empty + "\\data\\cacert.pem", row.content);
        log_.bytes.clear();
        char message[256] = "";
        // A failed load still leaves the check on, so the exchange below is refused without any
        // certificate being looked at.
        EXPECT_FALSE(LoadTrustAnchors(empty.c_str(), message, sizeof(message)));
        EXPECT_EQ(std::string(message), row.message);

        EXPECT_EQ(Exchange("localhost", servers_.Port("trusted")), "");
        EXPECT_EQ(LastConnectError, kTlsFailed);
        EXPECT_NE(
            log_.bytes.find(" SSL certificate check impossible - nothing sent to localhost\r\n"),
            std::string::npos)
            << log_.bytes;
        // Each refused attempt still shows up as a connection at the trusted server.
        const std::vector<std::string> records = servers_.Records("trusted", ++connections);
        ASSERT_EQ(records.size(), connections);
        EXPECT_NE(records.back().find("\"request\": \"\""), std::string::npos) << records.back();
    }
    // Without TLS at all a TLS connection is refused too, with its own line.
    ReleaseTls();
    log_.bytes.clear();
    // After ReleaseTls a TLS connection fails before any handshake, with its own log line.
    EXPECT_EQ(Exchange("localhost", servers_.Port("trusted")), "");
    EXPECT_NE(log_.bytes.find(" SSL not ready - nothing sent to localhost\r\n"), std::string::npos)
        << log_.bytes;

    // Loading TLS again starts with the check off.
    char message[kTlsInfoSize];
    ASSERT_EQ(LoadTls(kTls12, message, sizeof(message)), kTls12);
    // The self-signed server is accepted again, so the earlier failed anchor loads did not survive
    // the reload.
    EXPECT_EQ(Exchange("localhost", servers_.Port("self")),
              "HTTP/1.0 200 OK\r\n\r\nstatus=200 name=localhost");
}

TEST_F(TlsCheckTest, StopDuringTheHandshakeEndsItWithoutAFailureEntry) {
    LocalServer silent;
    ASSERT_NE(silent.Port(), 0);
    // This server takes the connection and sends nothing, so the handshake waits.
    silent.Serve({"", true, false, false});
    HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    SetStopEvent(stop);
    // The stop comes 300 ms into a handshake that would otherwise wait the full 5000 ms.
    std::thread stopper([stop] {
        Sleep(300);
        SetEvent(stop);
    });
    Connection connection;
    const DWORD start = GetTickCount();
    EXPECT_FALSE(OpenConnection(&connection, 2, "localhost", silent.Port(), kTls12, nullptr, 5000));
    // The 1500 ms bound shows the stop ended the wait, not the time limit.
    EXPECT_LT(GetTickCount() - start, 1500u);
    stopper.join();
    // An empty log means a stopped handshake writes no failure line at all.
    EXPECT_EQ(log_.bytes, "");
    CloseConnection(&connection);
    SetStopEvent(nullptr);
    CloseHandle(stop);
}

}  // namespace
