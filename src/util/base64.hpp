// Standard Base64 with padding.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace pravik {
std::string base64Encode(std::string_view bytes);
}  // namespace pravik
