// FillUrlTemplate with any template and any user, password, domain and address, in the
// request-line buffer of exactly its size; and the whole request with a host name. The round
// trip: percent-decoding the filled-in user and password gives them back.
#include <memory>

#include "fuzz_support.h"
#include "service/engine/update_request.h"

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Undoes PercentEncode; false for anything it would not have written.
bool PercentDecode(const std::string& text, std::string* out) {
    out->clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out->push_back(text[i]);
            continue;
        }
        if (i + 2 >= text.size() || HexValue(text[i + 1]) < 0 || HexValue(text[i + 2]) < 0)
            return false;
        out->push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
        i += 2;
    }
    return true;
}

size_t EncodedLength(const std::string& text) {
    char none[1];
    return PercentEncode(text.c_str(), none, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> t = SplitTexts(data, size, 5);
    const std::string& templ = t[0];
    const std::string& user = t[1];
    const std::string& password = t[2];
    const std::string& domain = t[3];
    const std::string& address = t[4];

    std::unique_ptr<char[]> request(new char[kRequestLineLimit]);
    const size_t cut = templ.size() < kRequestLineLimit - 1 ? templ.size() : kRequestLineLimit - 1;
    std::memcpy(request.get(), templ.data(), cut);
    request[cut] = '\0';
    const size_t length = FillUrlTemplate(request.get(), user.c_str(), password.c_str(),
                                          domain.c_str(), address.c_str());
    FUZZ_CHECK(length < kRequestLineLimit && length == std::strlen(request.get()));

    // Round trip through a template whose fields can be found again.
    std::strcpy(request.get(), "u=<user>&p=<pass>");
    FillUrlTemplate(request.get(), user.c_str(), password.c_str(), nullptr, nullptr);
    const std::string filled = request.get();
    const size_t amp = filled.find("&p=");
    FUZZ_CHECK(filled.compare(0, 2, "u=") == 0 && amp != std::string::npos);
    const std::string userField = filled.substr(2, amp - 2);
    const std::string passwordField = filled.substr(amp + 3);
    std::string decoded;
    if (userField != "<user>") {
        FUZZ_CHECK(PercentDecode(userField, &decoded) && decoded == user);
    } else {
        // Left in place only when the encoding would make the line too long.
        FUZZ_CHECK(!user.empty() && 17 - 6 + EncodedLength(user) >= kRequestLineLimit);
    }
    if (passwordField != "<pass>") {
        FUZZ_CHECK(PercentDecode(passwordField, &decoded) && decoded == password);
    } else {
        FUZZ_CHECK(!password.empty() &&
                   filled.size() - 6 + EncodedLength(password) >= kRequestLineLimit);
    }

    // The whole request always ends with its headers, for a host of up to 255 characters.
    std::unique_ptr<char[]> whole(new char[kRequestSize]);
    const std::string host = domain.substr(0, 255);
    const size_t n =
        BuildUpdateRequest(whole.get(), kRequestSize, host.c_str(), templ.c_str(), user.c_str(),
                           password.c_str(), domain.c_str(), address.c_str());
    FUZZ_CHECK(n < kRequestSize && n == std::strlen(whole.get()));
    FUZZ_CHECK(n >= 4 && std::strcmp(whole.get() + n - 4, "\r\n\r\n") == 0);
    return 0;
}
