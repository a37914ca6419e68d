/*
 * Finds the addresses to publish on Windows. QueryIpServer parses the url, connects over IPv4 and
 * sends an HTTP/1.0 GET with "Connection: Close", so ReceiveAll reads until the server closes; the
 * first IPv4 address standing on its own in the body is the answer. ResolveName asks getaddrinfo
 * and takes the first IPv4 or IPv6 result it finds.
 */
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>

#include "service/config/service_log.h"
#include "service/engine/address.h"
#include "service/engine/update_request.h"
#include "service/engine/url.h"
#include "service/net/connection.h"
#include "service/net/stop_event.h"

namespace {

constexpr uint32_t kIpServerTimeout = 60000;

}  // namespace

bool QueryIpServer(const char* url, char* out) {
    out[0] = '\0';
    char host[kUrlPartSize];
    char path[kUrlPartSize];
    // A port of 0 means the url could not be read, and nothing is logged.
    const int port = ParseUrl(url, host, path, 80);
    if (port == 0) return false;

    Connection connection;
    if (!OpenConnection(&connection, AF_INET, host, port, 0, nullptr, kIpServerTimeout)) {
        // A stop that ends the connect is no failure of the server.
        if (!StopRequested()) WriteLog("550 No connect to IP server: %s:%l\r\n", host, port);
        CloseConnection(&connection);
        return false;
    }
    SendFormatted(&connection,
                  "GET /%s HTTP/1.0\r\nUser-Agent: %s\r\nHost: %s\r\nConnection: Close\r\n\r\n",
                  path, kProductName, host);
    if (ReceiveAll(&connection) > 0) {
        // Only the body counts; the status line and headers are not examined.
        const char* body = std::strstr(connection.buffer, "\r\n\r\n");
        // The out check rejects a value whose text was too long to copy, such as one padded with
        // leading zeros.
        if (body != nullptr && ExtractIpv4(body + 4, out) != kNoIpv4 && out[0] != '\0') {
            CloseConnection(&connection);
            return true;
        }
    }
    if (!StopRequested())
        WriteLog("550 None or faulty data from %s:%l was received\r\n", host, port);
    // Emptied again, since ExtractIpv4 may have written into out before the check failed.
    out[0] = '\0';
    CloseConnection(&connection);
    return false;
}

uint32_t ResolveName(int family, const char* name, char* out, uint8_t* bytes) {
    if (out != nullptr) out[0] = '\0';
    if (name == nullptr || name[0] == '\0') return kNoIpv4;
    addrinfo hints;
    std::memset(&hints, 0, sizeof(hints));
    hints.ai_family = family;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* results = nullptr;
    // An empty service string asks for addresses only, with no port.
    if (getaddrinfo(name, "", &hints, &results) != 0) return kNoIpv4;

    uint32_t result = kNoIpv4;
    // The first entry of either family decides; results of other families are passed over.
    for (const addrinfo* r = results; r != nullptr; r = r->ai_next) {
        if (r->ai_family == AF_INET && r->ai_addrlen >= sizeof(sockaddr_in)) {
            sockaddr_in address;
            std::memcpy(&address, r->ai_addr, sizeof(address));
            // s_addr is already in network order, the order FormatIpv4 and kNoIpv4 use.
            result = address.sin_addr.s_addr;
            if (out != nullptr) FormatIpv4(result, out, kIpv4TextSize);
            break;
        }
        if (r->ai_family == AF_INET6 && r->ai_addrlen >= sizeof(sockaddr_in6)) {
            sockaddr_in6 address;
            std::memcpy(&address, r->ai_addr, sizeof(address));
            const uint8_t* raw = reinterpret_cast<const uint8_t*>(&address.sin6_addr);
            if (out != nullptr)
                FormatIpv6(raw, out, kIpv6TextSize);
            else if (bytes != nullptr)
                std::memcpy(bytes, raw, 16);
            result = 1;
            break;
        }
    }
    // The list is freed on every path after getaddrinfo succeeds, including when no entry matched.
    freeaddrinfo(results);
    return result;
}
