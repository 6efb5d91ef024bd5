// The site channel's pure parts: version order, the announcement rules and
// the news record built from the two site files.
#include <gtest/gtest.h>

#include <string>

#include "server/news.hpp"

using namespace pravik::server;

namespace {

// Feeds version strings and the text of the site's files to the parsing functions and compares the
// resulting JSON record as exact text. Today's date, the program's own version and the home
// address are passed in as arguments, so the results do not depend on a clock or a network.
// `readAds` turns a file into announcements, `makeNews` joins them with the version file, and
// `newsJSON` writes the record, leaving out dismissed announcements at that last step.
struct VersionRow {
    const char* a;
    const char* b;
    bool newer;
};

// True when the first version is strictly newer than the second. A missing or empty part counts as
// 0, so "1.1" is older than "1.1.1", and "1..2" reads as 1.0.2 and beats 1.0.1. A part that does
// not start with a digit also reads as 0, which is why "v2.0.0" is not newer than anything here.
// The 24-digit part does not fit a 64-bit integer, so the digits cannot simply be converted and
// compared.
TEST(News, NewerThan) {
    const VersionRow rows[] = {
        // Against the program's own version.
        {"1.1.2", "1.1.1", true},
        {"1.1.1", "1.1.1", false},
        {"1.1.0", "1.1.1", false},
        {"2", "1.1.1", true},
        {"1.1", "1.1.1", false},
        // Numbers, not text.
        {"1.2", "1.1.9", true},
        {"1.10.0", "1.9.9", true},
        {"1.9.9", "1.10.0", false},
        {"01.02.003", "1.2.3", false},
        {"1.1.100000000000000000000000", "1.1.99999999999999999999999", true},
        // Only the first three parts count; a part reads its leading digits.
        {"1.1.1.5", "1.1.1", false},
        {"1.1.2rc1", "1.1.1", true},
        {"1.1.1-beta", "1.1.1", false},
        {"v2.0.0", "1.1.1", false},  // "v2" reads 0
        {"v2.0.0", "0.0.0", false},
        {"", "0", false},
        {"1..2", "1.0.1", true},
        {"-1.0.0", "0.0.0", false},
    };
    for (const auto& r : rows) EXPECT_EQ(newerThan(r.a, r.b), r.newer) << r.a << " vs " << r.b;
}

// The announcements of a file, as they stand in the news record's "ads".
std::string adsOf(const std::string& file, const char* today = "2024-05-10") {
    // Leaves the version fields at their defaults, so everything before the list is the same fixed
    // text for each file.
    News n;
    n.ads = readAds(file, today);
    std::string all = newsJSON(n);
    const std::string head = R"({"latest":"","url":"","newer":false,"ads":)";
    EXPECT_EQ(all.substr(0, head.size()), head);
    // Cuts off the fixed start and the record's closing brace. This works because "ads" is the
    // last key when no error is set.
    return all.substr(head.size(), all.size() - head.size() - 1);
}

// `ads` is the whole expected list with its brackets, so "[]" means the file yields no
// announcement.
struct AdRow {
    const char* name;
    std::string file;
    std::string ads;
};

// Pins how an announcement is read. Without a usable id it gets the title and the text joined by
// `|`, so "a" and "t" give "a|t". The last day counts as still valid. A link that is not https is
// dropped, but the announcement and its label stay.
TEST(News, AnnouncementRules) {
    // Numeric ids are printed with the fewest digits that identify the value. The exponent form
    // starts below 0.0001 and at one million: 123456 stays plain, and 1000000 becomes "1e+06".
    // Since dismissal looks an announcement up by its printed id, changing this format would bring
    // back announcements a user has already dismissed.
    const AdRow rows[] = {
        // The two shapes of the file.
        {"one object", R"({"title":"חדש","body":"גרסה"})",
         R"([{"id":"חדש|גרסה","title":"חדש","text":"גרסה"}])"},
        {"a list keeps the site's order",
         R"({"ads":[{"id":"b","text":"2"},{"id":"a","text":"1"}]})",
         R"([{"id":"b","text":"2"},{"id":"a","text":"1"}])"},
        {"an empty list reads the object itself", R"({"ads":[],"title":"t","text":"x"})",
         R"([{"id":"t|x","title":"t","text":"x"}])"},
        {"a list of the wrong shape reads the object itself",
         R"({"ads":[{"title":5}],"title":"T","body":"B"})",
         R"([{"id":"T|B","title":"T","text":"B"}])"},
        {"ads not a list", R"({"ads":"x"})", "[]"},
        {"a list at the top", R"([{"title":"t"}])", "[]"},
        {"null", "null", "[]"},
        {"not JSON", "{\"title\":", "[]"},
        {"keys in any case", R"({"Title":"a","BODY":"b","LinkText":"c","LINK":"https://x"})",
         R"([{"id":"a|b","title":"a","text":"b","link":"https://x","label":"c"}])"},
        // Which field gives the text and the label.
        {"body before text", R"({"id":1,"body":"b","text":"t"})", R"([{"id":"1","text":"b"}])"},
        {"text when body is empty", R"({"id":1,"body":"","text":"t"})",
         R"([{"id":"1","text":"t"}])"},
        {"label when linkText is empty",
         R"({"id":1,"text":"t","link":"https://a","label":"L","linkText":""})",
         R"([{"id":"1","text":"t","link":"https://a","label":"L"}])"},
        {"linkText before label",
         R"({"id":1,"text":"t","link":"https://a","label":"L","linkText":"K"})",
         R"([{"id":"1","text":"t","link":"https://a","label":"K"}])"},
        // Dropped: nothing to say, past its last day.
        {"neither title nor text",
         R"({"ads":[{"id":9,"link":"https://a","label":"x","until":"2999-01-01"},{"id":2,"text":"t"}]})",
         R"([{"id":"2","text":"t"}])"},
        {"until today is shown, yesterday is not",
         R"({"ads":[{"id":"a","text":"t","until":"2024-05-10"},{"id":"b","text":"t","until":"2024-05-09"},{"id":"c","text":"t","until":"2024-05-11"}]})",
         R"([{"id":"a","text":"t","until":"2024-05-10"},{"id":"c","text":"t","until":"2024-05-11"}])"},
        // Links: https only; the announcement stays without its button.
        {"plain http link dropped", R"({"id":1,"text":"t","link":"http://a","label":"L"})",
         R"([{"id":"1","text":"t","label":"L"}])"},
        {"javascript link dropped", R"~({"id":1,"text":"t","link":"javascript:alert(1)"})~",
         R"([{"id":"1","text":"t"}])"},
        // The printed id.
        {"number 7", R"({"id":7,"text":"t"})", R"([{"id":"7","text":"t"}])"},
        {"7.0 prints as 7", R"({"id":7.0,"text":"t"})", R"([{"id":"7","text":"t"}])"},
        {"2.5", R"({"id":2.5,"text":"t"})", R"([{"id":"2.5","text":"t"}])"},
        {"0.001", R"({"id":0.001,"text":"t"})", R"([{"id":"0.001","text":"t"}])"},
        {"0.0001 still plain", R"({"id":1e-4,"text":"t"})", R"([{"id":"0.0001","text":"t"}])"},
        {"0.00001 in exponent form", R"({"id":0.00001,"text":"t"})",
         R"([{"id":"1e-05","text":"t"}])"},
        {"123456 plain", R"({"id":123456,"text":"t"})", R"([{"id":"123456","text":"t"}])"},
        {"one million in exponent form", R"({"id":1000000,"text":"t"})",
         R"([{"id":"1e+06","text":"t"}])"},
        {"1234567", R"({"id":1234567,"text":"t"})", R"([{"id":"1.234567e+06","text":"t"}])"},
        {"past 64-bit integers", R"({"id":12345678901234567890123,"text":"t"})",
         R"([{"id":"1.2345678901234568e+22","text":"t"}])"},
        {"0.1 shortest", R"({"id":0.1,"text":"t"})", R"([{"id":"0.1","text":"t"}])"},
        {"negative", R"({"id":-3,"text":"t"})", R"([{"id":"-3","text":"t"}])"},
        {"true", R"({"id":true,"text":"t"})", R"([{"id":"true","text":"t"}])"},
        {"false", R"({"id":false,"text":"t"})", R"([{"id":"false","text":"t"}])"},
        {"text trimmed", R"({"id":" \t a b\n","text":"t"})", R"([{"id":"a b","text":"t"}])"},
        {"Unicode spaces trimmed", "{\"id\":\"\\u00a0x\\u3000\\u2003\",\"text\":\"t\"}",
         R"([{"id":"x","text":"t"}])"},
        {"blank id takes the default", R"({"id":"   ","title":"a","text":"t"})",
         R"([{"id":"a|t","title":"a","text":"t"}])"},
        {"null id takes the default", R"({"id":null,"text":"t"})", R"([{"id":"|t","text":"t"}])"},
        {"array as compact JSON", R"({"id":[1, "a" , {"k" : null}],"text":"t"})",
         R"([{"id":"[1,\"a\",{\"k\":null}]","text":"t"}])"},
        {"object as compact JSON", R"({"id":{ "b":[ ], "a":true },"text":"t"})",
         R"([{"id":"{\"b\":[],\"a\":true}","text":"t"}])"},
        // Texts reach the page as texts, escaped in the record.
        {"markup and quotes stay text", R"({"id":"<b>","title":"\"x\"","text":"<img src=x>"})",
         R"([{"id":"<b>","title":"\"x\"","text":"<img src=x>"}])"},
    };
    for (const auto& r : rows) EXPECT_EQ(adsOf(r.file), r.ads) << r.name;
}

// An id that is an array is kept as compact JSON, so reading it means walking all 400000 levels.
// Code that calls itself once per level could run out of stack here. The input has no white space,
// so the id must come back unchanged.
TEST(News, DeeplyNestedIdDoesNotExhaustTheStack) {
    const int depth = 400000;
    std::string id = std::string(depth, '[') + std::string(depth, ']');
    auto ads = readAds("{\"id\":" + id + ",\"text\":\"t\"}", "2024-05-10");
    ASSERT_EQ(ads.size(), 1u);
    EXPECT_EQ(ads[0].id, id);
}

// Half of a surrogate pair becomes U+FFFD in ids as well as in texts. The second announcement
// checks that one broken escape does not cost the rest of the list.
TEST(News, LoneSurrogateEscapesAreRead) {
    // The site's file may hold a text cut inside an emoji, written as an escape.
    auto ads = readAds(R"({"ads":[{"id":"x\ud83d","text":"a\ud83d"},{"id":"y","text":"b"}]})",
                       "2024-05-10");
    // Stops the test here on a wrong count, because the next lines index into the list.
    ASSERT_EQ(ads.size(), 2u);
    EXPECT_EQ(ads[0].id, "x\xEF\xBF\xBD");
    EXPECT_EQ(ads[0].text, "a\xEF\xBF\xBD");
}

// Dismissals are keyed by the printed id, so the number 7 is found under "7". An entry set to
// false hides nothing, and 9 stays in the record.
TEST(News, Dismissed) {
    News n;
    n.ads = readAds(R"({"ads":[{"id":7,"text":"a"},{"id":8,"text":"b"},{"id":9,"text":"c"}]})",
                    "2024-05-10");
    EXPECT_EQ(
        newsJSON(n, {{"7", true}, {"9", false}}),
        R"({"latest":"","url":"","newer":false,"ads":[{"id":"8","text":"b"},{"id":"9","text":"c"}]})");
    // The filter applies to the written record, and the announcements in `n` stay complete for a
    // later call with other dismissals.
    EXPECT_EQ(n.ads.size(), 3u);
}

// Each of the two files is either its fetched text or the error that took its place, so a row can
// let one fail without the other.
struct RecordRow {
    const char* name;
    std::expected<std::string, pravik::Error> version;
    std::expected<std::string, pravik::Error> ads;
    std::string json;
};

// The own version is 1.1.1 in each row. A version file that is missing, cut short or of the wrong
// shape sets "error" and leaves the version and address empty, and the cut-off "9.9.9" must not
// show through. A failed announcements file merely gives an empty list, with no error mark.
TEST(News, Record) {
    // Takes the place of the download page when the version file gives no address or one that is
    // not https.
    const std::string site = "https://site.example/";
    const auto fail = pravik::failWith("status 404");
    const RecordRow rows[] = {
        {"newer, https download page",
         R"({"version":"1.1.2","url":"https://dl.example/p","notes":"תיקונים"})", fail,
         R"({"latest":"1.1.2","url":"https://dl.example/p","notes":"תיקונים","newer":true,"ads":[]})"},
        {"plain http download page gives the home address",
         R"({"version":"1.1.1","url":"http://dl.example/p"})", fail,
         R"({"latest":"1.1.1","url":"https://site.example/","newer":false,"ads":[]})"},
        {"no url", R"({"version":"1.0","other":[1]})", fail,
         R"({"latest":"1.0","url":"https://site.example/","newer":false,"ads":[]})"},
        {"version not fetched; announcements still shown", fail, R"({"id":1,"text":"t"})",
         R"({"latest":"","url":"","newer":false,"ads":[{"id":"1","text":"t"}],"error":true})"},
        {"version of the wrong type", R"({"version":2,"url":"https://x"})", fail,
         R"({"latest":"","url":"","newer":false,"ads":[],"error":true})"},
        {"version file a list", R"(["1.2.0"])", fail,
         R"({"latest":"","url":"","newer":false,"ads":[],"error":true})"},
        {"version file cut short", R"({"version":"9.9.9","notes":"xx)", fail,
         R"({"latest":"","url":"","newer":false,"ads":[],"error":true})"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(newsJSON(makeNews(r.version, r.ads, "2024-05-10", "1.1.1", site)), r.json)
            << r.name;
}

}  // namespace
