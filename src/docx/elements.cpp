// The body elements of word/document.xml: paragraphs, runs, pictures, tables
// and page breaks, written straight into a growable string.
#include <algorithm>

#include "docx/writer.hpp"
#include "docx/xml.hpp"
#include "util/text.hpp"

namespace pravik::docx {
namespace {

// An inch is 914400 EMU and 72 points, so a point is 12700.
constexpr std::int64_t kEmuPerPoint = 12700;
// Word's own limits: a table has at most 63 columns, and paragraph spacing
// and row heights stop at 1584 pt. Larger values only make files that Word
// calls damaged, and an unbounded span would make an unbounded grid.
constexpr std::int64_t kMaxColumns = 63;
constexpr std::int64_t kMaxSpacePoints = 1584;
// A width percentage beyond this cannot fit any page; the cap keeps the
// arithmetic within 64 bits.
constexpr std::int64_t kMaxWidthPercent = 1000;

// Colours and shades are written into attributes without escaping, so this test is what keeps
// quotes and markup characters out of them.
bool isHex6(std::string_view s) {
    return s.size() == 6 &&
           std::all_of(s.begin(), s.end(), [](char c) { return text::hexValue(c) >= 0; });
}

// Appends name="n".
void attr(std::string& out, std::string_view name, std::int64_t n) {
    out += ' ';
    out += name;
    out += "=\"";
    appendInt(out, n);
    out += '"';
}

// Twentieths of a point. Clamping comes before the multiplication, so a huge value cannot
// overflow: 6 gives 120, -3 gives 0 and 5000 gives 31680.
std::int64_t twips(std::int64_t points) {
    return std::clamp<std::int64_t>(points, 0, kMaxSpacePoints) * 20;
}

// A span of 0 or less counts as 1. The grid and the rows both go through here, so they agree on
// how many columns a cell takes.
std::int64_t spanOf(const DocCell& c) {
    return std::clamp<std::int64_t>(c.span, 1, kMaxColumns);
}

// The caller must have checked that both bytes exist. The casts stop bytes above 0x7F from turning
// negative where char is signed.
std::uint32_t be16(std::string_view b, std::size_t i) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(b[i])) << 8) |
           static_cast<unsigned char>(b[i + 1]);
}

std::uint32_t be32(std::string_view b, std::size_t i) {
    return (be16(b, i) << 16) | be16(b, i + 2);
}

}  // namespace

// Reads the size from the header bytes without decoding the picture. Data that is neither PNG nor
// JPEG, or is cut short, gives an empty result.
PixelSize imageSize(std::string_view b) {
    // PNG: the signature, then the IHDR chunk with width and height.
    if (b.size() >= 24 && b.substr(0, 8) == "\x89PNG\r\n\x1a\n" && b.substr(12, 4) == "IHDR")
        return {static_cast<std::int64_t>(be32(b, 16)), static_cast<std::int64_t>(be32(b, 20))};
    // JPEG: walk the segments to the first start-of-frame marker.
    if (b.size() < 4 || static_cast<unsigned char>(b[0]) != 0xFF ||
        static_cast<unsigned char>(b[1]) != 0xD8)
        return {};
    std::size_t i = 2;
    // Four bytes are needed for a marker and its length. Reaching the end without a frame header
    // counts as an unknown size.
    while (i + 4 <= b.size()) {
        if (static_cast<unsigned char>(b[i]) != 0xFF) return {};
        const unsigned marker = static_cast<unsigned char>(b[i + 1]);
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        // These markers stand alone, with no length after them; reading one would jump to a wrong
        // place.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;
            continue;
        }
        const std::size_t len = be16(b, i + 2);
        // C4, C8 and CC lie in the same range but do not start a frame, so they are passed over
        // like other segments.
        const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                         marker != 0xCC;
        if (sof) {
            // After the marker come two bytes of length and one of precision, then height at i + 5
            // and width at i + 7. Height is stored first, so the two are swapped here.
            if (i + 9 > b.size()) return {};
            return {static_cast<std::int64_t>(be16(b, i + 7)),
                    static_cast<std::int64_t>(be16(b, i + 5))};
        }
        // The length counts its own two bytes, so a smaller value is invalid.
        if (len < 2) return {};
        i += 2 + len;
    }
    return {};
}

// Scales the picture, up or down, to touch the box on one side and keep its proportions. A size
// that is not positive fills the whole box. Comparing cross products avoids fractions: 400 x 200
// in a box of 100 x 100 is the wider shape, so the width becomes 100 and the height (100 * 200 * 2
// + 400) / 800 = 50. The added term rounds to nearest, and a very thin picture keeps at least 1.
PixelSize fitInside(PixelSize px, std::int64_t w, std::int64_t h) {
    if (px.w <= 0 || px.h <= 0) return {w, h};
    // The box's own proportions against the picture's, in whole numbers.
    if (px.w * h >= px.h * w) return {w, std::max<std::int64_t>(1, (w * px.h * 2 + px.w) / (2 * px.w))};
    return {std::max<std::int64_t>(1, (h * px.w * 2 + px.h) / (2 * px.h)), h};
}

PageSize pageSize(bool wide) {
    return wide ? PageSize{16838, 11906, true} : PageSize{11906, 16838, false};
}

// In twentieths of a point, as tableXML writes it. It must stay below the width in pageSize; the
// difference, 1706 upright and 1708 wide, is what remains beside the text.
std::int64_t textWidth(bool wide) {
    return wide ? 15130 : 10200;
}

// The parts of w:pPr are written in the order the schema fixes: style, keepNext, bidi, spacing,
// jc. A new property has to go in its proper place. Only "center" is written as an alignment; any
// other value leaves the default for a right-to-left paragraph.
void paraXMLKeep(std::string& out, WriteState& st, const std::vector<DocRun>& runs,
                 std::string_view style, std::string_view align, std::int64_t defaultSize,
                 std::int64_t spaceAfter, bool keep) {
    out += "<w:p><w:pPr>";
    if (!style.empty()) {
        out += "<w:pStyle w:val=\"";
        out += style;  // one of the fixed style ids
        out += "\"/>";
    }
    if (keep) out += "<w:keepNext/>";
    out += "<w:bidi/><w:spacing w:before=\"0\"";
    attr(out, "w:after", twips(spaceAfter));
    out += "/>";
    if (align == "center") out += "<w:jc w:val=\"center\"/>";
    out += "</w:pPr>";
    for (const DocRun& r : runs) runXML(out, st, r, defaultSize);
    out += "</w:p>";
}

void paraXML(std::string& out, WriteState& st, const std::vector<DocRun>& runs,
             std::string_view style, std::string_view align, std::int64_t defaultSize,
             std::int64_t spaceAfter) {
    paraXMLKeep(out, st, runs, style, align, defaultSize, spaceAfter, false);
}

void runXML(std::string& out, WriteState& st, const DocRun& run, std::int64_t defaultSize) {
    // A run with a picture writes nothing but the picture; its text is ignored.
    if (!run.img.empty()) {
        picXML(out, st, run);
        return;
    }
    out += "<w:r><w:rPr><w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\" w:cs=\"Arial\"/>";
    if (run.b) out += "<w:b/><w:bCs/>";
    if (isHex6(run.color)) {
        out += "<w:color w:val=\"";
        out += run.color;
        out += "\"/>";
    }
    // Word counts font sizes in half points, so 11 is written as 22. A size outside 1 to 96 takes
    // the paragraph's default. Both w:sz and w:szCs are needed, because Word uses the second for
    // right-to-left text such as Hebrew.
    std::int64_t halfPoints = (run.size >= 1 && run.size <= 96 ? run.size : defaultSize) * 2;
    out += "<w:sz";
    attr(out, "w:val", halfPoints);
    out += "/><w:szCs";
    attr(out, "w:val", halfPoints);
    out += "/><w:rtl/></w:rPr>";
    std::string_view text = run.text;
    // Each line gets its own w:t with a break between them: "a\nb" gives text, break, text. Empty
    // text still writes one empty w:t, and a line feed at the end is followed by one.
    for (std::size_t start = 0;;) {
        std::size_t lf = text.find('\n', start);
        out += "<w:t xml:space=\"preserve\">";
        xmlText(out, text.substr(start, lf == std::string_view::npos ? lf : lf - start));
        out += "</w:t>";
        if (lf == std::string_view::npos) break;
        out += "<w:br/>";
        start = lf + 1;
    }
    out += "</w:r>";
}

// A picture that fails a check is left out without an error. All checks come before the first
// append, so `out` never holds half a drawing.
void picXML(std::string& out, WriteState& st, const DocRun& run) {
    // The data URL: "data:image/(png|jpeg);base64," and at least one more
    // character, none of them a line feed.
    std::string_view url = run.img;
    std::string_view ext;
    for (auto [prefix, e] : {std::pair{std::string_view("data:image/png;base64,"), "png"},
                             std::pair{std::string_view("data:image/jpeg;base64,"), "jpg"}}) {
        if (url.starts_with(prefix)) {
            url.remove_prefix(prefix.size());
            ext = e;
            break;
        }
    }
    if (ext.empty() || url.empty() || url.find('\n') != std::string_view::npos) return;
    std::string bytes;
    if (!decodeBase64(url, bytes) || bytes.empty()) return;
    // The box the picture is fitted into, in EMU so the fit keeps its
    // proportions to well within a point.
    std::int64_t bw = run.w >= 1 && run.w <= 500 ? run.w : 80;
    // A height outside 1 to 700 points takes the box's width, so w = 200 with no height gives a
    // box of 200 x 200.
    std::int64_t bh = run.h >= 1 && run.h <= 700 ? run.h : bw;
    const PixelSize fit = fitInside(imageSize(bytes), bw * kEmuPerPoint, bh * kEmuPerPoint);
    const std::int64_t cx = fit.w, cy = fit.h;
    // Pictures are matched by their full bytes, so a logo used ten times is stored once. The
    // position plus one is the number in "img1" and "pic1.png", which picRels works out again from
    // the same list; entries must not be reordered or removed.
    std::size_t index = 0;
    while (index < st.pictures.size() && st.pictures[index].bytes != bytes) ++index;
    if (index == st.pictures.size()) st.pictures.push_back({std::string(ext), std::move(bytes)});
    // The same bytes may have come earlier under the other type's prefix. The name has to follow
    // the stored part, so its extension replaces this run's own.
    ext = st.pictures[index].ext;
    const auto n = static_cast<std::int64_t>(index + 1);
    // Drawing ids are unique per use, the picture part is shared.
    const auto use = static_cast<std::int64_t>(++st.drawings);

    out += "<w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\"><wp:extent";
    attr(out, "cx", cx);
    attr(out, "cy", cy);
    out += "/><wp:docPr";
    attr(out, "id", use);
    out += " name=\"Picture ";
    appendInt(out, use);
    out +=
        "\"/><a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
        "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
        "<pic:pic xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
        "<pic:nvPicPr><pic:cNvPr";
    attr(out, "id", use);
    out += " name=\"pic";
    appendInt(out, n);
    out += '.';
    out += ext;
    out += "\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"img";
    appendInt(out, n);
    out +=
        "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm>"
        "<a:off x=\"0\" y=\"0\"/><a:ext";
    attr(out, "cx", cx);
    attr(out, "cy", cy);
    out +=
        "/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>"
        "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
}

// The widest row, counted with its spans, sets the number of columns. No cells at all gives an
// empty grid, and tableXML then writes nothing.
std::vector<std::int64_t> tableGrid(const DocBlock& table, bool wide) {
    std::int64_t columns = 0;
    for (const auto& row : table.rows) {
        std::int64_t sum = 0;
        for (const DocCell& c : row) {
            // Capping after each cell keeps the sum at 63 or less however many cells a row has.
            sum = std::min(sum + spanOf(c), kMaxColumns);
        }
        columns = std::max(columns, sum);
    }
    std::vector<std::int64_t> grid;
    if (columns == 0) return grid;
    const std::int64_t text = textWidth(wide);
    grid.reserve(static_cast<std::size_t>(columns));
    for (std::int64_t i = 0; i < columns; ++i) {
        const auto idx = static_cast<std::size_t>(i);
        if (idx < table.widths.size() && table.widths[idx] > 0) {
            // Widths are percentages: 22 on an upright page gives 22 * 10200 / 100 = 2244. They
            // are not scaled to add up to 100.
            grid.push_back(std::min(table.widths[idx], kMaxWidthPercent) * text / 100);
        } else {
            // A column without a usable width gets an equal share of the full text width, 1700 for
            // six columns upright, whatever the other columns take.
            grid.push_back(text / columns);
        }
    }
    return grid;
}

void tableXML(std::string& out, WriteState& st, const DocBlock& table) {
    const std::vector<std::int64_t> grid = tableGrid(table, st.wide);
    if (grid.empty()) return;
    const auto columns = static_cast<std::int64_t>(grid.size());
    // Any border name but "dashed" becomes a single line, so no text from the model reaches the
    // attribute.
    const std::string_view border = table.border == "dashed" ? "dashed" : "single";

    out += "<w:tbl><w:tblPr><w:bidiVisual/><w:tblW";
    attr(out, "w:w", textWidth(st.wide));
    out += " w:type=\"dxa\"/><w:tblBorders>";
    for (std::string_view side : {"top", "left", "bottom", "right", "insideH", "insideV"}) {
        out += "<w:";
        out += side;
        out += " w:val=\"";
        out += border;
        out += "\" w:sz=\"6\" w:space=\"0\" w:color=\"9A9A9A\"/>";
    }
    out +=
        "</w:tblBorders><w:tblLayout w:type=\"fixed\"/><w:tblCellMar>"
        "<w:top w:w=\"60\" w:type=\"dxa\"/><w:left w:w=\"100\" w:type=\"dxa\"/>"
        "<w:bottom w:w=\"60\" w:type=\"dxa\"/><w:right w:w=\"100\" w:type=\"dxa\"/>"
        "</w:tblCellMar></w:tblPr><w:tblGrid>";
    for (std::int64_t w : grid) {
        out += "<w:gridCol";
        attr(out, "w:w", w);
        out += "/>";
    }
    out += "</w:tblGrid>";

    const std::string_view align = table.center ? "center" : "";
    const DocCell emptyCell;
    const std::vector<DocRun> noRuns;
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const auto& row = table.rows[r];
        const bool last = r + 1 == table.rows.size();
        // Keeping a row with the next one is done through keepNext on its paragraphs. With lead =
        // 2, rows 0 and 1 hold on to the row after them; the last row follows table.next, which
        // ties the table to what comes after it.
        const bool keep = last ? table.next
                               : table.keep || static_cast<std::int64_t>(r) < table.lead;
        out += "<w:tr><w:trPr><w:cantSplit/>";
        // Word repeats the marked row at the top of every page the table reaches.
        if (r == 0 && table.head) out += "<w:tblHeader/>";
        if (table.height > 0) {
            out += "<w:trHeight";
            attr(out, "w:val", twips(table.height));
            out += " w:hRule=\"atLeast\"/>";
        }
        out += "</w:trPr>";
        std::size_t i = 0;
        // The loop counts grid columns, not cells, so every row fills the grid exactly: a single
        // cell in a table of three columns is followed by two empty ones, and cells beyond the
        // last column are dropped.
        for (std::int64_t col = 0; col < columns; ++i) {
            const DocCell& cell = i < row.size() ? row[i] : emptyCell;
            // The last span is cut to the room left. Two cells spanning 40 each make a grid of 63
            // columns, and the second gets 23.
            const std::int64_t span = std::min(spanOf(cell), columns - col);
            std::int64_t width = 0;
            for (std::int64_t k = col; k < col + span; ++k)
                width += grid[static_cast<std::size_t>(k)];
            col += span;
            out += "<w:tc><w:tcPr><w:tcW";
            attr(out, "w:w", width);
            out += " w:type=\"dxa\"/>";
            // The schema fixes the order here too: width, span, vertical merge, shading, vertical
            // alignment.
            if (span > 1) {
                out += "<w:gridSpan";
                attr(out, "w:val", span);
                out += "/>";
            }
            if (cell.vMerge == "restart") {
                out += "<w:vMerge w:val=\"restart\"/>";
            } else if (cell.vMerge == "continue") {
                out += "<w:vMerge/>";
            }
            if (isHex6(cell.shade)) {
                out += "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"";
                out += cell.shade;
                out += "\"/>";
            }
            if (table.center) out += "<w:vAlign w:val=\"center\"/>";
            out += "</w:tcPr>";
            // Word requires a paragraph in every cell, so an empty cell gets one without runs.
            if (cell.paras.empty()) {
                paraXMLKeep(out, st, noRuns, "", align, 11, 2, keep);
            } else {
                for (const auto& para : cell.paras)
                    paraXMLKeep(out, st, para, "", align, 11, 2, keep);
            }
            out += "</w:tc>";
        }
        out += "</w:tr>";
        // Checked after each row, so the output passes the limit by about one row at most. The
        // table stays unclosed at this point.
        if (out.size() > st.limit) return;  // the caller reports the document as too large
    }
    out += "</w:tbl>";
    // Word joins two tables that touch, so a small empty paragraph follows each one. It carries
    // table.next as well, or the tie to the next block would break here.
    paraXMLKeep(out, st, noRuns, "", "", 12, 4, table.next);
}

// Sets the default sizes and spacing for each kind of block, in points. A space of 0 or less
// counts as not given and becomes 6. An unknown kind writes nothing.
void blockXML(std::string& out, WriteState& st, const DocBlock& block) {
    const std::string_view t = block.t;
    if (t == "p") {
        paraXMLKeep(out, st, block.runs, "", block.align, 12, block.space > 0 ? block.space : 6,
                    block.keep);
    } else if (t == "h1") {
        paraXMLKeep(out, st, block.runs, "Heading1", block.align, 22, 8, false);
    } else if (t == "h2") {
        paraXMLKeep(out, st, block.runs, "Heading2", block.align, 15, 6, false);
    } else if (t == "break") {
        out += "<w:p><w:pPr><w:bidi/></w:pPr><w:r><w:br w:type=\"page\"/></w:r></w:p>";
    } else if (t == "table") {
        tableXML(out, st, block);
    }
}

// Call it after all blocks are written, because picXML fills the list as it goes. The ids must
// match the r:embed values written there.
void picRels(std::string& out, const WriteState& st) {
    for (std::size_t i = 0; i < st.pictures.size(); ++i) {
        const auto n = static_cast<std::int64_t>(i + 1);
        out += "<Relationship Id=\"img";
        appendInt(out, n);
        out +=
            "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
            "Target=\"media/pic";
        appendInt(out, n);
        out += '.';
        out += st.pictures[i].ext;
        out += "\"/>\n";
    }
}

}  // namespace pravik::docx
