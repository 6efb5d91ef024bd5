// Unit tests of the JSON checks on what RapidJSON and simdjson refuse although
// it is valid JSON (numbers beyond a double, lone surrogate escapes), on the
// byte-order mark, and on making stored values compact in place.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "util/json.hpp"

using namespace pravik;

namespace {

const std::string kBom = "\xEF\xBB\xBF";

// Past the size at which bodies take the fast validator.
std::string pad(size_t n = 5000) {
    return "\"pad\":\"" + std::string(n, 'x') + "\"";
}

std::optional<std::string> first(const std::string& in) {
    auto v = json::firstValue(in);
    return v ? std::optional<std::string>(std::string(*v)) : std::nullopt;
}

// A case as a failure names it: long padding cut short.
std::string shown(const std::optional<std::string>& s) {
    if (!s) return "(nothing)";
    return s->size() > 80 ? s->substr(0, 40) + "…" + s->substr(s->size() - 30) : *s;
}

}  // namespace

TEST(Json, NumbersBeyondADoubleAreValid) {
    const std::string digits400 = "1" + std::string(400, '7');
    struct Row {
        std::string in;
        std::optional<std::string> want;  // the first value, byte for byte
    } rows[] = {
        {R"({"n":1e400})", R"({"n":1e400})"},
        {"[1e400, -1E+400, 0e999, 2.5e-99999, " + digits400 + ", -" + digits400 + ".5]",
         "[1e400, -1E+400, 0e999, 2.5e-99999, " + digits400 + ", -" + digits400 + ".5]"},
        {"1e400 tail", "1e400"},
        {"-1e400.", "-1e400"},  // the value ends where the number does
        {"{" + pad() + R"(,"n":1e400})", "{" + pad() + R"(,"n":1e400})"},  // the fast path
        {"{" + pad() + R"(,"n":1e400} tail)", "{" + pad() + R"(,"n":1e400})"},
        // With both kinds that the reader refuses in one body.
        {R"({"s":"\ud800","n":1e400,"t":"\udc00x"})", R"({"s":"\ud800","n":1e400,"t":"\udc00x"})"},
        // A big number makes nothing else valid that is not.
        {"[1e400, 123.]", std::nullopt},
        {"[1e400, 1e]", std::nullopt},
        {"[1e400, 00]", std::nullopt},
        {"[1e400, 1.5.3]", std::nullopt},
        {R"([1e400, "a\x"])", std::nullopt},
        {"{\"a\":1e400,}", std::nullopt},
        {"[1e400", std::nullopt},
        {"123.", std::nullopt},
    };
    for (auto& r : rows) {
        auto got = first(r.in);
        EXPECT_TRUE(got == r.want) << shown(r.in) << " gave " << shown(got);
    }
}

TEST(Json, ByteOrderMark) {
    struct Row {
        std::string in;
        std::optional<std::string> want;
    } rows[] = {
        {kBom + R"({"a":1})", R"({"a":1})"},
        {kBom + " \n[1] x", "[1]"},
        {kBom + "{" + pad() + "}", "{" + pad() + "}"},  // the fast path
        {" " + kBom + "[1]", std::nullopt},             // only at the very start
        {" " + kBom + "{" + pad() + "}", std::nullopt},
        {kBom + kBom + "[1]", std::nullopt},
        {kBom, std::nullopt},
        {"[\"" + kBom + "\"]", "[\"" + kBom + "\"]"},  // inside a string it is text
    };
    for (auto& r : rows) {
        auto got = first(r.in);
        EXPECT_TRUE(got == r.want) << shown(r.in) << " gave " << shown(got);
    }

    const std::string body = kBom + R"({"Name":"x","n":1e400})";  // the spans point into it
    auto m = json::members(body);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->at("name").text, "x");
    EXPECT_EQ(m->at("n").raw, "1e400");
    EXPECT_EQ(m->at("n").kind, json::Member::Kind::Number);
}

TEST(Json, WholeValue) {
    const std::string big = "{" + pad(300000) + ",\"n\":1e400}";
    struct Row {
        std::string in;
        bool want;
    } rows[] = {
        {big, true},
        {R"(["\ud83d",1e400])", true},
        {std::string(2000, '[') + std::string(2000, ']'), true},  // deeper than simdjson goes
        {big + " ", false},
        {" " + big, false},
        {big + "x", false},
        {kBom + big, false},
        {"[1e400, 123.]", false},
        {"", false},
    };
    for (auto& r : rows) EXPECT_EQ(json::isWholeValue(r.in), r.want) << shown(r.in);
}

// The stored value as /api/state answers it: what the page sent is already
// compact and is left as it is; white space outside strings goes.
TEST(Json, CompactValueInPlace) {
    struct Row {
        std::string in;
        std::optional<std::string> want;
    } rows[] = {
        {R"({"a":[1,2],"b":"x y"})", R"({"a":[1,2],"b":"x y"})"},
        {" {\t\"a\" : [ 1 ,\r\n 2 ] ,\n \"b\" : \"x y\" } \n", R"({"a":[1,2],"b":"x y"})"},
        // Quotes and backslashes inside strings: an escaped quote does not end one.
        {R"([ "a \" b" , "c\\" , "\\\" ]" , "\\\\" ])", R"(["a \" b","c\\","\\\" ]","\\\\"])"},
        {R"({ "n" : 1e400 , "s" : "\ud800" })", R"({"n":1e400,"s":"\ud800"})"},
        {kBom + R"({"a": 1})", R"({"a":1})"},
        {kBom + " [ ]", "[]"},
        {"\"  \"", "\"  \""},
        {"[1] x", std::nullopt},
        {" " + kBom + "[1]", std::nullopt},
        {"{\"a\":", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {kBom, std::nullopt},
    };
    for (auto& r : rows) {
        // At an offset, as in an answer, and with or without room left after it.
        for (bool room : {false, true}) {
            std::string buf = "head:" + r.in;
            if (room) buf.reserve(buf.size() + json::kSpare);
            bool ok = json::compactValue(buf, 5);
            EXPECT_EQ(ok, r.want.has_value()) << r.in;
            EXPECT_EQ(buf, "head:" + (r.want ? *r.want : r.in)) << r.in;
        }
    }

    // A large file, spaced and compact, through the fast check.
    std::string spaced = "[\n", compact = "[";
    for (int i = 0; i < 20000; ++i) {
        std::string item = i ? "," : "";
        spaced += item + "\n  {\"k\" : \"v " + std::to_string(i) + "\", \"q\": \"\\\"\"}";
        compact += item + "{\"k\":\"v " + std::to_string(i) + "\",\"q\":\"\\\"\"}";
    }
    spaced += "\n]\n";
    compact += "]";
    std::string a = spaced, b = compact;
    ASSERT_TRUE(json::compactValue(a));
    ASSERT_TRUE(json::compactValue(b));
    EXPECT_EQ(a, compact);
    EXPECT_EQ(b, compact);
}

TEST(Json, StringList) {
    EXPECT_EQ(json::stringList(R"(["a", "\ud800b", "\ud83d\ude00", "c\udc00"])"),
              (std::vector<std::string>{"a",
                                        "\xEF\xBF\xBD"
                                        "b",
                                        "\xF0\x9F\x98\x80", "c\xEF\xBF\xBD"}));
    EXPECT_EQ(json::stringList("[]"), std::vector<std::string>{});
    EXPECT_EQ(json::stringList(R"(["a", 1])"), std::nullopt);
    EXPECT_EQ(json::stringList(R"({"a":"b"})"), std::nullopt);
    EXPECT_EQ(json::stringList(R"(["a)"), std::nullopt);
}
