// The update request sent to the provider and the reading of its answer.
#pragma once

#include <cstddef>

#include "common/runtime/product.h"  // kProductName, the user agent

// The provider's update host of the built-in template; installations name their own host in
// prog.ini ("#updateserver", "vorlanek_update_url").
constexpr const char kBuiltInUpdateHost[] = "update.reveve.example";
// Used when prog.ini names no update URL template.
constexpr const char kBuiltInUpdateUrl[] =
    "update.reveve.example/update?username=<user>&password=<pass>&domain=<domain>&myip=<ipaddr>";

// The request line may grow to at most kRequestLineLimit - 1 characters by substitution.
constexpr size_t kRequestLineLimit = 511;
// Holds the longest request: a 510-character request line and the headers with a 255-character
// host.
constexpr size_t kRequestSize = 1024;
constexpr size_t kStatusTextSize = 512;

// Writes text percent-encoded: A-Z a-z 0-9 - _ . ~ stay, every other byte becomes "%" and two
// lower-case hexadecimal digits. The output is cut at a whole character to fit capacity and is
// always NUL-terminated. Returns the length of the complete encoding, which is capacity or more
// when it was cut.
size_t PercentEncode(const char* text, char* out, size_t capacity);

// Replaces the first occurrence of placeholder in text (a buffer of at least limit bytes) by
// value; an absent or empty value removes the placeholder. A value that would make the text
// limit characters or longer is not put in. Returns the new length, or 0 when nothing changed.
size_t ReplaceFirst(char* text, const char* placeholder, const char* value, size_t limit);

// Puts the percent-encoded user and password, the domain and the address into the first
// "<user>", "<pass>", "<domain>" and "<ipaddr>" of request (a buffer of at least
// kRequestLineLimit bytes). Returns the length of the request.
size_t FillUrlTemplate(char* request, const char* user, const char* password, const char* domain,
                       const char* address);

// Builds the whole update request for path (the update URL without host and "/") into out.
// Returns its length.
size_t BuildUpdateRequest(char* out, size_t capacity, const char* host, const char* path,
                          const char* user, const char* password, const char* domain,
                          const char* address);

// Reads the "status=" value of an answer's body and writes the matching status text (with the
// local time stamp, and "\SSL: " and tlsInfo after success texts when tlsInfo is not empty).
// Returns the result code: 200, 204, 401, 409, 410, 412, 503, or 550 for anything else.
int ParseUpdateAnswer(const char* body, char* statusText, size_t capacity, const char* tlsInfo);
