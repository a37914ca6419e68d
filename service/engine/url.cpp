/*
 * Splits a prog.ini URL without allocating. The host part ends at the first "/", the port is cut
 * from the host at its first ":", and any port that cannot be read falls back to defaultPort.
 */
#include "service/engine/url.h"

#include <cstring>

int ParseUrl(const char* url, char* host, char* path, int defaultPort) {
    host[0] = '\0';
    path[0] = '\0';
    if (url == nullptr) url = "";

    const char* slash = std::strchr(url, '/');
    const size_t hostLength =
        slash != nullptr ? static_cast<size_t>(slash - url) : std::strlen(url);
    // A bare trailing slash, as in "host/", leaves path empty.
    if (slash != nullptr && slash[1] != '\0') {
        const size_t pathLength = std::strlen(slash + 1);
        if (pathLength > kUrlPartSize - 1) return 0;
        std::memcpy(path, slash + 1, pathLength + 1);
    }
    if (hostLength > kUrlPartSize - 1) return 0;
    std::memcpy(host, url, hostLength);
    host[hostLength] = '\0';

    char* colon = std::strchr(host, ':');
    if (colon == nullptr) return defaultPort;
    *colon = '\0';
    const char* p = colon + 1;
    if (*p < '0' || *p > '9') return defaultPort;
    long port = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        port = port * 10 + (*p - '0');
        // Stops once the digits pass 65535, so a long digit run cannot overflow: "host:70000"
        // returns defaultPort.
        if (port > 65535) return defaultPort;
    }
    return port >= 1 ? static_cast<int>(port) : defaultPort;
}
