// HTTP/1.1 serving on Boost.Beast. One io_context carries every connection,
// so a connection costs its socket and a few hundred bytes. The handler is
// synchronous and may take minutes (a PDF export): it runs on a thread of the
// io_context outside the connection's strand, and a thread that starts one
// first makes sure that another is left for the I/O, starting one if need be.
// So a long export never holds up another request, and a short request is
// served on one thread from its header to its answer, with no hand-over.
// A handler that reads a body waits while the other threads fill it.
//
// Bounds: the open connections are capped well under the descriptor limit
// (the oldest idle one is closed to make room); every wait for the client has
// a time limit; bodies over a few megabytes share one memory budget.
#include <utility>  // before Asio: Boost 1.74's awaitable.hpp misses it

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <condition_variable>
#include <future>
#include <limits>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/system.hpp"
#include "server/http.hpp"
#include "util/text.hpp"

namespace pravik::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;
using Clock = std::chrono::steady_clock;

namespace {

// A new connection's first header must be whole 10 s after it opened; a later
// one 10 s after its first byte.
constexpr auto kHeaderTime = std::chrono::seconds(10);
constexpr auto kIdleTime = std::chrono::minutes(5);     // a keep-alive connection between requests
constexpr auto kStallTime = std::chrono::seconds(10);   // a body with no bytes coming
constexpr auto kWriteStall = std::chrono::seconds(30);  // an answer the client does not take
constexpr auto kLingerTime = std::chrono::seconds(2);   // reading away after the last answer
constexpr size_t kHeaderLimit = 1024 * 1024;
constexpr size_t kDrainLimit = 64 * 1024 * 1024;  // the most we read of an unwanted body

// Bodies over kLargeBody wait for their share of one budget before they are
// read and hold it until their request is answered, so parallel large saves
// never hold more than the budget at once. While a body waits nobody reads
// its bytes, so the stall limit does not run; the wait has a limit of its own.
// A large body that trickles in would keep the others waiting, so once it has
// its share it must arrive whole within kLargeBodyTime.
constexpr size_t kLargeBody = 4 * 1024 * 1024;
constexpr size_t kBodyBudget = kBodyLimit;
constexpr auto kBudgetWait = std::chrono::seconds(60);
constexpr auto kLargeBodyTime = std::chrono::seconds(30);

constexpr int kThreads = 2;  // kept when no handler runs; one more per handler beyond the first
constexpr auto kNoThreadRetry = std::chrono::milliseconds(50);
constexpr auto kClockTick = std::chrono::milliseconds(500);
constexpr size_t kMinConnections = 16;
constexpr size_t kMaxConnections = 4096;

const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
const std::string kBadRequest = [] {
    std::string body = "400 Bad Request";
    return "HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain; charset=utf-8\r\n"
           "Connection: close\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}();

// Half the descriptors the process may open; the rest stay for files, the
// browser's pipes and the HTTP client.
size_t connectionCap() {
    size_t limit = platform::descriptorLimit();
    size_t soft = limit == 0 ? 2 * kMaxConnections : limit;
    return std::clamp<size_t>(soft / 2, kMinConnections, kMaxConnections);
}

// The shared budget of large bodies, handed out in the order asked.
class BodyBudget {
  public:
    bool acquire(size_t n, Clock::time_point until) {
        std::unique_lock lock(mu_);
        auto me = queue_.insert(queue_.end(), n);
        bool ok = cv_.wait_until(lock, until, [&] {
            return queue_.begin() == me && (used_ == 0 || used_ + n <= kBodyBudget);
        });
        queue_.erase(me);
        if (ok) used_ += n;
        cv_.notify_all();  // the next in line is at the head now
        return ok;
    }

    void release(size_t n) {
        std::lock_guard lock(mu_);
        used_ -= n;
        cv_.notify_all();
    }

  private:
    std::mutex mu_;
    std::condition_variable cv_;
    std::list<size_t> queue_;
    size_t used_ = 0;
};

class Connection;

class Server {
  public:
    Server(int listenFd, Handler handler, error_code& ec)
        : acceptor_(asio::make_strand(ioc_)),
          backoff_(acceptor_.get_executor()),
          clock_(asio::make_strand(ioc_)),
          handler_(std::move(handler)),
          cap_(connectionCap()) {
        acceptor_.assign(tcp::v4(), listenFd, ec);
    }

    void run() {
        accept();
        tick();
        auto work = asio::make_work_guard(ioc_);
        threads_ = 1;
        for (int i = 1; i < kThreads; ++i) {
            try {
                std::thread([this] { runIo(true); }).detach();
                ++threads_;
            } catch (...) {  // enterHandler() tries again when it needs one
            }
        }
        runIo(false);
    }

    Handler& handler() { return handler_; }
    asio::io_context::executor_type executor() { return ioc_.get_executor(); }
    BodyBudget& budget() { return budget_; }

    // Around a handler: false when no thread could be left for the I/O (the
    // handler must wait and try again); leaveHandler() may let this thread end.
    bool enterHandler();
    void leaveHandler();

    // The registry of open connections, under mu_.
    void enter(Connection* c);
    void leave(Connection* c);
    void becameIdle(Connection* c);
    bool becameBusy(Connection* c);  // false: it was closed to make room

  private:
    void runIo(bool mayEnd) {
        t_mayEnd = mayEnd;
        for (;;) {
            try {
                while (!t_end) ioc_.run_one();
                // What this thread deferred (its last handler's answer) went to
                // the common queue without waking anyone: wake a thread for it.
                asio::post(ioc_, [] {});
                return;
            } catch (...) {  // a failed handler ends its connection, never the server
            }
        }
    }
    static thread_local bool t_mayEnd;
    static thread_local bool t_end;

    void accept();
    void onAccept(error_code ec, tcp::socket socket);
    void tick();
    std::vector<std::shared_ptr<Connection>> makeRoom();  // under mu_

    asio::io_context ioc_;
    tcp::acceptor acceptor_;
    asio::steady_timer backoff_;
    asio::steady_timer clock_;  // the time limits of all connections
    Handler handler_;
    BodyBudget budget_;

    std::mutex threadsMu_;
    int threads_ = 0;   // running the io_context
    int handlers_ = 0;  // of them, in a handler

    std::mutex mu_;
    size_t cap_;
    size_t open_ = 0;
    size_t closing_ = 0;  // closed to make room, not yet gone
    std::list<Connection*> all_;
    std::list<Connection*> idle_;  // oldest first
    bool paused_ = false;          // accepting waits for a connection to close
};

// One request on its way through a connection: written by the I/O side before
// the handler starts and while the handler waits for its body.
struct Exchange {
    Request req;
    bool head = false;       // HEAD: the answer's header only
    bool keepAlive = false;  // what the client asked for
    std::optional<uint64_t> length;
    bool chunked = false;
    bool expectContinue = false;
    bool bodyDone = true;
    bool mustClose = false;
    size_t reserved = 0;  // of the body budget
    Clock::time_point bodyDeadline = Clock::time_point::max();
    bool keepOpen = false;
    std::optional<bhttp::response<bhttp::string_body>> out;
    std::optional<bhttp::response_serializer<bhttp::string_body>> sr;
};

// A handler waiting for an operation on the strand resumes when the last copy
// of its token is gone: the operation ended, failed or was dropped.
using Token = std::shared_ptr<void>;

class Connection : public std::enable_shared_from_this<Connection> {
  public:
    Connection(Server& server, tcp::socket socket)
        : server_(server), socket_(std::move(socket)), opened_(Clock::now()) {
        server_.enter(this);
    }
    ~Connection() { server_.leave(this); }

    void start() {
        asio::dispatch(socket_.get_executor(), [self = shared_from_this()] {
            error_code ec;
            self->socket_.set_option(tcp::no_delay(true), ec);
            self->waitRequest();
        });
    }

    void close() {
        error_code ec;
        disarm();
        socket_.shutdown(tcp::socket::shutdown_both, ec);
        socket_.close(ec);
    }

    asio::any_io_executor executor() { return socket_.get_executor(); }

    Clock::time_point deadline() const {
        return Clock::time_point(Clock::duration(deadline_.load(std::memory_order_relaxed)));
    }
    // On the strand, from the server's clock.
    void expire() {
        if (Clock::now() < deadline()) return;  // a later operation has its own
        disarm();
        error_code ec;
        socket_.cancel(ec);
    }

    // Registry fields, under the server's lock.
    bool inIdle = false;
    bool evicted = false;
    std::list<Connection*>::iterator idlePos;
    std::list<Connection*>::iterator allPos;

  private:
    // One time limit at a time, for the pending operation: the server's clock
    // looks at it twice a second and, once it has passed, the operation is
    // cancelled and fails. Setting it costs no timer operation.
    void arm(Clock::time_point deadline) {
        deadline_.store(deadline.time_since_epoch().count(), std::memory_order_relaxed);
    }
    void disarm() { arm(Clock::time_point::max()); }

    // Waits, without a buffer, for the first byte of the next request.
    void waitRequest() {
        if (buffer_.size() > 0) return readHeader();
        buffer_.shrink_to_fit();
        server_.becameIdle(this);
        arm(fresh_ ? opened_ + kHeaderTime : Clock::now() + kIdleTime);
        socket_.async_wait(tcp::socket::wait_read, [self = shared_from_this()](error_code ec) {
            bool mine = self->server_.becameBusy(self.get());
            if (ec || !mine) return self->close();
            self->readHeader();
        });
    }

    void readHeader() {
        parser_.emplace();
        parser_->header_limit(kHeaderLimit);
        // The body limit is applied when a route reads the body, not to the header.
        parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
        arm(fresh_ ? opened_ + kHeaderTime : Clock::now() + kHeaderTime);
        fresh_ = false;
        bhttp::async_read_header(socket_, buffer_, *parser_,
                                 [self = shared_from_this()](error_code ec, size_t) {
                                     self->disarm();
                                     self->onHeader(ec);
                                 });
    }

    static bool malformed(error_code ec) {
        return ec.category() == bhttp::make_error_code(bhttp::error::bad_method).category() &&
               ec != bhttp::error::end_of_stream && ec != bhttp::error::partial_message;
    }

    void onHeader(error_code ec) {
        if (ec) {
            if (malformed(ec)) return writeRaw(kBadRequest, [this] { lingeringClose(); });
            return close();
        }
        auto ex = std::make_shared<Exchange>();
        auto& head = parser_->get();
        Request& req = ex->req;
        req.method = std::string(head.method_string());
        req.target = std::string(head.target());
        for (auto const& f : head) {
            req.headers.emplace_back(std::string(f.name_string()), std::string(f.value()));
            if (text::equalsLowerAscii(req.headers.back().first, "host")) {
                if (req.hostCount++ == 0) req.host = req.headers.back().second;
            }
        }
        splitTarget(req);
        ex->head = head.method() == bhttp::verb::head;
        ex->keepAlive = parser_->keep_alive();
        ex->chunked = parser_->chunked();
        if (!ex->chunked && parser_->content_length()) ex->length = *parser_->content_length();
        ex->expectContinue = text::equalsLowerAscii(req.header("Expect"), "100-continue");
        ex->bodyDone = !(ex->chunked || (ex->length && *ex->length > 0));
        startHandler(std::move(ex));
    }

    // Deferred, not posted: the handler runs next on this thread, off the strand.
    void startHandler(std::shared_ptr<Exchange> ex) {
        asio::defer(server_.executor(), [self = shared_from_this(), ex]() mutable {
            if (!self->server_.enterHandler()) {
                // Off the strand: a timer of its own, not the connection's.
                auto later = std::make_shared<asio::steady_timer>(self->executor(), kNoThreadRetry);
                later->async_wait(
                    [self, ex, later](error_code) mutable { self->startHandler(std::move(ex)); });
                return;
            }
            struct Leave {
                Server& server;
                ~Leave() { server.leaveHandler(); }
            } leave{self->server_};
            self->runHandler(std::move(ex));
        });
    }

    // Off the strand, with a thread left for the I/O.
    void runHandler(std::shared_ptr<Exchange> ex) {
        Request& req = ex->req;
        req.readBody = [this, e = ex.get()] { readBody(*e); };
        Response res;
        try {
            res = server_.handler()(req);
        } catch (...) {
            res = Response{};
            res.status = 500;
            res.set("Content-Type", "text/plain; charset=utf-8");
            res.body = "500 Internal Server Error\n";
            ex->mustClose = true;
        }
        req.readBody = nullptr;
        std::string().swap(req.body);  // the body's memory goes before its budget
        if (ex->reserved) server_.budget().release(std::exchange(ex->reserved, 0));
        asio::defer(executor(), [self = shared_from_this(), ex, res = std::move(res)]() mutable {
            self->answer(std::move(ex), std::move(res));
        });
    }

    // Runs `start` on the strand and blocks the handler's thread until it is
    // done. Posted, not deferred: a deferred one would wait in this thread's
    // own queue behind the handler that is waiting for it.
    template <class Start>
    void onStrand(Start start) {
        auto done = std::make_shared<std::promise<void>>();
        auto ready = done->get_future();
        Token token(nullptr, [done](void*) { done->set_value(); });
        asio::post(executor(), [self = shared_from_this(), start = std::move(start),
                                token = std::move(token)]() mutable { start(std::move(token)); });
        ready.wait();
    }

    // In the handler, when a route asks for the body.
    void readBody(Exchange& ex) {
        if (ex.bodyDone) return;
        ex.bodyDone = true;
        Request& req = ex.req;
        if (ex.length && *ex.length > kBodyLimit) {
            // Too long: read it away (within a bound) so the client sees the answer.
            req.bodyTooLarge = true;
            ex.mustClose = true;
            onStrand(
                [this, e = &ex](Token t) { continueThen(*e, t, [this, e, t] { drain(*e, t); }); });
            return;
        }
        size_t need = ex.chunked ? kBodyLimit : static_cast<size_t>(*ex.length);
        if (need > kLargeBody) {
            if (!server_.budget().acquire(need, Clock::now() + kBudgetWait)) {
                req.bodyFailed = true;
                ex.mustClose = true;
                return;
            }
            ex.reserved = need;
            ex.bodyDeadline = Clock::now() + kLargeBodyTime;
        }
        req.bodyFailed = true;  // until it has come whole
        onStrand([this, e = &ex](Token t) {
            continueThen(*e, t, [this, e, t] {
                if (e->chunked) return readChunked(*e, t);
                readKnown(*e, t);
            });
        });
    }

    void continueThen(Exchange& ex, Token t, std::function<void()> next) {
        if (!ex.expectContinue) return next();
        writeRaw(kContinue, std::move(next), [&ex, t] { ex.mustClose = true; });
    }

    Clock::time_point stallDeadline(const Exchange& ex) const {
        return std::min(Clock::now() + kStallTime, ex.bodyDeadline);
    }

    // A body of known length goes straight into its string: one copy, not two.
    void readKnown(Exchange& ex, Token t) {
        size_t len = static_cast<size_t>(*ex.length);
        auto& body = ex.req.body;
        // Filled below. The length is returned as given: libstdc++ 12 may hand
        // the operation a larger size than was asked for.
        body.resize_and_overwrite(len, [len](char*, size_t) { return len; });
        size_t have = std::min(len, buffer_.size());
        asio::buffer_copy(asio::buffer(body.data(), have), buffer_.data());
        buffer_.consume(have);
        readMore(ex, have, std::move(t));
    }

    void readMore(Exchange& ex, size_t have, Token t) {
        auto& body = ex.req.body;
        if (have == body.size()) {
            ex.req.bodyFailed = false;
            return;
        }
        arm(stallDeadline(ex));
        socket_.async_read_some(asio::buffer(body.data() + have, body.size() - have),
                                [self = shared_from_this(), &ex, have, t = std::move(t)](
                                    error_code ec, size_t n) mutable {
                                    self->disarm();
                                    if (ec) {
                                        std::string().swap(ex.req.body);
                                        ex.mustClose = true;
                                        return;
                                    }
                                    self->readMore(ex, have + n, std::move(t));
                                });
    }

    void readChunked(Exchange& ex, Token t) {
        if (parser_->is_done()) {
            ex.req.body = std::move(parser_->get().body());
            ex.req.bodyFailed = false;
            return;
        }
        parser_->body_limit(kBodyLimit);
        arm(stallDeadline(ex));
        bhttp::async_read_some(
            socket_, buffer_, *parser_,
            [self = shared_from_this(), &ex, t = std::move(t)](error_code ec, size_t) mutable {
                self->disarm();
                if (ec == bhttp::error::body_limit) ex.req.bodyTooLarge = true;
                if (ec) {
                    ex.mustClose = true;
                    return;
                }
                self->readChunked(ex, std::move(t));
            });
    }

    // Reads and drops the rest of a body that is too long, within bounds.
    void drain(Exchange& ex, Token t) {
        uint64_t length = *ex.length;
        size_t have = static_cast<size_t>(std::min<uint64_t>(length, buffer_.size()));
        buffer_.consume(have);
        drainMore(length - have, std::move(t));
    }

    void drainMore(uint64_t left, Token t) {
        if (left == 0 || left > kDrainLimit) return;
        arm(Clock::now() + kStallTime);
        auto space = buffer_.prepare(static_cast<size_t>(std::min<uint64_t>(65536, left)));
        socket_.async_read_some(space, [self = shared_from_this(), left, t = std::move(t)](
                                           error_code ec, size_t n) mutable {
            self->disarm();
            if (ec) return;
            self->drainMore(left - n, std::move(t));
        });
    }

    void answer(std::shared_ptr<Exchange> ex, Response res) {
        // A refused request closes its connection, and a body left unread is
        // never parsed as another request.
        ex->keepOpen = ex->keepAlive && ex->bodyDone && !ex->mustClose && res.status < 400;
        try {
            auto& out = ex->out.emplace();
            out.version(11);
            out.result(static_cast<unsigned>(res.status));
            for (auto& [k, v] : res.headers) out.insert(k, v);
            if (res.status < 200 || res.status == 204 || res.status == 304) res.body.clear();
            out.body() = std::move(res.body);
            out.keep_alive(ex->keepOpen);
            out.prepare_payload();  // HEAD too: the length that GET would send
            if (res.status == 204 || res.status == 304) out.erase(bhttp::field::content_length);
            ex->sr.emplace(out);
        } catch (...) {
            return close();
        }
        if (ex->head) {
            arm(Clock::now() + kWriteStall);
            return bhttp::async_write_header(
                socket_, *ex->sr, [self = shared_from_this(), ex](error_code ec, size_t) {
                    self->disarm();
                    if (ec) return self->close();
                    self->answered(*ex);
                });
        }
        writeSome(std::move(ex));
    }

    void writeSome(std::shared_ptr<Exchange> ex) {
        arm(Clock::now() + kWriteStall);
        bhttp::async_write_some(socket_, *ex->sr,
                                [self = shared_from_this(), ex](error_code ec, size_t) mutable {
                                    self->disarm();
                                    if (ec) return self->close();
                                    if (!ex->sr->is_done()) return self->writeSome(std::move(ex));
                                    self->answered(*ex);
                                });
    }

    void answered(Exchange& ex) {
        parser_.reset();
        if (ex.keepOpen) return waitRequest();
        lingeringClose();
    }

    // Writes a fixed text; `fail` runs instead of `next` when it cannot.
    void writeRaw(
        const std::string& text, std::function<void()> next, std::function<void()> fail = [] {}) {
        arm(Clock::now() + kWriteStall);
        asio::async_write(socket_, asio::buffer(text),
                          [self = shared_from_this(), next = std::move(next),
                           fail = std::move(fail)](error_code ec, size_t) {
                              self->disarm();
                              if (ec) {
                                  fail();
                                  return self->close();
                              }
                              next();
                          });
    }

    // Shut the sending side, read what the client still sends for a moment,
    // then close: closing with unread data would reset the connection and
    // could destroy the answer before the client reads it. Meanwhile the
    // connection counts as idle and may be closed first to make room.
    void lingeringClose() {
        error_code ec;
        socket_.shutdown(tcp::socket::shutdown_send, ec);
        server_.becameIdle(this);
        arm(Clock::now() + kLingerTime);
        lingerSome(0);
    }

    void lingerSome(size_t total) {
        if (total >= kDrainLimit) return close();
        buffer_.clear();
        socket_.async_read_some(buffer_.prepare(65536),
                                [self = shared_from_this(), total](error_code ec, size_t n) {
                                    if (ec) return self->close();
                                    self->lingerSome(total + n);
                                });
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

    Server& server_;
    tcp::socket socket_;
    std::atomic<Clock::rep> deadline_{Clock::time_point::max().time_since_epoch().count()};
    const Clock::time_point opened_;
    bool fresh_ = true;  // no request has come yet
    beast::flat_buffer buffer_;
    std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
};

thread_local bool Server::t_mayEnd = false;
thread_local bool Server::t_end = false;

bool Server::enterHandler() {
    std::lock_guard lock(threadsMu_);
    if (threads_ - handlers_ <= 1) {
        try {
            std::thread([this] { runIo(true); }).detach();
        } catch (...) {
            return false;
        }
        ++threads_;
    }
    ++handlers_;
    return true;
}

void Server::leaveHandler() {
    std::lock_guard lock(threadsMu_);
    --handlers_;
    if (t_mayEnd && threads_ - handlers_ > kThreads) {
        --threads_;
        t_end = true;
    }
}

void Server::enter(Connection* c) {
    std::lock_guard lock(mu_);
    c->allPos = all_.insert(all_.end(), c);
    ++open_;
}

void Server::leave(Connection* c) {
    bool resume = false;
    {
        std::lock_guard lock(mu_);
        all_.erase(c->allPos);
        if (c->inIdle) idle_.erase(c->idlePos);
        if (c->evicted) --closing_;
        --open_;
        if (paused_ && open_ < cap_) resume = true, paused_ = false;
    }
    if (resume) asio::post(acceptor_.get_executor(), [this] { accept(); });
}

void Server::becameIdle(Connection* c) {
    std::lock_guard lock(mu_);
    if (c->inIdle || c->evicted) return;
    c->idlePos = idle_.insert(idle_.end(), c);
    c->inIdle = true;
}

bool Server::becameBusy(Connection* c) {
    std::lock_guard lock(mu_);
    if (c->evicted) return false;
    if (c->inIdle) idle_.erase(c->idlePos);
    c->inIdle = false;
    return true;
}

// Picks the oldest idle connections to close until one more fits under the
// cap, counting those already on their way out.
std::vector<std::shared_ptr<Connection>> Server::makeRoom() {
    std::vector<std::shared_ptr<Connection>> out;
    while (open_ + 1 > cap_ + closing_ && !idle_.empty()) {
        Connection* c = idle_.front();
        idle_.pop_front();
        c->inIdle = false;
        c->evicted = true;
        ++closing_;
        // One whose last owner is gone is closing already.
        if (auto sp = c->weak_from_this().lock()) out.push_back(std::move(sp));
    }
    return out;
}

void Server::accept() {
    std::vector<std::shared_ptr<Connection>> victims;
    bool full = false;
    {
        std::lock_guard lock(mu_);
        if (open_ >= cap_) {
            full = paused_ = true;
            victims = makeRoom();
        }
    }
    for (auto& c : victims) asio::post(c->executor(), [c] { c->close(); });
    if (full) return;  // leave() resumes
    acceptor_.async_accept(asio::make_strand(ioc_), [this](error_code ec, tcp::socket socket) {
        onAccept(ec, std::move(socket));
    });
}

// Twice a second: the connections whose operation is past its time limit
// have it cancelled on their strand.
void Server::tick() {
    try {
        std::vector<std::shared_ptr<Connection>> due;
        {
            auto now = Clock::now();
            std::lock_guard lock(mu_);
            for (Connection* c : all_) {
                if (c->deadline() > now) continue;
                if (auto sp = c->weak_from_this().lock()) due.push_back(std::move(sp));
            }
        }
        for (auto& c : due) asio::post(c->executor(), [c] { c->expire(); });
    } catch (...) {  // the next tick tries again
    }
    clock_.expires_after(kClockTick);
    clock_.async_wait([this](error_code) { tick(); });
}

void Server::onAccept(error_code ec, tcp::socket socket) {
    if (!ec) {
        try {
            std::make_shared<Connection>(*this, std::move(socket))->start();
        } catch (...) {  // the socket closes with it
        }
        return accept();
    }
    if (ec == asio::error::operation_aborted) return;
    if (ec == asio::error::connection_aborted || ec == asio::error::interrupted) return accept();
    // Out of descriptors: the limit is lower than the cap assumed, so the cap
    // comes down below what is open now, and accepting again closes idle
    // connections to get under it. Any failure waits a moment before that.
    if (ec.value() == EMFILE || ec.value() == ENFILE) {
        std::lock_guard lock(mu_);
        cap_ = std::max<size_t>(kMinConnections, std::min(cap_, open_ - open_ / 8));
    }
    backoff_.expires_after(std::chrono::milliseconds(50));
    backoff_.async_wait([this](error_code) { accept(); });
}

}  // namespace

void serve(int listenFd, Handler handler) {
    Server* server = nullptr;
    try {
        error_code ec;
        server = new Server(listenFd, std::move(handler), ec);  // lives as long as the process
        if (ec) return;
    } catch (...) {  // no io_context: nothing can be served
        return;
    }
    server->run();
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
