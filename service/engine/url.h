// Splitting of the URLs in prog.ini: host[:port][/path], written without a scheme.
#pragma once

#include <cstddef>

constexpr size_t kUrlPartSize = 256;  // host and path buffers, 255 characters and the NUL

// Splits url into host (without port) and path (without the leading "/"), both buffers of
// kUrlPartSize. Returns the port named after ":" when it is 1 to 65535, else defaultPort;
// 0 when the host part or the path is longer than 255 characters.
int ParseUrl(const char* url, char* host, char* path, int defaultPort);
