// The front door and the one route table of the program.
#include "server/front_door.hpp"

#include <openssl/crypto.h>

#include <thread>
#include <vector>

#include "app/identity.hpp"
#include "app/lifetime.hpp"
#include "platform/platform.hpp"
#include "server/jobs.hpp"
#include "server/news.hpp"
#include "server/output.hpp"
#include "server/page.hpp"
#include "server/storage_routes.hpp"

namespace pravik::server {

namespace {

bool sameToken(const std::string& given) {
    const std::string& token = sessionToken();
    return given.size() == token.size() &&
           CRYPTO_memcmp(given.data(), token.data(), token.size()) == 0;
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

enum class Kind { Page, Json, Bare };

struct Route {
    std::string path;
    Kind kind;
    Handler serve;
};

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

Handler jsonRoute(Operation op) {
    return [op = std::move(op)](Request& req) -> Response {
        if (!sameToken(req.header("X-Token"))) return refuse(403, "forbidden");
        if (req.method != "POST" && req.method != "GET") return refuse(405, "method");
        Result r = op(req);
        if (!r) return jsonAnswer(400, json::errorObject(r.error().message()));
        if (*r) return jsonAnswer(200, std::move(**r));
        return jsonAnswer(200, "{\"ok\":true}");
    };
}

Handler handler(std::function<void()> quit) {
    auto mainPage =
        std::make_shared<const std::string>(fillPage(app().pageHTML, std::nullopt, std::nullopt));

    auto routes = std::make_shared<std::vector<Route>>(std::
                                                           vector<Route>{
                                                               {"/", Kind::Page,
                                                                [mainPage](Request& req) {
                                                                    if (req.path != "/")
                                                                        return refuse(
                                                                            404,
                                                                            "404 page not found");
                                                                    return page(*mainPage);
                                                                }},
                                                               {"/kit", Kind::Page, kitRoute},
                                                               {"/api/ping", Kind::Json,
                                                                jsonRoute(ping)},
                                                               {"/api/state", Kind::Json,
                                                                jsonRoute(opState)},
                                                               {"/api/accept", Kind::Json,
                                                                jsonRoute(opAccept)},
                                                               {"/api/draft", Kind::Json,
                                                                jsonRoute(opDraft)},
                                                               {"/api/data", Kind::Json,
                                                                jsonRoute(opData)},
                                                               {"/api/backupfile", Kind::Json,
                                                                jsonRoute(opBackupFile)},
                                                               {"/api/csv", Kind::Json,
                                                                jsonRoute(opCsv)},
                                                               {"/api/backups", Kind::Json,
                                                                jsonRoute(opBackups)},
                                                               {"/api/backupread", Kind::Json,
                                                                jsonRoute(opBackupRead)},
                                                               {"/api/print", Kind::Json,
                                                                jsonRoute(opPrint)},
                                                               {"/api/pdf", Kind::Json,
                                                                jsonRoute(opPdf)},
                                                               {"/api/docx", Kind::Json,
                                                                jsonRoute(opDocx)},
                                                               {"/api/folder", Kind::Json,
                                                                jsonRoute(opFolder)},
                                                               {"/api/link", Kind::Json,
                                                                jsonRoute(link)},
                                                               {"/api/news", Kind::Json,
                                                                jsonRoute(opNews)},
                                                               {"/api/adseen", Kind::Json,
                                                                jsonRoute(opAdseen)},
                                                               {"/api/quit", Kind::Json,
                                                                jsonRoute([quit](Request&) {
                                                                    return quitRoute(quit);
                                                                })},
                                                               {"/gosite", Kind::Bare,
                                                                [](Request&) {
                                                                    platform::openBrowser(
                                                                        app().siteURL);
                                                                    return noContent();
                                                                }},
                                                               {"/alive", Kind::Bare,
                                                                [](Request&) { return noContent(); }},
                                                           });

    return [routes](Request& req) -> Response {
        if (req.hostCount != 1 || req.host != listenAddress()) return refuse(403, "forbidden");
        seen();
        for (auto& r : *routes)
            if (r.path == req.path && r.path != "/") return r.serve(req);
        return routes->front().serve(req);
    };
}

}  // namespace pravik::server
