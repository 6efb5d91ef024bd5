// SHA-256 through OpenSSL.
#include <openssl/evp.h>

#include <cstdlib>
#include <iostream>

#include "util/hash.hpp"

namespace pravik::hash {

std::array<unsigned char, 32> sha256(std::string_view bytes) {
    std::array<unsigned char, 32> md{};
    unsigned int n = 0;
    if (!EVP_Digest(bytes.data(), bytes.size(), md.data(), &n, EVP_sha256(), nullptr) ||
        n != md.size()) {
        // Pieces named by a wrong digest would be mixed up: the program cannot go on.
        std::cerr << "SHA-256 unavailable" << std::endl;
        std::abort();
    }
    return md;
}

}  // namespace pravik::hash
