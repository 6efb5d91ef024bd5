// The author added to a finished PDF: an incremental update that readers
// take (pdfinfo reads it back), the title and the rest kept, and files it
// cannot read left exactly as they were.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/pdf_printer.hpp"

namespace fs = std::filesystem;

namespace {

// A small PDF the way the browser writes one: a classic cross-reference
// table and a trailer naming the information object.
std::string smallPdf() {
    std::string out = "%PDF-1.4\n";
    std::vector<std::size_t> at;
    auto obj = [&](const std::string& body) {
        at.push_back(out.size());
        out += std::to_string(at.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    obj("<</Title <FEFF05E905DC05D505DD>\n/Producer (Skia/PDF \\(test\\))>>");
    obj("<</Type /Catalog\n/Pages 3 0 R>>");
    obj("<</Type /Pages\n/Kids [4 0 R]\n/Count 1>>");
    obj("<</Type /Page\n/Parent 3 0 R\n/MediaBox [0 0 200 200]>>");
    const std::size_t xref = out.size();
    out += "xref\n0 5\n0000000000 65535 f \n";
    for (std::size_t a : at) {
        char e[32];
        std::snprintf(e, sizeof e, "%010zu 00000 n \n", a);
        out += e;
    }
    out += "trailer\n<</Size 5\n/Root 2 0 R\n/Info 1 0 R>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

#ifndef _WIN32
std::string pdfinfo(const fs::path& p) {
    std::string out;
    FILE* f = popen(("pdfinfo '" + p.string() + "' 2>&1").c_str(), "r");
    if (!f) return out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, f)) out += buf;
    pclose(f);
    return out;
}
#endif

}  // namespace

TEST(PdfInfo, TheAuthorIsAppendedAndReadBack) {
    const fs::path dir = fs::temp_directory_path() / ("pdfinfo-test-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path pdf = dir / "plan.pdf";
    const std::string before = smallPdf();
    { std::ofstream(pdf, std::ios::binary) << before; }

    ASSERT_TRUE(pravik::platform::setPdfAuthor(pdf, "מירב כהן 😀"));
    const std::string after = slurp(pdf);
    // The earlier bytes stay as they were; the update follows them.
    ASSERT_EQ(after.compare(0, before.size(), before), 0);
    EXPECT_NE(after.find("/Prev " + std::to_string(before.find("xref"))), std::string::npos);
#ifndef _WIN32
    const std::string info = pdfinfo(pdf);
    EXPECT_NE(info.find("Author:          מירב כהן 😀"), std::string::npos) << info;
    EXPECT_NE(info.find("Title:           שלום"), std::string::npos) << info;
    EXPECT_NE(info.find("Producer:        Skia/PDF (test)"), std::string::npos) << info;
    EXPECT_EQ(info.find("Error"), std::string::npos) << info;
#endif

    // An author already set is not set twice; files without a readable
    // trailer or information object are left alone.
    EXPECT_FALSE(pravik::platform::setPdfAuthor(pdf, "אחר"));
    EXPECT_EQ(slurp(pdf), after);
    for (std::string bad : {std::string("not a pdf"), before.substr(0, before.find("trailer")),
                            [&] { std::string s = before; s.replace(s.find("/Info 1"), 7, "/Info 9"); return s; }()}) {
        { std::ofstream(pdf, std::ios::binary | std::ios::trunc) << bad; }
        EXPECT_FALSE(pravik::platform::setPdfAuthor(pdf, "מירב"));
        EXPECT_EQ(slurp(pdf), bad);
    }
    fs::remove_all(dir);
#ifdef _WIN32
    // Everything above ran; only the reading back is left out.
    GTEST_SKIP() << "pdfinfo, which reads the author back, is a Linux program that a Windows "
                    "test cannot start; the code is shared and the Linux run reads it back";
#endif
}
