#include "util/error.hpp"

#include <cstring>

#include "util/text.hpp"

namespace pravik {

std::string_view Error::message() const {
    switch (fault) {
        case Fault::BadBody:
            return "המידע שנשלח לא תקין";
        case Fault::NotFound:
            return "לא נמצא";
        case Fault::SaveFailed:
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
        case Fault::NotCommitted:
            return "not committed";
        case Fault::System:
            break;
    }
    return system;
}

Error systemError(std::string_view what, int err) {
    std::string msg = std::strerror(err);
    if (!msg.empty()) msg[0] = text::lowerAscii(msg[0]);
    return Error{Fault::System, std::string(what) + ": " + msg};
}

}  // namespace pravik
