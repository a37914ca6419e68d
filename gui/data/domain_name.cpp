/*
 * Converts domain names between the form that is stored and sent and the form that is shown, one
 * dot-separated label at a time. It uses a Punycode encoder and decoder that read and write code
 * page 1252 bytes. To ASCII form, a label holding an umlaut or sharp s is case-folded with
 * FoldCase from the INI store and encoded behind "xn--". To display form, a label with that prefix
 * is decoded, and every other label passes through unchanged. The encoder and decoder share the
 * digit, threshold and bias-adaptation helpers. RemoveBlanks and IsValidDomainName stand apart and
 * are used by the account editor.
 */
#include "gui/data/domain_name.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "gui/data/cp1252.h"
#include "gui/data/ini_store.h"

namespace {

// The largest uint32_t. The overflow checks compare against it before every addition or
// multiplication.
constexpr uint32_t kMax = 4294967295u;
// Together with the constants below, these are the fixed Punycode parameters. Any other value
// produces labels that resolvers and registries do not read the same way.
constexpr uint32_t kBase = 36;
constexpr uint32_t kTMin = 1;
constexpr uint32_t kTMax = 26;
constexpr uint32_t kSkew = 38;
constexpr uint32_t kDamp = 700;
constexpr uint32_t kInitialBias = 72;
constexpr uint32_t kInitialN = 128;
constexpr size_t kMaxLabelInput = 255;  // a label of 256 or more characters fails
constexpr int kMaxDots = 9;

// The umlauts (small and capital) and the sharp s of code page 1252: a label with one of them
// is encoded.
bool IsTrigger(unsigned char c) {
    // Only these seven bytes trigger encoding. A label whose only non-ASCII bytes are others, such
    // as accented vowels, is kept as it is in ASCII form.
    return c == 0xE4 || c == 0xC4 || c == 0xFC || c == 0xDC || c == 0xF6 || c == 0xD6 || c == 0xDF;
}

// 0 to 25 give 'a' to 'z' and 26 to 35 give '0' to '9'; encoded output always uses small letters.
char EncodeDigit(uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26)); }

// Digit value of a character, or kBase when it is none.
uint32_t DecodeDigit(char c) {
    // Capital letters are accepted too, so "MLLER-KVA" decodes like "mller-kva".
    if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0') + 26;
    if (c >= 'A' && c <= 'Z') return static_cast<uint32_t>(c - 'A');
    if (c >= 'a' && c <= 'z') return static_cast<uint32_t>(c - 'a');
    return kBase;
}

// Returns k minus bias, clamped to 1..26. With bias 72: k = 36 and 72 give 1, and k = 108 gives 26
// (108 is at least 72 + 26).
uint32_t Threshold(uint32_t k, uint32_t bias) {
    if (k <= bias) return kTMin;
    if (k >= bias + kTMax) return kTMax;
    return k - bias;
}

// After the first inserted character, delta is damped by 700, and by 2 after later ones. Example:
// "müller" has delta 745 with count 6; 745 / 700 = 1, plus 1 / 6 gives 1, the loop does not run,
// and 36 * 1 / 39 = 0 becomes the new bias.
uint32_t Adapt(uint32_t delta, uint32_t count, bool first) {
    delta = first ? delta / kDamp : delta / 2;
    delta += delta / count;
    uint32_t k = 0;
    while (delta > ((kBase - kTMin) * kTMax) / 2) {
        delta /= kBase - kTMin;
        k += kBase;
    }
    return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

// Matches "xn--" with the two letters in either case, such as "XN--" or "Xn--".
bool StartsWithAce(const char* label, size_t length) {
    if (length < 4) return false;
    return (label[0] == 'x' || label[0] == 'X') && (label[1] == 'n' || label[1] == 'N') &&
           label[2] == '-' && label[3] == '-';
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

size_t PunycodeEncode(const char* label, size_t length, char* out, size_t capacity) {
    // 0 is the failure result; a label longer than 255 characters fails here.
    if (label == nullptr || length > kMaxLabelInput) return 0;
    std::vector<uint32_t> input(length);
    for (size_t i = 0; i < length; ++i)
        input[i] = Cp1252ToCodePoint(static_cast<unsigned char>(label[i]));

    size_t written = 0;
    for (uint32_t c : input) {
        if (c >= 0x80) continue;
        // Requiring two free places keeps room for the '-' that follows the basic characters.
        if (capacity - written < 2) return 0;
        out[written++] = static_cast<char>(c);
    }
    const uint32_t basic = static_cast<uint32_t>(written);
    // The hyphen is written only after at least one basic character, so a label made only of sharp
    // s characters has none.
    if (basic > 0) out[written++] = '-';

    const uint32_t total = static_cast<uint32_t>(input.size());
    uint32_t n = kInitialN, delta = 0, bias = kInitialBias, h = basic;
    // h counts the code points already written. Each pass handles the smallest remaining code
    // point m that is at least n, in the order of its positions in the label.
    while (h < total) {
        uint32_t m = kMax;
        for (uint32_t c : input)
            if (c >= n && c < m) m = c;
        // Guards the multiplication and addition below against overflow; an overflow fails the
        // label.
        if ((kMax - delta) / (h + 1) < m - n) return 0;
        // For "müller" with its five basic characters: n moves from 128 to 0xFC (252), and delta
        // becomes (252 - 128) * 6 = 744. The 'm' before the ü raises it to 745.
        delta += (m - n) * (h + 1);
        n = m;
        for (uint32_t c : input) {
            if (c < n) {
                if (delta == kMax) return 0;
                ++delta;
            }
            if (c != n) continue;
            uint32_t q = delta;
            // Writes delta as a variable-length number. Every digit except the last is at least
            // its threshold; the first digit below the threshold ends the number.
            for (uint32_t k = kBase;; k += kBase) {
                if (written >= capacity) return 0;
                const uint32_t t = Threshold(k, bias);
                if (q < t) break;
                // 745 gives 1 + 744 % 35 = 10 ('k') and q = 21. Then 1 + 20 % 35 = 21 ('v') and q
                // = 0, and 0 is below threshold 26, so the last digit is 'a'. "müller" becomes
                // "mller-kva".
                out[written++] = EncodeDigit(t + (q - t) % (kBase - t));
                q = (q - t) / (kBase - t);
            }
            out[written++] = EncodeDigit(q);
            // h == basic marks the first inserted character, which takes the stronger damping.
            bias = Adapt(delta, h + 1, h == basic);
            delta = 0;
            ++h;
        }
        ++delta;
        ++n;
    }
    // Writing the NUL at out[written], which can be out[capacity], needs capacity + 1 bytes.
    out[written] = '\0';
    return written;
}

size_t PunycodeDecode(const char* text, size_t length, char* out, size_t capacity) {
    if (text == nullptr || length > kMaxLabelInput) return 0;
    // b is the position of the last hyphen; everything before it is basic characters. With no
    // hyphen, b stays 0 and the whole text is digits. A single hyphen at position 0 also leaves b
    // at 0, and that hyphen then fails as a digit.
    size_t b = 0;
    for (size_t j = 0; j < length; ++j)
        if (text[j] == '-') b = j;
    if (b > capacity) return 0;

    std::vector<uint32_t> output;
    output.reserve(capacity);
    for (size_t j = 0; j < b; ++j) {
        // Any byte above 127 in the basic part fails the decode.
        if (static_cast<unsigned char>(text[j]) > 127) return 0;
        output.push_back(static_cast<unsigned char>(text[j]));
    }

    uint32_t n = kInitialN, i = 0, bias = kInitialBias;
    // Starts just past the hyphen, which belongs to neither part.
    for (size_t in = b > 0 ? b + 1 : 0; in < length;) {
        const uint32_t oldi = i;
        uint32_t w = 1;
        for (uint32_t k = kBase;; k += kBase) {
            if (in >= length) return 0;
            const uint32_t digit = DecodeDigit(text[in++]);
            if (digit >= kBase) return 0;
            // Checks i + digit * w for overflow before computing it. The check at 278 does the
            // same for the growing weight w.
            if (digit > (kMax - i) / w) return 0;
            i += digit * w;
            const uint32_t t = Threshold(k, bias);
            if (digit < t) break;
            if (w > kMax / (kBase - t)) return 0;
            w *= kBase - t;
        }
        // count is the length after the insertion. i / count advances n and i % count is the
        // position. For "mller-kva", i = 745 and count = 6, so n = 128 + 124 = 252 (ü) and it goes
        // at index 1.
        const uint32_t count = static_cast<uint32_t>(output.size()) + 1;
        bias = Adapt(i - oldi, count, oldi == 0);
        if (kMax - n < i / count) return 0;
        n += i / count;
        if (output.size() >= capacity) return 0;
        i %= count;
        // i is kept past the inserted character, so the next delta counts on from there.
        output.insert(output.begin() + i, n);
        ++i;
    }

    for (size_t j = 0; j < output.size(); ++j) {
        unsigned char byte = 0;
        // Code points above 0xFFFF fail. Smaller ones without a byte in the code page become '?'.
        if (output[j] > 0xFFFF) return 0;
        // What the platform does for a character the code page lacks: its default "?".
        if (!CodePointToCp1252(output[j], &byte)) byte = '?';
        out[j] = static_cast<char>(byte);
    }
    // output.size() is at most capacity (checked at 285), so the NUL needs capacity + 1 bytes in
    // out.
    out[output.size()] = '\0';
    return output.size();
}

size_t ConvertDomainName(const char* name, char* out, size_t capacity, NameForm form) {
    if (name == nullptr) return 0;
    const size_t length = std::strlen(name);
    // Empty names and names longer than 255 characters fail.
    if (length == 0 || length > kMaxDomainName) return 0;
    // Working on a copy is what lets out be the same buffer as name. out is written only at the
    // very end.
    const std::string work(name, length);

    int dots = 0;
    // A tenth dot, which means eleven labels, fails.
    for (char c : work)
        if (c == '.' && ++dots > kMaxDots) return 0;

    std::string result;
    // Holds up to 255 characters plus the NUL that the Punycode routines append.
    char buffer[kMaxDomainName + 1];
    size_t start = 0;
    for (;;) {
        const size_t dot = work.find('.', start);
        const size_t end = dot == std::string::npos ? work.size() : dot;
        std::string label = work.substr(start, end - start);

        bool trigger = false;
        for (char c : label) trigger = trigger || IsTrigger(static_cast<unsigned char>(c));
        std::string piece;
        // Only ASCII form with a trigger label encodes. Display form never encodes, and ASCII form
        // never decodes.
        if (form == NameForm::kAscii && trigger) {
            // Registries hold only the small form of such a name: a capital umlaut must give the
            // label of the small one, not that of a name that does not exist.
            for (char& c : label) c = static_cast<char>(FoldCase(static_cast<unsigned char>(c)));
            const size_t encoded =
                PunycodeEncode(label.data(), label.size(), buffer, kMaxDomainName);
            if (encoded == 0) return 0;
            // "M\xDCller" (capital Ü) folds to "müller" and gives "xn--mller-kva".
            piece = "xn--" + std::string(buffer, encoded);
        } else if (form == NameForm::kDisplay && StartsWithAce(label.data(), label.size())) {
            const size_t decoded =
                PunycodeDecode(label.data() + 4, label.size() - 4, buffer, kMaxDomainName);
            if (decoded == 0) return 0;
            piece.assign(buffer, decoded);
        } else {
            piece = label;
        }
        const size_t separator = result.empty() ? 0 : 1;
        // The 255 limit counts the dots and the "xn--" prefixes; exceeding it fails the whole
        // name.
        if (result.size() + separator + piece.size() > kMaxDomainName) return 0;
        if (separator != 0) result += '.';
        result += piece;
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    // The result must leave room for its NUL. Failing here, like every earlier failure, leaves out
    // untouched.
    if (result.empty() || result.size() >= capacity) return 0;
    std::memcpy(out, result.c_str(), result.size() + 1);
    return result.size();
}

// Compacts in place: kept characters are moved forward and the rest is cut off.
void RemoveBlanks(std::string* text) {
    size_t kept = 0;
    for (char c : *text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') (*text)[kept++] = c;
    text->resize(kept);
}

bool IsValidDomainName(const std::string& name) {
    if (name.empty() || name.size() > kMaxDomainName) return false;
    std::vector<std::string> labels;
    size_t start = 0;
    for (;;) {
        const size_t dot = name.find('.', start);
        // With dot at npos, substr takes everything that remains.
        labels.push_back(name.substr(start, dot == std::string::npos ? dot : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    // One to nine dots: at least two labels and at most ten.
    if (labels.size() < 2 || labels.size() > 10) return false;
    for (size_t i = 0; i < labels.size(); ++i) {
        const std::string& label = labels[i];
        const bool last = i + 1 == labels.size();
        if (label.empty() || label.front() == '-' || label.back() == '-') return false;
        // The 63-character limit applies to every label except the last, which is bounded only by
        // the 255 total.
        if (!last && label.size() > 63) return false;
        if (last && label.size() < 2) return false;
        // "--" in the third and fourth places is allowed only behind a lower-case "xn--".
        // "ab--cd.de" fails, and so does "XN--mller-kva.de".
        if (label.size() >= 4 && label.compare(0, 4, "xn--") != 0 && label[2] == '-' &&
            label[3] == '-')
            return false;
        for (char c : label) {
            // The last label may hold letters only: "example.de" passes, while "example.d2" and
            // "example.d-e" fail.
            const bool allowed = IsLetter(c) || (!last && (IsDigit(c) || c == '-'));
            if (!allowed) return false;
        }
    }
    return true;
}
