// The request and answer records that the front door and the routes work on,
// free of the HTTP library (which lives in http_server.cpp alone).
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/error.hpp"

namespace pravik::server {

constexpr size_t kBodyLimit = 41943040;  // 40 MiB

struct Request {
    std::string method;
    std::string target;  // as received
    std::string host;    // the Host header (or the authority of an absolute target)
    int hostCount = 0;   // how many Host headers came
    std::string path;    // the target up to "?"
    std::string query;   // after "?", raw
    std::vector<std::pair<std::string, std::string>> headers;

    // The body, read on demand: only routes that pass their checks read it.
    std::function<void()> readBody;
    std::string body;
    bool bodyTooLarge = false;  // reading went past the limit
    bool bodyFailed = false;    // the body could not be read

    std::string header(std::string_view name) const;     // first value, or empty
    std::string queryValue(std::string_view key) const;  // first value, decoded
};

struct Response {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    void set(std::string name, std::string value) {
        headers.emplace_back(std::move(name), std::move(value));
    }
};

// What an operation of a JSON route gives: a JSON text, nothing ({"ok":true}),
// or the error whose message the user sees.
using Value = std::optional<std::string>;
using Result = std::expected<Value, Error>;
using Operation = std::function<Result(Request&)>;

using Handler = std::function<Response(Request&)>;

// Serves HTTP/1.1 on an open listening socket; returns only when the socket
// cannot be used. Handlers run on worker threads, any number at once, and may
// take as long as they need: the connections go on being served meanwhile.
void serve(int listenFd, Handler handler);

}  // namespace pravik::server
