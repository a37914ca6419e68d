// Command-line text of the Linux edition, UTF-8 into code page 1252: any bytes are either
// refused or converted to a text that comes back to the same bytes through UTF-8.
#include "fuzz_support.h"
#include "gui/data/cp1252.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string cp1252, bad;
    if (Utf8ToCp1252(text, &cp1252, &bad)) {
        FUZZ_CHECK(cp1252.size() <= text.size());
        FUZZ_CHECK(Cp1252ToUtf8(cp1252) == text);
    } else {
        FUZZ_CHECK(bad.size() <= 4);
    }
    // Any code page 1252 text is valid UTF-8 once converted.
    std::string back;
    FUZZ_CHECK(Utf8ToCp1252(Cp1252ToUtf8(text), &back, &bad) && back == text);
    return 0;
}
