// Unscramble of any stored "data" text with both programs' work buffers, and the round trip:
// a scrambled text unscrambles to the plain text (up to its first NUL) whenever its Base64 form
// fits the reader's buffer.
#include "common/keyfile/key_file.h"
#include "common/keyfile/scrambler.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool keyed = [] {
        for (size_t i = 0; i < kKeyTableSize; ++i)
            KeyTable[i] = static_cast<unsigned char>(255 - i * 2);
        return true;
    }();
    (void)keyed;

    const std::string text = SplitTexts(data, size, 1)[0];
    for (size_t capacity : {kUnscrambleCapacityService, kUnscrambleCapacityConfigurationProgram}) {
        Scrambler scrambler;  // reading needs no random digits
        const char* plain = Unscramble(&scrambler, text.c_str(), capacity);
        if (plain != nullptr) {
            FUZZ_CHECK(plain == scrambler.result.c_str());
            FUZZ_CHECK(std::strlen(plain) == scrambler.result.size());
            FUZZ_CHECK(scrambler.result.size() <= text.size() / 4 * 3 / 2);
        } else {
            FUZZ_CHECK(scrambler.result.empty());
        }
    }

    // Round trip of the raw input, with the random digits taken from the input too.
    if (size == 0 || size > static_cast<size_t>(kScrambleMaxLength)) return 0;
    Scrambler scrambler;
    for (size_t i = 0; i < sizeof(scrambler.digits); ++i)
        scrambler.digits[i] = static_cast<unsigned char>(data[i % size] % 10);
    const char* stored = Scramble(&scrambler, data, static_cast<int>(size));
    FUZZ_CHECK(stored != nullptr);
    const std::string storedText = stored;
    FUZZ_CHECK(storedText.size() == (2 * size + 2) / 3 * 4);
    const std::string expected(reinterpret_cast<const char*>(data),
                               strnlen(reinterpret_cast<const char*>(data), size));
    for (size_t capacity : {kUnscrambleCapacityService, kUnscrambleCapacityConfigurationProgram}) {
        Scrambler reader;
        const char* plain = Unscramble(&reader, storedText.c_str(), capacity);
        if (storedText.size() / 4 * 3 < capacity) {
            FUZZ_CHECK(plain != nullptr);
            FUZZ_CHECK(expected == plain);
        } else {
            FUZZ_CHECK(plain == nullptr);
        }
    }
    return 0;
}
