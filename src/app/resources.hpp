// The embedded web files, as views into read-only data.
#pragma once
#include <string_view>

namespace pravik::res {
std::string_view res_page();
std::string_view res_kit();
std::string_view res_core();
std::string_view res_basehtml();
std::string_view res_basecss();
std::string_view res_basejs();
std::string_view res_sig();
std::string_view res_emblem();
std::string_view res_logo();
}  // namespace pravik::res
