// A one-connection TCP server on the loopback address, run on a thread of the test, and
// Winsock set-up for the tests that need sockets.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "service/net/connection.h"

struct WinsockUser {
    WinsockUser() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
    ~WinsockUser() { WSACleanup(); }
};

class LocalServer {
  public:
    struct Script {
        std::string answer;          // sent once the request's empty line has arrived
        bool silent = false;         // accept, read, and send nothing until destroyed
        bool keepOpen = false;       // after the answer, hold the connection until destroyed
        bool waitForRequest = true;  // false: answer at once, without reading
        DWORD dripMs = 0;            // above 0: the answer goes out one byte per dripMs
    };

    // Listens on 127.0.0.1 (AF_INET) or ::1 (AF_INET6); Port() is 0 when that failed.
    explicit LocalServer(int family = AF_INET)
        : release_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
        listener_ = socket(family, SOCK_STREAM, IPPROTO_TCP);
        if (listener_ == INVALID_SOCKET) return;
        sockaddr_storage address;
        std::memset(&address, 0, sizeof(address));
        int length = 0;
        if (family == AF_INET) {
            sockaddr_in* v4 = reinterpret_cast<sockaddr_in*>(&address);
            v4->sin_family = AF_INET;
            v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            length = sizeof(sockaddr_in);
        } else {
            sockaddr_in6* v6 = reinterpret_cast<sockaddr_in6*>(&address);
            v6->sin6_family = AF_INET6;
            v6->sin6_addr.s6_addr[15] = 1;
            length = sizeof(sockaddr_in6);
        }
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(listener_, 4) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            closesocket(listener_);
            listener_ = INVALID_SOCKET;
            return;
        }
        port_ = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in*>(&address)->sin_port
                                        : reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
    }

    ~LocalServer() {
        SetEvent(release_);
        if (thread_.joinable()) thread_.join();
        if (listener_ != INVALID_SOCKET) closesocket(listener_);
        CloseHandle(release_);
        CloseHandle(answered_);
    }

    int Port() const { return port_; }

    // Serves one connection with the script on a thread of its own.
    void Serve(Script script) {
        thread_ = std::thread([this, script] { Run(script); });
    }

    // What the client sent, complete once the server has answered (or been destroyed).
    std::string Request() {
        WaitForSingleObject(answered_, 10000);
        return request_;
    }

  private:
    void Run(const Script& script) {
        // Waits for the client until the test is over with it.
        for (;;) {
            if (WaitForSingleObject(release_, 0) == WAIT_OBJECT_0) return;
            fd_set set;
            FD_ZERO(&set);
            FD_SET(listener_, &set);
            timeval limit = {0, 50000};
            const int ready = select(0, &set, nullptr, nullptr, &limit);
            if (ready < 0) return;
            if (ready == 1) break;
        }
        SOCKET client = accept(listener_, nullptr, nullptr);
        if (client == INVALID_SOCKET) return;
        if (script.waitForRequest) {
            char piece[4096];
            while (request_.find("\r\n\r\n") == std::string::npos) {
                const int n = recv(client, piece, sizeof(piece), 0);
                if (n <= 0) break;
                request_.append(piece, static_cast<size_t>(n));
            }
        }
        SetEvent(answered_);
        if (!script.silent && script.dripMs > 0) {
            for (char byte : script.answer) {
                if (WaitForSingleObject(release_, script.dripMs) == WAIT_OBJECT_0) break;
                if (send(client, &byte, 1, 0) != 1) break;
            }
        } else if (!script.silent) {
            size_t sent = 0;
            while (sent < script.answer.size()) {
                const int n = send(client, script.answer.data() + sent,
                                   static_cast<int>(script.answer.size() - sent), 0);
                if (n <= 0) break;
                sent += static_cast<size_t>(n);
            }
        }
        if (script.silent || script.keepOpen) WaitForSingleObject(release_, 30000);
        shutdown(client, SD_BOTH);
        closesocket(client);
    }

    SOCKET listener_ = INVALID_SOCKET;
    int port_ = 0;
    HANDLE release_;
    HANDLE answered_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::string request_;
    std::thread thread_;
};

// A listener whose backlog is full leaves further connections unanswered.
class FullListener {
  public:
    FullListener() {
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        address_.sin_family = AF_INET;
        address_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof(address_);
        if (bind(listener_, Address(), length) != 0 || listen(listener_, 0) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address_), &length) != 0)
            return;
        for (int i = 0; i < 8; ++i) {
            const SocketHandle c = ConnectAddress(AF_INET, Address(), 1, false);
            if (c == kNoSocket) {
                full_ = true;
                break;
            }
            filled_.push_back(c);
        }
    }
    ~FullListener() {
        for (SocketHandle c : filled_) closesocket(static_cast<SOCKET>(c));
        closesocket(listener_);
    }
    bool Full() const { return full_; }
    const sockaddr* Address() const { return reinterpret_cast<const sockaddr*>(&address_); }
    int Port() const { return ntohs(address_.sin_port); }

  private:
    SOCKET listener_;
    sockaddr_in address_ = {};
    std::vector<SocketHandle> filled_;
    bool full_ = false;
};
