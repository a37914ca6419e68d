/*
 * Makes a new key. MakeKeyBytes draws the 160 bytes, KeyFileText turns them into the file's text,
 * and MakeKeyFile creates the data folder, runs both, writes the text as a new file and maps the
 * writer's result onto its own.
 */
#include "common/keyfile/key_maker.h"

#include <cstring>
#include <string>

#include "common/keyfile/key_file.h"
#include "common/runtime/product.h"
#include "common/text/new_file.h"

namespace {

constexpr char kMarker[] = "<Vorlanek RevEve Updater key>";
constexpr size_t kDigitsPerLine = 80;
// A sound source needs about 120 draws for the table; this bound only stops a broken one.
constexpr size_t kMaxDraws = 4096;

}  // namespace

bool MakeKeyBytes(RandomSource* random, unsigned char out[kKeyFileBytes]) {
    bool used[256] = {};
    used[0] = true;  // a zero symbol would end an unscrambled text early
    unsigned char block[64];
    size_t filled = 0;
    size_t draws = 0;
    // Each drawn byte that is zero or already taken is skipped, so the table fills in draw order
    // with distinct values; at most 4096 / 64 = 64 blocks are requested.
    while (filled < kKeyTableSize) {
        if (draws >= kMaxDraws || !random->Fill(block, sizeof(block))) return false;
        draws += sizeof(block);
        for (size_t i = 0; i < sizeof(block) && filled < kKeyTableSize; ++i) {
            if (used[block[i]]) continue;
            used[block[i]] = true;
            out[filled++] = block[i];
        }
    }
    // The remaining 60 bytes may take any value, including zero and repeats.
    return random->Fill(out + kKeyTableSize, kKeyFileBytes - kKeyTableSize);
}

std::string KeyFileText(const unsigned char bytes[kKeyFileBytes]) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string text = std::string(kMarker) + "\r\n";
    for (size_t i = 0; i < kKeyFileBytes; ++i) {
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 15];
        // A line break follows every 40 bytes (80 digits), at i = 39, 79, 119 and 159, so the text
        // ends with CR LF.
        if ((i + 1) * 2 % kDigitsPerLine == 0) text += "\r\n";
    }
    return text;
}

NewKeyResult MakeKeyFile(const char* installDir, RandomSource* random) {
    const std::string folder = std::string(installDir) + kDataFolderName;
    if (!MakeFolder(folder.c_str())) return NewKeyResult::kWriteFailed;

    unsigned char bytes[kKeyFileBytes];
    if (!MakeKeyBytes(random, bytes)) return NewKeyResult::kRandomFailed;
    const std::string text = KeyFileText(bytes);
    // The local byte copy is zeroed once the text holds the key.
    std::memset(bytes, 0, sizeof(bytes));

    const std::string path = folder + kKeyFileInDataFolder;
    switch (WriteNewFile(path.c_str(), text.data(), text.size())) {
        case NewFileResult::kWritten:
            return NewKeyResult::kWritten;
        case NewFileResult::kExists:
            return NewKeyResult::kExists;
        case NewFileResult::kFailed:
            break;
    }
    return NewKeyResult::kWriteFailed;
}
