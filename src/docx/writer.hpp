// The Word file writer: one function per package part and per body element,
// the per-call write state they share, and `makeDocx`, which hands the parts
// to the packager in archive order.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "docx/model.hpp"

namespace pravik::docx {

// A picture met while writing the body, numbered from 1 in order. One
// picture used several times is stored once.
struct Picture {
    std::string ext;    // "png" or "jpg"
    std::string bytes;  // the decoded file
};

// The pixel size of a PNG or JPEG file; {0, 0} when it cannot be read.
struct PixelSize {
    std::int64_t w = 0;
    std::int64_t h = 0;
};
PixelSize imageSize(std::string_view bytes);

// The extent of a picture of `px` pixels fitted inside a box of w by h,
// keeping its proportions; the whole box when the size is unknown.
PixelSize fitInside(PixelSize px, std::int64_t w, std::int64_t h);

// Everything one call of `makeDocx` accumulates. Each call owns its own, so
// exports running at the same time never see each other's pictures.
struct WriteState {
    bool wide = false;  // landscape pages: the tables get the wider text width
    std::vector<Picture> pictures;
    std::size_t drawings = 0;  // pictures placed so far, each with its own drawing id
    // The body stops growing past this many bytes and the export fails: a
    // few bytes of model (empty rows under a wide row) can ask for a huge
    // body, and Word opens no package near this size anyway.
    std::size_t limit = std::size_t{1} << 30;
};

// Page geometry in twentieths of a point.
struct PageSize {
    std::int64_t width;
    std::int64_t height;
    bool landscape;
};
PageSize pageSize(bool wide);
std::int64_t textWidth(bool wide);

// Body elements; each appends its XML to `out`.
// `style` empty: no style. `align` "center" centres; anything else does not.
void paraXMLKeep(std::string& out, WriteState& st, const std::vector<DocRun>& runs,
                 std::string_view style, std::string_view align, std::int64_t defaultSize,
                 std::int64_t spaceAfter, bool keep);
void paraXML(std::string& out, WriteState& st, const std::vector<DocRun>& runs,
             std::string_view style, std::string_view align, std::int64_t defaultSize,
             std::int64_t spaceAfter);
void runXML(std::string& out, WriteState& st, const DocRun& run, std::int64_t defaultSize);
void picXML(std::string& out, WriteState& st, const DocRun& run);        // nothing when unusable
void tableXML(std::string& out, WriteState& st, const DocBlock& table);  // nothing without cells
void blockXML(std::string& out, WriteState& st, const DocBlock& block);
void picRels(std::string& out, const WriteState& st);

// The grid of a table: one width per column, empty for a table without cells.
std::vector<std::int64_t> tableGrid(const DocBlock& table, bool wide);

// The package parts, each a whole XML document.
std::string contentTypesXML();
std::string packageRelsXML();
std::string documentRelsXML(const WriteState& st);
std::string documentXML(WriteState& st, const Doc& doc);  // fills st.pictures
std::string stylesXML();
std::string footerXML(const Doc& doc);
std::string coreXML(const Doc& doc, std::chrono::sys_seconds now);

// Decodes the Base64 of a data URL; false on any fault.
bool decodeBase64(std::string_view in, std::string& out);

// One entry of the archive.
struct PackageEntry {
    std::string_view name;
    std::string_view data;
};

// Zips the entries in the given order, each deflated and dated
// 1980-01-01 00:00, into one block of bytes.
std::expected<std::string, std::string> zipPackage(const std::vector<PackageEntry>& entries);

// The whole package for a document, with `now` as its creation time.
std::expected<std::string, std::string> makeDocx(const Doc& doc, std::chrono::sys_seconds now);
std::expected<std::string, std::string> makeDocx(const Doc& doc);

}  // namespace pravik::docx
