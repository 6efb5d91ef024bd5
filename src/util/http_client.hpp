// A small HTTP client on libcurl: one exchange with a limit on its whole
// duration and on the size of the body kept.
#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <vector>

#include "util/error.hpp"

namespace pravik::http {

struct Response {
    long status = 0;
    std::string body;        // at most the cap
    bool truncated = false;  // the body went past the cap
};

struct Request {
    std::string method = "GET";
    std::string url;
    std::vector<std::string> headers;  // "Name: value"
    std::string body;
    std::chrono::milliseconds timeout{3000};
    size_t cap = 8 * 1024 * 1024;  // going past it keeps what was read
    // true: an answer cut off by a fault after its status arrived still
    // counts, with the body read until then.
    bool keepCutOff = false;
    // true: only https (certificates verified), or plain http to the loopback
    // interface; any other address is refused before anything is sent.
    bool secureOnly = false;
};

// Whether an address passes the secureOnly rule, judged by the same URL
// parser that makes the connection.
bool secureAddress(const std::string& url);

// One exchange: the answer, of any status, or the library's message of what
// failed (an answer cut off by a fault other than the cap fails too, unless
// keepCutOff).
std::expected<Response, Error> exchange(const Request& r);

}  // namespace pravik::http
