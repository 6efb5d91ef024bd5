// The stored plan data changed by splicing: a plan found by its id at the top
// level of "students" by a scan of the JSON (never by a text search), every
// other byte as stored; the revision hash; which snapshots stay.
#include <gtest/gtest.h>

#include <string>

#include "server/data_text.hpp"
#include "server/history.hpp"
#include "util/hash.hpp"
#include "util/json.hpp"
#include "util/json_scan.hpp"

using namespace pravik;
using namespace pravik::server;

// Checks the hashes against known values, then the functions that edit stored plan data as text:
// putPlan, dropPlan and putMember take the document and ready-made JSON text and hand back a new
// document. Most expectations compare the complete result, so a moved blank or a lost byte counts
// as a failure. The later tests cover how the scan copes with deep nesting and cut text, and how
// snapshotsKept chooses from a list of times. The tests share no state and can run in any order.
TEST(Hash, Fast64MatchesTheReferenceValues) {
    EXPECT_EQ(hash::fast64(""), 0xEF46DB3751D8E999ULL);
    EXPECT_EQ(hash::fast64("a"), 0xD24EC4F1A98C6E5BULL);
    EXPECT_EQ(hash::fast64("abc"), 0x44BC2CF5AD770999ULL);
    // Past one 32-byte stripe, with 8-, 4- and 1-byte tails.
    EXPECT_EQ(hash::fast64("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJ"),
              0xB35E125DD4555E6DULL);
    // The same 64 bits as the number expected for "abc" above, written as 16 lower-case hex digits
    // with the highest first.
    EXPECT_EQ(hash::fastHex("abc"), "44bc2cf5ad770999");
    // These are the first 32 of the 64 hex digits of the SHA-256 of "abc".
    EXPECT_EQ(hash::contentName("abc"), "ba7816bf8f01cfea414140de5dae2223");
}

TEST(DataText, PutPlanReplacesOnlyThatPlansBytes) {
    // A stored document as an earlier version or a hand may have left it:
    // indented, a byte-order mark, escapes in ids, another plan's nested
    // record and text that look like the id looked for.
    const std::string doc =
        "\xEF\xBB\xBF{ \"v\": 1,\n \"students\": [\n"
        "  {\"name\": \"\\\"id\\\":\\\"p2\\\"\", \"id\": \"p1\", \"areas\": [{\"id\": \"p2\"}]},\n"
        "  {\"id\": \"p\\u0032\", \"name\": \"דנה\"} ,\n"
        "  5,\n"
        "  {\"id\": \"p3\", \"id\": \"p4\"}\n ],\n \"cur\" : \"p1\", \"set\": {\"id\": \"p2\"}\n}\n";
    // `cur` is JSON text with its own quotation marks, put in as it stands: "\"p4\"" turns "p1"
    // into "p4". With nullopt the stored value stays, as the first and last rows show.
    struct Row {
        const char* name;
        std::string id, plan;
        std::optional<std::string> cur;
        std::string want;
    } rows[] = {
        {"the plan whose escaped id matches, not the text or the nested record", "p2",
         R"({"id":"p2","name":"new"})", std::nullopt,
         "\xEF\xBB\xBF{ \"v\": 1,\n \"students\": [\n"
         "  {\"name\": \"\\\"id\\\":\\\"p2\\\"\", \"id\": \"p1\", \"areas\": [{\"id\": \"p2\"}]},\n"
         "  {\"id\":\"p2\",\"name\":\"new\"} ,\n"
         "  5,\n"
         "  {\"id\": \"p3\", \"id\": \"p4\"}\n ],\n \"cur\" : \"p1\", \"set\": {\"id\": \"p2\"}\n}\n"},
        {"a repeated key: the last id counts", "p4", R"({"id":"p4"})", "\"p4\"",
         "\xEF\xBB\xBF{ \"v\": 1,\n \"students\": [\n"
         "  {\"name\": \"\\\"id\\\":\\\"p2\\\"\", \"id\": \"p1\", \"areas\": [{\"id\": \"p2\"}]},\n"
         "  {\"id\": \"p\\u0032\", \"name\": \"דנה\"} ,\n"
         "  5,\n"
         "  {\"id\":\"p4\"}\n ],\n \"cur\" : \"p4\", \"set\": {\"id\": \"p2\"}\n}\n"},
        {"a new id goes before the first plan", "p9", R"({"id":"p9"})", std::nullopt,
         "\xEF\xBB\xBF{ \"v\": 1,\n \"students\": [\n"
         "  {\"id\":\"p9\"},{\"name\": \"\\\"id\\\":\\\"p2\\\"\", \"id\": \"p1\", \"areas\": [{\"id\": \"p2\"}]},\n"
         "  {\"id\": \"p\\u0032\", \"name\": \"דנה\"} ,\n"
         "  5,\n"
         "  {\"id\": \"p3\", \"id\": \"p4\"}\n ],\n \"cur\" : \"p1\", \"set\": "
         "{\"id\": \"p2\"}\n}\n"},
    };
    for (const Row& r : rows) {
        auto got = data::putPlan(doc, r.plan, r.id, r.cur);
        ASSERT_TRUE(got) << r.name;
        EXPECT_EQ(*got, r.want) << r.name;
        // The byte-order mark is no part of the JSON grammar, so it has to come off before the
        // validity check.
        EXPECT_TRUE(json::isValid(json::dropBom(*got))) << r.name;
    }
}

// Puts the same plan and the same `cur` into documents that lack something. Missing members are
// appended after the last one, with a comma when one stands before them ({"v":1}) and without when
// the object is empty ({}). Blanks inside an empty list stay behind the new plan.
TEST(DataText, ShapesOfTheDocument) {
    struct Row {
        const char* name;
        std::string doc;
        std::string want;
    } rows[] = {
        {"no document yet", "", R"({"v":1,"students":[{"id":"a"}],"cur":"a"})"},
        {"an empty list", R"({"students":[  ]})", R"({"students":[{"id":"a"}  ],"cur":"a"})"},
        {"no list", R"({"v":1})", R"({"v":1,"students":[{"id":"a"}],"cur":"a"})"},
        {"an empty object", R"( {} )", R"( {"students":[{"id":"a"}],"cur":"a"} )"},
        {"a list that is no array", R"({"students":7,"cur":"x"})",
         R"({"students":[{"id":"a"}],"cur":"a"})"},
        {"a repeated list: the last is the one read", R"({"students":[],"students":[{"id":"a","x":1}]})",
         R"({"students":[],"students":[{"id":"a"}],"cur":"a"})"},
    };
    for (const Row& r : rows) {
        auto got = data::putPlan(r.doc, R"({"id":"a"})", "a", "\"a\"");
        ASSERT_TRUE(got) << r.name;
        EXPECT_EQ(*got, r.want) << r.name;
    }
    // Empty text above starts a new document, but text that is there and can't be used gives an
    // empty result, so stored data isn't replaced by a fresh document.
    EXPECT_FALSE(data::putPlan("[1,2]", "{}", "a", std::nullopt)) << "a value that is no object";
    EXPECT_FALSE(data::putPlan(R"({"students":[{"id":"a"})", "{}", "a", std::nullopt))
        << "a cut document";
}

// A plan at the head of the list takes the comma and blank after it; a later one takes the comma
// before it, so the blank behind "b" survives. A sole plan has no comma to take. Where an id
// occurs twice, as "a" does in `doc`, the first is removed and the second stays. An unknown id
// leaves the list alone, yet `cur` is still set.
TEST(DataText, DropPlanTakesOneCommaWithIt) {
    const std::string doc = R"({"students":[{"id":"a"}, {"id":"b"} ,{"id":"a"}],"cur":"a"})";
    struct Row {
        std::string doc, id, want;
        bool removed;
    } rows[] = {
        {doc, "a", R"({"students":[{"id":"b"} ,{"id":"a"}],"cur":"b"})", true},
        {doc, "b", R"({"students":[{"id":"a"} ,{"id":"a"}],"cur":"b"})", true},
        {R"({"students":[{"id":"a"},{"id":"b"}],"cur":"a"})", "b",
         R"({"students":[{"id":"a"}],"cur":"b"})", true},
        {R"({"students":[ {"id":"b"} ],"cur":"a"})", "b", R"({"students":[  ],"cur":"b"})", true},
        {doc, "zz", R"({"students":[{"id":"a"}, {"id":"b"} ,{"id":"a"}],"cur":"b"})", false},
    };
    for (const Row& r : rows) {
        // Declared inside the loop so that a true from the row before can't pass for this row's
        // answer.
        bool removed = false;
        auto got = data::dropPlan(r.doc, r.id, "\"b\"", removed);
        ASSERT_TRUE(got) << r.id;
        EXPECT_EQ(*got, r.want) << r.id;
        EXPECT_EQ(removed, r.removed) << r.id;
        EXPECT_TRUE(json::isValid(*got)) << *got;
    }
}

// The key is matched at the top level: the "set" inside the plan keeps its 1 while the outer one
// is replaced. An absent key is appended, and empty text first becomes a document with "v" and an
// empty list.
TEST(DataText, SettingsReplacedOrAdded) {
    EXPECT_EQ(*data::putMember(R"({"students":[{"id":"a","set":1}],"set":{"a":1}})", "set",
                               R"({"b":2})"),
              R"({"students":[{"id":"a","set":1}],"set":{"b":2}})");
    EXPECT_EQ(*data::putMember(R"({"students":[]})", "set", "{}"), R"({"students":[],"set":{}})");
    EXPECT_EQ(*data::putMember("", "set", "{}"), R"({"v":1,"students":[],"set":{}})");
}

// With 200000 open brackets, a scan that made one nested call per bracket could run out of stack.
TEST(JsonScan, DeepNestingAndCutTextAreSafe) {
    std::string deep = "{\"students\":[" + std::string(200000, '[') + std::string(200000, ']') +
                       ",{\"id\":\"a\"}]}";
    auto got = data::putPlan(deep, R"({"id":"a","n":1})", "a", std::nullopt);
    ASSERT_TRUE(got);
    // New plans go to the front of the list, so finding this one at the end shows that the scan
    // got past the deep element and replaced the stored plan.
    EXPECT_TRUE(got->ends_with(R"(,{"id":"a","n":1}]})"));
    // The cuts fall inside an id, after an escaped quotation mark that doesn't close its string,
    // after an escaped backslash whose string does close, inside nested lists, and right after the
    // opening brace.
    for (std::string cut : {"{\"students\":[{\"id\":\"a", "{\"students\":[\"\\\"]}",
                            "{\"a\":\"x\\\\\"", "{\"students\":[[[[", "{"})
        EXPECT_FALSE(data::layout(cut)) << cut;
    // The two halves of the pair join into one code point; the half on its own becomes U+FFFD, the
    // bytes EF BF BD.
    EXPECT_EQ(json::stringAt(R"("\ud83d\ude00 \ud83d x\n")", 0), "😀 \xEF\xBF\xBD x\n");
}

TEST(History, NewestFiftyAndOnePerDayForFortyDays) {
    // Days of 1000 ms, so the clock is the test's own.
    auto day = [](std::int64_t ms) { return static_cast<long long>(ms / 1000); };
    const std::int64_t now = 100 * 1000 + 500;  // day 100
    std::vector<std::int64_t> times;
    // Three a day on days 40 to 99, then 60 today.
    for (int d = 40; d < 100; ++d)
        for (int k = 0; k < 3; ++k) times.push_back(d * 1000 + k * 100);
    for (int k = 0; k < 60; ++k) times.push_back(100 * 1000 + k);
    // The flags are in the order of `times`: keep[i] belongs to times[i].
    auto keep = snapshotsKept(times, now, day);
    std::vector<std::int64_t> kept;
    for (std::size_t i = 0; i < times.size(); ++i)
        if (keep[i]) kept.push_back(times[i]);
    // Forty days counting day 100 itself reach back to day 61, so days 40 to 60 drop out. That
    // makes 39 older days with one snapshot each, plus 50 from today: 89 in total.
    std::vector<std::int64_t> want;
    for (int d = 61; d < 100; ++d) want.push_back(d * 1000 + 200);  // the last of each day 61..99
    for (int k = 10; k < 60; ++k) want.push_back(100 * 1000 + k);   // the newest 50, all today
    EXPECT_EQ(kept, want);

    // Few snapshots: all stay, however old.
    std::vector<std::int64_t> few = {1, 2, 5000, 99000};
    // Four is below fifty, so the limit of forty days doesn't touch the snapshots of day 0.
    EXPECT_EQ(snapshotsKept(few, now, day), std::vector<bool>(4, true));
    // The newest of a day is kept, not the first.
    std::vector<std::int64_t> oneDay;
    for (int k = 0; k < 60; ++k) oneDay.push_back(90 * 1000 + k);
    oneDay.push_back(95 * 1000);
    // Of these 61 snapshots the newest 50 are the one on day 95 and the last 49 of day 90, which
    // are indexes 11 to 59. Index 10 is therefore the newest one dropped.
    auto k2 = snapshotsKept(oneDay, now, day);
    EXPECT_FALSE(k2[0]);
    EXPECT_FALSE(k2[10]);
    EXPECT_TRUE(k2[11]);
    EXPECT_TRUE(k2[59]);
}
