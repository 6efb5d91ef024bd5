// The Word package as a whole: the entries in archive order, each deflated
// and dated 1980-01-01 00:00, the parts that carry the document's own data,
// and calls running at the same time.
#include <gtest/gtest.h>

#include <zip.h>
#include <cstdio>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "docx/docx.hpp"
#include "docx/writer.hpp"

namespace pravik::docx {
namespace {

using namespace std::chrono;

// Builds documents in memory, turns them into a package with makeDocx and opens the bytes again
// with readZip to compare names, order, stamps and contents. Other tests call single steps of the
// writer, such as footerXML, coreXML, documentXML and tableXML, and look at the text they give. A
// WriteState gathers the pictures of one document, so each document gets a new one. The fixed time
// here lets the expected text be exact; the last test goes through JSON and the real clock
// instead.
const sys_seconds kNoon = sys_days{year{2025} / 3 / 14} + hours{12} + minutes{5} + seconds{9};

// Filled by readZip in two passes: the name and the three numbers first, `data` in the second.
// Time and date stay in their packed DOS form.
struct Entry {
    std::string name;
    std::uint16_t method = 0, time = 0, date = 0;
    std::string data;
};

// Reads two bytes, lowest first: 21 00 gives 33. Without the casts a char of 0x80 or above could
// be negative, and its sign bits would spoil the result. Both p and p + 1 must lie inside `b`.
std::uint16_t u16(const std::string& b, std::size_t p) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[p]) |
                                      static_cast<unsigned char>(b[p + 1]) << 8);
}
// The upper half is widened before the shift; as a 16-bit value it would be promoted to int and
// could be shifted into the sign bit.
std::uint32_t u32(const std::string& b, std::size_t p) {
    return u16(b, p) | std::uint32_t{u16(b, p + 2)} << 16;
}

// Reads the central directory by hand (method and DOS date as stored) and
// the contents through libzip.
std::vector<Entry> readZip(const std::string& bytes) {
    // An empty list stands for an archive that can't be read, so the checks on names and counts in
    // the tests fail for it.
    std::vector<Entry> out;
    // The end record comes last in an archive; searching from the back finds it before any equal
    // bytes in the packed data.
    const std::size_t eocd = bytes.rfind(std::string("PK\x05\x06", 4));
    if (eocd == std::string::npos) return out;
    // In the end record, offset 10 holds the number of entries and offset 16 the position where
    // the central directory starts.
    const std::size_t count = u16(bytes, eocd + 10);
    std::size_t p = u32(bytes, eocd + 16);
    for (std::size_t i = 0; i < count; ++i) {
        // Each directory record starts with this signature, so a wrong step from the record before
        // shows up here.
        if (u32(bytes, p) != 0x02014b50) return {};
        Entry e;
        e.method = u16(bytes, p + 10);
        e.time = u16(bytes, p + 12);
        e.date = u16(bytes, p + 14);
        const std::size_t nameLen = u16(bytes, p + 28), extra = u16(bytes, p + 30),
                          comment = u16(bytes, p + 32);
        e.name = bytes.substr(p + 46, nameLen);
        out.push_back(e);
        // A record is 46 fixed bytes followed by name, extra field and comment. For
        // "[Content_Types].xml", 19 characters long, the next one starts 65 bytes on if the other
        // two are empty.
        p += 46 + nameLen + extra + comment;
    }
    zip_error_t err;
    // The 0 tells libzip not to free the buffer: `bytes` keeps ownership and has to outlive the
    // archive.
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
    // ZIP_CHECKCONS adds stricter consistency checks, so an archive whose headers disagree fails
    // to open.
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!za) {
        // The archive takes over the source only when opening succeeds; after a failure it must be
        // freed here.
        zip_source_free(src);
        return {};
    }
    for (Entry& e : out) {
        zip_stat_t st;
        zip_file_t* f = zip_fopen(za, e.name.c_str(), 0);
        if (!f || zip_stat(za, e.name.c_str(), 0, &st) < 0) return {};
        e.data.resize(st.size);
        // Compared as a signed number because zip_fread returns -1 on an error; a short read
        // counts as a failure too.
        if (zip_fread(f, e.data.data(), st.size) != static_cast<zip_int64_t>(st.size)) return {};
        zip_fclose(f);
    }
    zip_close(za);
    return out;
}

// The result points into `es`, so the list must outlive it. It is nullptr when no entry has the
// name.
const Entry* find(const std::vector<Entry>& es, const std::string& name) {
    for (const Entry& e : es)
        if (e.name == name) return &e;
    return nullptr;
}

const char* kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// Three pictures go in, but the GIF gets no part in the package and takes no number: the PNG after
// it becomes pic2. The title holds the characters that XML must escape.
Doc twoPictures(bool wide) {
    Doc d;
    d.title = "תח״י - <נועה> & \"דנה\"";
    d.credit = "נכתב ב-Pravik · torvane.example";
    d.wide = wide;
    DocBlock p;
    p.t = "p";
    DocRun jpeg, gif, png;
    jpeg.img = "data:image/jpeg;base64,/9j/4AAQSkZJRg==";
    gif.img = "data:image/gif;base64,R0lGODlh";
    png.img = "data:image/png;base64,iVBORw0KGgoAAAAN";
    p.runs = {jpeg, gif};
    // Copied so that `q` is a paragraph too; its runs are then replaced.
    DocBlock q = p;
    q.runs = {png};
    d.blocks = {p, q};
    return d;
}

TEST(DocxPackage, EntriesInOrderDeflatedAndUndated) {
    auto bytes = makeDocx(twoPictures(false), kNoon);
    ASSERT_TRUE(bytes) << bytes.error();
    const auto entries = readZip(*bytes);
    std::vector<std::string> names;
    for (const Entry& e : entries) {
        names.push_back(e.name);
        EXPECT_EQ(e.method, ZIP_CM_DEFLATE) << e.name;
        // A DOS date packs the years since 1980 above bit 9, the month from bit 5 and the day in
        // the low bits: year 0, month 1, day 1 gives 33. The time handed to makeDocx must not show
        // up here.
        EXPECT_EQ(e.date, (1 << 5) | 1) << e.name;  // 1980-01-01
        EXPECT_EQ(e.time, 0) << e.name;
        if (e.name.ends_with(".xml") || e.name.ends_with(".rels")) {
            EXPECT_TRUE(e.data.starts_with(kDecl)) << e.name;
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{
                         "[Content_Types].xml", "_rels/.rels", "word/_rels/document.xml.rels",
                         "word/document.xml", "word/styles.xml", "word/footer1.xml",
                         "docProps/core.xml", "word/media/pic1.jpg", "word/media/pic2.png"}));
    // Stops the test before entries 7 and 8 are indexed, since the comparison of names above lets
    // it go on.
    ASSERT_EQ(entries.size(), 9u);
    // The length is given because the fifth byte is NUL, where a string made from the bare literal
    // would end.
    EXPECT_EQ(entries[7].data, std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10));
    EXPECT_EQ(entries[8].data, std::string("\x89PNG\r\n\x1A\n\0\0\0\r", 12));

    const std::string rels = find(entries, "word/_rels/document.xml.rels")->data;
    const std::string type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    // Styles and footer have fixed ids, while pictures are numbered in order of appearance. The
    // body refers to pictures by these ids, so both sides are checked for img1 and img2.
    EXPECT_EQ(rels, std::string(kDecl) +
                        "<Relationships "
                        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n"
                        "<Relationship Id=\"rStyles\" Type=\"" +
                        type +
                        "styles\" Target=\"styles.xml\"/>\n"
                        "<Relationship Id=\"rFoot\" Type=\"" +
                        type +
                        "footer\" Target=\"footer1.xml\"/>\n"
                        "<Relationship Id=\"img1\" Type=\"" +
                        type +
                        "image\" Target=\"media/pic1.jpg\"/>\n"
                        "<Relationship Id=\"img2\" Type=\"" +
                        type +
                        "image\" Target=\"media/pic2.png\"/>\n"
                        "</Relationships>");
    const std::string body = find(entries, "word/document.xml")->data;
    EXPECT_NE(body.find("<a:blip r:embed=\"img1\"/>"), std::string::npos);
    EXPECT_NE(body.find("<a:blip r:embed=\"img2\"/>"), std::string::npos);
    EXPECT_EQ(body.find("img3"), std::string::npos);
}

TEST(DocxPackage, EmptyDocumentHoldsOnlyTheSection) {
    const std::string open =
        std::string(kDecl) +
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
        "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/"
        "wordprocessingDrawing\"><w:body>"
        "<w:sectPr><w:footerReference w:type=\"default\" r:id=\"rFoot\"/>";
    const std::string close =
        "<w:pgMar w:top=\"850\" w:right=\"850\" w:bottom=\"850\" w:left=\"850\" w:header=\"400\" "
        "w:footer=\"400\" "
        "w:gutter=\"0\"/><w:bidi/></w:sectPr></w:body></w:document>";
    for (bool wide : {false, true}) {
        Doc d;
        d.wide = wide;
        d.blocks.resize(2);  // blocks without a kind are skipped
        // A table without rows writes nothing either, not even the spacer that otherwise follows a
        // table.
        d.blocks[1].t = "table";
        auto bytes = makeDocx(d, kNoon);
        ASSERT_TRUE(bytes) << bytes.error();
        const auto entries = readZip(*bytes);
        // The seven parts that are there without pictures; each stored picture adds one.
        ASSERT_EQ(entries.size(), 7u);
        // Sizes are in twentieths of a point: 11906 is 595.3 pt, the width of an A4 page.
        // Landscape swaps the two numbers and also names the orientation.
        const std::string page =
            wide ? "<w:pgSz w:w=\"16838\" w:h=\"11906\" w:orient=\"landscape\"/>"
                 : "<w:pgSz w:w=\"11906\" w:h=\"16838\"/>";
        EXPECT_EQ(find(entries, "word/document.xml")->data, open + page + close);
    }
}

TEST(DocxPackage, FooterAndCoreCarryTheDocument) {
    const Doc d = twoPictures(true);
    // The footer: the credit, "עמוד", the PAGE field, "מתוך", the NUMPAGES
    // field, all in one centred right-to-left paragraph.
    const std::string ftr = footerXML(d);
    std::vector<std::string> order = {"נכתב ב-Pravik · torvane.example", " · ", "עמוד ", "fldCharType=\"begin\"", "> PAGE <", "fldCharType=\"end\"",
                                      " מתוך ", "fldCharType=\"begin\"", "> NUMPAGES <",
                                      "fldCharType=\"end\""};
    // Each search starts at the match before it, so the words must come in this order. The word
    // between the two fields keeps the second begin and end from matching those of the first.
    std::size_t at = 0;
    for (const std::string& w : order) {
        at = ftr.find(w, at);
        ASSERT_NE(at, std::string::npos) << w;
    }
    EXPECT_NE(ftr.find("<w:jc w:val=\"center\"/>"), std::string::npos);
    // Looks for a second paragraph from one character past the first. The closing bracket in the
    // pattern keeps <w:pPr> from matching.
    EXPECT_EQ(ftr.find("<w:p>", ftr.find("<w:p>") + 1), std::string::npos) << "one paragraph";
    // The one time passed in appears as both created and modified. With no author set, the creator
    // is a fixed text.
    EXPECT_EQ(
        coreXML(d, kNoon),
        std::string(kDecl) +
            "<cp:coreProperties "
            "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
            "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
            "xmlns:dcterms=\"http://purl.org/dc/terms/\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
            "<dc:title>תח״י - &lt;נועה&gt; &amp; &#34;דנה&#34;</dc:title><dc:creator>Pravik · "
            "Torvane</dc:creator>\n"
            "<dcterms:created xsi:type=\"dcterms:W3CDTF\">2025-03-14T12:05:09Z</dcterms:created>"
            "<dcterms:modified "
            "xsi:type=\"dcterms:W3CDTF\">2025-03-14T12:05:09Z</dcterms:modified>\n"
            "</cp:coreProperties>");
    // An author set on the document replaces that fixed creator and is escaped as the title is.
    Doc byWriter = d;
    byWriter.author = "רונית <כהן>";
    EXPECT_NE(coreXML(byWriter, kNoon).find("<dc:creator>רונית &lt;כהן&gt;</dc:creator>"),
              std::string::npos);
}

TEST(DocxPackage, PicturesFitTheirBoxAndAreStoredOnce) {
    // Pixel sizes read from the files themselves.
    std::string png = "\x89PNG\r\n\x1a\n";
    // The length of 8 keeps the leading NUL bytes in the string. They belong to the chunk length,
    // 0x0d or 13, which comes before the chunk's name.
    png += std::string("\0\0\0\x0dIHDR", 8);
    // Width and height are stored highest byte first: 02 58 is 2 * 256 + 88 = 600, and 96 is 150.
    png += std::string("\0\0\x02\x58\0\0\0\x96", 8);  // 600 x 150
    EXPECT_EQ(imageSize(png).w, 600);
    EXPECT_EQ(imageSize(png).h, 150);
    // JPEG: an APP0 segment, then a baseline frame of 40 x 300.
    std::string jpg("\xFF\xD8\xFF\xE0\0\x04" "ab" "\xFF\xC0\0\x11\x08\x01\x2C\0\x28", 17);
    // A JPEG frame gives the height first: 01 2C is 300, then 00 28 is 40. To get there the APP0
    // segment must be skipped; its length of 4 counts its own two bytes and "ab".
    EXPECT_EQ(imageSize(jpg).w, 40);
    EXPECT_EQ(imageSize(jpg).h, 300);
    // A file cut before its frame and a format that isn't measured both give width 0, the unknown
    // size in the table below.
    EXPECT_EQ(imageSize("\xFF\xD8\xFF").w, 0);
    EXPECT_EQ(imageSize("GIF89a").w, 0);

    struct Case { PixelSize px; std::int64_t w, h, wantW, wantH; };
    for (const Case& c : std::vector<Case>{
             {{600, 150}, 90, 45, 90, 23},   // wide: full width, 22.5 rounds up
             {{40, 300}, 90, 45, 6, 45},     // tall: full height
             {{2, 1}, 90, 45, 90, 45},       // the box's own proportions
             {{0, 0}, 90, 45, 90, 45},       // unknown: the whole box
         }) {
        // The picture is scaled until one side fills the box. 600 x 150 reaches the width first:
        // 90 * 150 / 600 = 22.5. 40 x 300 reaches the height first: 45 * 40 / 300 = 6.
        const PixelSize got = fitInside(c.px, c.w, c.h);
        EXPECT_EQ(got.w, c.wantW) << c.px.w << "x" << c.px.h;
        EXPECT_EQ(got.h, c.wantH) << c.px.w << "x" << c.px.h;
    }

    // The same logo on three pages: one media part, three drawings.
    Doc d;
    DocRun logo;
    logo.img = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAlgAAACWCAIAAAA=";
    logo.w = 90;
    logo.h = 45;
    DocBlock p;
    p.t = "p";
    p.runs = {logo};
    d.blocks = {p, p, p};
    WriteState st;
    const std::string body = documentXML(st, d);
    // The state still holds the pictures after the body is written, so the count shows that three
    // equal runs left one entry.
    ASSERT_EQ(st.pictures.size(), 1u);
    std::size_t uses = 0;
    for (std::size_t at = body.find("r:embed=\"img1\""); at != std::string::npos;
         at = body.find("r:embed=\"img1\"", at + 1))
        ++uses;
    EXPECT_EQ(uses, 3u);
    EXPECT_EQ(body.find("img2"), std::string::npos);
    // Drawings are numbered apart from pictures, so the third use of the one logo has id 3. In the
    // extent checked next, a point is 12700 EMU: 90 * 12700 = 1143000 and 22.5 * 12700 = 285750,
    // so the half point isn't rounded up here as it is by fitInside.
    EXPECT_NE(body.find("docPr id=\"3\""), std::string::npos);
    // 600 x 150 in a 90 x 45 pt box: 90 x 22.5 pt, in EMU.
    EXPECT_NE(body.find("<wp:extent cx=\"1143000\" cy=\"285750\"/>"), std::string::npos);
}

TEST(DocxPackage, TablesKeepTheirLeadingRowsAndTheirLastRowWithTheNext) {
    DocBlock t;
    t.t = "table";
    DocCell c;
    // One cell with one empty paragraph per row, so the results below have one flag for each of
    // the four rows and a fifth for the spacer.
    c.paras = {{}};
    t.rows = {{c}, {c}, {c}, {c}};
    // The paragraph properties of each row in order, then of the spacer after the table.
    auto keeps = [](const DocBlock& b) {
        WriteState st;
        std::string out;
        tableXML(out, st, b);
        std::vector<bool> got;
        // "<w:pPr>" is 7 characters long and "<w:keepNext/>" 13, so the flag is true only if
        // keepNext comes first among the paragraph's properties.
        for (std::size_t at = out.find("<w:pPr>"); at != std::string::npos; at = out.find("<w:pPr>", at + 1))
            got.push_back(out.compare(at + 7, 13, "<w:keepNext/>") == 0);
        return got;
    };
    EXPECT_EQ(keeps(t), (std::vector<bool>{false, false, false, false, false}));
    // keepNext ties a row to the one after it, so two marked rows hold three together.
    t.lead = 2;  // the header rows stay with the first body row
    EXPECT_EQ(keeps(t), (std::vector<bool>{true, true, false, false, false}));
    // With four rows the limit is three marks: one on the last row would tie the table to what
    // follows it, and that is what `next` asks for.
    t.lead = 9;  // never the last row through `lead`
    EXPECT_EQ(keeps(t), (std::vector<bool>{true, true, true, false, false}));
    t.lead = 0;
    // The spacer has to carry the mark as well, or the chain from the last row to the next block
    // would break at it.
    t.next = true;  // the last row and the spacer stay with what follows
    EXPECT_EQ(keeps(t), (std::vector<bool>{false, false, false, true, true}));
}

TEST(DocxPackage, CallsAtTheSameTimeKeepTheirOwnPictures) {
    // Different documents (orientation, pictures) built side by side must
    // come out exactly as when built one after the other.
    std::vector<Doc> docs;
    for (int i = 0; i < 8; ++i) {
        Doc d = twoPictures(i % 2 == 0);
        // Even documents keep just the first block and so one picture; odd ones keep both blocks
        // and two pictures.
        d.blocks.resize(static_cast<std::size_t>(1 + i % 2));  // one or two pictures
        DocBlock t;
        t.t = "table";
        // One row of 2 + i cells, so no two documents have the same body and a mix-up between
        // threads would show.
        t.rows = {std::vector<DocCell>(static_cast<std::size_t>(2 + i))};
        d.blocks.push_back(t);
        docs.push_back(d);
    }
    std::vector<std::string> alone;
    // Built one after the other before any thread starts; these bytes are the standard for the
    // rounds below.
    for (const Doc& d : docs) alone.push_back(makeDocx(d, kNoon).value());
    for (int round = 0; round < 5; ++round) {
        // Given its full size before the threads start: each thread writes its own element and the
        // vector never moves them, so no lock is needed.
        std::vector<std::string> together(docs.size());
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < docs.size(); ++i) {
            // `i` is captured by value because the loop goes on changing it. The references stay
            // valid since the threads are joined within the same round.
            threads.emplace_back([&, i] {
                // Twenty builds per thread make overlaps likely; each overwrites the one before,
                // so the last is the one compared.
                for (int k = 0; k < 20; ++k) together[i] = makeDocx(docs[i], kNoon).value();
            });
        }
        for (auto& t : threads) t.join();
        for (std::size_t i = 0; i < docs.size(); ++i) ASSERT_EQ(together[i], alone[i]) << i;
    }
    EXPECT_EQ(readZip(alone[0]).size(), 8u);  // one picture
    EXPECT_EQ(readZip(alone[1]).size(), 9u);  // two pictures
}

TEST(DocxPackage, BuildFromJsonWritesAPackage) {
    auto bytes = buildFromJSON(R"({"title":"t","blocks":[{"t":"h1","runs":[{"text":"שלום"}]}]})");
    ASSERT_TRUE(bytes) << bytes.error();
    const auto entries = readZip(*bytes);
    ASSERT_EQ(entries.size(), 7u);
    EXPECT_NE(find(entries, "word/document.xml")->data.find(">שלום</w:t>"), std::string::npos);
    // The creation time is the time of the call, in UTC.
    const std::string core = find(entries, "docProps/core.xml")->data;
    const auto at = core.find("<dcterms:created xsi:type=\"dcterms:W3CDTF\">");
    ASSERT_NE(at, std::string::npos);
    // The opening tag searched for is 43 characters long, and a stamp such as 2025-03-14T12:05:09Z
    // has 20.
    const std::string stamp = core.substr(at + 43, 20);
    const auto now = floor<seconds>(system_clock::now());
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    ASSERT_EQ(std::sscanf(stamp.c_str(), "%4d-%2d-%2dT%2d:%2d:%2dZ", &y, &mo, &d, &h, &mi, &s), 6)
        << stamp;
    const sys_seconds written = sys_days{year{y} / mo / d} + hours{h} + minutes{mi} + seconds{s};
    // The clock is read after the build, so the two may differ by a little; a stamp in a local
    // time hours away from UTC would be far outside the 5 seconds.
    EXPECT_LE(abs((now - written).count()), 5) << stamp;
}

}  // namespace
}  // namespace pravik::docx
