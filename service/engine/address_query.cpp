// Asking the outside world for addresses: the public IPv4 address from an IP server, and the
// address a name resolves to.
#include <cstring>
#include <vector>

#include "service/config/service_log.h"
#include "service/engine/address.h"
#include "service/engine/update_request.h"
#include "service/engine/url.h"
#include "service/net/connection.h"
#include "service/net/socket_io.h"
#include "service/net/stop_event.h"

namespace {

constexpr uint32_t kIpServerTimeout = 60000;

}  // namespace

bool QueryIpServer(const char* url, char* out) {
    out[0] = '\0';
    char host[kUrlPartSize];
    char path[kUrlPartSize];
    const int port = ParseUrl(url, host, path, 80);
    if (port == 0) return false;

    Connection connection;
    if (!OpenConnection(&connection, kSocketIpv4, host, port, 0, nullptr, kIpServerTimeout)) {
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
        if (body != nullptr && ExtractIpv4(body + 4, out) != kNoIpv4 && out[0] != '\0') {
            CloseConnection(&connection);
            return true;
        }
    }
    if (!StopRequested())
        WriteLog("550 None or faulty data from %s:%l was received\r\n", host, port);
    out[0] = '\0';
    CloseConnection(&connection);
    return false;
}

uint32_t ResolveName(int family, const char* name, char* out, uint8_t* bytes) {
    if (out != nullptr) out[0] = '\0';
    if (name == nullptr || name[0] == '\0') return kNoIpv4;
    std::vector<ResolvedAddress> results;
    if (!ResolveHost(name, family, &results)) return kNoIpv4;

    for (const ResolvedAddress& r : results) {
        if (r.family == kSocketIpv4) {
            uint32_t value;
            std::memcpy(&value, r.bytes, 4);
            if (out != nullptr) FormatIpv4(value, out, kIpv4TextSize);
            return value;
        }
        if (out != nullptr)
            FormatIpv6(r.bytes, out, kIpv6TextSize);
        else if (bytes != nullptr)
            std::memcpy(bytes, r.bytes, 16);
        return 1;
    }
    return kNoIpv4;
}
