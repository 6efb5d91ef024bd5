/*
 * Walks JSON text by byte offset, each step handing the next the offset just past what it took.
 * objectMembers and arrayElements drive the walk: they skip white space, measure a value with
 * skipValue and go on at the comma or closing bracket. Only keys are decoded, through stringAt;
 * values are recorded as offsets, which mean something only with the very text that was scanned.
 * Values are delimited rather than checked for grammar, so callers should validate the text first.
 * A missing piece gives nullopt, never a partial list.
 */
#include "util/json_scan.hpp"

#include <cstring>

#include "util/text.hpp"

namespace pravik::json {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::size_t skipSpace(std::string_view s, std::size_t i) {
    while (i < s.size() && isSpace(s[i])) ++i;
    return i;
}

// One past the closing quote of the string whose opening quote is at `at`.
// The quotes are found with memchr: the bytes of a plan are mostly text.
std::optional<std::size_t> stringEnd(std::string_view s, std::size_t at) {
    const char* p = s.data();
    std::size_t i = at + 1;
    for (;;) {
        if (i >= s.size()) return std::nullopt;
        const void* q = std::memchr(p + i, '"', s.size() - i);
        if (!q) return std::nullopt;
        std::size_t end = static_cast<std::size_t>(static_cast<const char*>(q) - p);
        // A quote closes the string only if an even number of backslashes stands right before it,
        // since those pair up as escaped backslashes. In "a\\" the two backslashes pair and the
        // quote closes; in "a\"b" the single one escapes the quote and the search goes on. The
        // count stops at the first byte of the content, so it never passes the opening quote.
        std::size_t k = end;
        while (k > at + 1 && p[k - 1] == '\\') --k;
        if ((end - k) % 2 == 0) return end + 1;
        i = end + 1;
    }
}

// Appends one code point in one to four bytes: U+20AC gives E2 82 AC. Surrogates would come out as
// invalid UTF-8, so stringAt replaces lone ones before calling.
void putUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

int unitAt(std::string_view s, std::size_t p) {
    if (p + 6 > s.size() || s[p] != '\\' || s[p + 1] != 'u') return -1;
    int u = 0;
    for (std::size_t i = p + 2; i < p + 6; ++i) {
        int h = text::hexValue(s[i]);
        if (h < 0) return -1;
        u = u * 16 + h;
    }
    return u;
}

}  // namespace

std::size_t afterSpace(std::string_view text, std::size_t at) {
    return skipSpace(text, at);
}

// With no value in the text the result is its size, which skipValue answers with nullopt.
std::size_t valueStart(std::string_view text) {
    std::size_t i = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    return skipSpace(text, i);
}

std::optional<std::size_t> skipValue(std::string_view s, std::size_t at) {
    if (at >= s.size()) return std::nullopt;
    char c = s[at];
    if (c == '"') return stringEnd(s, at);
    if (c != '{' && c != '[') {
        // A number or a literal: up to the next separator.
        std::size_t i = at;
        while (i < s.size() && !isSpace(s[i]) && s[i] != ',' && s[i] != ']' && s[i] != '}' &&
               s[i] != ':')
            ++i;
        // An empty run means a separator stands where a value should, as after the comma in [1,].
        if (i == at) return std::nullopt;
        return i;
    }
    // One counter serves both kinds of bracket, which is enough in valid JSON, where they nest
    // properly. For [1,{"a":2}] it goes 1, 2, 1, 0 and the scan ends just past the last bracket.
    std::size_t depth = 0;
    for (std::size_t i = at; i < s.size();) {
        switch (s[i]) {
            case '"': {
                // Strings are jumped over whole, so a bracket inside one does not change the
                // depth. The continue avoids the ++i below, as `i` is already past the closing
                // quote.
                auto e = stringEnd(s, i);
                if (!e) return std::nullopt;
                i = *e;
                continue;
            }
            case '{':
            case '[':
                ++depth;
                break;
            case '}':
            case ']':
                if (--depth == 0) return i + 1;
                break;
            default:
                break;
        }
        ++i;
    }
    return std::nullopt;
}

std::optional<std::string> stringAt(std::string_view s, std::size_t at, std::size_t* endOut) {
    if (at >= s.size() || s[at] != '"') return std::nullopt;
    auto end = stringEnd(s, at);
    if (!end) return std::nullopt;
    // Set before decoding, so it is written even when a bad escape then makes the result nullopt.
    if (endOut) *endOut = *end;
    std::string out;
    std::size_t last = *end - 1;
    for (std::size_t i = at + 1; i < last;) {
        char c = s[i];
        if (c != '\\') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 >= last) return std::nullopt;
        char e = s[i + 1];
        if (e == 'u') {
            int u = unitAt(s, i);
            if (u < 0) return std::nullopt;
            i += 6;
            char32_t cp = static_cast<char32_t>(u);
            if (u >= 0xD800 && u <= 0xDBFF) {
                int lo = unitAt(s, i);
                if (lo >= 0xDC00 && lo <= 0xDFFF) {
                    cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) +
                         (static_cast<char32_t>(lo) - 0xDC00);
                    i += 6;
                } else {
                    cp = 0xFFFD;
                }
            } else if (u >= 0xDC00 && u <= 0xDFFF) {
                cp = 0xFFFD;
            }
            putUtf8(out, cp);
            continue;
        }
        switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            default: return std::nullopt;
        }
        i += 2;
    }
    return out;
}

std::optional<std::vector<MemberSpan>> objectMembers(std::string_view s, std::size_t at,
                                                     std::size_t* end) {
    if (at >= s.size() || s[at] != '{') return std::nullopt;
    std::vector<MemberSpan> out;
    std::size_t i = skipSpace(s, at + 1);
    // The empty object is settled here because the loop demands a key on each pass, which also
    // makes a comma before the closing brace fail.
    if (i < s.size() && s[i] == '}') {
        if (end) *end = i + 1;
        return out;
    }
    for (;;) {
        MemberSpan m;
        std::size_t keyEnd = 0;
        auto key = stringAt(s, i, &keyEnd);
        if (!key) return std::nullopt;
        m.key = std::move(*key);
        m.name = {i, keyEnd};
        i = skipSpace(s, keyEnd);
        if (i >= s.size() || s[i] != ':') return std::nullopt;
        i = skipSpace(s, i + 1);
        auto ve = skipValue(s, i);
        if (!ve) return std::nullopt;
        m.value = {i, *ve};
        // Repeated keys are all kept, in text order; lastMember picks among them.
        out.push_back(std::move(m));
        i = skipSpace(s, *ve);
        if (i >= s.size()) return std::nullopt;
        if (s[i] == '}') {
            if (end) *end = i + 1;
            return out;
        }
        if (s[i] != ',') return std::nullopt;
        i = skipSpace(s, i + 1);
    }
}

std::optional<std::vector<Span>> arrayElements(std::string_view s, std::size_t at) {
    if (at >= s.size() || s[at] != '[') return std::nullopt;
    std::vector<Span> out;
    std::size_t i = skipSpace(s, at + 1);
    if (i < s.size() && s[i] == ']') return out;
    for (;;) {
        auto ve = skipValue(s, i);
        if (!ve) return std::nullopt;
        out.push_back({i, *ve});
        i = skipSpace(s, *ve);
        if (i >= s.size()) return std::nullopt;
        if (s[i] == ']') return out;
        if (s[i] != ',') return std::nullopt;
        i = skipSpace(s, i + 1);
    }
}

const MemberSpan* lastMember(const std::vector<MemberSpan>& members, std::string_view key) {
    for (auto it = members.rbegin(); it != members.rend(); ++it)
        if (it->key == key) return &*it;
    return nullptr;
}

}  // namespace pravik::json
