// Secure random identifiers: lowercase hexadecimal of random bytes.
#pragma once
#include <string>

namespace pravik {
std::string randomHex(size_t bytes);   // 2*bytes characters, high half first
std::string newToken();                 // 24 bytes: the session token
std::string newID();                    // 10 bytes: a print job id
}  // namespace pravik
