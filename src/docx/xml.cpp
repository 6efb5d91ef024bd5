// XML text escaping and number formatting.
#include "docx/xml.hpp"

#include <array>
#include <charconv>

#include "util/utf8.hpp"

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
            const utf8::Decoded seq = utf8::decode(text, p);
            if (seq.length > 0 && seq.cp != 0xFFFE && seq.cp != 0xFFFF) {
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
