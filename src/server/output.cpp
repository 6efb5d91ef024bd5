// The export endpoints. Print and PDF store the layout input as a print job
// and point a browser at /kit; Word writes the package the page described.
// The server adds nothing to the layout: it stores, starts and names.
#include "server/output.hpp"

#include <thread>

#include "app/identity.hpp"
#include "app/lifetime.hpp"
#include "docx/model.hpp"
#include "docx/writer.hpp"
#include "platform/pdf_printer.hpp"
#include "platform/platform.hpp"
#include "server/file_names.hpp"
#include "server/front_door.hpp"
#include "server/jobs.hpp"
#include "server/storage.hpp"
#include "util/atomic_file.hpp"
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
        in.parts = json::stringList(it->second.raw);
        if (!in.parts) return std::nullopt;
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
    HeldName out(outputDir(), safeName(name, AppIdentity::appTitle), kPdfExt);
    if (!out.path()) return fail(Fault::PdfFailed);
    // No "auto=1": the headless page must neither open a dialog nor close itself.
    std::string url = "http://" + listenAddress() + "/kit?job=" + id;
    // The writer of the plan, for the file's document properties; optional.
    std::string author;
    (void)json::getString(*m, "author", author);
    if (auto r = platform::printPDF(url, *out.path(), author); !r) return std::unexpected(r.error());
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

    HeldName out(outputDir(), safeName(name, AppIdentity::appTitle), kDocxExt);
    if (!out.path()) return fail(Fault::WordFailed);
    auto bytes = docx::makeDocx(*doc);
    if (!bytes || !files::writeFileAtomic(*out.path(), *bytes, {}, files::Existing::Keep))
        return fail(Fault::WordFailed);
    platform::openFile(*out.path());
    return pathAnswer(*out.path());
}

}  // namespace pravik::server
