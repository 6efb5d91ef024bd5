// Random ids from the system's preferred secure source, BCryptGenRandom.
#include <windows.h>
// after windows.h, which it needs
#include <bcrypt.h>

#include <cstdlib>
#include <iostream>
#include <vector>

#include "util/random.hpp"
#include "util/text.hpp"

namespace pravik {

std::string randomHex(size_t bytes) {
    std::vector<unsigned char> buf(bytes);
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, buf.data(), static_cast<ULONG>(bytes),
                                        BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
        // Without a secure source no token can be trusted: the program cannot run.
        std::cerr << "secure random source unavailable" << std::endl;
        std::abort();
    }
    return text::hexLower(buf.data(), buf.size());
}

std::string newToken() {
    return randomHex(24);
}
std::string newID() {
    return randomHex(10);
}

bool sameSecret(std::string_view given, std::string_view expected) {
    if (given.size() != expected.size()) return false;
    // Every byte is looked at, wherever the first difference lies.
    volatile unsigned char diff = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        diff = diff | static_cast<unsigned char>(given[i] ^ expected[i]);
    return diff == 0;
}

}  // namespace pravik
