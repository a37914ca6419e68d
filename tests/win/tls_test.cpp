/*
 * Loads the OpenSSL 1.1 libraries at levels 10 to 12 and checks each reason LoadTlsFrom gives for
 * leaving TLS off. It then does real handshakes against an OpenSSL s_server started in the host
 * shell. A Relay between client and server copies both directions so the tests can show the
 * exchange is encrypted on the wire. Every TlsTest routes the log into MemoryLogFile and releases
 * TLS when it ends. Rows that load again call ReleaseTls first.
 */
#include "service/net/tls.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "fakes/memory_log_file.h"
#include "file_bytes.h"
#include "local_server.h"
#include "service/config/service_log.h"
#include "service/net/connection.h"

namespace {

// Everything up to the last backslash of the running module's path.
std::string ProgramDirectory() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof(path));
    std::string directory(path);
    return directory.substr(0, directory.rfind('\\'));
}

bool FileExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Both libraries must be present; LoadTls stops at whichever one is missing.
bool LibrariesBesideProgram() {
    return FileExists(ProgramDirectory() + "\\libssl-1_1.dll") &&
           FileExists(ProgramDirectory() + "\\libcrypto-1_1.dll");
}

// A port on 127.0.0.1 that was free a moment ago.
int FreePort() {
    // The probe's port is released when probe is destroyed on return, so the caller gets a port
    // that may be taken again by then.
    LocalServer probe;
    return probe.Port();
}

// The system's OpenSSL server on 127.0.0.1 with a throwaway self-signed certificate, for one
// connection. It runs as a host process, which Wine starts but cannot wait for; it ends after
// its connection or after 20 seconds.
class TlsServer {
  public:
    // versionOptions: the s_server options choosing the protocol versions it offers.
    explicit TlsServer(const std::string& versionOptions) {
        // Process id and tick count keep the folders of parallel runs apart.
        char unique[64];
        std::snprintf(unique, sizeof(unique), "/tmp/vk_tls_%lu_%lu", GetCurrentProcessId(),
                      GetTickCount());
        unixDir_ = unique;
        port_ = FreePort();
        // Writes answer.txt for -HTTP to serve, makes a one-day P-256 key and self-signed
        // certificate for CN=localhost, then serves exactly one connection. timeout 20 ends a
        // server that never gets one.
        const std::string script =
            "mkdir -p " + unixDir_ + " && cd " + unixDir_ +
            " && printf 'HTTP/1.0 200 OK\\r\\n\\r\\nstatus=200 secret answer' > answer.txt"
            " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
            " -keyout key.pem -out cert.pem -days 1 -subj /CN=localhost >req.log 2>&1"
            " && exec timeout 20 openssl s_server -accept 127.0.0.1:" +
            std::to_string(port_) + " -naccept 1 -cert cert.pem -key key.pem -HTTP " +
            versionOptions + " >server.log 2>&1";
        std::string command = "/bin/sh -c \"" + script + "\"";
        STARTUPINFOA startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process = {};
        if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &process))
            return;
        if (process.hProcess != nullptr) CloseHandle(process.hProcess);
        if (process.hThread != nullptr) CloseHandle(process.hThread);
        // Ready once it says it accepts.
        for (int i = 0; i < 200 && !ready_; ++i) {
            ready_ = Log().find("ACCEPT") != std::string::npos;
            if (!ready_) Sleep(50);
        }
    }

    ~TlsServer() {
        // The one-second delay leaves the server time to finish before its folder disappears.
        std::string command = "/bin/sh -c \"sleep 1; rm -rf " + unixDir_ + "\"";
        STARTUPINFOA startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process = {};
        if (CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                           &startup, &process)) {
            if (process.hProcess != nullptr) CloseHandle(process.hProcess);
            if (process.hThread != nullptr) CloseHandle(process.hThread);
        }
    }

    bool Ready() const { return ready_; }
    int Port() const { return port_; }
    std::string Log() const {
        // The host path seen through drive Z:, with slashes turned into backslashes.
        std::string path = "Z:" + unixDir_ + "/server.log";
        for (char& c : path)
            if (c == '/') c = '\\';
        return ReadFileBytes(path);
    }

  private:
    std::string unixDir_;
    int port_ = 0;
    bool ready_ = false;
};

// Passes the bytes of one connection between a client and a server on 127.0.0.1 and keeps a
// copy of both directions, to see what travels on the wire.
class Relay {
  public:
    explicit Relay(int serverPort) {
        // The listener binds to port 0 on loopback so the system picks the port. getsockname then
        // reads it back.
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof(address);
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(listener_, 1) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this, serverPort] { Run(serverPort); });
    }
    ~Relay() {
        // Joining first ensures the thread no longer uses listener_ when it is closed.
        if (thread_.joinable()) thread_.join();
        closesocket(listener_);
    }
    int Port() const { return port_; }
    std::string Wire() {
        // Blocks until the relay has ended, which happens when either side closes or both stay
        // silent for 10 s. Only then is wire_ complete.
        if (thread_.joinable()) thread_.join();
        return wire_;
    }

  private:
    static bool WaitReadable(SOCKET a, SOCKET b, SOCKET* ready) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(a, &set);
        if (b != INVALID_SOCKET) FD_SET(b, &set);
        timeval limit = {10, 0};
        // Winsock ignores select's first argument. A 10 s silence or an error counts as not
        // readable.
        if (select(0, &set, nullptr, nullptr, &limit) < 1) return false;
        *ready = FD_ISSET(a, &set) ? a : b;
        return true;
    }

    void Run(int serverPort) {
        SOCKET ready;
        // Gives up if no client arrives within 10 s.
        if (!WaitReadable(listener_, INVALID_SOCKET, &ready)) return;
        SOCKET client = accept(listener_, nullptr, nullptr);
        SOCKET server = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<u_short>(serverPort));
        if (connect(server, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
            char piece[8192];
            // Both directions are appended to the one string in arrival order, which is enough to
            // search it for plain text.
            while (WaitReadable(client, server, &ready)) {
                const int n = recv(ready, piece, sizeof(piece), 0);
                if (n <= 0) break;
                wire_.append(piece, static_cast<size_t>(n));
                // A short send ends the relay rather than losing bytes silently.
                if (send(ready == client ? server : client, piece, n, 0) != n) break;
            }
        }
        closesocket(server);
        closesocket(client);
    }

    SOCKET listener_ = INVALID_SOCKET;
    int port_ = 0;
    std::string wire_;
    std::thread thread_;
};

class TlsTest : public ::testing::Test {
  protected:
    TlsTest() {
        SetLogFileAccess(&log_);
        SetLogPath("C:\\vk\\logfiles\\service.log");
        LastConnectError = 0;
    }
    ~TlsTest() override {
        // Releasing here keeps a load from one test from leaking into the next.
        ReleaseTls();
        SetLogFileAccess(nullptr);
        SetLogPath("");
    }

    // Loads the libraries beside the test program for the level.
    void Load(int level) {
        // GTEST_SKIP marks the test skipped and returns from Load only. The test body decides what
        // to do next.
        if (!LibrariesBesideProgram()) {
            GTEST_SKIP() << "no OpenSSL libraries beside the tests";
        }
        char message[kTlsInfoSize];
        ASSERT_EQ(LoadTls(level, message, sizeof(message)), level) << message;
    }

    WinsockUser winsock_;
    MemoryLogFile log_;
};

// A directory in the temp folder holding copies of the given libraries under the given names.
class LibraryFolder {
  public:
    // Copies the program directory's libraries into a temp folder, each under the name given by
    // second. Copying libcrypto under the name libssl makes a library that loads but lacks the
    // expected functions.
    LibraryFolder(const char* name, std::vector<std::pair<std::string, std::string>> copies) {
        char temp[MAX_PATH];
        GetTempPathA(sizeof(temp), temp);
        path_ = std::string(temp) + name;
        CreateDirectoryA(path_.c_str(), nullptr);
        for (const auto& copy : copies) {
            const std::string target = path_ + "\\" + copy.second;
            CopyFileA((ProgramDirectory() + "\\" + copy.first).c_str(), target.c_str(), FALSE);
            files_.push_back(target);
        }
    }
    ~LibraryFolder() {
        for (const std::string& file : files_) DeleteFileA(file.c_str());
        RemoveDirectoryA(path_.c_str());
    }
    // Only a path inside the folder; no service.exe is put there.
    std::string Program() const { return path_ + "\\service.exe"; }

  private:
    std::string path_;
    std::vector<std::string> files_;
};

TEST_F(TlsTest, LoadTlsReportsWhyTlsIsOff) {
    struct Row {
        std::string program;
        int level;
        const char* message;
    };
    const LibraryFolder empty("vk_tls_empty", {});
    // Levels 0, 5 and 13 fail on the level alone. A bare "service.exe" has no backslash and so no
    // folder. The quoted path shows that quotes around the program path are removed.
    std::vector<Row> rows = {
        {"C:\\vk\\service.exe", 0, "SSL encryption is not active"},
        {"C:\\vk\\service.exe", 5, "SSL invalid parameter 5"},
        {"C:\\vk\\service.exe", 13, "SSL invalid parameter 13"},
        {"service.exe", 12, "SSL invalid path to .dll file"},
        {empty.Program(), 12, "SSL LoadLibrary(libssl-1_1.dll) error: 126"},
        {"\"" + empty.Program() + "\"", 12, "SSL LoadLibrary(libssl-1_1.dll) error: 126"},
    };
    // Folders with one library missing, or libraries without the functions.
    const bool haveLibraries = LibrariesBesideProgram();
    const LibraryFolder sslOnly("vk_tls_ssl_only", {{"libssl-1_1.dll", "libssl-1_1.dll"}});
    const LibraryFolder wrong("vk_tls_wrong", {{"libcrypto-1_1.dll", "libssl-1_1.dll"},
                                               {"libcrypto-1_1.dll", "libcrypto-1_1.dll"}});
    // These two rows need real libraries to copy, so they are added only when there are some.
    if (haveLibraries) {
        rows.push_back({sslOnly.Program(), 11, "SSL LoadLibrary(libcrypto-1_1.dll) error: 126"});
        rows.push_back({wrong.Program(), 10, "SSL GetProcAddress() error 1"});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.program + " " + row.message);
        // "junk" shows the message is overwritten, not left as it was.
        char message[kTlsInfoSize] = "junk";
        EXPECT_EQ(LoadTlsFrom(row.program.c_str(), row.level, message, sizeof(message)), 0);
        EXPECT_STREQ(message, row.message);
        EXPECT_FALSE(TlsLoaded());
        // A failed load leaves the libraries released.
        EXPECT_EQ(
            GetModuleHandleA(
                (row.program.substr(0, row.program.rfind('\\')) + "\\libssl-1_1.dll").c_str()),
            nullptr);
    }
    // An empty log means LoadTlsFrom writes its result only to message.
    EXPECT_EQ(log_.bytes, "");  // LoadTls only writes its message; the worker logs it
}

TEST_F(TlsTest, LoadTlsBindsAllFunctionsFromTheProgramsDirectory) {
    if (!LibrariesBesideProgram()) GTEST_SKIP() << "no OpenSSL libraries beside the tests";
    const struct {
        int level;
        const char* message;
    } rows[] = {{10, "Startup SSL version TLSv_1.0 success"},
                {11, "Startup SSL version TLSv_1.1 success"},
                {12, "Startup SSL version TLSv_1.2 success"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        char message[kTlsInfoSize] = "";
        EXPECT_EQ(LoadTls(row.level, message, sizeof(message)), row.level);
        EXPECT_STREQ(message, row.message);
        EXPECT_TRUE(TlsLoaded());
        // Releasing between rows makes every level load from scratch.
        ReleaseTls();
        EXPECT_FALSE(TlsLoaded());
    }
}

TEST_F(TlsTest, HandshakeWithTheChosenVersionCarriesTheExchangeEncrypted) {
    // Old versions need the server's security level lowered too.
    const struct {
        int level;
        const char* serverOptions;
        const char* version;
    } rows[] = {
        {12, "-tls1_2", "TLSv1.2"},
        {11, "-tls1_1 -cipher ALL:@SECLEVEL=0", "TLSv1.1"},
        {10, "-tls1 -cipher ALL:@SECLEVEL=0", "TLSv1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.version);
        log_.bytes.clear();
        Load(row.level);
        TlsServer server(row.serverOptions);
        ASSERT_TRUE(server.Ready()) << server.Log();
        // The client talks to the relay's port, and the relay passes the bytes on to the server.
        Relay relay(server.Port());
        ASSERT_NE(relay.Port(), 0);

        Connection connection;
        char info[kTlsInfoSize] = "";
        ASSERT_TRUE(
            OpenConnection(&connection, 2, "127.0.0.1", relay.Port(), row.level, info, 5000))
            << log_.bytes << server.Log();
        EXPECT_NE(connection.session, nullptr);
        EXPECT_NE(connection.context, nullptr);
        SendFormatted(&connection, "GET /%s HTTP/1.0\r\nHost: %s\r\n\r\n", "answer.txt",
                      "localhost");
        ReceiveAll(&connection);
        EXPECT_STREQ(connection.buffer, "HTTP/1.0 200 OK\r\n\r\nstatus=200 secret answer");
        CloseConnection(&connection);
        // CloseConnection is expected to clear session and context, not only free them.
        EXPECT_EQ(connection.session, nullptr);
        EXPECT_EQ(connection.context, nullptr);

        // Request and answer crossed the wire encrypted.
        const std::string wire = relay.Wire();
        // More than 200 bytes shows a handshake and records crossed the relay, not just a refused
        // connection.
        EXPECT_GT(wire.size(), 200u);
        EXPECT_EQ(wire.find("answer.txt"), std::string::npos);
        EXPECT_EQ(wire.find("secret"), std::string::npos);

        // "<cipher> <version>" in the info and in the log.
        const std::string text(info);
        // info is "<cipher> <version>". A space at position 0 would mean the cipher name is empty.
        const size_t space = text.find(' ');
        ASSERT_NE(space, std::string::npos) << text;
        EXPECT_GT(space, 0u);
        EXPECT_EQ(text.substr(space + 1), row.version);
        EXPECT_NE(log_.bytes.find(" SSL handshake success: " + text + "\r\n"), std::string::npos)
            << log_.bytes;
        EXPECT_EQ(LastConnectError, 0u);
        // Each row calls Load again, so TLS is released here first.
        ReleaseTls();
    }
}

TEST_F(TlsTest, ServerWithAnotherVersionFailsTheHandshake) {
    const struct {
        int level;
        const char* serverOptions;
    } rows[] = {{12, "-tls1_3"}, {10, "-tls1_2"}, {12, "-tls1_1 -cipher ALL:@SECLEVEL=0"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.serverOptions);
        log_.bytes.clear();
        LastConnectError = 0;
        Load(row.level);
        TlsServer server(row.serverOptions);
        ASSERT_TRUE(server.Ready()) << server.Log();

        Connection connection;
        char info[kTlsInfoSize] = "before";
        EXPECT_FALSE(
            OpenConnection(&connection, 2, "127.0.0.1", server.Port(), row.level, info, 5000));
        EXPECT_EQ(LastConnectError, kTlsFailed);
        // A failed handshake leaves info untouched.
        EXPECT_STREQ(info, "before");
        EXPECT_EQ(connection.session, nullptr);
        EXPECT_EQ(connection.context, nullptr);
        // The socket stays open after a failed handshake, so CloseConnection is still needed
        // below.
        EXPECT_NE(connection.socket, kNoSocket);  // closed by CloseConnection
        EXPECT_NE(log_.bytes.find(" SSL_connect error 1\r\n"), std::string::npos) << log_.bytes;
        CloseConnection(&connection);
        ReleaseTls();
    }
}

TEST_F(TlsTest, SilentServerFailsTheHandshakeAfterFiveSeconds) {
    Load(12);
    LocalServer server;
    ASSERT_NE(server.Port(), 0);
    // The server accepts the connection and never answers, so the handshake waits.
    server.Serve({"", true, false, false});

    Connection connection;
    const DWORD start = GetTickCount();
    EXPECT_FALSE(OpenConnection(&connection, 2, "127.0.0.1", server.Port(), 12, nullptr, 5000));
    const DWORD elapsed = GetTickCount() - start;
    // The 5000 ms limit passed to OpenConnection bounds the wait from both sides, with room for
    // scheduling delays.
    EXPECT_GE(elapsed, 4500u);
    EXPECT_LT(elapsed, 8000u);
    EXPECT_EQ(LastConnectError, kTlsFailed);
    // A timeout is logged with a different error number than a version mismatch.
    EXPECT_NE(log_.bytes.find(" SSL_connect error 2\r\n"), std::string::npos) << log_.bytes;
    CloseConnection(&connection);
}

}  // namespace
