// Address texts: IPv4 in dotted decimal, IPv6 always in the full form of eight groups of four
// lower-case hexadecimal digits (39 characters, no "::", no scope).
#pragma once

#include <cstddef>
#include <cstdint>

// The "no address" value of the IPv4 functions. It equals 255.255.255.255, which therefore
// cannot be told from an invalid text.
constexpr uint32_t kNoIpv4 = 0xFFFFFFFFu;

constexpr size_t kIpv4TextSize = 16;  // 15 characters and the NUL
constexpr size_t kIpv6TextSize = 40;  // 39 characters and the NUL
constexpr size_t kAddressTextSize = 48;

// Finds the first dotted IPv4 address in text that stands on its own: it starts at the start
// of the text or after white space, and ends at the end, ":" or white space. Returns its value
// in network byte order and, when out (kIpv4TextSize) is given, copies it as written; kNoIpv4
// when there is none.
uint32_t ExtractIpv4(const char* text, char* out);

// Reads four numbers (1 to 4 digits, 0 to 255) separated by single characters; one trailing
// character is tolerated. Network byte order, or host order when asked; kNoIpv4 when invalid.
uint32_t ParseIpv4(const char* text, bool hostOrder);

// Writes the dotted text of a network-order value. Returns its length.
size_t FormatIpv4(uint32_t value, char* out, size_t size);

// Reads any IPv6 text form the platform accepts ("::" shortening, an embedded IPv4 address,
// a "%scope" suffix, brackets with an optional port). Returns 0, or -1 when invalid.
int ParseIpv6(const char* text, uint8_t bytes[16]);

// Writes the full form. Returns 39, or 0 (nothing written) when size is below 40.
size_t FormatIpv6(const uint8_t bytes[16], char* out, size_t size);

// Rewrites an IPv6 text into the full form. Returns 39, or 0 when the text was left as it was
// (size below 40, empty text, or no IPv6 address).
size_t NormalizeIpv6(char* text, size_t size);

// Detection of the addresses to publish.

// Asks the IP server at url (host[:port][/path]) over plain HTTP and IPv4 for the caller's
// public address and writes it into out (kIpv4TextSize). Logs why it failed; out is then
// empty.
bool QueryIpServer(const char* url, char* out);

// Writes the first DNS-eligible IPv6 address of the first adapter whose identifier contains
// adapterId into out (kAddressTextSize), in the full form. Returns 0, or 2 (no memory), 3 (the
// list could not be read, also when it kept growing while it was read), 4 (no such adapter or
// address, or stopped). The adapter list's buffer is kept from call to call.
int GetAdapterIpv6(const char* adapterId, char* out, size_t size);

// Frees the kept adapter list buffer (the worker's clean-up).
void ReleaseAdapterList();

// Looks name up for family 2 or 23. Returns the IPv4 value (family 2) or 1 (family 23), and
// writes the address text into out (kAddressTextSize) when given; for family 23 without out,
// copies the 16 bytes to bytes when given. kNoIpv4 when there is no address of the family.
uint32_t ResolveName(int family, const char* name, char* out, uint8_t* bytes);
