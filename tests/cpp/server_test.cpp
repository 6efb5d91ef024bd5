// Unit tests of the server's pure pieces: file names, free paths, page
// assembly, the JSON helpers and the reading of a running copy's page.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/identity.hpp"
#include "app/lifetime.hpp"
#include "app/startup.hpp"
#include "server/file_names.hpp"
#include "server/page.hpp"
#include "util/json.hpp"

namespace fs = std::filesystem;
using namespace pravik;

static std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(SafeName, Cases) {
    struct Row {
        std::string in, want;
    } rows[] = {
        {"  a:b*c  ", "a b c"},
        {"תח״י: דנה כהן", "תח״י דנה כהן"},
        {"name...", "name"},
        {"name. . .", "name"},
        {"a\tb\n\nc", "a b c"},
        {"a\xC2\xA0\xE2\x80\x83"
         "b",
         "a b"},  // no-break and em spaces are white space
        {"<>:\"/\\|?*", "Pravik"},
        {"   ", "Pravik"},
        {"...", "Pravik"},
        {"", "Pravik"},
        {"a\x01\x1f"
         "b",
         "a b"},
        {"a\xFF"
         "b",
         "a\uFFFDb"},                        // a bad byte reads as U+FFFD
        {"../../etc/passwd", "etc passwd"},  // no separator survives, no leading dot
        {repeat("א", 61), repeat("א", 60)},  // 60 code points, not bytes
        // The cut comes last: a space at position 60 stays.
        {std::string(59, 'a') + " b", std::string(59, 'a') + " "},

        // Direction marks and zero-width characters are dropped, not spaced.
        {"\u202Egpj.exe", "gpj.exe"},
        {"a\u202A\u202B\u202C\u202Db", "ab"},
        {"\u2066דנה\u2069 \u2067כהן\u2068", "דנה כהן"},
        {"\u200Fשם\u200E\u061C", "שם"},
        {"a\u200Bb\u200Cc\u200Dd\u2060e\uFEFF", "abcde"},
        {"a \u200B b", "a b"},
        {"\uFEFF\u200B\u202E", "Pravik"},
        // No hidden files: leading dots go, with the spaces between them.
        {".bashrc", "bashrc"},
        {"..hidden name", "hidden name"},
        {". . .x", "x"},
        {"\u200B.profile", "profile"},
        {"..", "Pravik"},
        // The device names of Windows, in any case and before any extension.
        {"CON", "CON_"},
        {"nul", "nul_"},
        {"Aux.txt", "Aux_.txt"},
        {"prn :", "prn_"},
        {"com1", "com1_"},
        {"LPT9.tar.gz", "LPT9_.tar.gz"},
        {"COM\u00B9", "COM\u00B9_"},
        {"lpt5 .x", "lpt5_ .x"},
        {"COM10", "COM10"},
        {"LPT0", "LPT0"},
        {"CONSOLE", "CONSOLE"},
        {"NULL.txt", "NULL.txt"},
        {"דנה CON", "דנה CON"},
        {"a.b", "a.b"},
        // Long names of four-byte characters are cut by whole code points to
        // what fits with every ending the program adds.
        {repeat("𝒜", 60), repeat("𝒜", 54)},
        {repeat("😀", 70), repeat("😀", 54)},
        {"a" + repeat("😀", 59), "a" + repeat("😀", 54)},
        {repeat("ab", 40), repeat("ab", 30)},
    };
    for (auto& r : rows) EXPECT_EQ(server::safeName(r.in, "Pravik"), r.want) << r.in;
}

// The longest name made from a cleaned name, the counter of a free name, the
// longest extension and the longest temporary ending, fits in 255 bytes.
TEST(SafeName, LongestDerivedNameFits) {
    for (std::string c : {"a", "א", "€", "𝒜", "😀"}) {
        for (int n : {59, 60, 61, 200}) {
            std::string name = server::safeName(repeat(c, n), "Pravik");
            for (std::string_view ending :
                 {".pdf.part.pdf", ".pravik.0123456789abcdef.tmp", ".docx.0123456789abcdef.tmp"})
                EXPECT_LE(name.size() + std::string_view(" (10001)").size() + ending.size(), 255u)
                    << c << " x " << n << ending;
        }
    }
    EXPECT_EQ(server::kMaxNameBytes, 219u);
}

TEST(FreePath, CountsFromTwo) {
    fs::path dir = fs::temp_directory_path() / ("pravik-free-" + std::to_string(getpid()));
    fs::create_directories(dir);
    auto touch = [&](const std::string& n) { std::ofstream(dir / n) << "x"; };
    EXPECT_EQ(server::freePath(dir, "x", ".csv"), dir / "x.csv");
    touch("x.csv");
    EXPECT_EQ(server::freePath(dir, "x", ".csv"), dir / "x (2).csv");
    touch("x (2).csv");
    EXPECT_EQ(server::freePath(dir, "x", ".csv"), dir / "x (3).csv");
    // A dangling link counts as present: it is never written through (where
    // the system lets a test make one).
    std::error_code noLinks;
    fs::create_symlink(dir / "nowhere", dir / "x (3).csv", noLinks);
    if (!noLinks) {
        EXPECT_EQ(server::freePath(dir, "x", ".csv"), dir / "x (4).csv");
    }
    // A folder that cannot be searched ends the search instead of looping.
    std::ofstream(dir / "file") << "x";
    EXPECT_EQ(server::freePath(dir / "file", "x", ".csv"), std::nullopt);
    fs::remove_all(dir);
}

class Page : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { initApp(); }
};

TEST_F(Page, StagesAndEscaping) {
    const std::string& tok = sessionToken();
    // Stage 1 text may carry stage-2 and stage-3 placeholders; data never changes.
    std::string tpl = "[__CORE__][__TITLE__|__VERSION__|__APPID__][__DATA__][__PARTS__][__TOKEN__]";
    std::string data = R"({"t":"</script>__TOKEN__ __LOGO__","s":"a)"
                       "\xE2\x80\xA8"
                       "b"
                       "\xE2\x80\xA9"
                       R"("})";
    std::string out = server::fillPage(tpl, data, std::vector<std::string>{"a<b", "c"});
    EXPECT_NE(out.find("[Pravik|1.1.1|TorvanePravik]"), std::string::npos);
    EXPECT_NE(out.find(R"([{"t":"\u003c/script>__TOKEN__ __LOGO__","s":"a\u2028b\u2029"}])"),
              std::string::npos);
    EXPECT_NE(out.find(R"(["a\u003cb","c"])"), std::string::npos);
    EXPECT_NE(out.find("[" + tok + "]"), std::string::npos);
    EXPECT_EQ(out.find("__CORE__"), std::string::npos);

    std::string none =
        server::fillPage("__DATA__ __PARTS__ __NOPE__ ___TITLE__", std::nullopt, std::nullopt);
    EXPECT_EQ(none, "null null __NOPE__ _Pravik");
}

TEST_F(Page, DataURI) {
    EXPECT_EQ(server::dataURI(""), "data:image/png;base64,");
    EXPECT_EQ(server::dataURI("ab"), "data:image/png;base64,YWI=");
    EXPECT_EQ(server::dataURI("abc"), "data:image/png;base64,YWJj");
    EXPECT_EQ(server::dataURI(std::string("\xff\x00\x01\x02", 4)),
              "data:image/png;base64,/wABAg==");
}

TEST(Json, FirstValueIsExact) {
    struct Row {
        std::string in;
        std::optional<std::string> want;
    } rows[] = {
        {R"({"a":1} garbage)", R"({"a":1})"},
        {"  \n [1, 2 ] x", "[1, 2 ]"},
        {"12 34", "12"},
        {R"("\ud83d" rest)", R"("\ud83d")"},  // a lone high surrogate escape
        {R"(["\ud83d\u0041"])", R"(["\ud83d\u0041"])"},
        {R"(["\\ud83d"])", R"(["\\ud83d"])"},  // an escaped backslash, not an escape
        {"{\"a\":1,}", std::nullopt},
        {"\"\xff\"", std::nullopt},
        {"\"a\x01\"", std::nullopt},
        {"", std::nullopt},
        {"[", std::nullopt},
    };
    for (auto& r : rows) {
        auto got = json::firstValue(r.in);
        EXPECT_EQ(got ? std::optional<std::string>(std::string(*got)) : std::nullopt, r.want)
            << r.in;
    }
    std::string deep(1000000, '[');
    deep += std::string(1000000, ']');
    EXPECT_TRUE(json::isValid(deep));
}

TEST(Json, MembersKeepRawSpans) {
    auto m = json::members(
        R"( {"Name": "x\"y", "DATA" : {"a": [1, {"b": null}]} , "n": 5, "data2": [ ]} tail)");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->at("name").text, "x\"y");
    EXPECT_EQ(m->at("data").raw, R"({"a": [1, {"b": null}]})");
    EXPECT_EQ(m->at("data2").raw, "[ ]");
    EXPECT_EQ(m->at("n").raw, "5");
    EXPECT_EQ(m->at("name").raw, R"("x\"y")");
    std::string s;
    EXPECT_FALSE(json::getString(*m, "n", s));
    EXPECT_TRUE(json::getString(*m, "missing", s));
    EXPECT_TRUE(json::members("null").has_value());
    EXPECT_FALSE(json::members("[1]").has_value());
    EXPECT_FALSE(json::members("").has_value());
    auto lone = json::members(R"({"data": ["\ud800"], "k": "v"})");
    ASSERT_TRUE(lone);
    EXPECT_EQ(lone->at("data").raw, R"(["\ud800"])");
}

TEST(Startup, ReadsACopysPage) {
    auto c = readCopyPage(
        R"(<html data-app="TorvanePravik" data-version="1.0.2"><script>var TOKEN = "ab12";)");
    EXPECT_TRUE(c.found);
    EXPECT_EQ(c.version, "1.0.2");
    EXPECT_EQ(c.token, "ab12");
    EXPECT_FALSE(readCopyPage(R"(<html data-app="TorvanePravikX">)").found);
    EXPECT_FALSE(readCopyPage(R"(<html data-app="torvanepravik">)").found);
    EXPECT_FALSE(readCopyPage("<html>").found);
    auto noTok = readCopyPage(R"(data-app="TorvanePravik" data-version="x" var TOKEN = "ABC")");
    EXPECT_TRUE(noTok.found);
    EXPECT_EQ(noTok.version, "");
    EXPECT_EQ(noTok.token, "");
}

TEST(Identity, HostOf) {
    EXPECT_EQ(hostOf("https://torvane.example/"), "torvane.example");
    EXPECT_EQ(hostOf("http://127.0.0.1:8080/x"), "127.0.0.1");
    EXPECT_EQ(hostOf("https://u@h.example"), "h.example");
    EXPECT_EQ(hostOf("nothing"), "");
}
