// The system's own text formatter. Its conversion letters differ from printf's:
//   %s text (width = at most that many characters)   %a counted string, as %s
//   %t text with CR and LF turned into spaces         %c one character
//   %m exactly width raw bytes                        %l %u unsigned decimal, zero-filled to width
//   %w 16-bit decimal                                 %d dotted IPv4 address (network byte order)
//   %x hexadecimal of exactly width digits (min 2)    %X hexadecimal of the value's whole bytes
//   %i %U 64-bit decimal                              %F %I 64-bit size, %L 32-bit size
// A width is a run of digits or a single ".", meaning 1. Anything else after "%" writes "%"
// and consumes no argument.
//
// Arguments are typed: a missing argument, or one of the wrong kind, reads as 0 or as a null
// text, so a mismatched format can never read past what the caller passed. The output is
// always cut to the buffer's capacity and NUL-terminated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The "%a" argument: an object whose first field is the character pointer.
struct CountedText {
    const char* text;
};

class FormatArg {
  public:
    enum class Kind : uint8_t { kNone, kNumber, kText, kChar };

    FormatArg() = default;
    FormatArg(bool v) : kind_(Kind::kNumber), number_(v ? 1 : 0) {}
    FormatArg(char v) : kind_(Kind::kChar), number_(static_cast<unsigned char>(v)) {}
    FormatArg(signed char v) : kind_(Kind::kNumber), number_(static_cast<unsigned char>(v)) {}
    FormatArg(unsigned char v) : kind_(Kind::kNumber), number_(v) {}
    FormatArg(short v) : kind_(Kind::kNumber), number_(static_cast<uint16_t>(v)) {}
    FormatArg(unsigned short v) : kind_(Kind::kNumber), number_(v) {}
    FormatArg(int v) : kind_(Kind::kNumber), number_(static_cast<uint32_t>(v)) {}
    FormatArg(unsigned int v) : kind_(Kind::kNumber), number_(v) {}
    FormatArg(long v) : kind_(Kind::kNumber), number_(static_cast<unsigned long>(v)) {}
    FormatArg(unsigned long v) : kind_(Kind::kNumber), number_(v) {}
    FormatArg(long long v) : kind_(Kind::kNumber), number_(static_cast<unsigned long long>(v)) {}
    FormatArg(unsigned long long v) : kind_(Kind::kNumber), number_(v) {}
    FormatArg(const char* v) : kind_(Kind::kText), text_(v) {}
    FormatArg(const unsigned char* v)
        : kind_(Kind::kText), text_(reinterpret_cast<const char*>(v)) {}
    FormatArg(std::nullptr_t) : kind_(Kind::kText), text_(nullptr) {}
    FormatArg(const std::string& v) : kind_(Kind::kText), text_(v.c_str()) {}
    FormatArg(const CountedText& v) : kind_(Kind::kText), text_(v.text) {}

    // The argument as an unsigned number (a 32-bit conversion keeps the low 32 bits).
    uint64_t Number() const { return kind_ == Kind::kNumber || kind_ == Kind::kChar ? number_ : 0; }
    // The argument as a text pointer; null for anything that is not a text.
    const char* Text() const { return kind_ == Kind::kText ? text_ : nullptr; }

  private:
    Kind kind_ = Kind::kNone;
    uint64_t number_ = 0;
    const char* text_ = nullptr;
};

// An already captured argument list, as the log writer forwards it.
struct FormatArgList {
    const FormatArg* args;
    size_t count;
};

// Expands format into out (capacity bytes including the NUL). Returns the number of
// characters written, without the NUL.
size_t FormatList(char* out, size_t capacity, const char* format, FormatArgList args);

template <class... A>
size_t Format(char* out, size_t capacity, const char* format, const A&... args) {
    const FormatArg list[sizeof...(A) + 1] = {FormatArg(args)...};
    return FormatList(out, capacity, format, FormatArgList{list, sizeof...(A)});
}

// Broken-down local time, as the platform reports it.
struct LocalTime {
    uint16_t year, month, day, hour, minute, second;
};

// Reads the local time: the system's clock unless a test installed its own source.
using LocalTimeSource = LocalTime (*)();
void SetLocalTimeSource(LocalTimeSource source);  // nullptr restores the system clock
LocalTime ReadLocalTime();
LocalTime SystemLocalTime();  // implemented per platform

// "dd.mm.yyyy hh:mm:ss" of the local time. Returns the number of characters written.
size_t FormatTimeStamp(char* out, size_t capacity);
size_t FormatTimeStamp(char* out, size_t capacity, const LocalTime& time);
