// ParseUrl on any URL from prog.ini (IP servers and the update template), into buffers of
// exactly the documented size.
#include <memory>

#include "fuzz_support.h"
#include "service/engine/url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string url = SplitTexts(data, size, 1)[0];
    std::unique_ptr<char[]> host(new char[kUrlPartSize]);
    std::unique_ptr<char[]> path(new char[kUrlPartSize]);
    const int port = ParseUrl(url.c_str(), host.get(), path.get(), 80);
    FUZZ_CHECK(port >= 0 && port <= 65535);
    if (port == 0) return 0;

    const size_t slash = url.find('/');
    const std::string hostPart = url.substr(0, slash);
    const std::string pathPart = slash == std::string::npos ? "" : url.substr(slash + 1);
    FUZZ_CHECK(pathPart == path.get());
    // The host is the host part up to its first ":"; the port follows it.
    const size_t colon = hostPart.find(':');
    FUZZ_CHECK(hostPart.substr(0, colon) == host.get());
    if (colon == std::string::npos) {
        FUZZ_CHECK(port == 80);
    } else if (port != 80) {
        FUZZ_CHECK(std::atoi(hostPart.c_str() + colon + 1) == port);
    }
    return 0;
}
