#include "base/json_text.h"

#include <charconv>
#include <cstdio>

namespace srv::json_text {

void putNumber(std::string& out, double value) {
    char digits[64];
    out.append(digits,
               std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed).ptr);
}

void putNumber(std::string& out, qint64 value) {
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

void putPaise(std::string& out, qint64 paise) {
    // Made in a buffer and added at once: this is written for every amount
    // of a year's export.
    char text[32];
    char* end = text;
    // The magnitude as unsigned: the most negative amount has no positive twin.
    const quint64 magnitude = paise < 0 ? 0 - quint64(paise) : quint64(paise);
    if (paise < 0)
        *end++ = '-';
    end = std::to_chars(end, text + sizeof text, magnitude / 100).ptr;
    if (const unsigned cents = unsigned(magnitude % 100); cents != 0) {
        *end++ = '.';
        *end++ = char('0' + cents / 10);
        if (cents % 10 != 0)
            *end++ = char('0' + cents % 10);
    }
    out.append(text, size_t(end - text));
}

void putEscaped(std::string& out, std::string_view utf8) {
    // Runs of characters that need no escape are copied whole.
    size_t run = 0;
    for (size_t at = 0; at < utf8.size(); ++at) {
        const char c = utf8[at];
        const bool plain = c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 0x20;
        if (plain)
            continue;
        out.append(utf8.data() + run, at - run);
        run = at + 1;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x",
                          unsigned(static_cast<unsigned char>(c)));
            out += escaped;
        }
    }
    out.append(utf8.data() + run, utf8.size() - run);
}

void putString(std::string& out, std::string_view utf8) {
    out += '"';
    putEscaped(out, utf8);
    out += '"';
}

}  // namespace srv::json_text
