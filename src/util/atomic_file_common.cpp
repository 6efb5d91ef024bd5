// The parts of the file writer that every system shares.
#include "util/atomic_file.hpp"
#include "util/text.hpp"

namespace pravik::files {

using detail::kTempEnd;
using detail::kTempHexDigits;

bool isTempName(std::string_view name) {
    // A name of exactly 21 bytes would be all suffix with nothing before it, so the shortest match
    // has 22; the size check also keeps the subtraction below from wrapping.
    if (name.size() <= kTempSuffixBytes || !name.ends_with(kTempEnd)) return false;
    std::string_view hex = name.substr(name.size() - kTempSuffixBytes, kTempSuffixBytes);
    if (hex[0] != '.') return false;
    // Capital hex digits are refused too, since 'A' lowers to 'a' and differs.
    for (char c : hex.substr(1, kTempHexDigits))
        if (text::hexValue(c) < 0 || text::lowerAscii(c) != c) return false;
    return true;
}

std::optional<std::string> readFile(const fs::path& path) {
    std::string text;
    // An empty file still gives an empty string; only a failed read gives nullopt.
    if (!appendFile(path, text)) return std::nullopt;
    return text;
}

}  // namespace pravik::files
