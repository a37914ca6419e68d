// ReadLine over any text block: the input is the block, exactly as long as the fuzzer made it,
// so a read past its end is caught. Every line must be a trimmed piece of the text that fits
// the buffer, and the reading must move forward and stay inside the block.
#include <memory>

#include "common/text/line_reader.h"
#include "fuzz_support.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void ReadAll(const char* text, size_t size, size_t capacity, const char* comments) {
    std::unique_ptr<char[]> line(new char[capacity]);
    TextCursor cursor{text, text + size};
    for (;;) {
        const char* before = cursor.pos;
        const size_t length = ReadLine(&cursor, line.get(), capacity, comments);
        if (length == 0) {
            FUZZ_CHECK(cursor.pos == before);
            return;
        }
        FUZZ_CHECK(length < capacity);
        FUZZ_CHECK(cursor.pos > before && cursor.pos <= text + size);
        FUZZ_CHECK(std::strlen(line.get()) == length);
        FUZZ_CHECK(!IsBlank(line[0]) && line[length - 1] != ' ');
        FUZZ_CHECK(std::strchr(line.get(), '\r') == nullptr);
        FUZZ_CHECK(std::strchr(line.get(), '\n') == nullptr);
        if (comments != nullptr) FUZZ_CHECK(std::strchr(comments, line[0]) == nullptr);
        // The line stands in the text right before the cursor, followed only by spaces.
        const char* stop = cursor.pos;
        while (stop > before && stop[-1] == ' ') --stop;
        FUZZ_CHECK(stop - before >= static_cast<ptrdiff_t>(length));
        FUZZ_CHECK(std::memcmp(stop - length, line.get(), length) == 0);
        FUZZ_CHECK(cursor.pos == text + size || *cursor.pos == '\r' || *cursor.pos == '\n' ||
                   *cursor.pos == '\0');
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    static const size_t kCapacities[] = {1, 2, 8, 81, 127, 1022};
    for (size_t capacity : kCapacities) {
        ReadAll(text, size, capacity, nullptr);
        ReadAll(text, size, capacity, "<");
        ReadAll(text, size, capacity, ";#[");
    }
    return 0;
}
