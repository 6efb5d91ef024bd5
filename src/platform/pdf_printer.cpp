// The headless PDF printer on Linux: a Chromium-family browser prints the
// page into a temporary file next to the final one, which is moved into
// place only when it looks like a real PDF.
#include "platform/pdf_printer.hpp"

#include <chrono>
#include <cstdint>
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

}  // namespace

std::expected<void, Error> printPDF(const std::string& url, const fs::path& out) {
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
    // A PDF that cannot take its name is a failed PDF for the teacher; the
    // system's reason stays with the error for the log.
    auto moved = files::moveIntoPlace(part, out, files::Existing::Keep);
    if (!moved) return std::unexpected(Error{Fault::PdfFailed, moved.error().system});
    return moved;
}

}  // namespace pravik::platform
