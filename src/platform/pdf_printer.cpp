// The headless PDF printer on Linux: a Chromium-family browser prints the
// page into a temporary file next to the final one, which is moved into
// place only when it looks like a real PDF.
#include "platform/pdf_printer.hpp"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <set>

#include "platform/platform.hpp"
#include "util/atomic_file.hpp"
#include "util/text.hpp"

namespace pravik::platform {

namespace {

constexpr std::uintmax_t kMinPDFBytes = 500;

std::chrono::milliseconds timeLimit() {
    return text::envMilliseconds("PRAVIK_PDF_TIMEOUT_MS", std::chrono::seconds(120));
}

// Two browsers on one profile folder at the same moment do not both print:
// the second hands its command line to the first and exits without a file.
// So each running export holds a profile of its own: "print" when it is
// free, else "print-2", "print-3" and so on; a folder is reused once its
// export is over, which keeps the browser's start warm.
std::mutex g_profileMu;
std::set<int> g_profilesInUse;

class ProfileLease {
  public:
    ProfileLease() {
        std::lock_guard lock(g_profileMu);
        while (g_profilesInUse.count(n_)) ++n_;
        g_profilesInUse.insert(n_);
    }
    ~ProfileLease() {
        std::lock_guard lock(g_profileMu);
        g_profilesInUse.erase(n_);
    }
    ProfileLease(const ProfileLease&) = delete;
    ProfileLease& operator=(const ProfileLease&) = delete;

    fs::path dir() const {
        return localDir() / (n_ == 1 ? std::string("print") : "print-" + std::to_string(n_));
    }

  private:
    int n_ = 1;
};

// A regular file of that name, not a link to one.
bool bigEnough(const fs::path& p) {
    auto size = files::regularFileSize(p);
    return size && *size >= kMinPDFBytes;
}

// The number after `key` in `dict` ("/Size 69", "/Info 1 0 R"), or -1.
long long numberAfter(std::string_view dict, std::string_view key) {
    std::size_t at = dict.find(key);
    if (at == std::string_view::npos) return -1;
    at += key.size();
    while (at < dict.size() && (dict[at] == ' ' || dict[at] == '\n' || dict[at] == '\r')) ++at;
    long long n = -1;
    for (; at < dict.size() && dict[at] >= '0' && dict[at] <= '9'; ++at) {
        if (n > 100000000000LL) return -1;  // no PDF offset or object number is this large
        n = (n < 0 ? 0 : n * 10) + (dict[at] - '0');
    }
    return n;
}

// A text as a PDF string: UTF-16BE with its byte order mark, in hexadecimal.
std::string pdfText(std::string_view utf8) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "<FEFF";
    auto unit = [&](unsigned u) {
        for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(u >> shift) & 0xF];
    };
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        unsigned cp = 0xFFFD;
        std::size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 6 && i + 1 < utf8.size()) {
            cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
            len = 2;
        } else if ((c >> 4) == 14 && i + 2 < utf8.size()) {
            cp = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 6) |
                 (static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu);
            len = 3;
        } else if ((c >> 3) == 30 && i + 3 < utf8.size()) {
            cp = ((c & 0x07u) << 18) | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 12) |
                 ((static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu) << 6) |
                 (static_cast<unsigned char>(utf8[i + 3]) & 0x3Fu);
            len = 4;
        }
        i += len;
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            cp -= 0x10000;
            unit(0xD800 + (cp >> 10));
            unit(0xDC00 + (cp & 0x3FF));
        } else {
            unit(cp > 0xFFFF ? 0xFFFD : cp);
        }
    }
    out += '>';
    return out;
}

}  // namespace

bool setPdfAuthor(const fs::path& pdf, std::string_view author) {
    auto text = files::readFile(pdf);
    if (!text || author.empty()) return false;
    const std::string& d = *text;
    // The last trailer and where its cross-reference section starts.
    const std::size_t tr = d.rfind("trailer");
    const std::size_t sx = d.rfind("startxref");
    if (tr == std::string::npos || sx == std::string::npos || sx < tr) return false;
    const std::string_view trailer = std::string_view(d).substr(tr, sx - tr);
    const long long size = numberAfter(trailer, "/Size");
    const long long root = numberAfter(trailer, "/Root");
    const long long info = numberAfter(trailer, "/Info");
    const long long prev = numberAfter(std::string_view(d).substr(sx), "startxref");
    if (size <= 0 || root < 0 || info < 0 || prev < 0) return false;
    // The information object as it stands: its dictionary, without an author.
    const std::string head = "\n" + std::to_string(info) + " 0 obj";
    const std::size_t at = d.rfind(head, tr);
    if (at == std::string::npos) return false;
    const std::size_t end = d.find("endobj", at);
    if (end == std::string::npos) return false;
    std::string dict = d.substr(at + head.size(), end - at - head.size());
    while (!dict.empty() && (dict.back() == '\n' || dict.back() == '\r' || dict.back() == ' ')) dict.pop_back();
    const std::size_t open = dict.find("<<");
    if (open == std::string::npos || dict.size() < open + 4 || dict.compare(dict.size() - 2, 2, ">>") != 0 ||
        dict.find("/Author") != std::string::npos)
        return false;
    std::string inner = dict.substr(open + 2, dict.size() - open - 4);

    std::string update = "\n";
    const std::size_t objAt = d.size() + update.size();
    update += std::to_string(info) + " 0 obj\n<<" + inner + "\n/Author " + pdfText(author) + ">>\nendobj\n";
    const std::size_t xrefAt = d.size() + update.size();
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", objAt);
    update += "xref\n" + std::to_string(info) + " 1\n" + entry;
    update += "trailer\n<</Size " + std::to_string(size) + "\n/Root " + std::to_string(root) + " 0 R\n/Info " +
              std::to_string(info) + " 0 R\n/Prev " + std::to_string(prev) + ">>\nstartxref\n" +
              std::to_string(xrefAt) + "\n%%EOF\n";
    // Written whole through a new file, so a failure leaves the PDF as it was.
    return files::writeFileAtomic(pdf, d + update).has_value();
}

std::expected<void, Error> printPDF(const std::string& url, const fs::path& out, std::string_view author) {
    std::string browser = edgePath();
    if (browser.empty()) return fail(Fault::NoPdfBrowser);

    fs::path part = out;
    part += kPartSuffix;
    // A file left by an earlier run must not pass for this run's output, and
    // a link there must not be printed through.
    files::removeFileOrLink(part);
    if (!files::createNew(part)) return fail(Fault::PdfFailed);

    {
        ProfileLease profile;
        std::error_code ec;
        fs::create_directories(profile.dir(), ec);
        std::vector<std::string> args = {
            "--headless=new",
            "--disable-gpu",
            "--no-first-run",
            "--no-pdf-header-footer",
            "--user-data-dir=" + files::textOf(profile.dir()),
            "--run-all-compositor-stages-before-draw",
            "--virtual-time-budget=8000",
            "--print-to-pdf=" + files::textOf(part),
        };
        // Chromium prints nothing as root without it; ordinary users keep the sandbox.
        if (runningAsRoot()) args.push_back("--no-sandbox");
        args.push_back(url);
        // The exit status says nothing about the file; only the file is looked at.
        (void)runAndWait(browser, args, timeLimit());
    }

    if (!bigEnough(part)) {
        files::removeFileOrLink(part);
        return fail(Fault::PdfFailed);
    }
    // The author is a nicety: a file whose trailer cannot be read keeps the title alone.
    if (!author.empty()) (void)setPdfAuthor(part, author);
    // A PDF that cannot take its name is a failed PDF for the teacher; the
    // system's reason stays with the error for the log.
    auto moved = files::moveIntoPlace(part, out, files::Existing::Keep);
    if (!moved) return std::unexpected(Error{Fault::PdfFailed, moved.error().system});
    return moved;
}

}  // namespace pravik::platform
