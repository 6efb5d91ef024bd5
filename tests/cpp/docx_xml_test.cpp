// Exact XML of the Word writer's small pieces: runs, pictures, paragraphs,
// table grids and tables, blocks, and the text escaper.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "docx/writer.hpp"
#include "docx/xml.hpp"

namespace pravik::docx {
namespace {

// Builds the expected Word markup from small string helpers and compares it, character for
// character, with what the writer appends to an output string. The helpers nest as the format
// does: a run goes into a paragraph, and paragraphs go into blocks and table cells, so a change to
// the run markup has to be made in one helper here but shows up in many tests. A `WriteState`
// travels with the output and carries the collected pictures, the page orientation and the size
// limit. Tests that need numbering across calls share one state, and the others start with a fresh
// one.
const std::string kFonts = "<w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\" w:cs=\"Arial\"/>";

// A text run's XML, with `props` between the fonts and the size.
std::string textRun(const std::string& props, int halfPoints, const std::string& content) {
    // The format counts text size in half points, so a run of size 9 is expected here as 18. The
    // same number goes into `w:sz` and into `w:szCs`, the size used for complex scripts such as
    // Hebrew.
    const std::string sz = std::to_string(halfPoints);
    return "<w:r><w:rPr>" + kFonts + props + "<w:sz w:val=\"" + sz + "\"/><w:szCs w:val=\"" + sz +
           "\"/><w:rtl/></w:rPr>" + content + "</w:r>";
}

// Without `xml:space="preserve"` Word would drop spaces at the ends of the text. Nothing is
// escaped here, so a caller has to pass the text as it should stand in the XML, as the "markup
// escaped" case does.
std::string t(const std::string& s) {
    return "<w:t xml:space=\"preserve\">" + s + "</w:t>";
}

// Leaves size, colour, bold and picture at the defaults of `DocRun`, so the writer has to fill in
// the size itself.
DocRun run(std::string text) {
    DocRun r;
    r.text = std::move(text);
    return r;
}

// A fresh state for each call keeps the runs independent of one another. The default size of 12 is
// the reason most expected runs carry 24.
std::string runOut(const DocRun& r, std::int64_t defaultSize = 12) {
    WriteState st;
    std::string out;
    runXML(out, st, r, defaultSize);
    return out;
}

// Pins what a text run accepts. A size counts from 1 to 96, and anything outside falls back to the
// paragraph's default. A colour counts when it is exactly six hexadecimal digits in either case,
// with no `#`, and otherwise it is left out while the text stays. A line feed splits the text into
// several `w:t` elements inside the same run.
TEST(DocxRun, TextRunsAsExactXML) {
    DocRun boldWhite9 = run("x");
    boldWhite9.b = true;
    boldWhite9.color = "FFFFFF";
    boldWhite9.size = 9;
    auto sized = [](std::int64_t size) {
        DocRun r = run("x");
        r.size = size;
        return r;
    };
    auto coloured = [](std::string c) {
        DocRun r = run("x");
        r.color = std::move(c);
        return r;
    };
    struct Case {
        const char* name;
        DocRun in;
        std::string want;
    };
    // The size cases sit on both sides of the limits: 96 gives 192 half points, while 97 gives the
    // default 24. The text "\n" is two empty lines, so two empty `w:t` elements with a break
    // between them are wanted, and empty text still gives one `w:t`.
    const std::vector<Case> cases = {
        {"bold, colour, size 9", boldWhite9,
         textRun("<w:b/><w:bCs/><w:color w:val=\"FFFFFF\"/>", 18, t("x"))},
        {"two lines", run("שורה\nשנייה"), textRun("", 24, t("שורה") + "<w:br/>" + t("שנייה"))},
        {"empty lines kept", run("\n"), textRun("", 24, t("") + "<w:br/>" + t(""))},
        {"empty text", run(""), textRun("", 24, t(""))},
        {"size 0 falls back", sized(0), textRun("", 24, t("x"))},
        {"size 96 applies", sized(96), textRun("", 192, t("x"))},
        {"size 97 falls back", sized(97), textRun("", 24, t("x"))},
        {"size -4 falls back", sized(-4), textRun("", 24, t("x"))},
        {"size 1 applies", sized(1), textRun("", 2, t("x"))},
        {"colour with # ignored", coloured("#FFFFFF"), textRun("", 24, t("x"))},
        {"lower-case colour kept", coloured("a0b1c2"),
         textRun("<w:color w:val=\"a0b1c2\"/>", 24, t("x"))},
        {"five digits ignored", coloured("FFFFF"), textRun("", 24, t("x"))},
        {"not hexadecimal ignored", coloured("GGGGGG"), textRun("", 24, t("x"))},
        {"markup escaped", run("a<b & \"c\" 'd'>"),
         textRun("", 24, t("a&lt;b &amp; &#34;c&#34; &#39;d&#39;&gt;"))},
    };
    for (const Case& c : cases) EXPECT_EQ(runOut(c.in), c.want) << c.name;
}

// Shows that the fallback size comes from the argument and is not a fixed 12: 9 gives 18 and 22
// gives 44.
TEST(DocxRun, UsesTheParagraphDefaultSize) {
    EXPECT_EQ(runOut(run("x"), 9), textRun("", 18, t("x")));
    EXPECT_EQ(runOut(run("x"), 22), textRun("", 44, t("x")));
}

// A 1×1 PNG's first bytes are enough: the writer does not look inside.
const std::string kPngUrl = "data:image/png;base64,iVBORw0KGgo=";
// Eight base64 characters without padding, which decode to six bytes. The media type says `jpeg`,
// but the collected extension is expected to be `jpg`.
const std::string kJpegUrl = "data:image/jpeg;base64,/9j/4AAQ";

// The XML of the picture with number `n`, counted from 1 in the order of collection. `cx` and `cy`
// are in the drawing format's own unit, 12700 to a point, so a width of 90 is 1143000. The number
// ties the parts together: `img1` in `r:embed` has to match the relationship id that `picRels`
// writes.
std::string picture(int n, const std::string& ext, long cx, long cy) {
    // The size appears twice, in `wp:extent` and in `a:ext`. This shared piece starts right after
    // the attribute name, which is why the literals before it end in `cx`.
    const std::string id = std::to_string(n),
                      ext_ = "=\"" + std::to_string(cx) + "\" cy=\"" + std::to_string(cy) + "\"";
    return "<w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\"><wp:extent "
           "cx" +
           ext_ + "/><wp:docPr id=\"" + id + "\" name=\"Picture " + id +
           "\"/><a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
           "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
           "<pic:pic "
           "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:nvPicPr>"
           "<pic:cNvPr id=\"" +
           id + "\" name=\"pic" + id + "." + ext +
           "\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"img" + id +
           "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off "
           "x=\"0\" y=\"0\"/>"
           "<a:ext cx" +
           ext_ +
           "/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr>"
           "</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
}

// Sets text and bold beside the picture on purpose. The expected XML contains neither, so a run
// with `img` set is written as a picture alone, and the text does not step in when the picture is
// refused.
DocRun pic(std::string url, std::int64_t w = 0, std::int64_t h = 0) {
    DocRun r;
    r.img = std::move(url);
    r.w = w;
    r.h = h;
    r.text = "ignored";
    r.b = true;
    return r;
}

// A width of 0 or above 500 becomes 80, and a height of 0 or above 700 takes the width in use. So
// 600 wide gives 80 by 80, or 1016000 each way, and 40 by 701 gives 40 by 40, or 508000. The
// refused inputs cover other media types, type names in another case, ordinary addresses, and
// payloads that are empty or not strictly padded base64.
TEST(DocxPicture, SizesAndUnusablePictures) {
    struct Case {
        const char* name;
        DocRun in;
        std::string want;  // empty: nothing written, nothing collected
    };
    const std::vector<Case> cases = {
        {"90 by 45", pic(kJpegUrl, 90, 45), picture(1, "jpg", 1143000, 571500)},
        {"no size", pic(kPngUrl), picture(1, "png", 1016000, 1016000)},
        {"600 wide", pic(kPngUrl, 600), picture(1, "png", 1016000, 1016000)},
        {"height follows width", pic(kPngUrl, 50), picture(1, "png", 635000, 635000)},
        {"limits apply", pic(kPngUrl, 500, 700), picture(1, "png", 6350000, 8890000)},
        {"height past 700", pic(kPngUrl, 40, 701), picture(1, "png", 508000, 508000)},
        {"gif", pic("data:image/gif;base64,R0lGODlhAQABAAAAACw="), ""},
        {"no payload", pic("data:image/png;base64,"), ""},
        {"bad base64", pic("data:image/png;base64,iVBO*w0K"), ""},
        {"unpadded base64", pic("data:image/png;base64,iVBORw0KGgo"), ""},
        {"padding only", pic("data:image/png;base64,===="), ""},
        {"line feed", pic("data:image/png;base64,iVBO\nRw0K"), ""},
        {"not a data URL", pic("https://example.com/a.png"), ""},
        {"upper-case type", pic("data:image/PNG;base64,iVBORw0KGgo="), ""},
    };
    // The state has to be new for each case, because picture numbers come from it and every
    // expected picture here is number 1.
    for (const Case& c : cases) {
        WriteState st;
        std::string out;
        runXML(out, st, c.in, 12);
        EXPECT_EQ(out, c.want) << c.name;
        EXPECT_EQ(st.pictures.size(), c.want.empty() ? 0u : 1u) << c.name;
    }
}

// One state and one output serve three runs. The GIF in the middle is refused and must not use up
// a number, so the PNG after it is picture 2.
TEST(DocxPicture, CollectsDecodedBytesInOrder) {
    WriteState st;
    std::string out;
    runXML(out, st, pic(kJpegUrl), 12);
    runXML(out, st, pic("data:image/gif;base64,R0lGODlh"), 12);
    runXML(out, st, pic(kPngUrl), 12);
    ASSERT_EQ(st.pictures.size(), 2u);
    EXPECT_EQ(st.pictures[0].ext, "jpg");
    // The length is given because the last two bytes are a zero byte and 0x10; a string built from
    // the bare literal would end at the zero.
    EXPECT_EQ(st.pictures[0].bytes, std::string("\xFF\xD8\xFF\xE0\x00\x10", 6));
    EXPECT_EQ(st.pictures[1].ext, "png");
    EXPECT_EQ(st.pictures[1].bytes, std::string("\x89PNG\r\n\x1A\n", 8));
    EXPECT_EQ(out, picture(1, "jpg", 1016000, 1016000) + picture(2, "png", 1016000, 1016000));

    // The relationships are written from the same state, after the runs have filled it. Ids and
    // file names repeat the numbers and extensions used in the picture markup, and a mismatch
    // would leave a picture in the document without its file.
    std::string rels;
    picRels(rels, st);
    const std::string type =
        "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
    EXPECT_EQ(rels, "<Relationship Id=\"img1\" Type=\"" + type +
                        "\" Target=\"media/pic1.jpg\"/>\n"
                        "<Relationship Id=\"img2\" Type=\"" +
                        type + "\" Target=\"media/pic2.png\"/>\n");
}

// Input must come in groups of four characters, with padding at the very end and nowhere else.
// "TQ==" is the single byte "M", while the unpadded "TQ", the joined "TQ==TWFu" and the URL
// alphabet's `-` and `_` are refused. Empty input is valid and gives no bytes.
TEST(DocxBase64, DecodesPaddedStandardAlphabet) {
    struct Case {
        std::string in;
        bool ok;
        std::string want;
    };
    const std::vector<Case> cases = {
        {"", true, ""},
        {"TWFu", true, "Man"},
        {"TWE=", true, "Ma"},
        {"TQ==", true, "M"},
        {"+/+/", true, "\xFB\xFF\xBF"},
        {"TQ=", false, ""},
        {"TQ", false, ""},
        {"T===", false, ""},
        {"TQ==TWFu", false, ""},
        {"TW=u", false, ""},
        {"TW-_", false, ""},
        {"TW u", false, ""},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(decodeBase64(c.in, out), c.ok) << c.in;
        // What `out` holds after a refusal is left open, so callers should not rely on it.
        if (c.ok) {
            EXPECT_EQ(out, c.want) << c.in;
        }
    }
}

std::string pPr(const std::string& inner) {
    return "<w:pPr>" + inner + "</w:pPr>";
}

// The schema fixes the order of the children of `w:pPr`: style, keepNext, bidi, spacing, jc.
// Spacing is in twentieths of a point, so 6 after the paragraph becomes 120. The alignment is
// matched exactly, and "Center" with a capital adds no `w:jc`.
TEST(DocxParagraph, PropertiesInSchemaOrder) {
    WriteState st;
    std::string out;
    paraXMLKeep(out, st, {run("a")}, "Heading2", "center", 15, 6, true);
    EXPECT_EQ(out, "<w:p>" +
                       pPr("<w:pStyle w:val=\"Heading2\"/><w:keepNext/><w:bidi/>"
                           "<w:spacing w:before=\"0\" w:after=\"120\"/><w:jc w:val=\"center\"/>") +
                       textRun("", 30, t("a")) + "</w:p>");
    // The writers append to `out`, so it has to be emptied before the second comparison. That one
    // has no runs and no style, and still gives a paragraph with its properties.
    out.clear();
    paraXML(out, st, {}, "", "Center", 12, 0);
    EXPECT_EQ(out, "<w:p>" + pPr("<w:bidi/><w:spacing w:before=\"0\" w:after=\"0\"/>") + "</w:p>");
}

// A refused picture costs just its own run: the texts on either side follow each other directly,
// with no placeholder, and nothing is collected.
TEST(DocxParagraph, PictureLeftOutRestWritten) {
    WriteState st;
    std::string out;
    paraXMLKeep(out, st, {run("לפני"), pic("data:image/gif;base64,R0lGODlh"), run("אחרי")}, "", "",
                12, 6, false);
    EXPECT_EQ(out, "<w:p>" + pPr("<w:bidi/><w:spacing w:before=\"0\" w:after=\"120\"/>") +
                       textRun("", 24, t("לפני")) + textRun("", 24, t("אחרי")) + "</w:p>");
    EXPECT_TRUE(st.pictures.empty());
}

DocBlock block(std::string type) {
    DocBlock b;
    b.t = std::move(type);
    return b;
}

// `wide` stands for a landscape page and is passed through the state, since `blockXML` has no
// parameter for it. It matters to tables, whose widths depend on the page.
std::string blockOut(const DocBlock& b, bool wide = false) {
    WriteState st;
    st.wide = wide;
    std::string out;
    blockXML(out, st, b);
    return out;
}

// Covers the defaults by block type: "p" is size 12 with 6 points after it, "h1" is 22 with 8, and
// "h2" is 15 with 6. The same paragraph block is changed step by step, so each comparison depends
// on the assignments before it.
TEST(DocxBlock, EachKindWithItsDefaults) {
    const std::string para6 = pPr("<w:bidi/><w:spacing w:before=\"0\" w:after=\"120\"/>");
    DocBlock p = block("p");
    p.runs = {run("x")};
    EXPECT_EQ(blockOut(p), "<w:p>" + para6 + textRun("", 24, t("x")) + "</w:p>");
    p.space = 10;
    p.keep = true;
    p.align = "center";
    EXPECT_EQ(blockOut(p),
              "<w:p>" +
                  pPr("<w:keepNext/><w:bidi/><w:spacing w:before=\"0\" w:after=\"200\"/>"
                      "<w:jc w:val=\"center\"/>") +
                  textRun("", 24, t("x")) + "</w:p>");
    p.space = -3;  // a negative space is no space at all: the default applies
    p.keep = false;
    p.align = "";
    EXPECT_EQ(blockOut(p), "<w:p>" + para6 + textRun("", 24, t("x")) + "</w:p>");

    DocBlock h1 = block("h1");
    h1.runs = {run("x")};
    h1.keep = true;  // not read by headings
    h1.space = 30;
    EXPECT_EQ(blockOut(h1), "<w:p>" +
                                pPr("<w:pStyle w:val=\"Heading1\"/><w:bidi/>"
                                    "<w:spacing w:before=\"0\" w:after=\"160\"/>") +
                                textRun("", 44, t("x")) + "</w:p>");
    DocBlock h2 = block("h2");
    h2.runs = {run("x")};
    EXPECT_EQ(blockOut(h2), "<w:p>" +
                                pPr("<w:pStyle w:val=\"Heading2\"/><w:bidi/>"
                                    "<w:spacing w:before=\"0\" w:after=\"120\"/>") +
                                textRun("", 30, t("x")) + "</w:p>");
    // A page break is a paragraph of its own without a spacing element, and any runs in the block
    // are dropped.
    DocBlock br = block("break");
    br.runs = {run("ignored")};
    EXPECT_EQ(blockOut(br),
              "<w:p><w:pPr><w:bidi/></w:pPr><w:r><w:br w:type=\"page\"/></w:r></w:p>");

    // Types are matched exactly, including case, and an unknown one writes nothing at all, not
    // even an empty paragraph.
    for (const char* other : {"", "P", "image", "h3"}) {
        DocBlock b = block(other);
        b.runs = {run("x")};
        EXPECT_EQ(blockOut(b), "") << other;
    }
}

// One paragraph holding one run. A span of 0 means it was not set, and the cell then takes one
// column.
DocCell cell(std::string text, std::int64_t span = 0) {
    DocCell c;
    c.paras = {{run(std::move(text))}};
    c.span = span;
    return c;
}

// Widths are percentages of the usable page width, 15130 landscape and 10200 portrait, cut down to
// whole units: 22% of 15130 is 3328.6 and gives 3328. A missing, zero or negative entry gets the
// page width divided by the number of columns. With 50 as the one good entry of four, the others
// get 10200 / 4 = 2550 each, and the sum is not brought back to the page width.
TEST(DocxTable, GridWidths) {
    // One row of default cells is enough to set the number of columns, since each such cell counts
    // as one.
    auto table = [](std::vector<std::int64_t> widths, std::size_t columns) {
        DocBlock b = block("table");
        b.widths = std::move(widths);
        b.rows = {std::vector<DocCell>(columns)};
        return b;
    };
    struct Case {
        const char* name;
        DocBlock in;
        bool wide;
        std::vector<std::int64_t> want;
    };
    // The rows differ in width: the first covers two columns with a single cell, the second has
    // three cells. The widest row decides, so the grid has three columns.
    DocBlock spans = block("table");
    spans.rows = {{cell("a", 2)}, {cell("b"), cell("c"), cell("d")}};
    DocBlock emptyRows = block("table");
    emptyRows.rows = {{}, {}};
    emptyRows.widths = {50, 50};
    // Spans come from the input and decide how many entries the grid has, so without the cap this
    // row would ask for an impossibly long list. Each of the 63 columns gets 15130 / 63 = 240.
    DocBlock hugeSpan = block("table");
    hugeSpan.rows = {{cell("a", 1000000000000), cell("b", 9000000000000000000)}};
    const std::vector<std::int64_t> w63(63, 15130 / 63);
    const std::vector<Case> cases = {
        {"landscape percentages",
         table({22, 20, 20, 20, 10, 8}, 6),
         true,
         {3328, 3026, 3026, 3026, 1513, 1210}},
        {"portrait percentages",
         table({26, 18, 18, 18, 10, 8}, 6),
         false,
         {2652, 1836, 1836, 1836, 1020, 816}},
        {"three columns, no widths", table({}, 3), true, {5043, 5043, 5043}},
        {"three columns portrait", table({}, 3), false, {3400, 3400, 3400}},
        {"missing, zero and negative entries",
         table({50, 0, -5}, 4),
         false,
         {5100, 2550, 2550, 2550}},
        {"span counts its columns", spans, false, {3400, 3400, 3400}},
        {"no cells", emptyRows, false, {}},
        {"no rows", block("table"), true, {}},
        {"spans stop at 63 columns", hugeSpan, true, w63},
    };
    for (const Case& c : cases) EXPECT_EQ(tableGrid(c.in, c.wide), c.want) << c.name;
}

// Table properties for a portrait page with plain borders. `w:bidiVisual` lays the columns out
// from right to left, and the fixed layout makes Word keep the grid widths instead of fitting them
// to the text.
const std::string kTblPr =
    "<w:tblPr><w:bidiVisual/><w:tblW w:w=\"10200\" w:type=\"dxa\"/><w:tblBorders>"
    "<w:top w:val=\"single\" w:sz=\"6\" w:space=\"0\" w:color=\"9A9A9A\"/>"
    "<w:left w:val=\"single\" w:sz=\"6\" w:space=\"0\" w:color=\"9A9A9A\"/>"
    "<w:bottom w:val=\"single\" w:sz=\"6\" w:space=\"0\" w:color=\"9A9A9A\"/>"
    "<w:right w:val=\"single\" w:sz=\"6\" w:space=\"0\" w:color=\"9A9A9A\"/>"
    "<w:insideH w:val=\"single\" w:sz=\"6\" w:space=\"0\" w:color=\"9A9A9A\"/>"
    "<w:insideV w:val=\"single\" w:sz=\"6\" w:space=\"0\" w:color=\"9A9A9A\"/>"
    "</w:tblBorders><w:tblLayout w:type=\"fixed\"/><w:tblCellMar><w:top w:w=\"60\" w:type=\"dxa\"/>"
    "<w:left w:w=\"100\" w:type=\"dxa\"/><w:bottom w:w=\"60\" w:type=\"dxa\"/>"
    "<w:right w:w=\"100\" w:type=\"dxa\"/></w:tblCellMar></w:tblPr>";
// The empty paragraph that follows each written table, with 4 points of space after it.
const std::string kSpacer =
    "<w:p>" + pPr("<w:bidi/><w:spacing w:before=\"0\" w:after=\"80\"/>") + "</w:p>";

// The second row has one cell for three columns, so two empty cells are wanted to complete it.
TEST(DocxTable, PlainTableFilledUpWithEmptyCells) {
    DocBlock b = block("table");
    b.rows = {{cell("א"), cell("ב", 2)}, {cell("ג")}};
    b.widths = {50, 25, 25, 0};  // four entries, three columns: the last is unused
    b.space = 30;                // not read by tables
    const std::string cellP = pPr("<w:bidi/><w:spacing w:before=\"0\" w:after=\"40\"/>");
    // An empty `body` still leaves a paragraph in the cell, because Word does not accept a cell
    // without one.
    auto tc = [&](const std::string& width, const std::string& extra, const std::string& body) {
        return "<w:tc><w:tcPr><w:tcW w:w=\"" + width + "\" w:type=\"dxa\"/>" + extra +
               "</w:tcPr><w:p>" + cellP + body + "</w:p></w:tc>";
    };
    // The spanning cell's width is the sum of its columns, 2550 + 2550 = 5100, the same as the
    // single wide column. Text in cells has size 11, hence 22.
    const std::string want = "<w:tbl>" + kTblPr +
                             "<w:tblGrid><w:gridCol w:w=\"5100\"/><w:gridCol "
                             "w:w=\"2550\"/><w:gridCol w:w=\"2550\"/></w:tblGrid>"
                             "<w:tr><w:trPr><w:cantSplit/></w:trPr>" +
                             tc("5100", "", textRun("", 22, t("א"))) +
                             tc("5100", "<w:gridSpan w:val=\"2\"/>", textRun("", 22, t("ב"))) +
                             "</w:tr><w:tr><w:trPr><w:cantSplit/></w:trPr>" +
                             tc("5100", "", textRun("", 22, t("ג"))) + tc("2550", "", "") +
                             tc("2550", "", "") + "</w:tr></w:tbl>" + kSpacer;
    EXPECT_EQ(blockOut(b), want);
}

// Three rows in one column exercise the options together: a merge that starts, one that continues,
// and a value that is not recognised. The shade follows the same rule as the run colour, so the
// `#` in the second row drops it.
TEST(DocxTable, HeaderHeightKeepCenterMergeShadeAndDashes) {
    DocBlock b = block("table");
    DocCell top = cell("יעד");
    top.vMerge = "restart";
    top.shade = "1D3A7A";
    DocCell under;  // no paragraphs
    under.vMerge = "continue";
    under.shade = "#1D3A7A";
    DocCell two;
    two.paras = {{run("1")}, {run("2")}};
    two.vMerge = "Continue";  // not exactly "continue": no merge
    b.rows = {{top}, {under}, {two}};
    b.head = true;
    b.height = 40;
    b.keep = true;
    b.center = true;
    b.border = "dashed";
    b.widths = {100};

    std::string tblPr = kTblPr;
    // The loop ends because "dashed" does not contain "single", so each pass leaves one fewer to
    // find.
    for (std::size_t p; (p = tblPr.find("single")) != std::string::npos;)
        tblPr.replace(p, 6, "dashed");
    // `keep` adds keepNext to the paragraphs of every row but the last. On the last row it would
    // tie the table to whatever follows it.
    auto para = [](bool keep, const std::string& body) {
        return "<w:p>" +
               pPr(std::string(keep ? "<w:keepNext/>" : "") +
                   "<w:bidi/><w:spacing w:before=\"0\" w:after=\"40\"/><w:jc w:val=\"center\"/>") +
               body + "</w:p>";
    };
    // Closes the `w:trPr` that each row opens below, so the header mark can be put in before the
    // height. A height of 40 points is 800 twentieths, and it is a minimum: rows may still grow.
    const std::string trPr = "<w:trHeight w:val=\"800\" w:hRule=\"atLeast\"/></w:trPr>";
    const std::string tcW = "<w:tc><w:tcPr><w:tcW w:w=\"10200\" w:type=\"dxa\"/>";
    const std::string vAlign = "<w:vAlign w:val=\"center\"/></w:tcPr>";
    const std::string want =
        "<w:tbl>" + tblPr + "<w:tblGrid><w:gridCol w:w=\"10200\"/></w:tblGrid>" +
        "<w:tr><w:trPr><w:cantSplit/><w:tblHeader/>" + trPr + tcW +
        "<w:vMerge w:val=\"restart\"/><w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"1D3A7A\"/>" +
        vAlign + para(true, textRun("", 22, t("יעד"))) + "</w:tc></w:tr>" +
        "<w:tr><w:trPr><w:cantSplit/>" + trPr + tcW + "<w:vMerge/>" + vAlign + para(true, "") +
        "</w:tc></w:tr>" + "<w:tr><w:trPr><w:cantSplit/>" + trPr + tcW + vAlign +
        para(false, textRun("", 22, t("1"))) + para(false, textRun("", 22, t("2"))) +
        "</w:tc></w:tr></w:tbl>" + kSpacer;
    EXPECT_EQ(blockOut(b), want);
}

// Rows without cells count as no table, whatever the other options say. Even the closing spacer
// paragraph is left out.
TEST(DocxTable, WithoutCellsNothingAtAll) {
    DocBlock b = block("table");
    EXPECT_EQ(blockOut(b), "");
    b.rows = {{}, {}, {}};
    b.head = true;
    b.height = 20;
    EXPECT_EQ(blockOut(b, true), "");
}

// The first row sets 63 columns and the 999 empty ones are each filled up to that. An empty cell
// takes over 100 characters, so the whole table would pass 6 million. The limit is checked along
// the way and not applied as an exact cut, so the output may overshoot it.
TEST(DocxTable, StopsGrowingPastTheLimit) {
    DocBlock b = block("table");
    b.rows.assign(1000, {});
    b.rows[0] = std::vector<DocCell>(63);
    WriteState st;
    st.limit = 100000;
    std::string out;
    tableXML(out, st, b);
    EXPECT_GT(out.size(), st.limit);
    EXPECT_LT(out.size(), st.limit + 40000);  // stopped within a row of the limit
}

// Tab, line feed and carriage return become character references, while other control characters
// below the space become U+FFFD. Malformed UTF-8 is replaced byte by byte, so an encoded surrogate
// gives three marks. The well-formed but forbidden U+FFFE and U+FFFF give one mark each.
TEST(DocxXmlText, EscapesAndReplaces) {
    const std::string R = "\xEF\xBF\xBD";
    struct Case {
        std::string in, want;
    };
    const std::vector<Case> cases = {
        {"plain עברית text", "plain עברית text"},
        {"<&>\"'", "&lt;&amp;&gt;&#34;&#39;"},
        {"a\tb\nc\rd", "a&#x9;b&#xA;c&#xD;d"},
        {std::string("nul\0x", 5), "nul" + R + "x"},
        {"\x01\x1F\x7F", R + R + "\x7F"},
        {"emoji \xF0\x9F\x98\x80", "emoji \xF0\x9F\x98\x80"},
        {"\xC2\x85 C1 allowed", "\xC2\x85 C1 allowed"},
        {"lone \xFF byte", "lone " + R + " byte"},
        {"cut \xE2\x82", "cut " + R + R},
        {"overlong \xC0\xAF", "overlong " + R + R},
        {"surrogate \xED\xA0\x80", "surrogate " + R + R + R},
        {"beyond \xF4\x90\x80\x80", "beyond " + R + R + R + R},
        {"stray \x80 continuation", "stray " + R + " continuation"},
        {"not a character \xEF\xBF\xBE\xEF\xBF\xBF", "not a character " + R + R},
        {"last allowed \xEF\xBF\xBD \xF4\x8F\xBF\xBF",
         "last allowed \xEF\xBF\xBD \xF4\x8F\xBF\xBF"},
    };
    for (const Case& c : cases) EXPECT_EQ(xmlText(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace pravik::docx
