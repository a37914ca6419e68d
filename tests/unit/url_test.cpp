/*
 * Checks how ParseUrl splits a scheme-less URL into host and path and picks its port. A missing,
 * zero, non-numeric or out-of-range port falls back to the given default of 80, while a host or
 * path longer than 255 characters makes the call return 0.
 */
#include "service/engine/url.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(ParseUrl, Table) {
    struct Row {
        std::string url;
        int port;
        const char* host;
        const char* path;
    };
    // The text after the first colon is read as the port, so a scheme breaks the URL: "http"
    // becomes the host, "//host/x" gives no port, and the path starts after the first slash,
    // keeping the second one.
    const std::vector<Row> rows = {
        {"example.net:8443/update?a=1", 8443, "example.net", "update?a=1"},
        {"ip.example.net:8080/ip.php", 8080, "ip.example.net", "ip.php"},
        {"ip.example.net/", 80, "ip.example.net", ""},
        {"ip.example.net", 80, "ip.example.net", ""},
        {"host:0/x", 80, "host", "x"},
        {"host:65535", 65535, "host", ""},
        {"host:65536/x", 80, "host", "x"},
        {"host:99999999999999999999/x", 80, "host", "x"},
        {"host:abc/x", 80, "host", "x"},
        {"host:/x", 80, "host", "x"},
        {"http://host/x", 80, "http", "/host/x"},  // a scheme is not understood
        {"", 80, "", ""},
        {std::string(255, 'h') + "/" + std::string(255, 'p'), 80, nullptr, nullptr},
        {std::string(256, 'h') + "/p", 0, nullptr, nullptr},
        {"h/" + std::string(256, 'p'), 0, nullptr, nullptr},
        {std::string(256, 'h'), 0, nullptr, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url.substr(0, 40));
        char host[kUrlPartSize];
        char path[kUrlPartSize];
        EXPECT_EQ(ParseUrl(row.url.c_str(), host, path, 80), row.port);
        // Rows with a null host check only the port, since a rejected URL leaves nothing to
        // compare.
        if (row.host != nullptr) {
            EXPECT_STREQ(host, row.host);
            EXPECT_STREQ(path, row.path);
        }
    }
}
