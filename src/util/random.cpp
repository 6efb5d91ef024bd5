// Random ids from OpenSSL's secure source.
#include "util/random.hpp"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <cstdlib>
#include <iostream>
#include <vector>

#include "util/text.hpp"

namespace pravik {

std::string randomHex(size_t bytes) {
    std::vector<unsigned char> buf(bytes);
    if (RAND_bytes(buf.data(), static_cast<int>(bytes)) != 1) {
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
    return given.size() == expected.size() &&
           CRYPTO_memcmp(given.data(), expected.data(), expected.size()) == 0;
}

}  // namespace pravik
