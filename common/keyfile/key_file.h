// The key file data\key.crt and the symbol table it carries.
#pragma once

#include <cstddef>

constexpr size_t kKeyTableSize = 100;
constexpr size_t kSpareKeyTableSize = 60;

// The symbols of the credential scrambler: 100 pairwise different bytes, all zero until the key
// file is loaded (a non-zero first byte marks it loaded). One table per process.
extern unsigned char KeyTable[kKeyTableSize];
// The key file's last 60 bytes; carried in the file, used by nothing.
extern unsigned char SpareKeyTable[kSpareKeyTableSize];

// The two programs read the key file slightly differently (marker lines, see LoadKeyFile).
enum class KeyFileReader {
    kService,               // whole file in memory; marker lines of any length are skipped
    kConfigurationProgram,  // mapped file; a marker line over 80 characters ends the reading
};

// Loads installDir\data\key.crt into the tables: data lines of at most 80 hexadecimal digits
// (two per byte) carrying exactly 160 bytes, and marker lines beginning with "<". Returns true
// at once when the table is already loaded. On failure the tables are left empty.
bool LoadKeyFile(const char* installDir, KeyFileReader reader = KeyFileReader::kService);

// Empties both tables, so that the next LoadKeyFile reads the file again.
void ClearKeyTable();
