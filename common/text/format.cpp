/*
 * Expands the system's own format letters into a caller's fixed buffer. FormatList walks the
 * format once, takes typed arguments in order and hands each conversion to a small writer for
 * decimals, hex, dotted IPv4 or grouped sizes. Every write goes through one Output, which drops
 * what exceeds the capacity, so a long expansion is cut rather than overrunning.
 */
#include "common/text/format.h"

namespace {

// Writes into the caller's buffer and silently drops whatever does not fit, keeping room for
// the NUL.
class Output {
  public:
    Output(char* out, size_t capacity) : out_(out), capacity_(capacity) {}

    // Keeps one byte back for the NUL: with capacity 4, at most 3 characters are stored.
    void Put(char c) {
        if (length_ + 1 < capacity_) out_[length_++] = c;
    }
    void Put(const char* text, size_t n) {
        for (size_t i = 0; i < n; ++i) Put(text[i]);
    }
    size_t Finish() {
        if (capacity_ > 0) out_[length_] = '\0';
        return length_;
    }

  private:
    char* out_;
    size_t capacity_;
    size_t length_ = 0;
};

// The widest decimal widths the conversions support; wider requests are clamped.
constexpr unsigned kMaxWidth32 = 15;
constexpr unsigned kMaxWidth64 = 29;
constexpr unsigned kMaxHexWidth = 16;

// Builds the digits lowest first, pads with zeros up to width, then writes them reversed: value 42
// at width 5 gives 00042; a smaller width pads nothing.
void PutDecimal(Output& out, uint64_t value, unsigned width) {
    char digits[32];
    size_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n < width && n < sizeof(digits)) digits[n++] = '0';
    while (n > 0) out.Put(digits[--n]);
}

const char kHex[] = "0123456789ABCDEF";

// Writes exactly width nibbles from the top one down, so higher digits are dropped: 0x1234 at
// width 2 gives 34. A width above 16 writes nothing, one under 2 becomes 2.
void PutHexFixed(Output& out, uint64_t value, unsigned width) {
    if (width > kMaxHexWidth) return;
    if (width < 2) width = 2;
    for (unsigned i = width; i > 0; --i) out.Put(kHex[(value >> ((i - 1) * 4)) & 0xF]);
}

// Strips leading zero nibbles, keeps at least two and rounds an odd count up: 0x0ABC has 3
// significant digits, becomes 4 and prints 0ABC.
void PutHexBytes(Output& out, uint32_t value) {
    unsigned digits = 8;
    while (digits > 2 && ((value >> ((digits - 1) * 4)) & 0xF) == 0) --digits;
    if (digits % 2 != 0) ++digits;  // whole bytes only
    PutHexFixed(out, value, digits);
}

void PutIpv4(Output& out, uint32_t value) {
    // The value holds the address in network byte order: its first byte in memory (the low
    // byte on the little-endian machines this runs on) is the first number.
    for (int i = 0; i < 4; ++i) {
        if (i > 0) out.Put('.');
        PutDecimal(out, (value >> (8 * i)) & 0xFF, 0);
    }
}

// Width 1 writes the grouped number alone, 2 adds the long unit name, 0 shortens to the unit, and
// any other width keeps every digit with the short unit.
void PutSize(Output& out, uint64_t value, unsigned width) {
    // The number with "." between groups of three digits.
    char plain[24];
    size_t n = 0;
    uint64_t v = value;
    do {
        plain[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    char grouped[32];
    size_t g = 0;
    // A dot follows each digit whose remaining digit count is a multiple of three: 1234567 becomes
    // 1.234.567.
    for (size_t i = n; i > 0; --i) {
        grouped[g++] = plain[i - 1];
        if (i > 1 && (i - 1) % 3 == 0) grouped[g++] = '.';
    }

    unsigned units = 0;  // how often the value divides by 1000 with a non-zero quotient
    for (v = value / 1000; v != 0; v /= 1000) ++units;

    static const char* const kShort[] = {" Bytes", " KB", " MB", " GB", " TB"};
    static const char* const kLong[] = {" Bytes", " Bytes(KB)", " Bytes(MB)", " Bytes(GB)",
                                        " Bytes(TB)"};
    // Past TB (more than four thousand-steps) the name falls back to Bytes.
    const unsigned unit = units <= 4 ? units : 0;
    auto put_text = [&out](const char* s) {
        while (*s) out.Put(*s++);
    };

    if (width == 1) {
        out.Put(grouped, g);
    } else if (width == 2) {
        out.Put(grouped, g);
        put_text(kLong[unit]);
    } else if (width == 0) {
        // Cut at the (units - 1)-th separator from the right, dropping the separator.
        size_t keep = g;
        // 1.234.567 (units 2) is cut at its first dot from the right and prints 1.234 MB; values
        // under a million print whole, e.g. 1.234 KB.
        if (units >= 2) {
            unsigned seen = 0;
            for (size_t i = g; i > 0; --i) {
                if (grouped[i - 1] == '.' && ++seen == units - 1) {
                    keep = i - 1;
                    break;
                }
            }
        }
        out.Put(grouped, keep);
        put_text(kShort[unit]);
    } else {
        out.Put(grouped, g);
        put_text(kShort[unit]);
    }
}

bool IsConversion(char c) {
    switch (c) {
        case 's':
        case 'a':
        case 't':
        case 'c':
        case 'm':
        case 'l':
        case 'u':
        case 'w':
        case 'd':
        case 'x':
        case 'X':
        case 'i':
        case 'U':
        case 'F':
        case 'I':
        case 'L':
            return true;
        default:
            return false;
    }
}

}  // namespace

size_t FormatList(char* out_buffer, size_t capacity, const char* format, FormatArgList args) {
    Output out(out_buffer, capacity);
    if (format == nullptr) return out.Finish();

    size_t next_arg = 0;
    // Past the last argument this yields a kNone one, which reads as 0 or null, so extra
    // conversions never index beyond args.count.
    auto take = [&]() -> FormatArg {
        return next_arg < args.count ? args.args[next_arg++] : FormatArg();
    };

    const char* p = format;
    while (*p != '\0') {
        if (*p != '%') {
            out.Put(*p++);
            continue;
        }
        // Kept so that an unknown letter restarts right after the %, writing any width digits as
        // plain text.
        const char* percent = p++;
        unsigned width = 0;
        // A lone "." means width 1; otherwise digits stop adding once width reaches 100000, so it
        // cannot overflow.
        if (*p == '.') {
            width = 1;
            ++p;
        } else {
            while (*p >= '0' && *p <= '9') {
                if (width < 100000) width = width * 10 + static_cast<unsigned>(*p - '0');
                ++p;
            }
        }
        const char conv = *p;
        // E.g. "%5q" writes %, then 5q as ordinary text, and takes no argument.
        if (!IsConversion(conv)) {
            out.Put('%');
            p = percent + 1;
            continue;
        }
        ++p;

        const FormatArg arg = take();
        switch (conv) {
            case 's':
            case 'a': {
                const char* text = arg.Text();
                if (text == nullptr) break;
                // Width 0 means the whole text; a null text (missing or non-text argument) prints
                // nothing.
                for (size_t i = 0; text[i] != '\0' && (width == 0 || i < width); ++i)
                    out.Put(text[i]);
                break;
            }
            case 't': {
                const char* text = arg.Text();
                if (text == nullptr) break;
                for (; *text != '\0'; ++text) out.Put(*text == '\r' || *text == '\n' ? ' ' : *text);
                break;
            }
            case 'c':
                out.Put(static_cast<char>(arg.Number()));
                break;
            case 'm': {
                const char* bytes = arg.Text();
                if (bytes != nullptr) out.Put(bytes, width);
                break;
            }
            case 'l':
            case 'u':
                // A negative int reads back in its unsigned form, so -1 prints 4294967295; width
                // is capped at 15.
                PutDecimal(out, static_cast<uint32_t>(arg.Number()),
                           width < kMaxWidth32 ? width : kMaxWidth32);
                break;
            case 'w':
                // Keeps only the low 16 bits: 70000 prints 4464.
                PutDecimal(out, static_cast<uint16_t>(arg.Number()),
                           width < kMaxWidth32 ? width : kMaxWidth32);
                break;
            case 'd':
                PutIpv4(out, static_cast<uint32_t>(arg.Number()));
                break;
            case 'x':
                PutHexFixed(out, static_cast<uint32_t>(arg.Number()), width);
                break;
            case 'X':
                PutHexBytes(out, static_cast<uint32_t>(arg.Number()));
                break;
            case 'i':
            case 'U':
                PutDecimal(out, arg.Number(), width < kMaxWidth64 ? width : kMaxWidth64);
                break;
            case 'F':
            case 'I':
                PutSize(out, arg.Number(), width);
                break;
            case 'L':
                PutSize(out, static_cast<uint32_t>(arg.Number()), width);
                break;
        }
    }
    return out.Finish();
}

namespace {
LocalTimeSource g_local_time_source = nullptr;
}

void SetLocalTimeSource(LocalTimeSource source) { g_local_time_source = source; }

LocalTime ReadLocalTime() {
    return g_local_time_source != nullptr ? g_local_time_source() : SystemLocalTime();
}

size_t FormatTimeStamp(char* out, size_t capacity, const LocalTime& t) {
    // Day, month and the time parts are zero-filled to two digits (day 5 and month 3 give 05.03);
    // the year is written with as many digits as it has.
    return Format(out, capacity, "%2w.%2w.%w %2w:%2w:%2w", t.day, t.month, t.year, t.hour, t.minute,
                  t.second);
}

size_t FormatTimeStamp(char* out, size_t capacity) {
    return FormatTimeStamp(out, capacity, ReadLocalTime());
}
