// Random ids from OpenSSL's secure source.
#include "util/random.hpp"

#include <openssl/rand.h>

#include <cstdlib>
#include <iostream>
#include <vector>

namespace pravik {

std::string randomHex(size_t bytes) {
    std::vector<unsigned char> buf(bytes);
    if (RAND_bytes(buf.data(), static_cast<int>(bytes)) != 1) {
        // Without a secure source no token can be trusted: the program cannot run.
        std::cerr << "secure random source unavailable" << std::endl;
        std::abort();
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes * 2);
    for (unsigned char b : buf) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

std::string newToken() {
    return randomHex(24);
}
std::string newID() {
    return randomHex(10);
}

}  // namespace pravik
