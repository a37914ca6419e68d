// data\key.crt of any content, read as the service reads it (whole file) and as the
// configuration program reads it (mapped file). A failed load leaves both tables empty; when
// both readers accept a file they must agree on its tables.
#include "common/keyfile/key_file.h"
#include "fuzz_support.h"

namespace {

bool TablesEmpty() {
    for (unsigned char b : KeyTable)
        if (b != 0) return false;
    for (unsigned char b : SpareKeyTable)
        if (b != 0) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScratchDir dir;
    dir.Put("data/key.crt", data, size);

    ClearKeyTable();
    const bool service = LoadKeyFile(dir.Path().c_str(), KeyFileReader::kService);
    FUZZ_CHECK(service || TablesEmpty());
    unsigned char table[kKeyTableSize + kSpareKeyTableSize];
    std::memcpy(table, KeyTable, kKeyTableSize);
    std::memcpy(table + kKeyTableSize, SpareKeyTable, kSpareKeyTableSize);

    ClearKeyTable();
    const bool program = LoadKeyFile(dir.Path().c_str(), KeyFileReader::kConfigurationProgram);
    FUZZ_CHECK(program || TablesEmpty());
    if (service && program) {
        FUZZ_CHECK(std::memcmp(table, KeyTable, kKeyTableSize) == 0);
        FUZZ_CHECK(std::memcmp(table + kKeyTableSize, SpareKeyTable, kSpareKeyTableSize) == 0);
    }
    ClearKeyTable();
    return 0;
}
