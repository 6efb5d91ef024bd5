/*
 * Turns bytes into padded Base64, three bytes to four characters, with a tail of one or two bytes
 * handled after the loop.
 */
#include "util/base64.hpp"

namespace pravik {

std::string base64Encode(std::string_view in) {
    static constexpr char t[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((in.size() + 2) / 3 * 4);
    size_t i = 0;
    // Without the cast, a byte from 0x80 up could be a negative char whose sign bits spoil the
    // shifted value.
    auto b = [&](size_t k) { return static_cast<unsigned char>(in[k]); };
    for (; i + 2 < in.size(); i += 3) {
        unsigned v = (b(i) << 16) | (b(i + 1) << 8) | b(i + 2);
        out += t[v >> 18];
        out += t[(v >> 12) & 63];
        out += t[(v >> 6) & 63];
        out += t[v & 63];
    }
    // One byte left: 0x4D gives v = 0x4D0000, indexes 19 and 16, so "TQ==".
    if (i + 1 == in.size()) {
        unsigned v = b(i) << 16;
        out += t[v >> 18];
        out += t[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == in.size()) {
        unsigned v = (b(i) << 16) | (b(i + 1) << 8);
        out += t[v >> 18];
        out += t[(v >> 12) & 63];
        out += t[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

}  // namespace pravik
