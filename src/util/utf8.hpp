// UTF-8 decoding and encoding of single code points, shared by the file-name
// cleaner and the XML escaper.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pravik::utf8 {

struct Decoded {
    char32_t cp = 0;
    std::size_t length = 0;  // 0: the byte at the position begins no valid sequence
};

// The valid sequence at `p` (shortest form, no surrogates, at most U+10FFFF).
inline Decoded decode(std::string_view s, std::size_t p) {
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = at(p);
    if (c < 0x80) return {c, 1};
    std::size_t len = 0;
    char32_t cp = 0, least = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2, cp = c & 0x1Fu, least = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3, cp = c & 0x0Fu, least = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4, cp = c & 0x07u, least = 0x10000;
    } else {
        return {};
    }
    if (s.size() - p < len) return {};
    for (std::size_t i = 1; i < len; ++i) {
        if ((at(p + i) & 0xC0) != 0x80) return {};
        cp = cp << 6 | (at(p + i) & 0x3Fu);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {};
    return {cp, len};
}

inline void encode(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace pravik::utf8
