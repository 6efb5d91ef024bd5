// The XML parts of the package, one function each. Parts marked "one per
// line" put every child of the root on a line of its own.
#include <ctime>

#include "docx/writer.hpp"
#include "docx/xml.hpp"

namespace pravik::docx {
namespace {

// Each part's builder starts its string with a copy of this, since an XML declaration is valid
// only as the first bytes of a part. The trailing newline puts the root element on line two.
constexpr std::string_view kDecl =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// Shared by the document, styles and footer roots, which must all bind the w prefix to this same
// URI for a reader to recognise their elements.
constexpr std::string_view kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
// Joined with kMaker by a middle dot as the creator in coreXML when the document names no author.
constexpr std::string_view kProduct = "Pravik";
constexpr std::string_view kMaker = "Torvane";

}  // namespace

// The extension defaults cover relationships and pictures, and the overrides give four XML parts a
// type more exact than plain application/xml. Part names here must agree with the targets in
// packageRelsXML and documentRelsXML, so renaming footer1.xml, for instance, means changing both
// this list and documentRelsXML.
std::string contentTypesXML() {
    std::string out(kDecl);
    out +=
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">\n"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>\n"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>\n"
        "<Default Extension=\"png\" ContentType=\"image/png\"/>\n"
        "<Default Extension=\"jpg\" ContentType=\"image/jpeg\"/>\n"
        "<Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>\n"
        "<Override PartName=\"/word/styles.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/"
        ">\n"
        "<Override PartName=\"/word/footer1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml\"/"
        ">\n"
        "<Override PartName=\"/docProps/core.xml\" "
        "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>\n"
        "</Types>";
    return out;
}

// A reader enters the package here and follows the first relationship to the body. Targets resolve
// from the package root, hence "word/document.xml", while those in documentRelsXML resolve from
// the word folder, hence plain "styles.xml".
std::string packageRelsXML() {
    std::string out(kDecl);
    out +=
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "officeDocument\" Target=\"word/document.xml\"/>\n"
        "<Relationship Id=\"rId2\" "
        "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
        "core-properties\" Target=\"docProps/core.xml\"/>\n"
        "</Relationships>";
    return out;
}

// Call this after documentXML with the same state: that function resets the picture list and
// passes the state through the blocks, and picRels then writes its entries from it. Ids must be
// unique within the part, so no picture may take rStyles or rFoot.
std::string documentRelsXML(const WriteState& st) {
    std::string out(kDecl);
    out +=
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n"
        "<Relationship Id=\"rStyles\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
        "Target=\"styles.xml\"/>\n"
        "<Relationship Id=\"rFoot\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer\" "
        "Target=\"footer1.xml\"/>\n";
    picRels(out, st);
    out += "</Relationships>";
    return out;
}

// Once the text passes st.limit it is returned at once, without its closing tags and so not
// well-formed. The caller has to compare the size with the limit before using the result.
std::string documentXML(WriteState& st, const Doc& doc) {
    // The per-document fields are reset so that a reused state carries no pictures or drawing
    // count over from an earlier document. The limit stays as the caller set it.
    st.wide = doc.wide;
    st.pictures.clear();
    st.drawings = 0;
    std::string out(kDecl);
    out += "<w:document xmlns:w=\"";
    out += kW;
    out +=
        "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
        "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/"
        "wordprocessingDrawing\"><w:body>";
    for (const DocBlock& b : doc.blocks) {
        blockXML(out, st, b);
        // Measured after each block, so the text can overshoot by what the last block added. Text
        // exactly at the limit goes on, and the section properties added below are not measured.
        if (out.size() > st.limit) return out;
    }
    // The body cannot end with a table, so a table is followed by a spacer
    // paragraph; at the very end that paragraph alone could push onto an
    // empty last page, so there it is made one twentieth of a point tall.
    if (!doc.blocks.empty() && doc.blocks.back().t == "table") {
        // The ordinary spacer is rebuilt here to learn its exact text, using a scratch state so
        // that st stays untouched. The arguments must match those used for the spacer after a
        // table, or the suffix test fails and the full-height paragraph stays.
        std::string spacer;
        WriteState none;
        paraXMLKeep(spacer, none, {}, "", "", 12, 4, false);
        if (out.ends_with(spacer)) {
            out.resize(out.size() - spacer.size());
            // Exact line height counts in twentieths of a point, so 20 gives a 1-point line. Font
            // sizes count in half-points, so 2 is also 1 point and the paragraph mark fits that
            // line.
            out +=
                "<w:p><w:pPr><w:bidi/><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"20\" "
                "w:lineRule=\"exact\"/><w:rPr><w:sz w:val=\"2\"/><w:szCs w:val=\"2\"/></w:rPr></w:pPr></w:p>";
        }
    }
    const PageSize page = pageSize(doc.wide);
    // The section properties must be the last child of the body, with the footer reference ahead
    // of the page size. The id rFoot resolves through documentRelsXML.
    out += "<w:sectPr><w:footerReference w:type=\"default\" r:id=\"rFoot\"/><w:pgSz w:w=\"";
    appendInt(out, page.width);
    out += "\" w:h=\"";
    appendInt(out, page.height);
    // Both branches first close the height attribute's quote. The orientation does not swap the
    // sides; width and height go out as pageSize gives them.
    out += page.landscape ? "\" w:orient=\"landscape\"/>" : "\"/>";
    out +=
        "<w:pgMar w:top=\"850\" w:right=\"850\" w:bottom=\"850\" w:left=\"850\" w:header=\"400\" "
        "w:footer=\"400\" w:gutter=\"0\"/><w:bidi/></w:sectPr></w:body></w:document>";
    return out;
}

// Sizes are in half-points: 24 is 12 points, 44 is 22 and 30 is 15. Automatic line spacing counts
// in 240ths of a line, so 276 means 1.15 lines. Hebrew text takes its size and weight from the
// complex-script twins szCs and bCs, so change each pair together.
std::string stylesXML() {
    std::string out(kDecl);
    out += "<w:styles xmlns:w=\"";
    out += kW;
    out +=
        "\">\n"
        "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\" "
        "w:cs=\"Arial\"/>"
        "<w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/><w:lang w:val=\"he-IL\" "
        "w:bidi=\"he-IL\"/></w:rPr></w:rPrDefault>"
        "<w:pPrDefault><w:pPr><w:bidi/><w:spacing w:after=\"120\" w:line=\"276\" "
        "w:lineRule=\"auto\"/></w:pPr>"
        "</w:pPrDefault></w:docDefaults>\n"
        "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name "
        "w:val=\"Normal\"/>"
        "<w:pPr><w:bidi/></w:pPr></w:style>\n"
        "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
        "<w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:qFormat/>"
        "<w:pPr><w:keepNext/><w:bidi/><w:outlineLvl w:val=\"0\"/></w:pPr>"
        "<w:rPr><w:b/><w:bCs/><w:sz w:val=\"44\"/><w:szCs w:val=\"44\"/></w:rPr></w:style>\n"
        "<w:style w:type=\"paragraph\" w:styleId=\"Heading2\"><w:name w:val=\"heading 2\"/>"
        "<w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:qFormat/>"
        "<w:pPr><w:keepNext/><w:bidi/><w:spacing w:before=\"200\"/><w:outlineLvl "
        "w:val=\"1\"/></w:pPr>"
        "<w:rPr><w:b/><w:bCs/><w:sz w:val=\"30\"/><w:szCs w:val=\"30\"/></w:rPr></w:style>\n"
        "</w:styles>";
    return out;
}

namespace {

// A run of footer text in the credit's looks.
void footerRun(std::string& out, std::string_view text) {
    DocRun r;
    r.text = std::string(text);
    r.color = "7A7A86";
    r.size = 9;
    WriteState none;  // the footer holds text only
    runXML(out, none, r, 9);
}

// A field (PAGE, NUMPAGES) that Word and other readers fill in on every page;
// "1" stands in until they do.
void footerField(std::string& out, std::string_view instr) {
    // Ends inside an open run, so each use below must close it. The 18 half-points equal the 9
    // points footerRun asks for, and the colour matches too; change them together.
    static constexpr std::string_view kRun =
        "<w:r><w:rPr><w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\" w:cs=\"Arial\"/>"
        "<w:color w:val=\"7A7A86\"/><w:sz w:val=\"18\"/><w:szCs w:val=\"18\"/><w:rtl/></w:rPr>";
    out += kRun;
    out += "<w:fldChar w:fldCharType=\"begin\"/></w:r>";
    out += kRun;
    // The preserve attribute keeps the spaces around the instruction. The instruction is appended
    // unescaped, so pass plain field names without XML special characters.
    out += "<w:instrText xml:space=\"preserve\"> ";
    out += instr;
    out += " </w:instrText></w:r>";
    out += kRun;
    out += "<w:fldChar w:fldCharType=\"separate\"/></w:r>";
    out += kRun;
    out += "<w:t>1</w:t></w:r>";
    out += kRun;
    out += "<w:fldChar w:fldCharType=\"end\"/></w:r>";
}

}  // namespace

std::string footerXML(const Doc& doc) {
    // One centred line: the credit, then "עמוד X מתוך Y", as on the printed pages.
    std::string out(kDecl);
    out += "<w:ftr xmlns:w=\"";
    out += kW;
    out += "\"><w:p><w:pPr><w:bidi/><w:spacing w:before=\"0\" w:after=\"0\"/><w:jc w:val=\"center\"/></w:pPr>";
    // Without a credit the dot is dropped too, so the line starts directly with the page wording.
    if (!doc.credit.empty()) {
        footerRun(out, doc.credit);
        footerRun(out, " \u00B7 ");
    }
    footerRun(out, "\u05E2\u05DE\u05D5\u05D3 ");  // "עמוד "
    footerField(out, "PAGE");
    footerRun(out, " \u05DE\u05EA\u05D5\u05DA ");  // " מתוך "
    footerField(out, "NUMPAGES");
    out += "</w:p></w:ftr>";
    return out;
}

// The caller supplies the time, and the same stamp serves as both created and modified.
std::string coreXML(const Doc& doc, std::chrono::sys_seconds now) {
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm utc{};
    // Broken down as UTC, which is what the Z at the end of the stamp declares.
    gmtime_r(&t, &utc);
    // A four-digit year gives 20 characters plus the terminator, well within 32.
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    std::string out(kDecl);
    out +=
        "<cp:coreProperties"
        " xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\""
        " xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\""
        " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n<dc:title>";
    xmlText(out, doc.title);
    out += "</dc:title><dc:creator>";
    // Title and author are free text, so both go through xmlText instead of being appended raw.
    xmlText(out, doc.author.empty() ? std::string(kProduct) + " \u00B7 " + std::string(kMaker)
                                    : doc.author);
    out += "</dc:creator>\n<dcterms:created xsi:type=\"dcterms:W3CDTF\">";
    out += stamp;
    out += "</dcterms:created><dcterms:modified xsi:type=\"dcterms:W3CDTF\">";
    out += stamp;
    out += "</dcterms:modified>\n</cp:coreProperties>";
    return out;
}

}  // namespace pravik::docx
