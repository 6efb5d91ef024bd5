// libFuzzer harness for the Word writer: any bytes as a document model go
// through decoding and the whole package; the escaper's output is checked
// against the rules of XML text on the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "docx/docx.hpp"
#include "docx/xml.hpp"

namespace {

// True when `s` is UTF-8 holding only characters XML allows, and no markup
// character outside a reference.
bool safeXmlText(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if (c < 0x20 || c == '<' || c == '>' || c == '"' || c == '\'') return false;
            ++i;
            continue;
        }
        std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
        if (len == 0 || i + len > s.size()) return false;
        std::uint32_t cp = c & (0x7F >> len);
        for (std::size_t k = 1; k < len; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = cp << 6 | (d & 0x3F);
        }
        const std::uint32_t least = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE ||
            cp == 0xFFFF)
            return false;
        i += len;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (!safeXmlText(pravik::docx::xmlText(input))) std::abort();
    auto bytes = pravik::docx::buildFromJSON(input);
    if (bytes && !bytes->starts_with("PK\x03\x04")) std::abort();
    return 0;
}
