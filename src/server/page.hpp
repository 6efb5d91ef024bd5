// Page assembly: the embedded templates become the pages the windows load.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pravik::server {

// "data:image/png;base64," and the bytes in standard Base64.
std::string dataURI(std::string_view pngBytes);

// Makes JSON safe inside a script element: "<", U+2028 and U+2029 become
// their \u escapes.
std::string escapeJSONForPage(std::string_view json);

// Fills a template in three stages (frame and core; signature; values).
// `data` is a JSON text or none; `parts` a list of texts or none.
std::string fillPage(std::string_view tpl, const std::optional<std::string>& data,
                     const std::optional<std::vector<std::string>>& parts);

}  // namespace pravik::server
