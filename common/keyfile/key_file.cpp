/*
 * Loads the 160 key bytes from the installation's key file into two global tables. LoadKeyFile
 * reads the file the way the calling program does, and ReadTables turns its hexadecimal lines into
 * bytes, filling KeyTable first and SpareKeyTable after it. Any failure empties both tables again.
 * The first KeyTable byte doubles as the loaded flag.
 */
#include "common/keyfile/key_file.h"

#include <cstring>
#include <string>

#include "common/runtime/product.h"
#include "common/text/hex.h"
#include "common/text/line_reader.h"
#include "common/text/mapped_file.h"
#include "common/text/whole_file.h"

unsigned char KeyTable[kKeyTableSize];
unsigned char SpareKeyTable[kSpareKeyTableSize];

namespace {

constexpr size_t kLineCapacity = 127;
constexpr size_t kMaxDataLine = 80;
constexpr size_t kKeyBytes = kKeyTableSize + kSpareKeyTableSize;

bool ReadTables(TextCursor cursor, KeyFileReader reader) {
    // Only the service passes "<" to ReadLine as the comment prefix; the other reader gets marker
    // lines back and skips them below.
    const char* comments = reader == KeyFileReader::kService ? "<" : nullptr;
    char line[kLineCapacity + 1];
    size_t count = 0;
    for (;;) {
        const size_t length = ReadLine(&cursor, line, kLineCapacity, comments);
        // A zero length or a line of more than 80 characters ends the reading; the byte count then
        // decides the result.
        if (length == 0 || length > kMaxDataLine) break;
        if (line[0] == '<') continue;  // a marker line (the service's reader never sees one)
        if (length % 2 != 0) return false;
        for (size_t i = 0; i < length; i += 2) {
            const int high = HexDigitValue(line[i]);
            const int low = HexDigitValue(line[i + 1]);
            if (high < 0 || low < 0) return false;
            // A 161st byte would not fit the tables: refuse it before storing anything.
            if (count == kKeyBytes) return false;
            const unsigned char byte = static_cast<unsigned char>(high * 16 + low);
            if (count < kKeyTableSize)
                KeyTable[count] = byte;
            else
                SpareKeyTable[count - kKeyTableSize] = byte;
            ++count;
        }
    }
    // Exactly 160 bytes are needed: a file cut after three full lines of 40 bytes (120 bytes)
    // fails.
    return count == kKeyBytes;
}

}  // namespace

void ClearKeyTable() {
    std::memset(KeyTable, 0, sizeof(KeyTable));
    std::memset(SpareKeyTable, 0, sizeof(SpareKeyTable));
}

bool LoadKeyFile(const char* installDir, KeyFileReader reader) {
    if (KeyTable[0] != 0) return true;
    if (installDir == nullptr) return false;

    bool ok;
    if (reader == KeyFileReader::kService) {
        WholeFile file;
        const std::string path = std::string(installDir) + kKeyFileName;
        ok = file.Read(path.c_str()) != nullptr &&
             ReadTables(TextCursor{file.Data(), file.Data() + file.Size()}, reader);
    } else {
        MappedFile file;
        ok = file.Open(installDir, kKeyFileName) != nullptr &&
             ReadTables(TextCursor{file.Data(), file.Data() + file.Size()}, reader);
    }
    // A partly read table must not count as loaded on a later call.
    if (!ok) ClearKeyTable();
    return ok;
}
