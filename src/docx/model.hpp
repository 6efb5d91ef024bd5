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
    std::string Text;
    std::string Img;
    std::int64_t W = 0;
    std::int64_t H = 0;
    bool B = false;
    std::string Color;
    std::int64_t Size = 0;
};

// One table cell: its paragraphs (each a list of runs) and its looks.
struct DocCell {
    std::vector<std::vector<DocRun>> Paras;
    std::string Shade;
    std::int64_t Span = 0;
    std::string VMerge;
};

// One block of the body. `T` names the kind; each kind reads only its members.
struct DocBlock {
    std::string T;
    std::vector<DocRun> Runs;
    std::string Align;
    std::vector<std::vector<DocCell>> Rows;
    bool Head = false;
    std::vector<std::int64_t> Widths;
    std::int64_t Height = 0;
    std::string Border;
    std::int64_t Space = 0;
    bool Keep = false;
    bool Center = false;
};

struct Doc {
    std::string Title;
    std::string Credit;
    std::vector<DocBlock> Blocks;
    bool Wide = false;
};

// Reads a document model. Keys are matched exactly; unknown members are
// ignored; absent or null members take the empty value. A number that is not
// a whole 64-bit integer, or a value of the wrong type anywhere, fails the
// whole document. The error names the place, in English.
std::expected<Doc, std::string> decodeDoc(std::string_view json);

}  // namespace pravik::docx
