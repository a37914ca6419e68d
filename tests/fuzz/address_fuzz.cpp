// The address readers on any text (IP-server pages, names' addresses, adapter texts):
// ExtractIpv4, ParseIpv4 and ParseIpv6, each with its round trip through the writer.
#include <memory>

#include "fuzz_support.h"
#include "service/engine/address.h"

namespace {

// Reverses the byte order, so 0x0100007F becomes 0x7F000001; this relates the two byte orders
// ParseIpv4 can return.
uint32_t Swap(uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// The formatted text must fit the buffer with its terminator, and both readers must give back
// exactly the value it was formatted from.
void CheckIpv4Text(uint32_t value) {
    char text[kIpv4TextSize];
    FUZZ_CHECK(FormatIpv4(value, text, sizeof(text)) < kIpv4TextSize);
    FUZZ_CHECK(ParseIpv4(text, false) == value);
    FUZZ_CHECK(ExtractIpv4(text, nullptr) == value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = SplitTexts(data, size, 1)[0];

    // The buffer is sized exactly kIpv4TextSize, so a write past it by ExtractIpv4 overruns the
    // allocation.
    std::unique_ptr<char[]> found(new char[kIpv4TextSize]);
    const uint32_t extracted = ExtractIpv4(text.c_str(), found.get());
    FUZZ_CHECK(std::strlen(found.get()) < kIpv4TextSize);
    if (extracted != kNoIpv4) {
        CheckIpv4Text(extracted);
        if (found[0] != '\0') {
            // The found text must occur in the input and extract alone to the same value.
            FUZZ_CHECK(text.find(found.get()) != std::string::npos);
            FUZZ_CHECK(ExtractIpv4(found.get(), nullptr) == extracted);
        }
    } else {
        FUZZ_CHECK(found[0] == '\0' || std::strcmp(found.get(), "255.255.255.255") == 0);
    }

    const uint32_t network = ParseIpv4(text.c_str(), false);
    const uint32_t host = ParseIpv4(text.c_str(), true);
    // The host-order parse must be the byte-swapped network-order parse, and the two parses must
    // fail together.
    FUZZ_CHECK(network == kNoIpv4 ? host == kNoIpv4 : host == Swap(network));
    if (network != kNoIpv4) CheckIpv4Text(network);

    uint8_t bytes[16];
    if (ParseIpv6(text.c_str(), bytes) == 0) {
        std::unique_ptr<char[]> full(new char[kIpv6TextSize]);
        // The full form is always 39 characters: eight groups of four hex digits plus seven
        // colons.
        FUZZ_CHECK(FormatIpv6(bytes, full.get(), kIpv6TextSize) == 39);
        uint8_t again[16];
        FUZZ_CHECK(ParseIpv6(full.get(), again) == 0 && std::memcmp(bytes, again, 16) == 0);
        // Rewriting in place gives the same full form, in a buffer of exactly 40 bytes.
        if (text.size() < kIpv6TextSize) {
            std::unique_ptr<char[]> copy(new char[kIpv6TextSize]);
            std::memcpy(copy.get(), text.c_str(), text.size() + 1);
            // Normalizing in place must give the same 39 characters, and the buffer is sized
            // exactly for them.
            FUZZ_CHECK(NormalizeIpv6(copy.get(), kIpv6TextSize) == 39);
            FUZZ_CHECK(std::strcmp(copy.get(), full.get()) == 0);
        }
    } else if (!text.empty() && text.size() < kAddressTextSize) {
        // Text that ParseIpv6 rejects must make NormalizeIpv6 return 0 and leave the copy
        // unchanged.
        std::unique_ptr<char[]> copy(new char[kAddressTextSize]);
        std::memcpy(copy.get(), text.c_str(), text.size() + 1);
        FUZZ_CHECK(NormalizeIpv6(copy.get(), kAddressTextSize) == 0);
        FUZZ_CHECK(text == copy.get());
    }
    return 0;
}
