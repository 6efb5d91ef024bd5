/*
 * Keeps the two readers of a failure apart: message() picks fixed Hebrew text from the fault
 * alone, while systemError() stores the system's wording beside a fault and logLine() writes text
 * to standard error.
 */
#include "util/error.hpp"

#include <cstdio>
#include <cstring>

#include "util/text.hpp"

namespace pravik {

std::string_view Error::message() const {
    // The views returned point at string literals, so they stay valid after the Error is gone.
    switch (fault) {
        case Fault::BadBody:
            return "המידע שנשלח לא תקין";
        case Fault::NotFound:
            return "לא נמצא";
        case Fault::SaveFailed:
        case Fault::NotCommitted:
            return "השמירה לא הצליחה";
        case Fault::BadLink:
            return "קישור לא תקין";
        case Fault::WordFailed:
            return "שמירת קובץ ה-Word לא הצליחה";
        case Fault::NoPdfBrowser:
            return "לשמירה כ-PDF צריך את הדפדפן Edge שמגיע עם ווינדוס. אפשר להשתמש ב\"הדפסה\" "
                   "ולבחור שם \"Microsoft Print to PDF\".";
        case Fault::PdfFailed:
            return "שמירת ה-PDF לא הצליחה. אפשר להשתמש ב\"הדפסה\" ולבחור שם \"Microsoft Print "
                   "to PDF\".";
        case Fault::Stale:
            return "הנתונים השתנו בחלון אחר";
        case Fault::DataDamaged:
            return "קובץ התוכניות פגום. הוא נשמר בצד, ואפשר לשחזר עותק קודם מהגיבוי או מההיסטוריה.";
        // Leaves the switch for the general text below, as a value outside the enum also would.
        case Fault::System:
            break;
    }
    // The page's own word for a failure it has no message for.
    return "משהו לא הצליח. נסו שוב.";
}

// The fault is SaveFailed whatever err holds; err shapes only the system text.
Error systemError(std::string_view what, int err) {
    std::string msg = std::strerror(err);
    // An empty text has no first letter to change.
    if (!msg.empty()) msg[0] = text::lowerAscii(msg[0]);
    return Error{Fault::SaveFailed, std::string(what) + ": " + msg};
}

void logLine(std::string_view text) {
    // One write per line, so lines of requests at the same moment never mix.
    std::string line = "pravik: ";
    line += text;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace pravik
