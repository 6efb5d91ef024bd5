// The document model of the Word export: the records the page describes a
// Word document with, and the decoder that reads them from JSON text.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace pravik::docx {

// One run of a paragraph: evenly formatted text, or an inline picture when
// `Img` is not empty.
struct DocRun {
    std::string text;
    std::string img;
    std::int64_t w = 0;
    std::int64_t h = 0;
    bool b = false;
    std::string color;
    std::int64_t size = 0;
};

// One table cell: its paragraphs (each a list of runs) and its looks.
struct DocCell {
    std::vector<std::vector<DocRun>> paras;
    std::string shade;
    std::int64_t span = 0;
    std::string vMerge;
};

// One block of the body. `T` names the kind; each kind reads only its members.
struct DocBlock {
    std::string t;
    std::vector<DocRun> runs;
    std::string align;
    std::vector<std::vector<DocCell>> rows;
    bool head = false;
    std::vector<std::int64_t> widths;
    std::int64_t height = 0;
    std::string border;
    std::int64_t space = 0;
    bool keep = false;
    bool center = false;
    // Tables: the number of leading rows (the header rows) kept on the page
    // of the row after them, so a table never starts at the foot of a page.
    std::int64_t lead = 0;
    // Tables: the last row stays on the page where the block after it starts.
    bool next = false;
};

struct Doc {
    std::string title;
    std::string credit;
    std::string author;  // the document's author; empty: the product
    std::vector<DocBlock> blocks;
    bool wide = false;
};

// Reads a document model. Keys are matched exactly; unknown members are
// ignored; absent or null members take the empty value. A number that is not
// a whole 64-bit integer, or a value of the wrong type anywhere, fails the
// whole document. The error names the place, in English.
std::expected<Doc, std::string> decodeDoc(std::string_view json);

}  // namespace pravik::docx
