// The site channel: the version file and the announcement file of the maker's
// site, merged into one news record, cached for 30 minutes, and served at
// /api/news without the announcements the user has dismissed.
#pragma once

#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "server/http.hpp"
#include "util/error.hpp"

namespace pravik::server {

// An announcement as the page receives it.
struct NewsAd {
    std::string id;  // never empty once made by readAds
    std::string title;
    std::string text;
    std::string link;  // empty or beginning with "https://"
    std::string label;
    std::string until;
};

// The news record, the answer of /api/news.
struct News {
    std::string latest;
    std::string url;
    std::string notes;
    bool newer = false;
    std::vector<NewsAd> ads;
    bool error = false;  // the version file could not be fetched or read
};

// An announcement as the site publishes it; `id` is the printed form of the
// site's "id" value (empty when absent or null), not yet trimmed.
struct CentralAd {
    std::string id;
    std::string title;
    std::string body;
    std::string text;
    std::string link;
    std::string linkText;
    std::string label;
    std::string until;
};

// The two files under the site home address.
std::string versionAddress();
std::string adsAddress();

// One GET of a site file (no-cache, 8 s for the whole exchange, at most 1 MiB
// read): the exact text of the first JSON value of the body, or the error.
std::expected<std::string, Error> getJSON(const std::string& address);

// Whether version a is newer than version b, on their first three parts.
bool newerThan(std::string_view a, std::string_view b);

// The printed form of an announcement id given as a JSON text: a text as
// itself, true/false, numbers in the shortest form, arrays and objects as
// compact JSON; null gives nothing.
std::string idText(std::string_view json);

NewsAd ad(const CentralAd& a);

// The announcements to show from the announcement file (its first JSON
// value), with the rules of dropping, the default id and https-only links.
std::vector<NewsAd> readAds(std::string_view raw, std::string_view today);

// The news record from the two fetch results.
News makeNews(const std::expected<std::string, Error>& version,
              const std::expected<std::string, Error>& ads, std::string_view today,
              std::string_view appVersion, std::string_view siteURL);

// The record as JSON, without the announcements whose id is seen with true.
std::string newsJSON(const News& n, const std::map<std::string, bool>& seen = {});

// The cached record, fetched anew when the last fetch is 30 minutes old.
News fetchNews();

Result opNews(Request&);

}  // namespace pravik::server
