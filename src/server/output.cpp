// The export endpoints. Print and PDF store the layout input as a print job
// and point a browser at /kit; Word writes the package the page described.
// The server adds nothing to the layout: it stores, starts and names.
#include "server/output.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <rapidjson/document.h>
#include <cerrno>
#include <mutex>
#include <set>
#include <thread>

#include "app/identity.hpp"
#include "app/lifetime.hpp"
#include "docx/model.hpp"
#include "docx/writer.hpp"
#include "platform/pdf_printer.hpp"
#include "platform/platform.hpp"
#include "server/front_door.hpp"
#include "server/jobs.hpp"
#include "server/storage.hpp"
#include "util/json.hpp"

namespace pravik::server {

namespace {

constexpr int kPrintWidth = 1000;
constexpr int kPrintHeight = 800;

struct JobInput {
    std::optional<std::string> data;
    std::optional<std::vector<std::string>> parts;
};

// `data` is any JSON value, kept byte for byte; `parts` a list of texts.
// Absent or null members are stored as none.
std::optional<JobInput> jobInput(const std::map<std::string, json::Member>& m) {
    JobInput in;
    if (auto it = m.find("data"); it != m.end() && it->second.kind != json::Member::Kind::Null)
        in.data = std::string(it->second.raw);
    if (auto it = m.find("parts"); it != m.end() && it->second.kind != json::Member::Kind::Null) {
        if (it->second.kind != json::Member::Kind::Array) return std::nullopt;
        rapidjson::Document d;
        d.Parse<rapidjson::kParseIterativeFlag>(it->second.raw.data(), it->second.raw.size());
        if (d.HasParseError() || !d.IsArray()) return std::nullopt;
        std::vector<std::string> parts;
        for (auto& v : d.GetArray()) {
            if (!v.IsString()) return std::nullopt;
            parts.emplace_back(v.GetString(), v.GetStringLength());
        }
        in.parts = std::move(parts);
    }
    return in;
}

// Holds the busy count up for one export, whichever way it ends. The end
// of an export counts as a sign of life: the answer is written after the
// count drops, and the watchdog must not end the program before that.
class BusyHold {
  public:
    BusyHold() { setBusy(1); }
    ~BusyHold() {
        seen();
        setBusy(-1);
    }
    BusyHold(const BusyHold&) = delete;
    BusyHold& operator=(const BusyHold&) = delete;
};

// Exports running at the same time must not pick the same free name: the
// file appears only when an export ends, so a name is held from its choice
// until then.
std::mutex g_namesMu;
std::set<fs::path> g_namesHeld;

class NameHold {
  public:
    NameHold(const std::string& requested, const std::string& ext) {
        fs::path folder = outputDir();
        std::string name = safeName(requested, AppIdentity::appTitle);
        std::lock_guard lock(g_namesMu);
        auto p = freePath(folder, name, ext);
        if (p && g_namesHeld.count(*p)) {
            // The free name is another export's: go on counting past the held ones.
            p.reset();
            for (int n = 2; n < 10002 && !p; ++n) {
                fs::path c = folder / (name + " (" + std::to_string(n) + ")" + ext);
                std::error_code ec;
                if (!g_namesHeld.count(c) && !fs::exists(fs::symlink_status(c, ec))) p = c;
            }
        }
        if (p) g_namesHeld.insert(*p);
        path_ = p;
    }
    ~NameHold() {
        if (!path_) return;
        std::lock_guard lock(g_namesMu);
        g_namesHeld.erase(*path_);
    }
    NameHold(const NameHold&) = delete;
    NameHold& operator=(const NameHold&) = delete;

    const std::optional<fs::path>& path() const { return path_; }

  private:
    std::optional<fs::path> path_;
};

// The whole file in one write, straight to its final name, 0644. A file
// that could not be written whole is removed.
bool writeWhole(const fs::path& path, std::string_view bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = true;
    size_t off = 0;
    while (ok && off < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ok = false;
        else
            off += static_cast<size_t>(n);
    }
    if (::close(fd) != 0) ok = false;
    if (!ok) {
        std::error_code ec;
        fs::remove(path, ec);
    }
    return ok;
}

std::string pathAnswer(const fs::path& p) {
    return "{\"path\":" + json::quote(p.string()) + "}";
}

}  // namespace

Result opPrint(Request& req) {
    auto m = decodeBody(req);
    if (!m) return fail(Fault::BadBody);
    auto in = jobInput(*m);
    if (!in) return fail(Fault::BadBody);
    std::string id = addJob(std::move(in->data), std::move(in->parts));
    std::string url = "http://" + listenAddress() + "/kit?auto=1&job=" + id;
    std::thread([url] { platform::openApp(url, kPrintWidth, kPrintHeight, true); }).detach();
    return Value{};
}

Result opPdf(Request& req) {
    auto m = decodeBody(req);
    std::string name;
    if (!m || !json::getString(*m, "name", name)) return fail(Fault::BadBody);
    auto in = jobInput(*m);
    if (!in) return fail(Fault::BadBody);

    BusyHold busyHold;
    std::string id = addJob(std::move(in->data), std::move(in->parts));
    NameHold out(name, ".pdf");
    if (!out.path()) return fail(Fault::PdfFailed);
    // No "auto=1": the headless page must neither open a dialog nor close itself.
    std::string url = "http://" + listenAddress() + "/kit?job=" + id;
    if (auto r = platform::printPDF(url, *out.path()); !r) return std::unexpected(r.error());
    platform::openFile(*out.path());
    return pathAnswer(*out.path());
}

Result opDocx(Request& req) {
    auto m = decodeBody(req);
    std::string name;
    if (!m || !json::getString(*m, "name", name)) return fail(Fault::BadBody);
    std::string_view model = "null";
    if (auto it = m->find("doc"); it != m->end()) model = it->second.raw;
    auto doc = docx::decodeDoc(model);
    if (!doc) return fail(Fault::BadBody);

    NameHold out(name, ".docx");
    if (!out.path()) return fail(Fault::WordFailed);
    auto bytes = docx::makeDocx(*doc);
    if (!bytes || !writeWhole(*out.path(), *bytes)) return fail(Fault::WordFailed);
    platform::openFile(*out.path());
    return pathAnswer(*out.path());
}

}  // namespace pravik::server
