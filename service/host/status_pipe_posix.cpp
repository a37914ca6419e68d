// The Linux daemon's status messages: the same messages in the pipe's encoding, one line each,
// on a Unix socket that the daemon serves. A client first gets the present picture (see
// StatusFeed), an empty line, and then every message as it goes out.
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/status/status_message.h"
#include "service/host/daemon_posix.h"
#include "service/host/status_feed.h"
#include "service/host/status_pipe.h"
#include "service/net/stop_event.h"

bool GuiListening = true;

namespace {

constexpr uint32_t kPauseMs = 1000;
constexpr int kBacklog = 16;
constexpr size_t kMaxClients = 64;

std::mutex lock;  // guards feed and clients
StatusFeed feed;
std::vector<int> clients;  // closed only by the server's thread

int listener = -1;
int serverWake = -1;
std::thread server;
std::string socketPath;

// Writes a whole line without waiting; a client that cannot take it at once has stopped
// reading and is let go (its thread then closes it).
bool SendLine(int fd, const std::string& line) {
    const ssize_t sent = send(fd, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent == static_cast<ssize_t>(line.size())) return true;
    shutdown(fd, SHUT_RDWR);
    return false;
}

std::string Line(const uint8_t* message, size_t length) {
    char encoded[kStatusBufferSize];
    const size_t digits = HexEncode(message, length, encoded, sizeof(encoded) - 1);
    return std::string(encoded, digits) + "\n";
}

void Welcome(int fd) {
    std::string text;
    for (const std::vector<uint8_t>& message : feed.Replay())
        text += Line(message.data(), message.size());
    text += "\n";  // the end of the present picture
    if (clients.size() < kMaxClients && SendLine(fd, text)) {
        clients.push_back(fd);
    } else {
        close(fd);
    }
}

void ServeClients() {
    std::vector<pollfd> watched;
    for (;;) {
        watched.clear();
        watched.push_back({serverWake, POLLIN, 0});
        watched.push_back({listener, POLLIN, 0});
        {
            std::lock_guard<std::mutex> hold(lock);
            for (int fd : clients) watched.push_back({fd, POLLIN, 0});
        }
        if (poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (watched[0].revents != 0) break;
        std::lock_guard<std::mutex> hold(lock);
        for (size_t i = 2; i < watched.size(); ++i) {
            if (watched[i].revents == 0) continue;
            // Clients only listen: what they send is dropped, their end closes them.
            char ignored[256];
            const ssize_t got = recv(watched[i].fd, ignored, sizeof(ignored), MSG_DONTWAIT);
            if (got > 0 || (got < 0 && (errno == EAGAIN || errno == EINTR))) continue;
            for (size_t c = 0; c < clients.size(); ++c) {
                if (clients[c] != watched[i].fd) continue;
                close(clients[c]);
                clients.erase(clients.begin() + static_cast<long>(c));
                break;
            }
        }
        if (watched[1].revents != 0) {
            const int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd >= 0) Welcome(fd);
        }
    }
    std::lock_guard<std::mutex> hold(lock);
    for (int fd : clients) close(fd);
    clients.clear();
}

}  // namespace

void SetStatusPipeName(const char*) {}  // the socket is named by StartStatusServer

bool StartStatusServer(const char* path, std::string* error) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path == nullptr || std::strlen(path) >= sizeof(address.sun_path)) {
        *error = "der Pfad ist zu lang";
        return false;
    }
    std::strcpy(address.sun_path, path);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = std::strerror(errno);
        return false;
    }
    // A socket that still answers belongs to a daemon that runs; one that does not is left
    // from a daemon that ended without removing it.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
        close(fd);
        *error = "ein anderer Dienst bedient ihn schon";
        return false;
    }
    struct stat info;
    if (lstat(path, &info) == 0 && S_ISSOCK(info.st_mode)) unlink(path);
    close(fd);

    listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // Created with no rights for group and others: only this user and root may connect.
    const mode_t before = umask(0177);
    const bool bound = listener >= 0 &&
                       bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    const int bindError = errno;
    umask(before);
    if (!bound || listen(listener, kBacklog) != 0) {
        *error = std::strerror(bound ? errno : bindError);
        if (listener >= 0) close(listener);
        listener = -1;
        if (bound) unlink(path);
        return false;
    }
    serverWake = eventfd(0, EFD_CLOEXEC);
    if (serverWake < 0) {
        *error = std::strerror(errno);
        close(listener);
        listener = -1;
        unlink(path);
        return false;
    }
    socketPath = path;
    server = std::thread(ServeClients);
    return true;
}

void StopStatusServer() {
    if (!server.joinable()) return;
    const uint64_t one = 1;
    ssize_t ignored = write(serverWake, &one, sizeof(one));
    (void)ignored;
    server.join();
    close(serverWake);
    serverWake = -1;
    close(listener);
    listener = -1;
    unlink(socketPath.c_str());
}

int SendStatusList(StatusCode code, const char* key, const char* format, FormatArgList args) {
    uint8_t message[kStatusBufferSize];
    const size_t length = BuildStatusMessageList(message, code, key, format, args);
    if (length == 0) return 0;

    int delivered = 0;
    {
        std::lock_guard<std::mutex> hold(lock);
        // The picture for later clients is kept whoever listens now.
        feed.Note(message, length);
        if (!GuiListening) {
            if (clients.empty()) return 0;
            GuiListening = true;  // a client came since the last message found nobody
        }
        const std::string line = Line(message, length);
        for (int fd : clients)
            if (SendLine(fd, line)) ++delivered;
    }
    if (delivered == 0) GuiListening = false;
    // Paces the messages; a stop request ends the pause at once.
    WaitForStop(kPauseMs);
    return delivered > 0 ? 2 : 0;  // as the window's "OK"
}
