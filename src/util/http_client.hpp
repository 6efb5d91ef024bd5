// A small HTTP client on libcurl: one exchange with a limit on its whole
// duration and on the size of the body kept.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace pravik::http {

struct Response {
    bool ok = false;  // an answer arrived (any status)
    long status = 0;
    std::string body;        // at most the cap; what was read before an error
    bool truncated = false;  // the body went past the cap
    std::string error;
};

struct Request {
    std::string method = "GET";
    std::string url;
    std::vector<std::string> headers;  // "Name: value"
    std::string body;
    std::chrono::milliseconds timeout{3000};
    size_t cap = 8 * 1024 * 1024;
    bool failPastCap = false;  // true: going past the cap is an error
    // true: only https (certificates verified), or plain http to the loopback
    // interface; any other address is refused before anything is sent.
    bool secureOnly = false;
};

// Whether an address passes the secureOnly rule, judged by the same URL
// parser that makes the connection.
bool secureAddress(const std::string& url);

Response exchange(const Request& r);

}  // namespace pravik::http
