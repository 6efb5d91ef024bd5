/*
 * Computes XXH64 and writes hashes as hexadecimal text. fast64() runs input of 32 bytes or more
 * through four lanes and folds them into one value, then takes the rest in steps of 8, 4 and 1
 * bytes before a final mix. fastHex() prints that number, while contentName() starts from sha256()
 * instead.
 */
#include "util/hash.hpp"


#include <bit>
#include <cstring>

#include "util/text.hpp"

namespace pravik::hash {

namespace {

// These constants belong to XXH64; changing one changes the hashes.
constexpr std::uint64_t kP1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t kP2 = 0xC2B2AE3D27D4EB4FULL;
constexpr std::uint64_t kP3 = 0x165667B19E3779F9ULL;
constexpr std::uint64_t kP4 = 0x85EBCA77C2B2AE63ULL;
constexpr std::uint64_t kP5 = 0x27D4EB2F165667C5ULL;

// Little-endian reads, as the algorithm defines them.
std::uint64_t read64(const unsigned char* p) {
    std::uint64_t v;
    // Copied with memcpy because p may not be aligned for a 64-bit read.
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}
std::uint32_t read32(const unsigned char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    return v;
}

std::uint64_t round(std::uint64_t acc, std::uint64_t in) {
    acc += in * kP2;
    acc = std::rotl(acc, 31);
    return acc * kP1;
}
std::uint64_t merge(std::uint64_t acc, std::uint64_t v) {
    acc ^= round(0, v);
    return acc * kP1 + kP4;
}

}  // namespace

std::uint64_t fast64(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* end = p + bytes.size();
    std::uint64_t h;
    if (bytes.size() >= 32) {
        std::uint64_t v1 = kP1 + kP2, v2 = kP2, v3 = 0, v4 = 0 - kP1;
        // The size check keeps this pointer inside the input. With 70 bytes the loop runs at
        // offsets 0 and 32, then stops at 64, leaving 6 for the tail.
        const unsigned char* limit = end - 32;
        do {
            v1 = round(v1, read64(p));
            v2 = round(v2, read64(p + 8));
            v3 = round(v3, read64(p + 16));
            v4 = round(v4, read64(p + 24));
            p += 32;
        } while (p <= limit);
        h = std::rotl(v1, 1) + std::rotl(v2, 7) + std::rotl(v3, 12) + std::rotl(v4, 18);
        h = merge(merge(merge(merge(h, v1), v2), v3), v4);
    } else {
        h = kP5;
    }
    h += bytes.size();
    for (; p + 8 <= end; p += 8) {
        h ^= round(0, read64(p));
        h = std::rotl(h, 27) * kP1 + kP4;
    }
    // At most 7 bytes remain, so one 4-byte step is enough; 6 bytes take it and then two single
    // steps.
    if (p + 4 <= end) {
        h ^= static_cast<std::uint64_t>(read32(p)) * kP1;
        h = std::rotl(h, 23) * kP2 + kP3;
        p += 4;
    }
    for (; p < end; ++p) {
        h ^= *p * kP5;
        h = std::rotl(h, 11) * kP1;
    }
    h ^= h >> 33;
    h *= kP2;
    h ^= h >> 29;
    h *= kP3;
    h ^= h >> 32;
    return h;
}

std::string fastHex(std::string_view bytes) {
    std::uint64_t h = fast64(bytes);
    unsigned char b[8];
    // Highest byte first (shift 56, then 48, down to 0), so the digits read as the number does on
    // any machine.
    for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(h >> (56 - 8 * i));
    return text::hexLower(b, 8);
}

std::string contentName(std::string_view bytes) {
    auto md = sha256(bytes);
    return text::hexLower(md.data(), 16);
}

}  // namespace pravik::hash
