// Domain names in their ASCII form: labels with German letters become "xn--" and their
// Punycode encoding; and the checks the account editor makes on a name.
#pragma once

#include <cstddef>
#include <string>

enum class NameForm {
    kAscii,    // as stored and sent to the provider
    kDisplay,  // as the user reads it
};

constexpr size_t kMaxDomainName = 255;

// Converts name (1 to 255 characters, at most 10 labels) into out (capacity bytes, the NUL
// included; out may be name itself). To ASCII, a label holding an umlaut or sharp s is folded
// to small letters and encoded; to display form, a label beginning with "xn--" (any case) is
// decoded. Returns the length; 0 on failure, out then unchanged.
size_t ConvertDomainName(const char* name, char* out, size_t capacity, NameForm form);

// Punycode of a code-page 1252 label (under 256 characters) without the "xn--" prefix, into
// out (capacity characters and a NUL). Returns its length; 0 on failure.
size_t PunycodeEncode(const char* label, size_t length, char* out, size_t capacity);

// The code-page 1252 label of a Punycode text (without "xn--", under 256 characters), into
// out (capacity characters and a NUL). Returns its length; 0 on failure.
size_t PunycodeDecode(const char* text, size_t length, char* out, size_t capacity);

// Removes every space, TAB, CR and LF; the other characters keep their order.
void RemoveBlanks(std::string* text);

// The account editor's check of an ASCII domain name: 2 to 10 labels of letters, digits and
// inner hyphens, at most 63 characters before the last, a top-level label of at least two
// letters, at most 255 characters in all.
bool IsValidDomainName(const std::string& name);
