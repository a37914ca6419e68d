// Domain names as the user types them and as prog.ini holds them: Punycode both ways, the
// whole-name conversion both ways and the editor's name check. Round trips: a label encodes
// and decodes back to itself; a name converted to ASCII and back to display form is the name
// with its German-letter labels in small letters (and without leading dots). Input: "name\0punycode
// text".
#include <memory>

#include "fuzz_support.h"
#include "gui/data/domain_name.h"
#include "gui/data/ini_store.h"

namespace {

bool HasAceLabel(const std::string& name) {
    size_t start = 0;
    for (;;) {
        if (name.size() - start >= 4 && (name[start] == 'x' || name[start] == 'X') &&
            (name[start + 1] == 'n' || name[start + 1] == 'N') && name[start + 2] == '-' &&
            name[start + 3] == '-')
            return true;
        const size_t dot = name.find('.', start);
        if (dot == std::string::npos) return false;
        start = dot + 1;
    }
}

bool IsTrigger(unsigned char c) {
    return c == 0xE4 || c == 0xC4 || c == 0xFC || c == 0xDC || c == 0xF6 || c == 0xD6 || c == 0xDF;
}

// The name with every label that holds a German letter folded to small letters.
std::string FoldTriggerLabels(const std::string& name) {
    std::string out;
    size_t start = 0;
    for (;;) {
        const size_t dot = name.find('.', start);
        std::string label = name.substr(start, dot == std::string::npos ? dot : dot - start);
        bool trigger = false;
        for (char c : label) trigger = trigger || IsTrigger(static_cast<unsigned char>(c));
        if (trigger)
            for (char& c : label) c = static_cast<char>(FoldCase(static_cast<unsigned char>(c)));
        out += label;
        if (dot == std::string::npos) return out;
        out += '.';
        start = dot + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> t = SplitTexts(data, size, 2);
    const std::string& name = t[0];
    const std::string& text = t[1];
    constexpr size_t kCapacity = kMaxDomainName;

    // Punycode of any text: a decoded label encodes to a text that decodes to it again.
    std::unique_ptr<char[]> label(new char[kCapacity + 1]);
    const size_t decoded = PunycodeDecode(text.data(), text.size(), label.get(), kCapacity);
    if (decoded != 0) {
        FUZZ_CHECK(decoded <= kCapacity && label[decoded] == '\0');
        const std::string plain(label.get(), decoded);
        std::unique_ptr<char[]> encoded(new char[kCapacity + 1]);
        const size_t n = PunycodeEncode(plain.data(), plain.size(), encoded.get(), kCapacity);
        if (n != 0 && plain.find('?') == std::string::npos) {
            const size_t again = PunycodeDecode(encoded.get(), n, label.get(), kCapacity);
            FUZZ_CHECK(again == plain.size() && plain == label.get());
        }
    }

    // Any label (the first text, cut below 256 characters) encodes and decodes back.
    const std::string raw = name.substr(0, 255);
    std::unique_ptr<char[]> encoded(new char[kCapacity + 1]);
    const size_t n = PunycodeEncode(raw.data(), raw.size(), encoded.get(), kCapacity);
    if (n != 0) {
        FUZZ_CHECK(n <= kCapacity && encoded[n] == '\0');
        const size_t back = PunycodeDecode(encoded.get(), n, label.get(), kCapacity);
        FUZZ_CHECK(back == raw.size() && std::memcmp(label.get(), raw.data(), back) == 0);
    }

    // The whole name, to ASCII and back, in buffers of exactly the capacity given.
    for (size_t capacity : {size_t{1}, size_t{16}, kCapacity + 1}) {
        std::unique_ptr<char[]> ascii(new char[capacity]);
        const size_t a = ConvertDomainName(name.c_str(), ascii.get(), capacity, NameForm::kAscii);
        std::unique_ptr<char[]> display(new char[capacity]);
        const size_t d =
            ConvertDomainName(name.c_str(), display.get(), capacity, NameForm::kDisplay);
        FUZZ_CHECK(a < capacity && d < capacity);
        if (a == 0) continue;
        FUZZ_CHECK(std::strlen(ascii.get()) == a);
        IsValidDomainName(ascii.get());
        if (!HasAceLabel(name)) {
            std::unique_ptr<char[]> back(new char[kCapacity + 1]);
            const size_t b =
                ConvertDomainName(ascii.get(), back.get(), kCapacity + 1, NameForm::kDisplay);
            // Leading empty labels leave no dot behind in either direction.
            const std::string folded = FoldTriggerLabels(name);
            FUZZ_CHECK(b != 0 && folded.substr(folded.find_first_not_of('.')) == back.get());
        }
    }

    // The editor's check: a valid name is plain ASCII that the conversion leaves alone.
    std::string typed = name;
    RemoveBlanks(&typed);
    FUZZ_CHECK(typed.find_first_of(" \t\r\n") == std::string::npos);
    if (IsValidDomainName(name)) {
        char same[kCapacity + 1];
        FUZZ_CHECK(ConvertDomainName(name.c_str(), same, sizeof(same), NameForm::kAscii) ==
                   name.size());
        FUZZ_CHECK(name == same);
    }
    return 0;
}
