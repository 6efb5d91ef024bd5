/*
 * Builds page text from a template by replacing placeholders such as __DATA__ in three passes.
 * Text inserted by one pass is scanned by the next, so the frame and scripts may hold placeholders
 * of later passes. The values go in last, which leaves a stored text that happens to contain
 * __TOKEN__ as it is. Images become data URIs and JSON is escaped before it goes in.
 */
#include "server/page.hpp"

#include <utility>

#include "app/identity.hpp"
#include "app/lifetime.hpp"
#include "util/base64.hpp"
#include "util/json.hpp"

namespace pravik::server {

namespace {

using Pairs = std::vector<std::pair<std::string_view, std::string_view>>;

// One left-to-right pass: at each position the placeholder that begins there
// is replaced; inserted text is not scanned again by this pass.
std::string replacePass(std::string_view in, const Pairs& pairs) {
    std::string out;
    out.reserve(in.size());
    size_t i = 0;
    while (i < in.size()) {
        size_t hit = in.find("__", i);
        if (hit == std::string_view::npos) break;
        bool replaced = false;
        for (const auto& [from, to] : pairs) {
            // compare shortens its range at the end of the text, so a placeholder cut off there
            // stays plain text.
            if (in.compare(hit, from.size(), from) == 0) {
                out.append(in, i, hit - i);
                out.append(to);
                i = hit + from.size();
                replaced = true;
                break;
            }
        }
        // Just one underscore is passed over, since a placeholder may begin at the next:
        // "___SIG__" fails at 0, copies "_" and matches at 1.
        if (!replaced) {
            out.append(in, i, hit + 1 - i);
            i = hit + 1;
        }
    }
    out.append(in, i, std::string_view::npos);
    return out;
}

}  // namespace

std::string dataURI(std::string_view png) {
    return "data:image/png;base64," + base64Encode(png);
}

std::string escapeJSONForPage(std::string_view j) {
    std::string out;
    out.reserve(j.size() + 16);
    for (size_t i = 0; i < j.size(); ++i) {
        char c = j[i];
        if (c == '<') {
            out += "\\u003c";
        } else if (c == '\xE2' && i + 2 < j.size() && j[i + 1] == '\x80' &&
                   (j[i + 2] == '\xA8' || j[i + 2] == '\xA9')) {
            out += j[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
            // The loop adds one more, so the three bytes E2 80 A8 are passed as one character.
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string fillPage(std::string_view tpl, const std::optional<std::string>& data,
                     const std::optional<std::vector<std::string>>& parts) {
    const AppIdentity& a = app();
    std::string partsJSON = "null";
    if (parts) {
        std::vector<std::string> quoted;
        for (const std::string& p : *parts) quoted.push_back(json::quote(p));
        partsJSON = json::arrayOf(quoted);
    }
    std::string s1 = replacePass(tpl, {{"__BASEHTML__", a.baseHTML},
                                       {"__BASECSS__", a.baseCSS},
                                       {"__BASEJS__", a.baseJS},
                                       {"__CORE__", a.coreJS}});
    std::string s2 = replacePass(s1, {{"__SIG__", a.sig}});
    // These strings have names because the pairs hold views of them until the last pass returns.
    std::string emblem = dataURI(a.emblem);
    std::string logo = dataURI(a.logo);
    std::string dataText = data ? escapeJSONForPage(*data) : std::string("null");
    std::string partsText = escapeJSONForPage(partsJSON);
    return replacePass(s2, {{"__TOKEN__", sessionToken()},
                            {"__EMBLEM__", emblem},
                            {"__LOGO__", logo},
                            {"__TITLE__", AppIdentity::appTitle},
                            {"__VERSION__", AppIdentity::appVersion},
                            {"__APPID__", AppIdentity::appID},
                            {"__DATA__", dataText},
                            {"__PARTS__", partsText}});
}

}  // namespace pravik::server
