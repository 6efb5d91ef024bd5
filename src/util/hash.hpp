// Hashes of stored bytes: a fast one that tells one version of a file from
// another, and a strong one that names a stored piece by its content.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace pravik::hash {

// XXH64 of the bytes with seed 0: several gigabytes a second, for telling
// versions of data.json apart. Not for anything an attacker chooses.
std::uint64_t fast64(std::string_view bytes);

// fast64 as 16 lower-case hexadecimal digits.
std::string fastHex(std::string_view bytes);

// SHA-256 of the bytes, from the system's cryptographic library (OpenSSL;
// on Windows, CNG).
std::array<unsigned char, 32> sha256(std::string_view bytes);

// The first 16 bytes of SHA-256 as 32 lower-case hexadecimal digits: the
// name of a piece of stored data that holds exactly these bytes.
std::string contentName(std::string_view bytes);

}  // namespace pravik::hash
