// The HTTP client on WinHTTP: the system's TLS and certificate store, the
// same limits as elsewhere. WinHTTP's time limits are per step, and a step
// that gets a byte now and then never times out; so the exchange runs on a
// thread of its own, the caller waits for it until the limit and no longer,
// and the request is then closed under the thread, which ends as soon as
// WinHTTP lets it. Before each step its limits are what is left of the whole.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <condition_variable>
#include <cwctype>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "platform/wide.hpp"
#include "util/http_client.hpp"

namespace pravik::http {

namespace {

using Clock = std::chrono::steady_clock;

struct Internet {
    HINTERNET h = nullptr;
    ~Internet() {
        if (h) WinHttpCloseHandle(h);
    }
};

struct Parts {
    bool secure = false;
    bool loopback = false;
    std::wstring host;
    INTERNET_PORT port = 0;
    std::wstring path;  // with the query
};

std::optional<Parts> crack(const std::string& url) {
    std::wstring w = platform::widen(url);
    URL_COMPONENTS c{};
    c.dwStructSize = sizeof c;
    c.dwSchemeLength = c.dwHostNameLength = c.dwUrlPathLength = c.dwExtraInfoLength =
        static_cast<DWORD>(-1);
    if (w.empty() || !WinHttpCrackUrl(w.c_str(), static_cast<DWORD>(w.size()), 0, &c))
        return std::nullopt;
    if (c.nScheme != INTERNET_SCHEME_HTTP && c.nScheme != INTERNET_SCHEME_HTTPS)
        return std::nullopt;
    Parts p;
    p.secure = c.nScheme == INTERNET_SCHEME_HTTPS;
    p.host.assign(c.lpszHostName, c.dwHostNameLength);
    p.port = c.nPort;
    p.path.assign(c.lpszUrlPath, c.dwUrlPathLength);
    p.path.append(c.lpszExtraInfo, c.dwExtraInfoLength);
    if (p.path.empty()) p.path = L"/";
    std::wstring h = p.host;
    std::transform(h.begin(), h.end(), h.begin(),
                   [](wchar_t ch) { return static_cast<wchar_t>(std::towlower(ch)); });
    p.loopback = h == L"127.0.0.1" || h == L"[::1]" || h == L"::1" || h == L"localhost";
    if (p.host.empty()) return std::nullopt;
    return p;
}

std::unexpected<Error> failedWith(const char* what) {
    DWORD e = GetLastError();
    if (e == ERROR_WINHTTP_TIMEOUT) return failWith("timeout was reached");
    return failWith(std::string(what) + ": " + platform::systemMessage(e));
}

// What is left of the limit, as WinHTTP's time-out for the next step; 0
// when nothing is left.
int left(Clock::time_point deadline) {
    auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return ms <= 0 ? 0 : static_cast<int>(std::min<long long>(ms, 0x7fffffff));
}

bool limitNext(HINTERNET h, Clock::time_point deadline) {
    int ms = left(deadline);
    if (ms == 0) {
        SetLastError(ERROR_WINHTTP_TIMEOUT);
        return false;
    }
    if (!WinHttpSetTimeouts(h, ms, ms, ms, ms)) return false;
    // The wait for the answer's head has a limit of its own (90 s unless set).
    DWORD response = static_cast<DWORD>(ms);
    WinHttpSetOption(h, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &response, sizeof response);
    return true;
}

}  // namespace

namespace {

// What the exchange's thread and its caller share.
struct Exchange {
    Request request;
    Clock::time_point deadline;
    std::mutex mu;
    std::condition_variable cv;
    bool done = false;
    bool abandoned = false;    // the caller went at the limit
    HINTERNET open = nullptr;  // the request handle while it is in use
    Response partial;          // the status and the body so far
    std::expected<Response, Error> result = failWith("timeout was reached");
};

std::expected<Response, Error> talk(Exchange& x, HINTERNET request);
void run(const std::shared_ptr<Exchange>& x);

}  // namespace

bool secureAddress(const std::string& url) {
    auto p = crack(url);
    return p && (p->secure || p->loopback);
}

std::expected<Response, Error> exchange(const Request& r) {
    if (r.secureOnly && !secureAddress(r.url))
        return failWith("address refused: only https, or http to the loopback interface");
    auto x = std::make_shared<Exchange>();
    x->request = r;
    x->deadline = Clock::now() + r.timeout;
    std::thread([x] { run(x); }).detach();
    std::unique_lock lock(x->mu);
    if (x->cv.wait_until(lock, x->deadline, [&] { return x->done; })) return std::move(x->result);
    // The limit: the caller goes now, with what a cut-off answer kept.
    x->abandoned = true;
    if (x->open) WinHttpCloseHandle(std::exchange(x->open, nullptr));
    if (r.keepCutOff && x->partial.status != 0) return x->partial;
    return failWith("timeout was reached");
}

namespace {

void run(const std::shared_ptr<Exchange>& x) {
    const Request& r = x->request;
    auto finish = [&](std::expected<Response, Error> result) {
        std::lock_guard lock(x->mu);
        x->result = std::move(result);
        x->done = true;
        x->cv.notify_all();
    };
    auto parts = crack(r.url);
    if (!parts) return finish(failWith("URL using bad/illegal format or missing URL"));
    // The local copy is never behind a proxy; the site goes through the
    // system's proxy settings.
    Internet session{WinHttpOpen(
        L"Pravik",
        parts->loopback ? WINHTTP_ACCESS_TYPE_NO_PROXY : WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
        WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0)};
    if (!session.h) return finish(failedWith("no client"));
    if (!limitNext(session.h, x->deadline)) return finish(failedWith("connect"));
    Internet connection{WinHttpConnect(session.h, parts->host.c_str(), parts->port, 0)};
    if (!connection.h) return finish(failedWith("connect"));
    std::wstring method = platform::widen(r.method);
    HINTERNET request = WinHttpOpenRequest(
        connection.h, method.c_str(), parts->path.c_str(), nullptr, WINHTTP_NO_REFERER,
        WINHTTP_DEFAULT_ACCEPT_TYPES, parts->secure ? WINHTTP_FLAG_SECURE : 0);
    if (!request) return finish(failedWith("request"));
    {
        std::lock_guard lock(x->mu);
        if (x->abandoned) {
            WinHttpCloseHandle(request);
            return;
        }
        x->open = request;
    }
    auto result = talk(*x, request);
    {
        // Closed here unless the caller closed it at the limit.
        std::lock_guard lock(x->mu);
        if (x->open) WinHttpCloseHandle(std::exchange(x->open, nullptr));
    }
    finish(std::move(result));
}

std::expected<Response, Error> talk(Exchange& x, HINTERNET request) {
    const Request& r = x.request;
    DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    WinHttpSetOption(request, WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never);

    std::wstring headers;
    for (const auto& h : r.headers) headers += platform::widen(h) + L"\r\n";
    if (!limitNext(request, x.deadline) ||
        !WinHttpSendRequest(
            request, headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
            static_cast<DWORD>(headers.size()),
            r.body.empty() ? WINHTTP_NO_REQUEST_DATA : const_cast<char*>(r.body.data()),
            static_cast<DWORD>(r.body.size()), static_cast<DWORD>(r.body.size()), 0))
        return failedWith("send");
    if (!limitNext(request, x.deadline) || !WinHttpReceiveResponse(request, nullptr))
        return failedWith("receive");

    DWORD status = 0;
    DWORD size = sizeof status;
    WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                        WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
    // The answer grows in the shared record, where the caller finds a
    // cut-off one at the limit.
    auto answer = [&] {
        std::lock_guard lock(x.mu);
        return x.partial;
    };
    {
        std::lock_guard lock(x.mu);
        x.partial.status = static_cast<long>(status);
    }
    char buf[16384];
    for (;;) {
        DWORD n = 0;
        if (!limitNext(request, x.deadline) || !WinHttpReadData(request, buf, sizeof buf, &n)) {
            // A cut-off answer counts when the caller keeps those.
            if (r.keepCutOff && status != 0) return answer();
            return failedWith("read");
        }
        if (n == 0) return answer();
        std::lock_guard lock(x.mu);
        Response& out = x.partial;
        size_t room = r.cap - std::min(r.cap, out.body.size());
        if (n > room) {
            out.body.append(buf, room);
            out.truncated = true;
            return out;  // the cap was reached: what was read counts
        }
        out.body.append(buf, n);
    }
}

}  // namespace

}  // namespace pravik::http
