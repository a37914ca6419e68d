// A file of any content through MappedFile (as the configuration program reads its files):
// the view must hold exactly the file's bytes, and reading it line by line must stay inside.
#include "common/text/line_reader.h"
#include "common/text/mapped_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScratchDir dir;
    dir.Put("data/view.txt", data, size);

    MappedFile file;
    const char* view = file.Open(dir.Path().c_str(), "\\data\\view.txt");
    if (size == 0) {
        FUZZ_CHECK(view == nullptr && file.Size() == 0);
        return 0;
    }
    FUZZ_CHECK(view != nullptr && view == file.Data());
    FUZZ_CHECK(file.Size() == size);
    FUZZ_CHECK(std::memcmp(view, data, size) == 0);

    char line[1024];
    TextCursor cursor{file.Data(), file.Data() + file.Size()};
    size_t lines = 0;
    while (ReadLine(&cursor, line, 1022) != 0) {
        FUZZ_CHECK(cursor.pos <= file.Data() + file.Size());
        FUZZ_CHECK(++lines <= size);
    }

    // Opening again closes the old view first; Close leaves nothing behind.
    FUZZ_CHECK(file.Open(dir.Path().c_str(), "\\data\\view.txt") != nullptr);
    FUZZ_CHECK(file.Size() == size);
    file.Close();
    FUZZ_CHECK(file.Data() == nullptr && file.Size() == 0);
    return 0;
}
