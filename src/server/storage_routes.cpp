#include "server/storage_routes.hpp"

#include "app/identity.hpp"
#include "platform/platform.hpp"
#include "server/file_names.hpp"
#include "server/front_door.hpp"
#include "server/prefs.hpp"
#include "server/storage.hpp"
#include "util/atomic_file.hpp"
#include "util/json.hpp"

namespace pravik::server {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";  // so spreadsheets read the CSV as UTF-8
constexpr size_t kMaxSeenId = 80;                  // longer announcement ids are not kept
constexpr size_t kAnswerTail = 8192;  // room for what follows a stored value in the answer

// Appends the JSON value stored in a file, compact, or null when the file is
// missing or holds no valid JSON. The file is read straight into the answer
// and checked there: one read, one check, no copy.
void appendStored(std::string& out, const fs::path& path) {
    size_t at = out.size();
    if (files::appendFile(path, out, json::kSpare + kAnswerTail) && json::compactValue(out, at))
        return;
    out.resize(at);
    out += "null";
}

}  // namespace

Result opState(Request&) {
    json::ObjectText answer;
    answer.raw("prefs", prefsJSON(readPrefs(), false));
    appendStored(answer.slot("draft"), draftPath());
    appendStored(answer.slot("data"), dataPath());
    answer.text("folder", AppIdentity::folder)
        .text("version", AppIdentity::appVersion)
        .text("docs", files::textOf(outputDir()));
    return std::move(answer).take();
}

Result opAccept(Request&) {
    if (auto r = changePrefs([](Prefs& p) { p.accepted = true; }); !r)
        return std::unexpected(r.error());
    return Value{};
}

Result opDraft(Request& req) {
    auto v = rawBody(req);
    if (!v) return fail(Fault::BadBody);
    if (auto r = files::writeFileAtomic(draftPath(), *v); !r) return std::unexpected(r.error());
    return Value{};
}

Result opData(Request& req) {
    if (req.readBody) req.readBody();
    if (req.bodyTooLarge || req.bodyFailed) return fail(Fault::BadBody);
    if (auto r = saveData(req.body); !r) return std::unexpected(r.error());
    return Value{};
}

Result opBackups(Request&) {
    std::vector<std::string> items;
    for (const Backup& b : listBackups())
        items.push_back(json::ObjectText().text("day", b.day).number("size", b.size).str());
    return json::arrayOf(items);
}

Result opBackupRead(Request& req) {
    auto m = decodeBody(req);
    std::string day;
    if (!m || !json::getString(*m, "day", day)) return fail(Fault::NotFound);
    auto v = readBackup(day);
    if (!v) return fail(Fault::NotFound);
    return *v;
}

Result opBackupFile(Request& req) {
    auto m = decodeBody(req);
    std::string name;
    if (!m || !json::getString(*m, "name", name)) return fail(Fault::BadBody);
    std::string_view data;
    if (auto it = m->find("data"); it != m->end()) data = it->second.raw;
    auto path = saveUserFile(name, AppIdentity::ext, data);
    if (!path) return std::unexpected(path.error());
    platform::selectInFolder(*path);
    return pathAnswer(*path);
}

Result opCsv(Request& req) {
    auto m = decodeBody(req);
    std::string name, text;
    if (!m || !json::getString(*m, "name", name) || !json::getString(*m, "text", text))
        return fail(Fault::BadBody);
    auto path = saveUserFile(name, kCsvExt, std::string(kBom) + text);
    if (!path) return std::unexpected(path.error());
    platform::openFile(*path);
    return pathAnswer(*path);
}

Result opFolder(Request&) {
    platform::openFile(outputDir());
    return Value{};
}

Result opAdseen(Request& req) {
    auto m = decodeBody(req);
    std::string id;
    if (!m || !json::getString(*m, "id", id)) return fail(Fault::BadBody);
    auto r = changePrefs([&](Prefs& p) {
        if (!id.empty() && id.size() < kMaxSeenId) p.seen[id] = true;
    });
    if (!r) return std::unexpected(r.error());
    return Value{};
}

}  // namespace pravik::server
