// ParseUpdateAnswer on any answer from the update server, with any TLS description, into
// status-text buffers from one byte to the cycle's own size. Input: "answer\0tls info"; the
// answer is read whole and, like the update cycle does, from behind its header.
#include <memory>

#include "common/text/format.h"
#include "fuzz_support.h"
#include "service/engine/update_request.h"

namespace {

LocalTime FixedTime() { return LocalTime{2026, 12, 12, 17, 30, 5}; }

void Check(const char* body, const char* tls) {
    for (size_t capacity : {size_t{1}, size_t{2}, size_t{16}, size_t{40}, kStatusTextSize}) {
        std::unique_ptr<char[]> out(new char[capacity]);
        const int result = ParseUpdateAnswer(body, out.get(), capacity, tls);
        FUZZ_CHECK(result == 200 || result == 204 || result == 401 || result == 409 ||
                   result == 410 || result == 412 || result == 503 || result == 550);
        FUZZ_CHECK(std::strlen(out.get()) < capacity);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetLocalTimeSource(FixedTime);
    const std::vector<std::string> t = SplitTexts(data, size, 2);
    Check(t[0].c_str(), t[1].c_str());
    const size_t header = t[0].find("\r\n\r\n");
    if (header != std::string::npos) Check(t[0].c_str() + header + 4, t[1].c_str());
    return 0;
}
