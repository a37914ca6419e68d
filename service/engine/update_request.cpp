/*
 * Builds the HTTP GET request for the update provider and reads the provider's answer.
 * BuildUpdateRequest formats "GET /" and the path into a buffer sized to the request-line limit.
 * FillUrlTemplate then puts the percent-encoded user and password and the plain domain and address
 * into the first of each placeholder, using ReplaceFirst, and the headers are added last.
 * ParseUpdateAnswer finds "status=" in the body, turns its number into a status text with a time
 * stamp, and returns the result code.
 */
#include "service/engine/update_request.h"

#include <cstdint>
#include <cstring>

#include "common/text/format.h"

namespace {

// Only ASCII letters, digits and "-_.~" pass; every byte of 128 or more is encoded.
bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '~';
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Case-insensitive search for an ASCII word.
const char* FindNoCase(const char* text, const char* word) {
    // Each start position is tried in turn, and a match is cut short at the end of text, so a word
    // running past the end is never found.
    const size_t length = std::strlen(word);
    for (; *text != '\0'; ++text) {
        size_t i = 0;
        while (i < length && text[i] != '\0' && LowerAscii(text[i]) == LowerAscii(word[i])) ++i;
        if (i == length) return text;
    }
    return nullptr;
}

// Reads the decimal number at text; a number beyond 32 bits is kept at the largest value.
uint32_t ReadNumber(const char* text) {
    // The value is clamped after every digit, so n stays small enough never to overflow 64 bits;
    // for example, "99999999999" gives 0xFFFFFFFF.
    uint64_t n = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        n = n * 10 + static_cast<unsigned>(*text - '0');
        if (n > 0xFFFFFFFFull) n = 0xFFFFFFFFull;
    }
    return static_cast<uint32_t>(n);
}

// Puts value in place of placeholder unless the encoded value could not be complete.
void ReplaceEncoded(char* request, const char* placeholder, const char* value) {
    // An absent or empty value removes the placeholder.
    if (value == nullptr || value[0] == '\0') {
        ReplaceFirst(request, placeholder, nullptr, kRequestLineLimit);
        return;
    }
    // The buffer holds 511 characters and a NUL; PercentEncode returns the full encoded length, so
    // a result of 512 or more means the encoding was cut.
    char encoded[kRequestLineLimit + 1];
    // An encoding that does not fit here is longer than any request line may grow, so the
    // placeholder stays, as ReplaceFirst would leave it.
    if (PercentEncode(value, encoded, sizeof(encoded)) >= sizeof(encoded)) return;
    ReplaceFirst(request, placeholder, encoded, kRequestLineLimit);
}

}  // namespace

size_t PercentEncode(const char* text, char* out, size_t capacity) {
    static const char kHex[] = "0123456789abcdef";
    size_t needed = 0;
    size_t written = 0;
    bool cut = false;
    // Once one character does not fit, cut stays set, so later characters are only counted and the
    // output stays a clean prefix. For example, with capacity 4 and text "a b", only "a" is
    // written, and "b" is skipped even though it would fit; the function returns 5.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        const size_t width = IsUnreserved(*p) ? 1 : 3;
        needed += width;
        if (cut || written + width + 1 > capacity) {
            cut = true;
            continue;
        }
        if (width == 1) {
            out[written++] = static_cast<char>(*p);
        } else {
            out[written++] = '%';
            out[written++] = kHex[*p >> 4];
            out[written++] = kHex[*p & 15];
        }
    }
    // With capacity 0 nothing is written, not even the NUL.
    if (capacity > 0) out[written] = '\0';
    return needed;
}

size_t ReplaceFirst(char* text, const char* placeholder, const char* value, size_t limit) {
    if (text == nullptr || text[0] == '\0' || placeholder == nullptr || placeholder[0] == '\0') {
        return 0;
    }
    char* at = std::strstr(text, placeholder);
    if (at == nullptr) return 0;
    const size_t length = std::strlen(text);
    const size_t placeholderLength = std::strlen(placeholder);
    const size_t valueLength = value != nullptr ? std::strlen(value) : 0;
    const size_t newLength = length - placeholderLength + valueLength;
    // The check applies only when the text grows; a shrinking or equal-length replacement always
    // fits. For example, a 40-character text with "<user>" (6) replaced by 20 characters gives 54.
    if (valueLength > placeholderLength && newLength >= limit) return 0;

    // Move the rest of the text (with its NUL) to where it ends up, then put the value in.
    char* rest = at + placeholderLength;
    // The tail is moved before the value is copied, because the two regions overlap; copying first
    // would overwrite text that has not yet moved.
    std::memmove(at + valueLength, rest, std::strlen(rest) + 1);
    if (valueLength > 0) std::memcpy(at, value, valueLength);
    return newLength;
}

size_t FillUrlTemplate(char* request, const char* user, const char* password, const char* domain,
                       const char* address) {
    ReplaceEncoded(request, "<user>", user);
    ReplaceEncoded(request, "<pass>", password);
    // The domain and address are put in without percent-encoding.
    ReplaceFirst(request, "<domain>", domain, kRequestLineLimit);
    ReplaceFirst(request, "<ipaddr>", address, kRequestLineLimit);
    return std::strlen(request);
}

size_t BuildUpdateRequest(char* out, size_t capacity, const char* host, const char* path,
                          const char* user, const char* password, const char* domain,
                          const char* address) {
    // The request line is built and filled in a buffer of its own limit, so the headers always
    // find room behind it.
    char line[kRequestLineLimit];
    Format(line, sizeof(line), "GET /%s", path);
    FillUrlTemplate(line, user, password, domain, address);
    return Format(out, capacity,
                  "%s HTTP/1.1\r\nHost: %s\r\nUser-Agent: %s 1.0.3\r\nConnection: close\r\n\r\n",
                  line, host, kProductName);
}

int ParseUpdateAnswer(const char* body, char* statusText, size_t capacity, const char* tlsInfo) {
    char stamp[32];
    FormatTimeStamp(stamp, sizeof(stamp));

    uint32_t n = 0;
    const char* status = FindNoCase(body != nullptr ? body : "", "status=");
    if (status != nullptr) n = ReadNumber(status + 7);

    const char* text = nullptr;
    int result = static_cast<int>(n);
    // Status 205 is reported as 409, with the 409 text.
    switch (n) {
        case 200:
            text = "200 - %s Update erfolgreich";
            break;
        case 204:
            text = "204 - %s keine IP \xC4nderung";
            break;
        case 205:
        case 409:
            text = "409 Es wurde keine Zone gefunden";
            result = 409;
            break;
        case 401:
            text = "401 Benutzername oder Passwort falsch";
            break;
        case 410:
            text = "410 Der Kundenaccount ist Inaktiv";
            break;
        case 412:
            text =
                "412 Es wurde eine private IP Adresse \xFC"
                "bermittelt";
            break;
        case 503:
            text = "503 Updateintervall ist zu kurz";
            break;
        default:
            // When there is no "status=" at all, n is 0 and the text shows 550; no time stamp is
            // added on this path.
            Format(statusText, capacity, "%l Es ist ein unbekannter Fehler aufgetreten",
                   n != 0 ? n : 550u);
            return 550;
    }
    size_t length = Format(statusText, capacity, text, stamp);
    if (result == 200 || result == 204) {
        // The SSL note is added only to success texts, and only when the status text left room for
        // it.
        if (tlsInfo != nullptr && tlsInfo[0] != '\0' && length < capacity) {
            Format(statusText + length, capacity - length, "\\SSL: %s", tlsInfo);
        }
    }
    return result;
}
