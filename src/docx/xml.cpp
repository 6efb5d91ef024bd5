// XML text escaping and number formatting.
#include "docx/xml.hpp"

#include <array>
#include <charconv>

namespace pravik::docx {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// What each ASCII byte needs: 0 copy, 1 reference (see `reference`), 2 not
// allowed in XML. Bytes from 0x80 go through the UTF-8 check.
constexpr std::array<unsigned char, 128> kAscii = [] {
    std::array<unsigned char, 128> t{};
    for (int c = 0; c < 0x20; ++c) t[c] = 2;
    for (char c : {'&', '<', '>', '"', '\'', '\t', '\n', '\r'})
        t[static_cast<unsigned char>(c)] = 1;
    return t;
}();

std::string_view reference(char c) {
    switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '"':
            return "&#34;";
        case '\'':
            return "&#39;";
        case '\t':
            return "&#x9;";
        case '\n':
            return "&#xA;";
        default:
            return "&#xD;";
    }
}

bool continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The valid UTF-8 sequence starting at `p` (lead byte 0x80 or above): its
// length, 0 when the byte is not part of one, and whether XML allows the
// character it encodes.
struct Sequence {
    std::size_t length;
    bool allowed;
};

Sequence utf8Sequence(std::string_view s, std::size_t p) {
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = at(p);
    const std::size_t left = s.size() - p;
    std::size_t len = 0;
    unsigned cp = 0, least = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2, cp = c & 0x1Fu, least = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3, cp = c & 0x0Fu, least = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4, cp = c & 0x07u, least = 0x10000;
    } else {
        return {0, false};
    }
    if (left < len) return {0, false};
    for (std::size_t i = 1; i < len; ++i) {
        if (!continuation(at(p + i))) return {0, false};
        cp = cp << 6 | (at(p + i) & 0x3Fu);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0, false};
    return {len, cp != 0xFFFE && cp != 0xFFFF};
}

}  // namespace

void xmlText(std::string& out, std::string_view text) {
    std::size_t copied = 0;  // start of the stretch not yet appended
    std::size_t p = 0;
    while (p < text.size()) {
        auto c = static_cast<unsigned char>(text[p]);
        if (c < 0x80 && kAscii[c] == 0) {
            ++p;
            continue;
        }
        // A bad byte is replaced alone; a whole character XML does not allow
        // is replaced once.
        std::size_t skip = 1;
        if (c >= 0x80) {
            const Sequence seq = utf8Sequence(text, p);
            if (seq.length > 0 && seq.allowed) {
                p += seq.length;
                continue;
            }
            if (seq.length > 0) skip = seq.length;
        }
        out.append(text.substr(copied, p - copied));
        if (c < 0x80 && kAscii[c] == 1) {
            out.append(reference(text[p]));
        } else {
            out.append(kReplacement);
        }
        p += skip;
        copied = p;
    }
    out.append(text.substr(copied));
}

std::string xmlText(std::string_view text) {
    std::string out;
    xmlText(out, text);
    return out;
}

void appendInt(std::string& out, std::int64_t n) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
    out.append(buf, end);
}

}  // namespace pravik::docx
