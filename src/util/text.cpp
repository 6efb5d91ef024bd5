/*
 * Byte-level text helpers that keep no state and do not depend on the locale for case or digits.
 * Case folding works on single ASCII bytes, while trimming decodes UTF-8 so that a white-space
 * character of several bytes is removed whole. envMilliseconds builds on envNumber, and trimSpace
 * on spaceAt and spaceBefore, whose 0 ends its loops.
 */
#include "util/text.hpp"

#include <cstdlib>

#include "util/utf8.hpp"

namespace pravik::text {

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lowerAscii(c);
    return out;
}

// Only `s` is folded, so a capital in `lower` never matches.
bool equalsLowerAscii(std::string_view s, std::string_view lower) {
    if (s.size() != lower.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (lowerAscii(s[i]) != lower[i]) return false;
    return true;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string hexLower(const unsigned char* bytes, std::size_t n) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 15]);
    }
    return out;
}

std::optional<long> envNumber(const char* name, Digits rule) {
    const char* env = std::getenv(name);
    if (!env || !*env) return std::nullopt;
    char* end = nullptr;
    long v = std::strtol(env, &end, 10);
    // strtol leaves `end` at the start when it found no digits, which tells "abc" from a real 0.
    if (end == env) return std::nullopt;
    if (rule == Digits::Whole && *end != 0) return std::nullopt;
    return v;
}

std::chrono::milliseconds envMilliseconds(const char* name, std::chrono::milliseconds fallback) {
    // "250ms" gives 250 ms; zero, a negative number or no number gives the fallback.
    auto v = envNumber(name, Digits::Leading);
    return v && *v > 0 ? std::chrono::milliseconds(*v) : fallback;
}

bool isUnicodeSpace(char32_t c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

std::size_t spaceAt(std::string_view s) {
    if (s.empty()) return 0;
    utf8::Decoded d = utf8::decode(s, 0);
    return d.length && isUnicodeSpace(d.cp) ? d.length : 0;
}

// Tries the last one, two, then three bytes, as no white-space character listed above is longer in
// UTF-8. The decoded length must equal `n`: in " ab" the last three bytes begin with a space, but
// its length 1 shows that it does not end the text.
std::size_t spaceBefore(std::string_view s) {
    for (std::size_t n = 1; n <= 3 && n <= s.size(); ++n)
        if (spaceAt(s.substr(s.size() - n)) == n) return n;
    return 0;
}

std::string_view trimSpace(std::string_view s) {
    while (std::size_t n = spaceAt(s)) s.remove_prefix(n);
    while (std::size_t n = spaceBefore(s)) s.remove_suffix(n);
    return s;
}

}  // namespace pravik::text
