// The front door: the Host check, the route table and the JSON envelope.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "server/http.hpp"
#include "util/json.hpp"

namespace pravik::server {

// Builds the route table (assembling the main page once) and returns the
// handler of every request.
Handler handler(std::function<void()> quit);

// The page writer and the plain-text refusal.
Response page(std::string text);
Response refuse(int status, std::string_view message);

// The body decoder: the members of the first JSON value of the body. Nothing
// when there is no body, it went past the limit or it is not valid JSON.
std::optional<std::map<std::string, json::Member>> decodeBody(Request& req);

// The first JSON value of the body, byte for byte.
std::optional<std::string_view> rawBody(Request& req);

}  // namespace pravik::server
