// The formatter with texts from outside (host names, answers, file values) as "%s", "%a" and
// "%t" arguments, into buffers from no byte to a few hundred, each allocated to its exact size.
// Input: "text\0second text\0format"; the format is fuzzed too, without "%m" (it copies width
// raw bytes by definition, so its caller owns the length).
#include <memory>
#include <string>

#include "common/text/format.h"
#include "fuzz_support.h"

namespace {

// The expectation for a single "%s"/"%a" conversion: at most width characters of the text,
// cut to what the buffer holds.
std::string Expected(const std::string& text, size_t width, size_t capacity) {
    std::string s = text.substr(0, width == 0 ? std::string::npos : width);
    if (capacity == 0) return "";
    return s.substr(0, capacity - 1);
}

void CheckOne(size_t capacity, const char* format, const std::string& expected, const char* text) {
    std::unique_ptr<char[]> out(new char[capacity]);
    const size_t n = Format(out.get(), capacity, format, text);
    if (capacity == 0) {
        FUZZ_CHECK(n == 0);
        return;
    }
    FUZZ_CHECK(n < capacity);
    FUZZ_CHECK(out[n] == '\0');
    FUZZ_CHECK(std::string(out.get(), n) == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> texts = SplitTexts(data, size, 3);
    const std::string& a = texts[0];
    const std::string& b = texts[1];
    std::string format = texts[2];
    for (char& c : format)
        if (c == 'm') c = 'M';

    static const size_t kCapacities[] = {0, 1, 2, 3, 8, 16, 64, 512};
    for (size_t capacity : kCapacities) {
        CheckOne(capacity, "%s", Expected(a, 0, capacity), a.c_str());
        CheckOne(capacity, "%.s", Expected(a, 1, capacity), a.c_str());
        CheckOne(capacity, "%5s", Expected(a, 5, capacity), a.c_str());
        CheckOne(capacity, "%255s", Expected(a, 255, capacity), a.c_str());
        {
            std::unique_ptr<char[]> out(new char[capacity]);
            const CountedText counted{b.c_str()};
            const size_t n = Format(out.get(), capacity, "%a", counted);
            const std::string expected = Expected(b, 0, capacity);
            FUZZ_CHECK(n == expected.size());
            if (capacity > 0) FUZZ_CHECK(std::string(out.get(), n) == expected);
        }
        {
            std::string flat = a;
            for (char& c : flat)
                if (c == '\r' || c == '\n') c = ' ';
            CheckOne(capacity, "%t", Expected(flat, 0, capacity), a.c_str());
        }
        // Formats as the service writes them, and the fuzzed one, with mixed arguments.
        static const char* const kFormats[] = {
            "GET /%s HTTP/1.0\r\nUser-Agent: %s\r\nHost: %s\r\nConnection: Close\r\n\r\n",
            "%s\\IP: %s",
            "Connect to %s failed",
            "%l Update: %s failed",
            "%s%a%t%c%d%x%X%F%L",
        };
        for (const char* f : kFormats) {
            std::unique_ptr<char[]> out(new char[capacity]);
            const size_t n = Format(out.get(), capacity, f, a, CountedText{b.c_str()}, b, 'x',
                                    0x0100007Fu, 1234567890123ull);
            FUZZ_CHECK(capacity == 0 ? n == 0 : n < capacity && out[n] == '\0');
        }
        std::unique_ptr<char[]> out(new char[capacity]);
        const size_t n = Format(out.get(), capacity, format.c_str(), a, CountedText{b.c_str()},
                                b.c_str(), 42u, nullptr, 'c');
        FUZZ_CHECK(capacity == 0 ? n == 0 : n < capacity && out[n] == '\0');
    }
    return 0;
}
