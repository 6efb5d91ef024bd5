// Secure random identifiers (lowercase hexadecimal of random bytes) and the
// comparison of secrets, on the system's cryptographic source.
#pragma once
#include <string>
#include <string_view>

namespace pravik {
std::string randomHex(size_t bytes);  // 2*bytes characters, high half first
std::string newToken();               // 24 bytes: the session token
std::string newID();                  // 10 bytes: a print job id

// Whether a given secret equals the expected one, in a time that depends on
// their lengths only, not on where they differ.
bool sameSecret(std::string_view given, std::string_view expected);
}  // namespace pravik
