// The Word file writer's public face: a document model (JSON text) becomes
// the bytes of a .docx package.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace pravik::docx {

// Decodes the document model and writes the whole package in memory.
// The error is a short English reason for tests; callers show their own message.
std::expected<std::string, std::string> buildFromJSON(std::string_view modelJson);

}  // namespace pravik::docx
