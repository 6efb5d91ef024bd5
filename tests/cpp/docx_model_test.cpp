// Decoding the document model: the records filled from JSON, the empty value
// for absent and null members, and the faults that fail the whole document.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "docx/docx.hpp"
#include "docx/model.hpp"

namespace pravik::docx {
namespace {

TEST(DocxModel, ReadsEveryMember) {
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
    EXPECT_EQ(doc->Title, "תח״י - נועה");
    EXPECT_EQ(doc->Credit, "נכתב ב-Pravik");
    EXPECT_TRUE(doc->Wide);
    ASSERT_EQ(doc->Blocks.size(), 2u);
    const DocBlock& p = doc->Blocks[0];
    EXPECT_EQ(p.T, "p");
    EXPECT_EQ(p.Align, "center");
    EXPECT_EQ(p.Space, 10);
    EXPECT_TRUE(p.Keep);
    ASSERT_EQ(p.Runs.size(), 2u);
    EXPECT_EQ(p.Runs[0].Text, "a");
    EXPECT_TRUE(p.Runs[0].B);
    EXPECT_EQ(p.Runs[0].Color, "FFFFFF");
    EXPECT_EQ(p.Runs[0].Size, 9);
    EXPECT_EQ(p.Runs[1].Img, "data:image/png;base64,AA==");
    EXPECT_EQ(p.Runs[1].W, 90);
    EXPECT_EQ(p.Runs[1].H, 45);
    const DocBlock& tb = doc->Blocks[1];
    EXPECT_TRUE(tb.Head);
    EXPECT_EQ(tb.Widths, (std::vector<std::int64_t>{22, 20}));
    EXPECT_EQ(tb.Height, 40);
    EXPECT_EQ(tb.Border, "dashed");
    EXPECT_TRUE(tb.Keep);
    EXPECT_TRUE(tb.Center);
    ASSERT_EQ(tb.Rows.size(), 2u);
    ASSERT_EQ(tb.Rows[0].size(), 1u);
    EXPECT_TRUE(tb.Rows[1].empty());
    const DocCell& c = tb.Rows[0][0];
    ASSERT_EQ(c.Paras.size(), 2u);
    EXPECT_EQ(c.Paras[0][0].Text, "x");
    EXPECT_TRUE(c.Paras[1].empty());
    EXPECT_EQ(c.Shade, "F2F5FB");
    EXPECT_EQ(c.Span, 2);
    EXPECT_EQ(c.VMerge, "restart");
}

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
        EXPECT_EQ(doc->Title, "");
        EXPECT_FALSE(doc->Wide);
        ASSERT_EQ(doc->Blocks.size(), 1u);
        const DocBlock& b = doc->Blocks[0];
        EXPECT_TRUE(b.Runs.empty() && b.Align.empty() && b.Widths.empty() && b.Border.empty());
        EXPECT_EQ(b.Height, 0);
        EXPECT_EQ(b.Space, 0);
        EXPECT_FALSE(b.Head || b.Keep || b.Center);
        const DocCell& c = b.Rows.at(0).at(0);
        EXPECT_TRUE(c.Paras.empty() && c.Shade.empty() && c.VMerge.empty());
        EXPECT_EQ(c.Span, 0);
    }
    // Null elements of lists are empty records too.
    auto doc = decodeDoc(R"({"blocks":[null,{"t":"p","runs":[null,{"text":null,"w":null}]}]})");
    ASSERT_TRUE(doc) << doc.error();
    EXPECT_EQ(doc->Blocks.at(0).T, "");
    EXPECT_EQ(doc->Blocks.at(1).Runs.at(0).Text, "");
    EXPECT_EQ(doc->Blocks.at(1).Runs.at(1).W, 0);
    // An empty object and JSON null are empty documents.
    ASSERT_TRUE(decodeDoc("{}"));
    ASSERT_TRUE(decodeDoc(" null "));
}

TEST(DocxModel, NumbersAndTextEdges) {
    auto doc = decodeDoc(R"({"blocks":[{"t":"p","space":-9223372036854775808,"runs":[
        {"size":9223372036854775807},{"size":-4},{"text":"\u05e9\ud83d\ude00"},{"text":"cut \ud83d"},
        {"text":"lone \ude00 low"},{"text":"\\ud83d stays text"}],"t":"h2"}]})");
    ASSERT_TRUE(doc) << doc.error();
    const DocBlock& b = doc->Blocks.at(0);
    EXPECT_EQ(b.T, "h2") << "the last of two equal keys wins";
    EXPECT_EQ(b.Space, INT64_MIN);
    EXPECT_EQ(b.Runs.at(0).Size, INT64_MAX);
    EXPECT_EQ(b.Runs.at(1).Size, -4);
    EXPECT_EQ(b.Runs.at(2).Text, "ש\xF0\x9F\x98\x80");
    // A text cut inside a surrogate pair keeps the rest; the half becomes U+FFFD.
    EXPECT_EQ(b.Runs.at(3).Text, "cut \xEF\xBF\xBD");
    EXPECT_EQ(b.Runs.at(4).Text, "lone \xEF\xBF\xBD low");
    EXPECT_EQ(b.Runs.at(5).Text, "\\ud83d stays text");
    // Bytes that are not UTF-8 pass through to the escaper, which replaces them.
    auto raw = decodeDoc(
        "{\"title\":\"a\xFF"
        "b\"}");
    ASSERT_TRUE(raw) << raw.error();
    EXPECT_EQ(raw->Title,
              "a\xFF"
              "b");
}

TEST(DocxModel, FaultsFailTheWholeDocument) {
    struct Case {
        const char* name;
        std::string json;
        std::string where;  // expected at the start of the error
    };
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
    EXPECT_TRUE(decodeDoc(json));
    json = "{\"blocks\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
    EXPECT_FALSE(decodeDoc(json));
}

}  // namespace
}  // namespace pravik::docx
