/*
 * Carries out one HTTP exchange with libcurl and turns its outcome into a Response or an Error.
 * exchange() applies the secureOnly rule through secureAddress(), then runs a handle of its own
 * whose body bytes pass through onData() into a Sink. The Sink's truncated mark later tells a stop
 * at the cap from a real failure.
 */
#include "util/http_client.hpp"

#include <curl/curl.h>

#include <mutex>

namespace pravik::http {

namespace {

// Borrows the body string, which must outlive the transfer.
struct Sink {
    std::string* body;
    size_t cap;
    bool truncated = false;
};

size_t onData(char* data, size_t size, size_t n, void* user) {
    auto* s = static_cast<Sink*>(user);
    size_t len = size * n;
    // The min keeps the subtraction from wrapping. With a cap of 10 and 8 bytes held, a chunk of 5
    // keeps 2 and stops the transfer, while a chunk of 2 fits and is not truncated.
    size_t room = s->cap - std::min(s->cap, s->body->size());
    if (len > room) {
        s->body->append(data, room);
        s->truncated = true;
        return CURL_WRITEFUNC_ERROR;
    }
    s->body->append(data, len);
    return len;
}

// call_once makes simultaneous first callers wait until the set-up is finished.
void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

bool secureAddress(const std::string& url) {
    CURLU* u = curl_url();
    if (!u) return false;
    bool ok = false;
    char* scheme = nullptr;
    char* host = nullptr;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
        std::string s(scheme), h(host);
        bool loopback = h == "127.0.0.1" || h == "[::1]" || h == "localhost";
        ok = s == "https" || (s == "http" && loopback);
    }
    // curl_free accepts null, so a parse that failed halfway needs no separate path.
    curl_free(scheme);
    curl_free(host);
    curl_url_cleanup(u);
    return ok;
}

std::expected<Response, Error> exchange(const Request& r) {
    globalInit();
    if (r.secureOnly && !secureAddress(r.url))
        return failWith("address refused: only https, or http to the loopback interface");
    CURL* c = curl_easy_init();
    if (!c) return failWith("no client");
    Response out;
    Sink sink{&out.body, r.cap};
    curl_slist* headers = nullptr;
    for (const auto& h : r.headers) headers = curl_slist_append(headers, h.c_str());
    curl_easy_setopt(c, CURLOPT_URL, r.url.c_str());
    // Keeps libcurl from using signals, which do not suit a program with several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(r.timeout.count()));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect comes back as the answer itself; following it would reach an address that
    // secureAddress() had not judged.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_NOPROXY,
                     "127.0.0.1,localhost");  // the local copy is never behind a proxy
    if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    if (r.method == "POST") {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        // libcurl does not copy this body, so r must live until the transfer ends; the explicit
        // size lets it hold zero bytes.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, r.body.c_str());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(r.body.size()));
    }
    CURLcode rc = curl_easy_perform(c);
    // Must be read before the handle is cleaned up; it stays 0 when no status arrived, which the
    // check below relies on.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &out.status);
    out.truncated = sink.truncated;
    curl_slist_free_all(headers);
    curl_easy_cleanup(c);
    if (rc == CURLE_OK) return out;
    // The cap was reached, or the caller keeps a cut-off answer: what was read counts.
    if ((sink.truncated || r.keepCutOff) && out.status != 0) return out;
    if (sink.truncated) return failWith("no answer");
    return failWith(curl_easy_strerror(rc));
}

}  // namespace pravik::http
