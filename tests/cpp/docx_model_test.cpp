// Decoding the document model: the records filled from JSON, the empty value
// for absent and null members, and the faults that fail the whole document.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "docx/docx.hpp"
#include "docx/model.hpp"

namespace pravik::docx {
namespace {

// Feeds JSON text to decodeDoc and compares the records it fills: a document of blocks, whose
// runs, rows and cells nest below them. The result holds either a document or an error text, so a
// test checks it before reading from it. Faults are expected to name the path of the offending
// member, such as blocks[0].runs[0].size, and to make buildFromJSON fail as well. The last test
// uses nesting deep enough to exhaust a recursive reader.
TEST(DocxModel, ReadsEveryMember) {
    // "extra" is no member of the model and is skipped together with its contents; the fraction
    // 1.5 in it does no harm, though in a number member it would fail the document. The key
    // "vmerge" fills the field vMerge.
    auto doc = decodeDoc(R"({
      "title": "תח״י - נועה", "credit": "נכתב ב-Pravik", "wide": true, "extra": {"any": [1.5]},
      "blocks": [
        {"t": "p", "align": "center", "space": 10, "keep": true,
         "runs": [{"text": "a", "b": true, "color": "FFFFFF", "size": 9},
                  {"img": "data:image/png;base64,AA==", "w": 90, "h": 45}]},
        {"t": "table", "head": true, "widths": [22, 20], "height": 40, "border": "dashed",
         "keep": true, "center": true,
         "rows": [[{"paras": [[{"text": "x"}], []], "shade": "F2F5FB", "span": 2, "vmerge": "restart"}], []]}
      ]})");
    ASSERT_TRUE(doc) << doc.error();
    EXPECT_EQ(doc->title, "תח״י - נועה");
    EXPECT_EQ(doc->credit, "נכתב ב-Pravik");
    EXPECT_TRUE(doc->wide);
    // An ASSERT and not an EXPECT: the test has to stop on a wrong count, because the indexing
    // below has no bounds check.
    ASSERT_EQ(doc->blocks.size(), 2u);
    const DocBlock& p = doc->blocks[0];
    EXPECT_EQ(p.t, "p");
    EXPECT_EQ(p.align, "center");
    EXPECT_EQ(p.space, 10);
    EXPECT_TRUE(p.keep);
    ASSERT_EQ(p.runs.size(), 2u);
    EXPECT_EQ(p.runs[0].text, "a");
    EXPECT_TRUE(p.runs[0].b);
    EXPECT_EQ(p.runs[0].color, "FFFFFF");
    EXPECT_EQ(p.runs[0].size, 9);
    EXPECT_EQ(p.runs[1].img, "data:image/png;base64,AA==");
    EXPECT_EQ(p.runs[1].w, 90);
    EXPECT_EQ(p.runs[1].h, 45);
    const DocBlock& tb = doc->blocks[1];
    EXPECT_TRUE(tb.head);
    // The extra parentheses keep the comma between the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(tb.widths, (std::vector<std::int64_t>{22, 20}));
    EXPECT_EQ(tb.height, 40);
    EXPECT_EQ(tb.border, "dashed");
    EXPECT_TRUE(tb.keep);
    EXPECT_TRUE(tb.center);
    ASSERT_EQ(tb.rows.size(), 2u);
    ASSERT_EQ(tb.rows[0].size(), 1u);
    EXPECT_TRUE(tb.rows[1].empty());
    const DocCell& c = tb.rows[0][0];
    // The cell's second paragraph is written as [] and still counts: it is a paragraph without
    // runs, not a missing one.
    ASSERT_EQ(c.paras.size(), 2u);
    EXPECT_EQ(c.paras[0][0].text, "x");
    EXPECT_TRUE(c.paras[1].empty());
    EXPECT_EQ(c.shade, "F2F5FB");
    EXPECT_EQ(c.span, 2);
    EXPECT_EQ(c.vMerge, "restart");
}

// The first text leaves the members out, the second writes null for them, and both must give the
// same record. In the second, even the list members given as null come back empty.
TEST(DocxModel, AbsentAndNullTakeTheEmptyValue) {
    for (
        const char* json : {
            R"({"blocks":[{"t":"table","rows":[[{}]]}]})",
            R"({"title":null,"credit":null,"wide":null,"blocks":[{"t":"table","runs":null,"align":null,
                 "rows":[[{"paras":null,"shade":null,"span":null,"vmerge":null}]],"head":null,"widths":null,
                 "height":null,"border":null,"space":null,"keep":null,"center":null}]})",
        }) {
        auto doc = decodeDoc(json);
        ASSERT_TRUE(doc) << doc.error();
        EXPECT_EQ(doc->title, "");
        EXPECT_FALSE(doc->wide);
        ASSERT_EQ(doc->blocks.size(), 1u);
        const DocBlock& b = doc->blocks[0];
        EXPECT_TRUE(b.runs.empty() && b.align.empty() && b.widths.empty() && b.border.empty());
        EXPECT_EQ(b.height, 0);
        EXPECT_EQ(b.space, 0);
        EXPECT_FALSE(b.head || b.keep || b.center);
        // at() throws when a row or cell is missing, where plain indexing would read out of
        // bounds.
        const DocCell& c = b.rows.at(0).at(0);
        EXPECT_TRUE(c.paras.empty() && c.shade.empty() && c.vMerge.empty());
        EXPECT_EQ(c.span, 0);
    }
    // Null elements of lists are empty records too.
    auto doc = decodeDoc(R"({"blocks":[null,{"t":"p","runs":[null,{"text":null,"w":null}]}]})");
    // A null element keeps its place in the list, so the paragraph is still found at index 1 and
    // its second run at index 1 of the runs.
    ASSERT_TRUE(doc) << doc.error();
    EXPECT_EQ(doc->blocks.at(0).t, "");
    EXPECT_EQ(doc->blocks.at(1).runs.at(0).text, "");
    EXPECT_EQ(doc->blocks.at(1).runs.at(1).w, 0);
    // An empty object and JSON null are empty documents.
    ASSERT_TRUE(decodeDoc("{}"));
    // Blanks around the value are allowed.
    ASSERT_TRUE(decodeDoc(" null "));
}

TEST(DocxModel, NumbersAndTextEdges) {
    auto doc = decodeDoc(R"({"blocks":[{"t":"p","space":-9223372036854775808,"runs":[
        {"size":9223372036854775807},{"size":-4},{"text":"\u05e9\ud83d\ude00"},{"text":"cut \ud83d"},
        {"text":"lone \ude00 low"},{"text":"\\ud83d stays text"}],"t":"h2"}]})");
    ASSERT_TRUE(doc) << doc.error();
    const DocBlock& b = doc->blocks.at(0);
    EXPECT_EQ(b.t, "h2") << "the last of two equal keys wins";
    // The smallest value has a magnitude one above INT64_MAX, so reading the digits as a positive
    // number and negating afterwards would overflow.
    EXPECT_EQ(b.space, INT64_MIN);
    EXPECT_EQ(b.runs.at(0).size, INT64_MAX);
    EXPECT_EQ(b.runs.at(1).size, -4);
    // D83D and DE00 combine to U+1F600, which takes the four bytes F0 9F 98 80.
    EXPECT_EQ(b.runs.at(2).text, "ש\xF0\x9F\x98\x80");
    // A text cut inside a surrogate pair keeps the rest; the half becomes U+FFFD.
    EXPECT_EQ(b.runs.at(3).text, "cut \xEF\xBF\xBD");
    EXPECT_EQ(b.runs.at(4).text, "lone \xEF\xBF\xBD low");
    EXPECT_EQ(b.runs.at(5).text, "\\ud83d stays text");
    // Bytes that are not UTF-8 pass through to the escaper, which replaces them.
    auto raw = decodeDoc(
        "{\"title\":\"a\xFF"
        "b\"}");
    ASSERT_TRUE(raw) << raw.error();
    // The literal is split because a hex escape takes in the hex digits that follow it, and b is
    // one.
    EXPECT_EQ(raw->title,
              "a\xFF"
              "b");
}

// Each text must fail in decodeDoc and in buildFromJSON alike, with an error that starts with
// `where`. Paths count from 0. An empty `where` matches whatever the message is, so the rows with
// a list or a string as the document check just that it fails.
TEST(DocxModel, FaultsFailTheWholeDocument) {
    struct Case {
        const char* name;
        std::string json;
        std::string where;  // expected at the start of the error
    };
    // Numbers are judged by how they are written: 6.0 and 1e2 are refused although their values
    // are whole, and 9223372036854775808 is one above the largest 64-bit integer. Known members
    // are checked even in a block whose kind has no use for them. The NUL row passes its length of
    // 4, since a string built from the bare literal would end at the NUL and be the valid {}.
    const std::vector<Case> cases = {
        {"fraction", R"({"blocks":[{"t":"p","runs":[{"size":9.5}]}]})", "blocks[0].runs[0].size"},
        {"whole fraction", R"({"blocks":[{"t":"p","space":6.0}]})", "blocks[0].space"},
        {"exponent", R"({"blocks":[{"t":"table","height":1e2}]})", "blocks[0].height"},
        {"beyond 64 bits", R"({"blocks":[{"t":"p","runs":[{"w":9223372036854775808}]}]})",
         "blocks[0].runs[0].w"},
        {"number as text", R"({"title":5})", "title"},
        {"text as number", R"({"blocks":[{"t":"p","space":"6"}]})", "blocks[0].space"},
        {"boolean as number", R"({"wide":1})", "wide"},
        {"width as text", R"({"blocks":[{"t":"table","widths":[22,"20"]}]})",
         "blocks[0].widths[1]"},
        {"deep in a cell", R"({"blocks":[{"t":"table","rows":[[{"paras":[[{"b":"yes"}]]}]]}]})",
         "blocks[0].rows[0][0].paras[0][0].b"},
        {"member of a kind that does not read it", R"({"blocks":[{"t":"p","rows":{}}]})",
         "blocks[0].rows"},
        {"skipped kind still checked", R"({"blocks":[{"t":"image","runs":[{"h":0.5}]}]})",
         "blocks[0].runs[0].h"},
        {"row not a list", R"({"blocks":[{"t":"table","rows":[{}]}]})", "blocks[0].rows[0]"},
        {"run not an object", R"({"blocks":[{"t":"p","runs":["x"]}]})", "blocks[0].runs[0]"},
        {"blocks not a list", R"({"blocks":{}})", "blocks"},
        {"document a list", R"([])", ""},
        {"document a string", R"("x")", ""},
        {"trailing text", R"({} x)", "invalid JSON"},
        {"two documents", R"({}{})", "invalid JSON"},
        {"cut short", R"({"blocks":[)", "invalid JSON"},
        {"empty", "", "invalid JSON"},
        {"trailing comma", R"({"title":"a",})", "invalid JSON"},
        {"NUL byte after the value", std::string("{}\0{", 4), "invalid JSON"},
        {"raw control character", "{\"title\":\"a\x01\"}", "invalid JSON"},
    };
    for (const Case& c : cases) {
        auto doc = decodeDoc(c.json);
        ASSERT_FALSE(doc) << c.name;
        EXPECT_TRUE(doc.error().starts_with(c.where)) << c.name << ": " << doc.error();
        auto built = buildFromJSON(c.json);
        EXPECT_FALSE(built) << c.name;
    }
}

TEST(DocxModel, DeepNestingIsRefusedWithoutCrashing) {
    // Nesting far beyond what recursion could take, inside an ignored member.
    const std::size_t depth = 200000;
    std::string json = "{\"x\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
    // "x" is an unknown member, so its 200000 levels are stepped over and the document decodes.
    EXPECT_TRUE(decodeDoc(json));
    // The same nesting now sits where blocks are read, and a list in place of a block record is a
    // fault.
    json = "{\"blocks\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
    EXPECT_FALSE(decodeDoc(json));
}

}  // namespace
}  // namespace pravik::docx
