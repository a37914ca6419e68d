// The Base64 reader on any text, and both round trips: decoding an encoding gives the bytes
// back, and an accepted text decodes to bytes whose encoding decodes to them again.
#include "common/keyfile/base64.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = SplitTexts(data, size, 1)[0];
    // Each capacity bounds the decoded size, which must stay below it.
    for (size_t capacity :
         {size_t{0}, size_t{1}, size_t{4}, size_t{511}, size_t{1023}, size_t{1} << 20}) {
        std::string decoded = "left over";
        const bool ok = Base64Decode(text.c_str(), capacity, &decoded);
        if (!ok) {
            // A refusal is allowed only for these cases. For example, 8 characters at capacity 4
            // give 8 / 4 * 3 = 6, which is at least 4, so refusing is allowed.
            FUZZ_CHECK(text.empty() || text.size() % 4 != 0 || text.size() / 4 * 3 >= capacity ||
                       text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                              "0123456789+/=") != std::string::npos ||
                       text.find('=') != std::string::npos);
            continue;
        }
        FUZZ_CHECK(decoded.size() < capacity);
        // A 4n-character text decodes to between n and 3n bytes; 8 characters give 2 to 6.
        FUZZ_CHECK(decoded.size() <= text.size() / 4 * 3 && decoded.size() >= text.size() / 4);
        std::string again;
        FUZZ_CHECK(Base64Encode(reinterpret_cast<const unsigned char*>(decoded.data()),
                                decoded.size(), &again));
        std::string back;
        // When decoded is empty, its encoding is empty too, and decoding may refuse that.
        FUZZ_CHECK(Base64Decode(again.c_str(), size_t{1} << 20, &back) || decoded.empty());
        if (!decoded.empty()) FUZZ_CHECK(back == decoded);
    }

    // The encoder must append to what the string already holds, leaving "prefix" in front.
    std::string encoded = "prefix";
    FUZZ_CHECK(Base64Encode(data, size, &encoded));
    FUZZ_CHECK(encoded.compare(0, 6, "prefix") == 0);
    encoded.erase(0, 6);
    // Every 3 bytes, or a padded remainder, become 4 characters; 4 bytes give (4 + 2) / 3 * 4 = 8.
    FUZZ_CHECK(encoded.size() == (size + 2) / 3 * 4);
    std::string decoded;
    if (size == 0) {
        // Zero bytes encode to an empty text, which decoding must refuse.
        FUZZ_CHECK(!Base64Decode(encoded.c_str(), size_t{1} << 20, &decoded));
    } else {
        FUZZ_CHECK(Base64Decode(encoded.c_str(), size_t{1} << 20, &decoded));
        FUZZ_CHECK(decoded == std::string(reinterpret_cast<const char*>(data), size));
    }
    return 0;
}
