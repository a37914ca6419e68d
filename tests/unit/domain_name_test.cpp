/*
 * Tests the Punycode encoder and decoder on single labels, the conversion of whole names between
 * the "xn--" form and the display form, and the blank remover and syntax check for domain names.
 * The helpers run each call into a 256-byte buffer and turn the functions' failure result, a
 * length of 0, into "<fail>", so that rows compare plain strings. ConvertDomainName is also
 * checked to leave its output untouched when it fails and to return the length it wrote.
 */
#include "gui/data/domain_name.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The default capacity of 255 keeps one byte of the buffer spare; the result is taken by the
// returned length, not by a terminator.
std::string Encode(const std::string& label, size_t capacity = 255) {
    char out[256];
    const size_t n = PunycodeEncode(label.data(), label.size(), out, capacity);
    return n == 0 ? "<fail>" : std::string(out, n);
}

std::string Decode(const std::string& text, size_t capacity = 255) {
    char out[256];
    const size_t n = PunycodeDecode(text.data(), text.size(), out, capacity);
    return n == 0 ? "<fail>" : std::string(out, n);
}

std::string Convert(const std::string& name, NameForm form) {
    char out[256];
    // Pre-filled so that a failing row shows whether anything was written: "<fail> unchanged"
    // means the output was left alone.
    std::strcpy(out, "unchanged");
    const size_t n = ConvertDomainName(name.c_str(), out, sizeof(out), form);
    if (n == 0) return std::string("<fail> ") + out;
    // On success the count must equal the string length, so the output is NUL-terminated and the
    // count leaves the terminator out.
    EXPECT_EQ(n, std::strlen(out));
    return out;
}

TEST(Punycode, KnownLabels) {
    struct Row {
        std::string label;
        std::string encoded;
    };
    const std::vector<Row> rows = {
        {"\xFC", "tda"},               // u-umlaut alone: no "-" without basic code points
        {"m\xFCnchen", "mnchen-3ya"},  // muenchen
        {"b\xFC"
         "cher",
         "bcher-kva"},  // buecher
        {"B\xFC"
         "cher",
         "Bcher-kva"},  // the encoder itself keeps letter case
        {"stra\xDF"
         "e",
         "strae-oqa"},                 // strasse
        {"\xE4\xF6\xFC", "4ca0bs"},    // three umlauts
        {"m\xDCnchen", "mnchen-psa"},  // capital U-umlaut as typed
        {"abc", "abc-"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.encoded);
        EXPECT_EQ(Encode(row.label), row.encoded);
        // Each encoded label decodes back to its label, so each row checks both directions; "abc-"
        // shows that a label of basic code points alone still gets the trailing hyphen.
        EXPECT_EQ(Decode(row.encoded), row.label == "abc" ? "abc" : row.label);
    }
}

TEST(Punycode, EveryCodePage1252CharacterComesBack) {
    for (int byte = 1; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        // The byte sits between basic letters, and the label ends with a byte above 127, so every
        // label has at least one code point to encode.
        const std::string label = std::string("a") + static_cast<char>(byte) + "z\xFC";
        EXPECT_EQ(Decode(Encode(label)), label);
    }
}

TEST(Punycode, Failures) {
    EXPECT_EQ(Encode(std::string(256, 'a')), "<fail>");
    // With capacity 255, 254 letters plus the hyphen make exactly 255 and fit; 255 letters plus
    // the hyphen make 256 and fail.
    EXPECT_EQ(Encode(std::string(254, 'a'), 255), std::string(254, 'a') + "-");
    EXPECT_EQ(Encode(std::string(255, 'a'), 255), "<fail>") << "no room for the hyphen";
    // The four basic letters plus the hyphen already take the whole capacity of 5, which leaves no
    // room for a digit.
    EXPECT_EQ(Encode("abcd\xFC", 5), "<fail>") << "too small for the basic code points";
    EXPECT_EQ(Encode("\xFC\xFC\xFC\xFC", 2), "<fail>") << "too small for the digits";
    EXPECT_EQ(Decode(std::string(256, 'a')), "<fail>");
    EXPECT_EQ(Decode("mnchen-3y!"), "<fail>") << "not a digit";
    EXPECT_EQ(Decode("mnchen-3"), "<fail>") << "ends inside a number";
    EXPECT_EQ(Decode("\xFC-tda"), "<fail>") << "basic part above 127";
    EXPECT_EQ(Decode("x-v10i"), "<fail>") << "code point above FFFF";
    EXPECT_EQ(Decode("99999999999"), "<fail>") << "overflow";
    EXPECT_EQ(Decode("mnchen-3ya", 6), "<fail>") << "output capacity";
    // Digits are read without regard to case, and the basic part keeps its capitals.
    EXPECT_EQ(Decode("MNCHEN-3YA"), "M\xFCNCHEN") << "digits in capitals";
    // A code point outside the code page decodes to "?" and does not fail the label.
    EXPECT_EQ(Decode("mxa"), "?") << "a character the code page lacks";
}

TEST(ConvertDomainName, BothDirections) {
    const std::string longLabel(63, 'a');
    // Three labels of 63, one of 60 and "de" with four dots give 189 + 60 + 2 + 4 = 255, the
    // longest name accepted; one more character fails.
    const std::string name255 =
        longLabel + "." + longLabel + "." + longLabel + "." + std::string(60, 'b') + ".de";
    ASSERT_EQ(name255.size(), 255u);
    struct Row {
        const char* name;
        std::string in;
        NameForm form;
        std::string out;
    };
    // The rows also set the dot limit, nine dots pass and ten fail, and show that a name of 254
    // input characters still fails once its labels are encoded, because only the converted length
    // counts against 255.
    const std::vector<Row> rows = {
        {"plain names stay", "www.Example-1.com", NameForm::kAscii, "www.Example-1.com"},
        {"other characters stay", "a_b.\xE9t\xE9.de", NameForm::kAscii, "a_b.\xE9t\xE9.de"},
        {"a capital umlaut is folded",
         "\xDC"
         "ber.de",
         NameForm::kAscii, "xn--ber-goa.de"},
        {"the whole label is folded", "M\xDCNCHEN.De", NameForm::kAscii, "xn--mnchen-3ya.De"},
        {"only letters", "\xE4\xF6\xFC.example.org", NameForm::kAscii, "xn--4ca0bs.example.org"},
        {"empty labels kept", "a..b", NameForm::kAscii, "a..b"},
        {"a leading empty label leaves no dot", ".a", NameForm::kAscii, "a"},
        {"only empty labels", "..", NameForm::kAscii, "<fail> unchanged"},
        {"nine dots", "a.b.c.d.e.f.g.h.i.j", NameForm::kAscii, "a.b.c.d.e.f.g.h.i.j"},
        {"ten dots", "a.b.c.d.e.f.g.h.i.j.k", NameForm::kAscii, "<fail> unchanged"},
        {"255 characters", name255, NameForm::kAscii, name255},
        {"256 characters", name255 + "e", NameForm::kAscii, "<fail> unchanged"},
        {"empty", "", NameForm::kAscii, "<fail> unchanged"},
        {"converted form too long", std::string(50, '\xE4') + "." + std::string(200, 'a') + ".de",
         NameForm::kAscii, "<fail> unchanged"},
        {"to display form", "xn--mnchen-3ya.example.de", NameForm::kDisplay,
         "m\xFCnchen.example.de"},
        {"prefix in capitals", "XN--bcher-kva.de", NameForm::kDisplay,
         "b\xFC"
         "cher.de"},
        {"bad punycode fails the whole name", "xn--mnchen-3y!.de", NameForm::kDisplay,
         "<fail> unchanged"},
        {"no prefix stays", "xn-a.de", NameForm::kDisplay, "xn-a.de"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Convert(row.in, row.form), row.out);
    }
}

TEST(ConvertDomainName, OutputMayBeTheInput) {
    char name[256] = "m\xFCnchen.de";
    // In place: 17 is the length of "xn--mnchen-3ya.de", and 10 that of the display form, whose
    // umlaut is one byte.
    EXPECT_EQ(ConvertDomainName(name, name, sizeof(name), NameForm::kAscii), 17u);
    EXPECT_STREQ(name, "xn--mnchen-3ya.de");
    EXPECT_EQ(ConvertDomainName(name, name, sizeof(name), NameForm::kDisplay), 10u);
    EXPECT_STREQ(name, "m\xFCnchen.de");
}

TEST(DomainName, RemoveBlanks) {
    std::string text = " a b\tc\r\nd  ";
    // Spaces, TABs, CR and LF go anywhere in the text, not only at its ends.
    RemoveBlanks(&text);
    EXPECT_EQ(text, "abcd");
}

TEST(DomainName, Check) {
    const std::string l63(63, 'a');
    struct Row {
        std::string name;
        bool valid;
    };
    // The rows fix the limits: at least one dot and at most nine, at most 255 characters, a first
    // label of at most 63 characters (a last label of 64 passes), a last label of two or more
    // letters only, ASCII letters, digits and hyphens, no hyphen at a label's edge, and a double
    // hyphen only after a lowercase "xn".
    const std::vector<Row> rows = {
        {"example.org", true},
        {"sub.home-1.example.org", true},
        {"xn--mnchen-3ya.de", true},
        {"xn--ab.example.org", true},
        {l63 + ".de", true},
        {"example." + std::string(64, 'z'), true},
        {"a.b.c.d.e.f.g.h.i.jk", true},
        {"", false},
        {"example", false},
        {"a.b.c.d.e.f.g.h.i.j.kl", false},
        {l63 + "a.de", false},
        {"example.d", false},
        {"example.d1", false},
        {"example.d-e", false},
        {"-example.org", false},
        {"example-.org", false},
        {"ab--c.org", false},
        {"XN--ab.org", false},
        {"example.org.", false},
        {".example.org", false},
        {"exa mple.org", false},
        {"ex_ample.org", false},
        {"m\xFCnchen.de", false},
        {std::string(250, 'a') + ".abcde", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(IsValidDomainName(row.name), row.valid);
    }
}

}  // namespace
