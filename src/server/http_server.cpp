// HTTP/1.1 serving on Boost.Beast. Each connection gets a thread and an
// io_context of its own, so a long export never holds up another request;
// asynchronous operations on that context give the time limits.
#include <utility>  // before Asio: Boost 1.74's awaitable.hpp misses it

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <limits>
#include <thread>

#include "server/http.hpp"
#include "util/text.hpp"

namespace pravik::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

namespace {

constexpr auto kHeaderTime = std::chrono::seconds(10);  // to read a request's headers
constexpr auto kIdleTime = std::chrono::minutes(5);     // an idle keep-alive connection
constexpr size_t kDrainLimit = 64 * 1024 * 1024;        // the most we read of an unwanted body

// Runs the context until the one started operation has finished.
error_code runOnce(asio::io_context& ioc,
                   const std::function<void(std::function<void(error_code, size_t)>)>& start,
                   size_t* n = nullptr) {
    error_code result = asio::error::operation_aborted;
    bool done = false;
    start([&](error_code ec, size_t bytes) {
        result = ec;
        done = true;
        if (n) *n = bytes;
    });
    ioc.restart();
    while (!done && ioc.run_one() > 0) {
    }
    return result;
}

class Connection {
  public:
    Connection(std::unique_ptr<asio::io_context> ioc, tcp::socket socket, Handler& handler)
        : ioc_(std::move(ioc)), stream_(std::move(socket)), handler_(handler) {}

    void run() {
        error_code ec;
        stream_.socket().set_option(tcp::no_delay(true), ec);
        while (serveOne()) {
        }
        stream_.socket().close(ec);
    }

  private:
    // Serves one request; false when the connection is to be closed.
    bool serveOne() {
        bhttp::request_parser<bhttp::string_body> parser;
        parser.header_limit(1024 * 1024);
        // The body limit is applied when a route reads the body, not to the header.
        parser.body_limit(std::numeric_limits<std::uint64_t>::max());

        // Wait for the first byte without the header limit, then give the
        // rest of the header 10 s.
        if (buffer_.size() == 0) {
            stream_.expires_after(kIdleTime);
            size_t n = 0;
            error_code ec = runOnce(
                *ioc_, [&](auto cb) { stream_.async_read_some(buffer_.prepare(8192), cb); }, &n);
            if (ec) return false;
            buffer_.commit(n);
        }
        stream_.expires_after(kHeaderTime);
        error_code ec = runOnce(
            *ioc_, [&](auto cb) { bhttp::async_read_header(stream_, buffer_, parser, cb); });
        if (ec) {
            if (ec == bhttp::error::header_limit || ec == bhttp::error::bad_target ||
                ec == bhttp::error::bad_method || ec == bhttp::error::bad_version ||
                ec == bhttp::error::bad_field || ec == bhttp::error::bad_value ||
                ec == bhttp::error::bad_line_ending || ec == bhttp::error::bad_content_length ||
                ec == bhttp::error::bad_transfer_encoding || ec == bhttp::error::bad_chunk) {
                writeRaw(
                    "HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain; charset=utf-8\r\n"
                    "Connection: close\r\nContent-Length: 12\r\n\r\n400 Bad Request");
            }
            return false;
        }
        stream_.expires_never();

        auto& head = parser.get();
        Request req;
        req.method = std::string(head.method_string());
        req.target = std::string(head.target());
        for (auto const& f : head) {
            req.headers.emplace_back(std::string(f.name_string()), std::string(f.value()));
            if (text::equalsLowerAscii(req.headers.back().first, "host")) {
                if (req.hostCount++ == 0) req.host = req.headers.back().second;
            }
        }
        splitTarget(req);

        const bool hasBody =
            parser.chunked() || (parser.content_length() && *parser.content_length() > 0);
        bool bodyDone = !hasBody;
        bool mustClose = false;

        req.readBody = [&] {
            if (bodyDone) return;
            bodyDone = true;
            if (text::equalsLowerAscii(req.header("Expect"), "100-continue"))
                writeRaw("HTTP/1.1 100 Continue\r\n\r\n");
            if (parser.content_length() && *parser.content_length() > kBodyLimit) {
                // Too long: read it away (within a bound) so the client sees the answer.
                req.bodyTooLarge = true;
                mustClose = true;
                drain(*parser.content_length());
                return;
            }
            if (parser.content_length() && !parser.chunked()) {
                // A body of known length goes straight into its string: one copy, not two.
                size_t len = static_cast<size_t>(*parser.content_length());
                req.body.resize(len);
                size_t have = std::min(len, buffer_.size());
                asio::buffer_copy(asio::buffer(req.body.data(), have), buffer_.data());
                buffer_.consume(have);
                if (have < len) {
                    error_code e = runOnce(*ioc_, [&](auto cb) {
                        asio::async_read(stream_, asio::buffer(req.body.data() + have, len - have),
                                         cb);
                    });
                    if (e) {
                        req.body.clear();
                        req.bodyFailed = true;
                        mustClose = true;
                    }
                }
                return;
            }
            parser.body_limit(kBodyLimit);
            error_code e =
                runOnce(*ioc_, [&](auto cb) { bhttp::async_read(stream_, buffer_, parser, cb); });
            if (e == bhttp::error::body_limit) {
                req.bodyTooLarge = true;
                mustClose = true;
            } else if (e) {
                req.bodyFailed = true;
                mustClose = true;
            } else {
                req.body = std::move(parser.get().body());
            }
        };

        Response res = handler_(req);
        // A body left unread is never parsed as another request: close instead.
        if (!bodyDone) mustClose = true;
        bool keepAlive = head.keep_alive() && !mustClose;

        bhttp::response<bhttp::string_body> out;
        out.version(11);
        out.result(static_cast<unsigned>(res.status));
        for (auto& [k, v] : res.headers) out.insert(k, v);
        out.body() = std::move(res.body);
        out.keep_alive(keepAlive);
        out.prepare_payload();
        if (res.status == 204 || res.status == 304) out.erase(bhttp::field::content_length);
        error_code we = runOnce(*ioc_, [&](auto cb) { bhttp::async_write(stream_, out, cb); });
        if (we) return false;
        if (!keepAlive) {
            lingeringClose();
            return false;
        }
        return true;
    }

    static void splitTarget(Request& req) {
        std::string_view t = req.target;
        // An absolute target names its own host, which then takes the Host header's place.
        if (t.rfind("http://", 0) == 0 || t.rfind("https://", 0) == 0) {
            size_t p = t.find("://") + 3;
            size_t end = t.find_first_of("/?", p);
            req.host = std::string(
                t.substr(p, end == std::string_view::npos ? std::string_view::npos : end - p));
            req.hostCount = 1;
            t = end == std::string_view::npos ? std::string_view("/") : t.substr(end);
            if (!t.empty() && t.front() == '?') {
                req.path = "/";
                req.query = std::string(t.substr(1));
                return;
            }
        }
        size_t q = t.find('?');
        req.path = std::string(t.substr(0, q));
        req.query = q == std::string_view::npos ? "" : std::string(t.substr(q + 1));
    }

    void writeRaw(std::string_view text) {
        std::string copy(text);
        runOnce(*ioc_, [&](auto cb) { asio::async_write(stream_, asio::buffer(copy), cb); });
    }

    // Reads and drops the rest of a body of the given length, within bounds.
    void drain(uint64_t length) {
        uint64_t left = length > buffer_.size() ? length - buffer_.size() : 0;
        buffer_.consume(buffer_.size());
        if (left > kDrainLimit) return;
        std::vector<char> sink(65536);
        while (left > 0) {
            stream_.expires_after(std::chrono::seconds(10));
            size_t n = 0;
            error_code ec = runOnce(
                *ioc_,
                [&](auto cb) {
                    stream_.async_read_some(
                        asio::buffer(sink.data(), std::min<uint64_t>(sink.size(), left)), cb);
                },
                &n);
            if (ec) break;
            left -= n;
        }
        stream_.expires_never();
    }

    // Shut the sending side, read what the client still sends for a moment,
    // then close: closing with unread data would reset the connection and
    // could destroy the answer before the client reads it.
    void lingeringClose() {
        error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
        std::vector<char> sink(65536);
        size_t total = 0;
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (total < kDrainLimit && std::chrono::steady_clock::now() < until) {
            stream_.expires_at(until);
            size_t n = 0;
            error_code e = runOnce(
                *ioc_, [&](auto cb) { stream_.async_read_some(asio::buffer(sink), cb); }, &n);
            if (e) break;
            total += n;
        }
    }

    std::unique_ptr<asio::io_context> ioc_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    Handler& handler_;
};

}  // namespace

void serve(int listenFd, Handler handler) {
    asio::io_context acceptCtx;
    tcp::acceptor acceptor(acceptCtx);
    error_code ec;
    acceptor.assign(tcp::v4(), listenFd, ec);
    if (ec) return;
    static Handler* shared = new Handler(std::move(handler));  // lives as long as the process
    for (;;) {
        auto ioc = std::make_unique<asio::io_context>(1);
        tcp::socket socket(*ioc);
        acceptor.accept(socket, ec);
        if (ec) {
            if (ec == asio::error::connection_aborted || ec == asio::error::interrupted ||
                ec == asio::error::no_buffer_space || ec == asio::error::no_memory ||
                ec.value() == EMFILE || ec.value() == ENFILE) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            return;
        }
        std::thread([ioc = std::move(ioc), socket = std::move(socket)]() mutable {
            Connection c(std::move(ioc), std::move(socket), *shared);
            c.run();
        }).detach();
    }
}

std::string Request::header(std::string_view name) const {
    std::string want = text::lowerAscii(name);
    for (auto& [k, v] : headers)
        if (text::equalsLowerAscii(k, want)) return v;
    return {};
}

namespace {
std::string unescape(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out.push_back(' ');
        } else if (s[i] == '%' && i + 2 < s.size() + 0 && text::hexValue(s[i + 1]) >= 0 &&
                   text::hexValue(s[i + 2]) >= 0) {
            out.push_back(
                static_cast<char>(text::hexValue(s[i + 1]) * 16 + text::hexValue(s[i + 2])));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}
}  // namespace

std::string Request::queryValue(std::string_view key) const {
    std::string_view q = query;
    while (!q.empty()) {
        size_t amp = q.find('&');
        std::string_view pair = q.substr(0, amp);
        size_t eq = pair.find('=');
        if (unescape(pair.substr(0, eq)) == key)
            return eq == std::string_view::npos ? std::string() : unescape(pair.substr(eq + 1));
        if (amp == std::string_view::npos) break;
        q.remove_prefix(amp + 1);
    }
    return {};
}

}  // namespace pravik::server
