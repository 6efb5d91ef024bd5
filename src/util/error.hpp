// The one error of the program's operations: the fault, whose Hebrew message
// is all the user sees, and the system's own text for the log when there is one.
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
    NotCommitted,  // a write whose commit check said no
    Stale,         // a save that names a revision of the data other than the stored one
    DataDamaged,   // a change of a plan or the settings while the stored data cannot be read
    System,        // a failure of the system or a library with no fault of its own
};

struct Error {
    Fault fault = Fault::System;
    std::string system;  // the system's (or a library's) own text, for the log only
    std::string extra = {};  // more members of the error answer, as JSON text ("\"rev\":\"…\"")

    // The text the user sees: always the fault's Hebrew message, never `system`
    // (which may name paths and is English).
    std::string_view message() const;
};

inline std::unexpected<Error> fail(Fault f) {
    return std::unexpected(Error{f, {}});
}
inline std::unexpected<Error> failWith(std::string systemMessage) {
    return std::unexpected(Error{Fault::System, std::move(systemMessage)});
}

// A file operation that failed. The user is told that the save failed (every
// file operation whose failure reaches a route is part of saving a file); the
// log gets the system's text, shaped "<what>: <text>" with the text's first
// letter in lower case: "open /x/prefs.json: permission denied".
Error systemError(std::string_view what, int err);

// One line on standard error, "pravik: " and the text: the program's log.
void logLine(std::string_view text);

}  // namespace pravik
