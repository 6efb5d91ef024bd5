// Base64 decoding for the pictures' data URLs: standard alphabet, padded to a
// multiple of four characters.
#include <array>

#include "docx/writer.hpp"

namespace pravik::docx {
namespace {

// Built at compile time. Every byte outside the alphabet maps to -1, including '=' and line
// breaks.
constexpr std::array<signed char, 256> kValue = [] {
    std::array<signed char, 256> t{};
    t.fill(-1);
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i)
        t[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
    return t;
}();

}  // namespace

// Empty input succeeds with empty output. On false, `out` may hold the bytes decoded so far, so
// the caller must not use it.
bool decodeBase64(std::string_view in, std::string& out) {
    out.clear();
    if (in.size() % 4 != 0) return false;
    std::size_t pad = 0;
    if (!in.empty() && in.back() == '=') pad = in.size() >= 2 && in[in.size() - 2] == '=' ? 2 : 1;
    out.reserve(in.size() / 4 * 3);
    for (std::size_t i = 0; i < in.size(); i += 4) {
        const bool last = i + 4 == in.size();
        const std::size_t real = last ? 4 - pad : 4;  // characters that carry bits
        unsigned bits = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            unsigned v = 0;
            // Only the counted padding skips the lookup; an '=' anywhere else finds -1 and fails.
            if (k < real) {
                const int d = kValue[static_cast<unsigned char>(in[i + k])];
                if (d < 0) return false;
                v = static_cast<unsigned>(d);
            }
            bits = bits << 6 | v;
        }
        // Three real characters give two bytes and two give one: "TWE=" has the values 19, 22 and
        // 4 and decodes to "Ma".
        out.push_back(static_cast<char>(bits >> 16 & 0xFF));
        if (real >= 3) out.push_back(static_cast<char>(bits >> 8 & 0xFF));
        if (real == 4) out.push_back(static_cast<char>(bits & 0xFF));
    }
    return true;
}

}  // namespace pravik::docx
