// The one error of the program's operations: what went wrong, as a fault
// with its message for the user, or the system's own message passed on.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace pravik {

enum class Fault : unsigned char {
    BadBody,       // the request body is missing, too long or of the wrong shape
    NotFound,      // a daily backup that is not there
    SaveFailed,    // a file could not be saved
    BadLink,       // an address that is not https
    WordFailed,    // the Word file could not be written
    NoPdfBrowser,  // no browser to print a PDF with
    PdfFailed,     // the browser left no usable PDF
    NotCommitted,  // a write whose commit check said no; never shown
    System,        // the system's (or a library's) own message, in `system`
};

struct Error {
    Fault fault = Fault::System;
    std::string system;  // for Fault::System

    // The text the user sees: the fault's Hebrew message, or `system`.
    std::string_view message() const;
};

inline std::unexpected<Error> fail(Fault f) {
    return std::unexpected(Error{f, {}});
}
inline std::unexpected<Error> failWith(std::string systemMessage) {
    return std::unexpected(Error{Fault::System, std::move(systemMessage)});
}

// The system's message for `err`, shaped "<what>: <text>" with the text's
// first letter in lower case: "open /x/prefs.json: permission denied".
Error systemError(std::string_view what, int err);

}  // namespace pravik
