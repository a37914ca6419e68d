// Texts of the Windows helpers of the end-to-end tests as JSON strings, for the Python side.
#pragma once

#include <cstdio>
#include <string>

// Quotes and backslashes escaped, control characters and the bytes above 0x7E as \u00XX (code
// page 1252 read as Latin-1); a null text is JSON's null.
inline std::string JsonText(const char* text) {
    if (text == nullptr) return "null";
    std::string out = "\"";
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p == '"' || *p == '\\') {
            out += '\\';
            out += static_cast<char>(*p);
        } else if (*p < 0x20 || *p >= 0x7F) {
            char esc[8];
            snprintf(esc, sizeof(esc), "\\u%04x", *p);
            out += esc;
        } else {
            out += static_cast<char>(*p);
        }
    }
    return out + "\"";
}

inline std::string JsonText(const std::string& text) { return JsonText(text.c_str()); }
