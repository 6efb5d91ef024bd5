// Fills the App identity from the embedded resources. The maker's site
// address (a build setting, PRAVIK_SITE for tests) is written into the web
// texts here, once, so every page and the core script name the same site.
#include "app/identity.hpp"

#include <cstdlib>

#include "app/resources.hpp"
#include "util/text.hpp"

namespace pravik {

namespace {

// Written by initApp and handed out read-only by app(). No lock guards it, so initApp must finish
// before another thread reads it.
AppIdentity g_app;

// Copies the pieces between matches into a new string in one pass. Inserted text is not searched
// again, so `to` may contain `from`. An empty `from` would match at the same place forever and
// must not be passed.
void replaceAll(std::string& s, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(s.size());
    size_t pos = 0;
    for (;;) {
        size_t hit = s.find(from, pos);
        if (hit == std::string::npos) break;
        out.append(s, pos, hit - pos);
        out.append(to);
        pos = hit + from.size();
    }
    out.append(s, pos, std::string::npos);
    s = std::move(out);
}

std::string siteURL() {
    const char* env = std::getenv("PRAVIK_SITE");
    std::string url = (env && *env) ? env : PRAVIK_SITE_URL;
    if (url.empty() || url.back() != '/') url += '/';
    return url;
}

}  // namespace

std::string hostOf(std::string_view url) {
    size_t p = url.find("://");
    if (p == std::string_view::npos) return {};
    url.remove_prefix(p + 3);
    size_t end = url.find_first_of("/?#");
    if (end != std::string_view::npos) url = url.substr(0, end);
    size_t at = url.rfind('@');
    if (at != std::string_view::npos) url.remove_prefix(at + 1);
    // An IPv6 address has colons of its own, so it is returned with its brackets before the port
    // is cut: "[::1]:80" gives "[::1]".
    if (!url.empty() && url.front() == '[') {
        size_t close = url.find(']');
        return std::string(url.substr(0, close == std::string_view::npos ? url.size() : close + 1));
    }
    size_t colon = url.find(':');
    if (colon != std::string_view::npos) url = url.substr(0, colon);
    return std::string(url);
}

const AppIdentity& app() {
    return g_app;
}

// The address and host are set first because the replacements at the end use them.
void initApp() {
    AppIdentity& a = g_app;
    a.siteURL = siteURL();
    a.siteHost = hostOf(a.siteURL);
    a.pageHTML = res::res_page();
    a.kitHTML = res::res_kit();
    a.coreJS = res::res_core();
    a.baseHTML = res::res_basehtml();
    a.baseCSS = res::res_basecss();
    a.baseJS = res::res_basejs();
    a.sig = res::res_sig();
    a.emblem = res::res_emblem();
    a.logo = res::res_logo();
    // The two pictures are left out: they are PNG bytes, not text.
    for (std::string* text :
         {&a.pageHTML, &a.kitHTML, &a.coreJS, &a.baseHTML, &a.baseCSS, &a.baseJS, &a.sig}) {
        replaceAll(*text, "__SITEURL__", a.siteURL);
        replaceAll(*text, "__SITEHOST__", a.siteHost);
    }
}

// Anything but a number from 1 to 65535 falls back to the built-in port.
int standardPort() {
    auto v = text::envNumber("PRAVIK_PORT", text::Digits::Whole);
    if (v && *v > 0 && *v < 65536) return static_cast<int>(*v);
    return AppIdentity::port;
}

}  // namespace pravik
