// The XML text escaper, the one place where content reaches the markup, and
// the number formatter the element writers share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pravik::docx {

// Appends `text` escaped for XML content: markup characters, quotes, tab,
// line feed and carriage return as references; a character XML 1.0 does not
// allow, and every byte that is not part of valid UTF-8, as U+FFFD.
void xmlText(std::string& out, std::string_view text);
std::string xmlText(std::string_view text);

// Appends a whole number in decimal.
void appendInt(std::string& out, std::int64_t n);

}  // namespace pravik::docx
