// The export endpoints: the print window, the PDF file and the Word file.
#pragma once

#include "server/http.hpp"

namespace pravik::server {

Result opPrint(Request&);  // /api/print
Result opPdf(Request&);    // /api/pdf
Result opDocx(Request&);   // /api/docx

}  // namespace pravik::server
