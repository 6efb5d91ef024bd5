// The front door and the one route table of the program.
#include "server/front_door.hpp"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <variant>
#include <vector>

#include "app/identity.hpp"
#include "app/lifetime.hpp"
#include "platform/platform.hpp"
#include "server/jobs.hpp"
#include "server/news.hpp"
#include "server/output.hpp"
#include "server/page.hpp"
#include "server/storage_routes.hpp"
#include "util/random.hpp"
#include "util/text.hpp"

namespace pravik::server {

namespace {

bool sameToken(const std::string& given) {
    return sameSecret(given, sessionToken());
}

Response jsonAnswer(int status, std::string body) {
    Response r;
    r.status = status;
    r.set("Content-Type", "application/json; charset=utf-8");
    r.set("Cache-Control", "no-store");
    r.body = std::move(body);
    r.body.push_back('\n');
    return r;
}

Result ping(Request&) {
    return Value{};
}

Result link(Request& req) {
    auto m = decodeBody(req);
    std::string url;
    if (!m || !json::getString(*m, "url", url)) return fail(Fault::BadBody);
    if (!url.starts_with("https://")) return fail(Fault::BadLink);
    platform::openBrowser(url);
    return Value{};
}

Result quitRoute(std::function<void()> quit) {
    std::thread([quit] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        quit();
    }).detach();
    return Value{};
}

Response noContent() {
    Response r;
    r.status = 204;
    return r;
}

// Whether the browser marks the request as sent by a page of another site,
// or of another origin of this host ("same-site": another port of
// 127.0.0.1). The program's windows ask from its own origin ("same-origin")
// or load its pages themselves ("none"); other clients send no mark. Such a
// request is no sign of a window, for the watchdog or the site button.
bool fromElsewhere(const Request& req) {
    std::string site = req.header("Sec-Fetch-Site");
    return text::equalsLowerAscii(site, "cross-site") || text::equalsLowerAscii(site, "same-site");
}

// Opens the maker's site at most once in a period, whatever asks how often:
// /gosite needs no token, so any page could call it in a loop.
class SiteOpener {
  public:
    void open() {
        auto now = std::chrono::steady_clock::now();
        {
            std::lock_guard lock(mu_);
            if (last_ && now - *last_ < kPeriod) return;
            last_ = now;
        }
        platform::openBrowser(app().siteURL);
    }

  private:
    static constexpr auto kPeriod = std::chrono::seconds(5);
    std::mutex mu_;
    std::optional<std::chrono::steady_clock::time_point> last_;
};

// The methods a route takes; any other is refused with 405.
enum class Methods { Any, GetOrPost };

bool takes(Methods m, std::string_view method) {
    return m == Methods::Any || method == "GET" || method == "POST";
}

// Whether a route needs the session token in X-Token; without it, 403.
enum class Token { None, Needed };

// An operation answered in the JSON envelope.
struct Json {
    Operation op;
};
// A route that writes its own answer: a page or a bare status.
struct Own {
    Handler serve;
};

struct Route {
    std::string_view path;  // matched exactly
    Methods methods;
    Token token;
    std::variant<Json, Own> run;
};

Response envelope(const Operation& op, Request& req) {
    Result r = op(req);
    if (!r) {
        // The user reads the Hebrew message; the system's text, which may
        // name paths, goes to the log.
        if (!r.error().system.empty()) logLine(req.path + ": " + r.error().system);
        std::string body = json::errorObject(r.error().message());
        if (!r.error().extra.empty()) {
            body.pop_back();
            (body += ',') += r.error().extra;
            body += '}';
        }
        // A save refused because the stored data is not what it started from.
        bool conflict = r.error().fault == Fault::Stale || r.error().fault == Fault::DataDamaged;
        return jsonAnswer(conflict ? 409 : 400, std::move(body));
    }
    if (*r) return jsonAnswer(200, std::move(**r));
    return jsonAnswer(200, "{\"ok\":true}");
}

}  // namespace

Response page(std::string text) {
    Response r;
    r.set("Content-Type", "text/html; charset=utf-8");
    r.set("Cache-Control", "no-store");
    r.set("X-Frame-Options", "DENY");
    r.body = std::move(text);
    return r;
}

Response refuse(int status, std::string_view message) {
    Response r;
    r.status = status;
    r.set("Content-Type", "text/plain; charset=utf-8");
    r.set("X-Content-Type-Options", "nosniff");
    r.body = std::string(message) + "\n";
    return r;
}

std::optional<std::string_view> rawBody(Request& req) {
    if (req.readBody) req.readBody();
    if (req.bodyTooLarge || req.bodyFailed) return std::nullopt;
    return json::firstValue(req.body);
}

std::optional<std::map<std::string, json::Member>> decodeBody(Request& req) {
    if (req.readBody) req.readBody();
    if (req.bodyTooLarge || req.bodyFailed) return std::nullopt;
    return json::members(req.body);
}

Handler handler(std::function<void()> quit) {
    auto mainPage =
        std::make_shared<const std::string>(fillPage(app().pageHTML, std::nullopt, std::nullopt));
    auto site = std::make_shared<SiteOpener>();
    constexpr Methods any = Methods::Any, getPost = Methods::GetOrPost;
    constexpr Token noToken = Token::None, needsToken = Token::Needed;

    // Each row: the exact path, the methods it takes, whether it needs the
    // token, and what runs. Every request passes the Host check first; a path
    // not in the table is answered 404.
    auto routes = std::make_shared<const std::vector<Route>>(std::vector<Route>{
        {"/", any, noToken, Own{[mainPage](Request&) { return page(*mainPage); }}},
        {"/kit", any, noToken, Own{kitRoute}},
        {"/api/ping", getPost, needsToken, Json{ping}},
        {"/api/state", getPost, needsToken, Json{opState}},
        {"/api/accept", getPost, needsToken, Json{opAccept}},
        {"/api/draft", getPost, needsToken, Json{opDraft}},
        {"/api/data", getPost, needsToken, Json{opData}},
        {"/api/rev", getPost, needsToken, Json{opRev}},
        {"/api/plan", getPost, needsToken, Json{opPlan}},
        {"/api/settings", getPost, needsToken, Json{opSettings}},
        {"/api/bank", getPost, needsToken, Json{opBank}},
        {"/api/history", getPost, needsToken, Json{opHistory}},
        {"/api/historyread", getPost, needsToken, Json{opHistoryRead}},
        {"/api/backupfile", getPost, needsToken, Json{opBackupFile}},
        {"/api/csv", getPost, needsToken, Json{opCsv}},
        {"/api/backups", getPost, needsToken, Json{opBackups}},
        {"/api/backupread", getPost, needsToken, Json{opBackupRead}},
        {"/api/print", getPost, needsToken, Json{opPrint}},
        {"/api/pdf", getPost, needsToken, Json{opPdf}},
        {"/api/docx", getPost, needsToken, Json{opDocx}},
        {"/api/folder", getPost, needsToken, Json{opFolder}},
        {"/api/link", getPost, needsToken, Json{link}},
        {"/api/news", getPost, needsToken, Json{opNews}},
        {"/api/adseen", getPost, needsToken, Json{opAdseen}},
        {"/api/quit", getPost, needsToken, Json{[quit](Request&) { return quitRoute(quit); }}},
        // The same answer whether the site was opened or not.
        {"/gosite", any, noToken, Own{[site](Request& req) {
             if (!fromElsewhere(req)) site->open();
             return noContent();
         }}},
        {"/alive", any, noToken, Own{[](Request&) { return noContent(); }}},
    });

    return [routes](Request& req) -> Response {
        if (req.hostCount != 1 || req.host != listenAddress()) return refuse(403, "forbidden");
        if (!fromElsewhere(req)) seen();
        auto r = std::find_if(routes->begin(), routes->end(),
                              [&](const Route& route) { return route.path == req.path; });
        if (r == routes->end()) return refuse(404, "404 page not found");
        if (r->token == Token::Needed && !sameToken(req.header("X-Token")))
            return refuse(403, "forbidden");
        if (!takes(r->methods, req.method)) return refuse(405, "method");
        if (auto* j = std::get_if<Json>(&r->run)) return envelope(j->op, req);
        return std::get<Own>(r->run).serve(req);
    };
}

}  // namespace pravik::server
