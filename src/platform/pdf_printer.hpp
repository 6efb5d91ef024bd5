// The headless PDF printer: a browser without a window prints one page
// address into a PDF file.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "util/error.hpp"

namespace pravik::platform {

// The browser prints into "<out>" followed by this; a file of that name left
// by a killed run can go.
inline constexpr std::string_view kPartSuffix = ".part.pdf";

// Prints `url` into `out`: the browser writes "<out>.part.pdf", a new file
// the printer made first (so the browser never writes through a link left at
// that name), which is flushed to disk and moved into place
// (files::moveIntoPlace, keeping any file already at `out`) when it holds at
// least 500 bytes. The browser runs in a process group of its own, ended
// with the program, and is killed after 120 s (PRAVIK_PDF_TIMEOUT_MS shortens
// that for tests). The error is Fault::NoPdfBrowser, Fault::PdfFailed, or the
// system's text of a failed move.
// `author`, when not empty, becomes the file's author: the browser sets only
// the title (from the page's <title>), so the author is added afterwards.
std::expected<void, Error> printPDF(const std::string& url, const std::filesystem::path& out,
                                    std::string_view author = {});

// Adds /Author to the document information of a finished PDF as an
// incremental update appended to the file (a new version of the information
// object with everything it held, a cross-reference section for it and a
// trailer pointing back at the previous one). False, with the file left as
// it was, when its trailer or information object cannot be read.
bool setPdfAuthor(const std::filesystem::path& pdf, std::string_view author);

}  // namespace pravik::platform
