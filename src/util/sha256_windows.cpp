// SHA-256 through the system's CNG library.
#include <windows.h>
// after windows.h, which it needs
#include <bcrypt.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "util/hash.hpp"

namespace pravik::hash {

std::array<unsigned char, 32> sha256(std::string_view bytes) {
    std::array<unsigned char, 32> md{};
    BCRYPT_ALG_HANDLE alg = nullptr;
    BCRYPT_HASH_HANDLE h = nullptr;
    bool ok = BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) &&
              BCRYPT_SUCCESS(BCryptCreateHash(alg, &h, nullptr, 0, nullptr, 0, 0));
    // BCryptHashData takes at most 4 GiB a call.
    for (std::size_t at = 0; ok && at < bytes.size();) {
        ULONG n = static_cast<ULONG>(std::min<std::size_t>(bytes.size() - at, 1u << 30));
        ok = BCRYPT_SUCCESS(BCryptHashData(
            h, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data() + at)), n, 0));
        at += n;
    }
    ok = ok && BCRYPT_SUCCESS(BCryptFinishHash(h, md.data(), static_cast<ULONG>(md.size()), 0));
    if (h) BCryptDestroyHash(h);
    if (alg) BCryptCloseAlgorithmProvider(alg, 0);
    if (!ok) {
        // Pieces named by a wrong digest would be mixed up: the program cannot go on.
        std::cerr << "SHA-256 unavailable" << std::endl;
        std::abort();
    }
    return md;
}

}  // namespace pravik::hash
