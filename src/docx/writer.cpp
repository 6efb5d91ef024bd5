// Placeholder until the writer lands.
#include "docx/docx.hpp"

namespace pravik::docx {
std::expected<std::string, std::string> buildFromJSON(std::string_view) {
    return std::unexpected(std::string("not built yet"));
}
}  // namespace pravik::docx
