// makeDocx: writes every part of the package for one document and hands them
// to the packager in archive order; buildFromJSON adds the decoding.
#include "docx/writer.hpp"

#include "docx/docx.hpp"

namespace pravik::docx {

std::expected<std::string, std::string> makeDocx(const Doc& doc, std::chrono::sys_seconds now) {
    WriteState st;
    // Must run before documentRelsXML and the media loops: they read st.pictures, which is empty
    // until the body has been written.
    const std::string document = documentXML(st, doc);  // collects the pictures
    // A body exactly at the limit passes; one above it stopped growing part way and must not be
    // packed.
    if (document.size() > st.limit)
        return std::unexpected(std::string("the document is too large"));
    const std::string contentTypes = contentTypesXML();
    const std::string packageRels = packageRelsXML();
    const std::string documentRels = documentRelsXML(st);
    const std::string styles = stylesXML();
    const std::string footer = footerXML(doc);
    const std::string core = coreXML(doc, now);

    // PackageEntry holds only string_views, so these names and the part strings above must stay
    // alive and unchanged until zipPackage returns. The names are completed before any view is
    // taken, because a vector that reallocates can leave views of short strings dangling.
    std::vector<std::string> mediaNames;
    mediaNames.reserve(st.pictures.size());
    for (std::size_t i = 0; i < st.pictures.size(); ++i) {
        // The list index counts from 0 and the names from 1: a PNG at index 0 becomes
        // word/media/pic1.png.
        mediaNames.push_back("word/media/pic" + std::to_string(i + 1) + "." + st.pictures[i].ext);
    }
    std::vector<PackageEntry> entries = {
        {"[Content_Types].xml", contentTypes},
        {"_rels/.rels", packageRels},
        {"word/_rels/document.xml.rels", documentRels},
        {"word/document.xml", document},
        {"word/styles.xml", styles},
        {"word/footer1.xml", footer},
        {"docProps/core.xml", core},
    };
    for (std::size_t i = 0; i < st.pictures.size(); ++i) {
        entries.push_back({mediaNames[i], st.pictures[i].bytes});
    }
    return zipPackage(entries);
}

std::expected<std::string, std::string> makeDocx(const Doc& doc) {
    // Rounds down to the whole seconds that sys_seconds holds.
    return makeDocx(doc,
                    std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
}

std::expected<std::string, std::string> buildFromJSON(std::string_view modelJson) {
    auto doc = decodeDoc(modelJson);
    if (!doc) return std::unexpected(doc.error());
    return makeDocx(*doc);
}

}  // namespace pravik::docx
