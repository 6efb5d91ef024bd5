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
    for (char c : {'&', '<', '>', '"', '\'', '\t', '\n', '\r'}) t[static_cast<unsigned char>(c)] = 1;
    return t;
}();

std::string_view reference(char c) {
    switch (c) {
        case '&': return "&amp;";
        case '<': return "&lt;";
        case '>': return "&gt;";
        case '"': return "&#34;";
        case '\'': return "&#39;";
        case '\t': return "&#x9;";
        case '\n': return "&#xA;";
        default: return "&#xD;";
    }
}

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the valid UTF-8 sequence of an allowed character at `p`
// (lead byte 0x80 or above), or 0 when the byte is not part of one.
std::size_t validSequence(std::string_view s, std::size_t p) {
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char c = at(p);
    std::size_t left = s.size() - p;
    if (c >= 0xC2 && c <= 0xDF) {
        return left >= 2 && continuation(at(p + 1)) ? 2 : 0;
    }
    if (c >= 0xE0 && c <= 0xEF) {
        if (left < 3 || !continuation(at(p + 1)) || !continuation(at(p + 2))) return 0;
        unsigned cp = (c & 0x0Fu) << 12 | (at(p + 1) & 0x3Fu) << 6 | (at(p + 2) & 0x3Fu);
        if (cp < 0x800) return 0;                    // overlong
        if (cp >= 0xD800 && cp <= 0xDFFF) return 0;  // surrogate
        if (cp == 0xFFFE || cp == 0xFFFF) return 0;  // not allowed in XML
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (left < 4 || !continuation(at(p + 1)) || !continuation(at(p + 2)) ||
            !continuation(at(p + 3)))
            return 0;
        unsigned cp = (c & 0x07u) << 18 | (at(p + 1) & 0x3Fu) << 12 | (at(p + 2) & 0x3Fu) << 6 |
                      (at(p + 3) & 0x3Fu);
        if (cp < 0x10000 || cp > 0x10FFFF) return 0;
        return 4;
    }
    return 0;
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
        std::size_t len = c < 0x80 ? 0 : validSequence(text, p);
        if (len > 0) {
            p += len;
            continue;
        }
        out.append(text.substr(copied, p - copied));
        if (c < 0x80 && kAscii[c] == 1) {
            out.append(reference(text[p]));
        } else {
            out.append(kReplacement);
        }
        ++p;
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
