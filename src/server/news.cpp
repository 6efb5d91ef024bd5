// The site channel: fetching the two site files, the version order, the
// announcement rules, the news cache and /api/news.
#include "server/news.hpp"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <charconv>
#include <chrono>
#include <mutex>
#include <optional>

#include "app/identity.hpp"
#include "server/prefs.hpp"
#include "server/storage.hpp"
#include "util/http_client.hpp"
#include "util/json.hpp"
#include "util/text.hpp"

namespace pravik::server {

namespace {

using JValue = rapidjson::Value;
using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

constexpr auto kSiteTimeout = std::chrono::seconds(8);
constexpr size_t kSiteCap = 1048576;
constexpr auto kCacheFor = std::chrono::minutes(30);
// Text after the first JSON value is ignored and invalid UTF-8 fails the parse. The iterative
// parser keeps deep nesting off the call stack, and full precision gives the nearest double for
// numeric ids.
constexpr unsigned kParseFlags =
    rapidjson::kParseStopWhenDoneFlag | rapidjson::kParseValidateEncodingFlag |
    rapidjson::kParseIterativeFlag | rapidjson::kParseFullPrecisionFlag;

// Guards g_cached and g_madeAt. g_madeAt stays empty until the first fetch, so the default News is
// not taken for a cached answer.
std::mutex g_newsMu;
News g_cached;
std::optional<std::chrono::steady_clock::time_point> g_madeAt;

// The leading decimal digits of one version part, without leading zeros
// ("" reads 0), so numbers of any length compare without overflow.
std::string_view partNumber(std::string_view part) {
    size_t n = 0;
    while (n < part.size() && text::isDigit(part[n])) ++n;
    std::string_view digits = part.substr(0, n);
    while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
    return digits;
}

// -1, 0 or 1 as the number a is less than, equal to or greater than b.
int compareNumbers(std::string_view a, std::string_view b) {
    // With leading zeros gone, more digits means a larger number: "10" beats "9" here, though as
    // text it sorts lower. Only equal lengths reach the text comparison, where digit order is
    // number order.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The i-th part of a version split at "."; empty when missing.
std::string_view versionPart(std::string_view v, int i) {
    // Drops one part and its dot per round: for "1.4.2" with i = 2, v becomes "4.2" and then "2".
    // When the dots run out the part counts as missing.
    for (int k = 0; k < i; ++k) {
        size_t dot = v.find('.');
        if (dot == std::string_view::npos) return {};
        v.remove_prefix(dot + 1);
    }
    return v.substr(0, v.find('.'));
}

// A number as the shortest text that reads back to the same double: plain
// decimal for decimal exponents -4 to 5, exponent form otherwise (1e+06).
std::string numberText(double v) {
    char buf[64];
    auto sci = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string_view s(buf, static_cast<size_t>(sci.ptr - buf));
    size_t e = s.find('e');
    int exp = 0;
    // from_chars accepts a minus sign but not a plus, so the '+' of "1e+05" is stepped over.
    std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), exp);
    if (exp < -4 || exp > 5) return std::string(s);
    // Reuses buf, which s views, so the exponent form has to be copied out before this line.
    // 100000 is 1e+05 and comes out as "100000"; 0.00001 is 1e-05 and has already returned as
    // "1e-05".
    auto fix = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return std::string(buf, static_cast<size_t>(fix.ptr - buf));
}

// Compact JSON of a value, walked with a stack of its own so that deep
// nesting cannot exhaust the call stack.
std::string compactText(const JValue& root) {
    rapidjson::StringBuffer sb;
    Writer w(sb);
    struct Frame {
        const JValue* v;
        rapidjson::SizeType next;
    };
    // One frame for each container still open, with the index of its next child. visit writes a
    // scalar at once but only opens a container; the loop below writes its children and closes it.
    std::vector<Frame> stack;
    auto visit = [&](const JValue& v) {
        switch (v.GetType()) {
            case rapidjson::kNullType:
                w.Null();
                break;
            case rapidjson::kFalseType:
                w.Bool(false);
                break;
            case rapidjson::kTrueType:
                w.Bool(true);
                break;
            case rapidjson::kStringType:
                w.String(v.GetString(), v.GetStringLength());
                break;
            case rapidjson::kNumberType:
                if (v.IsInt64())
                    w.Int64(v.GetInt64());
                else if (v.IsUint64())
                    w.Uint64(v.GetUint64());
                else
                    w.Double(v.GetDouble());
                break;
            case rapidjson::kArrayType:
                w.StartArray();
                stack.push_back({&v, 0});
                break;
            case rapidjson::kObjectType:
                w.StartObject();
                stack.push_back({&v, 0});
                break;
        }
    };
    visit(root);
    while (!stack.empty()) {
        const JValue* v = stack.back().v;
        // The index advances before the child is visited, so the parent resumes at the following
        // child once a nested container is popped. Both values are copied out of the frame because
        // visit may push and reallocate the stack.
        rapidjson::SizeType i = stack.back().next++;
        if (v->IsArray()) {
            if (i < v->Size())
                visit((*v)[i]);
            else {
                w.EndArray();
                stack.pop_back();
            }
        } else {
            if (i < v->MemberCount()) {
                const auto& m = *(v->MemberBegin() + i);
                w.Key(m.name.GetString(), m.name.GetStringLength());
                visit(m.value);
            } else {
                w.EndObject();
                stack.pop_back();
            }
        }
    }
    return std::string(sb.GetString(), sb.GetSize());
}

std::string printId(const JValue& v) {
    if (v.IsString()) return std::string(v.GetString(), v.GetStringLength());
    if (v.IsBool()) return v.GetBool() ? "true" : "false";
    // Whole numbers take this path too: 7 and 7.0 both print as "7", the same as the text "7",
    // while 1000000 prints as "1e+06". Numbers inside a list or object go through compactText
    // instead.
    if (v.IsNumber()) return numberText(v.GetDouble());
    if (v.IsNull()) return {};
    return compactText(v);
}

// Member names match without regard to ASCII case, as the site's files are
// read everywhere else; a later duplicate wins.
bool keyIs(const JValue& name, std::string_view key) {
    return text::equalsLowerAscii(std::string_view(name.GetString(), name.GetStringLength()), key);
}

// A text member: null leaves it as it is, any other type fails.
bool readText(const JValue& v, std::string& out) {
    if (v.IsNull()) return true;
    if (!v.IsString()) return false;
    out.assign(v.GetString(), v.GetStringLength());
    return true;
}

// Null gives an empty announcement and any other non-object gives nothing. One known member of the
// wrong type refuses the whole announcement; unknown members are skipped, and "id" takes a value
// of any type.
std::optional<CentralAd> readCentralAd(const JValue& v) {
    CentralAd a;
    if (v.IsNull()) return a;
    if (!v.IsObject()) return std::nullopt;
    for (const auto& m : v.GetObject()) {
        bool ok = true;
        if (keyIs(m.name, "id"))
            a.id = printId(m.value);
        else if (keyIs(m.name, "title"))
            ok = readText(m.value, a.title);
        else if (keyIs(m.name, "body"))
            ok = readText(m.value, a.body);
        else if (keyIs(m.name, "text"))
            ok = readText(m.value, a.text);
        else if (keyIs(m.name, "link"))
            ok = readText(m.value, a.link);
        else if (keyIs(m.name, "linktext"))
            ok = readText(m.value, a.linkText);
        else if (keyIs(m.name, "label"))
            ok = readText(m.value, a.label);
        else if (keyIs(m.name, "until"))
            ok = readText(m.value, a.until);
        if (!ok) return std::nullopt;
    }
    return a;
}

// The file as {"ads": [...]}; nothing when it is not of that shape.
std::optional<std::vector<CentralAd>> readAdList(const JValue& root) {
    std::vector<CentralAd> out;
    if (root.IsNull()) return out;
    if (!root.IsObject()) return std::nullopt;
    for (const auto& m : root.GetObject()) {
        if (!keyIs(m.name, "ads")) continue;
        // A repeated "ads" member replaces the earlier list rather than adding to it, and a null
        // one leaves it empty.
        out.clear();
        if (m.value.IsNull()) continue;
        if (!m.value.IsArray()) return std::nullopt;
        for (const auto& item : m.value.GetArray()) {
            auto a = readCentralAd(item);
            // One unreadable item refuses the whole list, not just itself.
            if (!a) return std::nullopt;
            out.push_back(std::move(*a));
        }
    }
    return out;
}

void putText(Writer& w, const char* key, const std::string& value) {
    w.Key(key);
    w.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
}

}  // namespace

std::string versionAddress() {
    return app().siteURL + "apps/" + std::string(AppIdentity::shortName) + "/version.json";
}
std::string adsAddress() {
    return app().siteURL + "apps/" + std::string(AppIdentity::shortName) + "/ads.json";
}

std::expected<std::string, Error> getJSON(const std::string& address) {
    http::Request r;
    r.url = address;
    r.headers = {"Cache-Control: no-cache"};
    r.timeout = kSiteTimeout;
    r.cap = kSiteCap;  // read at most this much; a value cut by it fails to decode
    r.secureOnly = true;
    auto res = http::exchange(r);
    if (!res) return std::unexpected(res.error());
    if (res->status != 200) return failWith("status " + std::to_string(res->status));
    auto v = json::firstValue(res->body);
    if (!v) return failWith("not JSON");
    return std::string(*v);
}

// A site file, read with lone surrogate escapes mended (they are valid JSON).
static bool parseSite(rapidjson::Document& d, std::string_view text) {
    d.Parse<kParseFlags>(text.data(), text.size());
    if (d.HasParseError() &&
        d.GetParseError() == rapidjson::kParseErrorStringUnicodeSurrogateInvalid) {
        // Only the lone surrogate error earns a second parse; if mending yields nothing, the first
        // error stands. Parse copies strings into d, so d does not depend on mended, which ends
        // with this block.
        if (auto mended = json::mendLoneSurrogates(text))
            d.Parse<kParseFlags>(mended->data(), mended->size());
    }
    return !d.HasParseError();
}

// The first differing part decides: "1.10" against "1.9.5" ties on 1, then 10 beats 9. Missing
// parts read as 0, so "2" and "2.0.0" tie and neither is newer.
bool newerThan(std::string_view a, std::string_view b) {
    for (int i = 0; i < 3; ++i) {
        int c = compareNumbers(partNumber(versionPart(a, i)), partNumber(versionPart(b, i)));
        if (c != 0) return c > 0;
    }
    return false;
}

std::string idText(std::string_view text) {
    rapidjson::Document d;
    // A text that does not parse gives the same empty result as null.
    if (!parseSite(d, text)) return {};
    return printId(d);
}

// A non-empty body wins over text, and linkText over label. Trimming turns an id of blanks into an
// empty one, which readAds then replaces with its default.
NewsAd ad(const CentralAd& a) {
    NewsAd n;
    n.id = std::string(text::trimSpace(a.id));
    n.title = a.title;
    n.text = a.body.empty() ? a.text : a.body;
    n.link = a.link;
    n.label = a.linkText.empty() ? a.label : a.linkText;
    n.until = a.until;
    return n;
}

std::vector<NewsAd> readAds(std::string_view raw, std::string_view today) {
    std::vector<NewsAd> out;
    rapidjson::Document d;
    if (!parseSite(d, raw)) return out;
    std::vector<CentralAd> list;
    // An empty or refused list falls through to reading the root itself as a single announcement,
    // which is how {"title":"Hi"} works. {"ads":[]} also comes here, reads as an announcement with
    // no fields and is dropped below.
    if (auto l = readAdList(d); l && !l->empty()) {
        list = std::move(*l);
    } else if (auto one = readCentralAd(d)) {
        list.push_back(std::move(*one));
    }
    for (const CentralAd& c : list) {
        NewsAd n = ad(c);
        if (n.title.empty() && n.text.empty()) continue;
        // Compared as text, so until and today must share a form that sorts by date, such as
        // 2030-01-31. An announcement still shows on its until day itself.
        if (!n.until.empty() && n.until < today) continue;
        // Dismissals are looked up by id, so without one from the site, a changed title or text
        // makes a new announcement that shows again.
        if (n.id.empty()) n.id = n.title + "|" + n.text;
        if (!n.link.empty() && !n.link.starts_with("https://")) n.link.clear();
        out.push_back(std::move(n));
    }
    return out;
}

News makeNews(const std::expected<std::string, Error>& version,
              const std::expected<std::string, Error>& ads, std::string_view today,
              std::string_view appVersion, std::string_view siteURL) {
    News n;
    std::string latest, url, notes;
    std::optional<std::map<std::string, json::Member>> m;
    if (version) m = json::members(*version);
    // The three texts are read into locals and copied to n only when all succeed, so a partly
    // readable version file leaves latest, url and notes empty.
    if (m && json::getString(*m, "version", latest) && json::getString(*m, "url", url) &&
        json::getString(*m, "notes", notes)) {
        n.latest = latest;
        n.notes = notes;
        n.url = url.starts_with("https://") ? url : std::string(siteURL);
        n.newer = newerThan(latest, appVersion);
    } else {
        n.error = true;
    }
    // Independent of the version file: its failure still lets the announcements through, and a
    // failed ads fetch leaves the list empty without setting error.
    if (ads) n.ads = readAds(*ads, today);
    return n;
}

std::string newsJSON(const News& n, const std::map<std::string, bool>& seen) {
    rapidjson::StringBuffer sb;
    Writer w(sb);
    w.StartObject();
    putText(w, "latest", n.latest);
    putText(w, "url", n.url);
    if (!n.notes.empty()) putText(w, "notes", n.notes);
    w.Key("newer");
    w.Bool(n.newer);
    w.Key("ads");
    w.StartArray();
    for (const NewsAd& a : n.ads) {
        auto s = seen.find(a.id);
        if (s != seen.end() && s->second) continue;
        w.StartObject();
        putText(w, "id", a.id);
        if (!a.title.empty()) putText(w, "title", a.title);
        putText(w, "text", a.text);
        if (!a.link.empty()) putText(w, "link", a.link);
        if (!a.label.empty()) putText(w, "label", a.label);
        if (!a.until.empty()) putText(w, "until", a.until);
        w.EndObject();
    }
    w.EndArray();
    if (n.error) {
        w.Key("error");
        w.Bool(true);
    }
    w.EndObject();
    return std::string(sb.GetString(), sb.GetSize());
}

News fetchNews() {
    // Held for the whole fetch: callers arriving meanwhile wait for its result.
    std::lock_guard lock(g_newsMu);
    if (g_madeAt && std::chrono::steady_clock::now() - *g_madeAt < kCacheFor) return g_cached;
    auto version = getJSON(versionAddress());
    auto ads = getJSON(adsAddress());
    g_cached = makeNews(version, ads, dayStamp(), AppIdentity::appVersion, app().siteURL);
    g_madeAt = std::chrono::steady_clock::now();  // a failed check is kept too
    return g_cached;
}

Result opNews(Request&) {
    News n = fetchNews();
    // The cached record keeps dismissed announcements too. They are filtered out per request, so a
    // new dismissal need not wait for the next fetch.
    return Value{newsJSON(n, readPrefs().seen)};
}

}  // namespace pravik::server
