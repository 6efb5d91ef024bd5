// The headless PDF printer: a browser without a window prints one page
// address into a PDF file.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace pravik::platform {

inline constexpr std::string_view kNoBrowserForPDF =
    "לשמירה כ-PDF צריך את הדפדפן Edge שמגיע עם ווינדוס. אפשר להשתמש ב\"הדפסה\" ולבחור שם "
    "\"Microsoft Print to PDF\".";
inline constexpr std::string_view kPDFFailed =
    "שמירת ה-PDF לא הצליחה. אפשר להשתמש ב\"הדפסה\" ולבחור שם \"Microsoft Print to PDF\".";

// Prints `url` into `out`: the browser writes "<out>.part.pdf", which is
// renamed to `out` when it holds at least 500 bytes. The browser is killed
// after 120 s (PRAVIK_PDF_TIMEOUT_MS shortens that for tests). The error is
// one of the two messages above, or the system's text of a failed rename.
std::expected<void, std::string> printPDF(const std::string& url, const std::filesystem::path& out);

}  // namespace pravik::platform
