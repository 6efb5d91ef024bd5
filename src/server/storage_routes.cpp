/*
 * Answers the requests that read and change preferences, draft, plan data, history, backups and
 * files saved for the user. A handler takes its fields from the body or query, refuses a request
 * it cannot use, and hands the work to the storage, history or preference functions. A change to
 * one part of the plan data names the revision it was made from and gets the new one back, which
 * the next change must name; opState and opRev give the first. Storage errors pass through
 * unchanged, so a stale save can report the stored revision.
 */
#include "server/storage_routes.hpp"

#include "app/identity.hpp"
#include "platform/platform.hpp"
#include "server/data_file.hpp"
#include "server/file_names.hpp"
#include "server/front_door.hpp"
#include "server/history.hpp"
#include "server/prefs.hpp"
#include "server/storage.hpp"
#include "util/atomic_file.hpp"
#include "util/json.hpp"
#include "util/json_scan.hpp"

namespace pravik::server {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";  // so spreadsheets read the CSV as UTF-8
// The bound is exclusive and counts bytes: an id of 79 bytes is kept, one of 80 is not.
constexpr size_t kMaxSeenId = 80;                  // longer announcement ids are not kept
constexpr size_t kAnswerTail = 8192;  // room for what follows a stored value in the answer

// Appends the JSON value stored in a file, compact, or null when the file is
// missing or holds no valid JSON. The file is read straight into the answer
// and checked there: one read, one check, no copy.
void appendStored(std::string& out, const fs::path& path) {
    size_t at = out.size();
    if (files::appendFile(path, out, json::kSpare + kAnswerTail) && json::compactValue(out, at))
        return;
    // A failed read or check may leave bytes of the file in the answer, so it is cut back to where
    // the value began before null goes in.
    out.resize(at);
    out += "null";
}

// A parameter of the query, told apart from one that is missing: the revision
// of no data is "".
std::optional<std::string> queryParam(const Request& req, std::string_view key) {
    std::string_view q = req.query;
    // For "step=x&base=" the first pair has 6 characters, so 7 go with the "&"; then "base="
    // matches and gives an empty text, not nullopt.
    while (!q.empty()) {
        std::string_view pair = q.substr(0, q.find('&'));
        if (pair.substr(0, pair.find('=')) == key) return req.queryValue(key);
        if (pair.size() == q.size()) break;
        q.remove_prefix(pair.size() + 1);
    }
    return std::nullopt;
}

// A member of the body that must be there with the kind given.
const json::Member* take(const std::map<std::string, json::Member>& m, const std::string& key,
                         json::Member::Kind kind) {
    auto it = m.find(key);
    // Absent and wrong kind both give null, so callers with an optional member ask contains first
    // to tell them apart. The pointer is good as long as the map lives.
    return it != m.end() && it->second.kind == kind ? &it->second : nullptr;
}

Result revAnswer(const std::expected<std::string, Error>& rev) {
    if (!rev) return std::unexpected(rev.error());
    return json::ObjectText().text("rev", *rev).str();
}

// The id of a plan: its top-level "id", a text that is not empty.
std::optional<std::string> planId(std::string_view plan) {
    auto members = json::objectMembers(plan, 0);
    if (!members) return std::nullopt;
    const json::MemberSpan* id = json::lastMember(*members, "id");
    // A number is no id: {"id":7} gives nothing, and opPlan then answers BadBody.
    if (!id || plan[id->value.begin] != '"') return std::nullopt;
    auto s = json::stringAt(plan, id->value.begin);
    if (!s || s->empty()) return std::nullopt;
    return s;
}

}  // namespace

Result opState(Request&) {
    json::ObjectText answer;
    answer.raw("prefs", prefsJSON(readPrefs(), false));
    appendStored(answer.slot("draft"), draftPath());
    std::optional<Kept> damaged;
    // The revision comes from the same call that put the data in the answer, so the page gets the
    // two as a pair.
    std::string rev = appendDataFile(answer.slot("data"), damaged, kAnswerTail);
    answer.text("rev", rev);
    if (damaged)
        answer.raw("damaged",
                   json::ObjectText().text("kept", damaged->name).text("at", damaged->at).str());
    else
        answer.raw("damaged", "null");
    answer.text("folder", AppIdentity::folder)
        .text("version", AppIdentity::appVersion)
        .text("docs", files::textOf(outputDir()));
    return std::move(answer).take();
}

Result opRev(Request&) {
    return revAnswer(dataRevision());
}

Result opPlan(Request& req) {
    auto m = decodeBody(req);
    if (!m) return fail(Fault::BadBody);
    const json::Member* base = take(*m, "base", json::Member::Kind::String);
    const json::Member* plan = take(*m, "plan", json::Member::Kind::Object);
    const json::Member* del = take(*m, "delete", json::Member::Kind::String);
    std::optional<std::string_view> cur;
    if (m->contains("cur")) {
        const json::Member* c = take(*m, "cur", json::Member::Kind::String);
        if (!c) return fail(Fault::BadBody);
        // raw keeps the quotes, because this value goes into the stored document as JSON; base and
        // the id to delete are passed on decoded.
        cur = c->raw;
    }
    // !plan == !del holds when both are there or neither is, so exactly one action gets past. A
    // member of the wrong kind counts as not there.
    if (!base || !plan == !del) return fail(Fault::BadBody);
    if (del) return revAnswer(deletePlan(base->text, del->text, cur));
    auto id = planId(plan->raw);
    if (!id) return fail(Fault::BadBody);
    return revAnswer(savePlan(base->text, plan->raw, *id, cur));
}

// The stored "set" is replaced, not merged, so the body must carry every setting that is to stay.
Result opSettings(Request& req) {
    auto m = decodeBody(req);
    if (!m) return fail(Fault::BadBody);
    const json::Member* base = take(*m, "base", json::Member::Kind::String);
    const json::Member* set = take(*m, "set", json::Member::Kind::Object);
    if (!base || !set) return fail(Fault::BadBody);
    return revAnswer(saveSettings(base->text, set->raw));
}

Result opBank(Request& req) {
    auto m = decodeBody(req);
    if (!m) return fail(Fault::BadBody);
    const json::Member* base = take(*m, "base", json::Member::Kind::String);
    const json::Member* bank = take(*m, "bank", json::Member::Kind::Object);
    if (!base || !bank) return fail(Fault::BadBody);
    // Without "drop" the save counts as typing. A "drop" that is no boolean is refused and not
    // read as false, since that could skip the snapshot a removal needs.
    bool dropping = false;
    if (m->contains("drop")) {
        const json::Member* d = take(*m, "drop", json::Member::Kind::Bool);
        if (!d) return fail(Fault::BadBody);
        dropping = d->raw == "true";
    }
    return revAnswer(saveBank(base->text, bank->raw, dropping));
}

Result opHistory(Request&) {
    std::vector<std::string> items;
    for (const Snapshot& s : listSnapshots())
        items.push_back(json::ObjectText()
                            .text("id", s.id)
                            .text("at", s.at)
                            .text("step", s.step)
                            .number("plans", s.plans)
                            .str());
    return json::arrayOf(items);
}

Result opHistoryRead(Request& req) {
    auto m = decodeBody(req);
    std::string id;
    // An unreadable body answers NotFound just as an unknown id does, where the saving handlers
    // answer BadBody.
    if (!m || !json::getString(*m, "id", id)) return fail(Fault::NotFound);
    auto v = readSnapshot(id);
    if (!v) return fail(Fault::NotFound);
    return *v;
}

Result opAccept(Request&) {
    if (auto r = changePrefs([](Prefs& p) { p.accepted = true; }); !r)
        return std::unexpected(r.error());
    return Value{};
}

Result opDraft(Request& req) {
    auto v = rawBody(req);
    if (!v) return fail(Fault::BadBody);
    // The draft has no revision, so the last write wins. opState checks it on reading and answers
    // null if it is not valid JSON.
    if (auto r = files::writeFileAtomic(draftPath(), *v); !r) return std::unexpected(r.error());
    return Value{};
}

Result opData(Request& req) {
    if (req.readBody) req.readBody();
    // Looked at after the read, so that a failure during it counts too; a body cut short must not
    // replace the stored data.
    if (req.bodyTooLarge || req.bodyFailed) return fail(Fault::BadBody);
    // Without "base" the save goes over whatever revision is stored, while an empty "base=" fits
    // just where there is no data yet. The temporary strings live until saveData returns, so it
    // can work on views of them.
    return revAnswer(saveData(req.body, queryParam(req, "base"), queryParam(req, "step")));
}

// The order is that of listBackups, newest first. A size that cannot be read shows as 0, and a
// time that cannot be read as an empty "at".
Result opBackups(Request&) {
    std::vector<std::string> items;
    for (const Backup& b : listBackups())
        items.push_back(
            json::ObjectText().text("day", b.day).number("size", b.size).text("at", b.at).str());
    return json::arrayOf(items);
}

Result opBackupRead(Request& req) {
    auto m = decodeBody(req);
    std::string day;
    if (!m || !json::getString(*m, "day", day)) return fail(Fault::NotFound);
    // A day not shaped like 2024-05-01, a missing file and a file without valid JSON all give
    // nothing here.
    auto v = readBackup(day);
    if (!v) return fail(Fault::NotFound);
    return *v;
}

Result opBackupFile(Request& req) {
    auto m = decodeBody(req);
    std::string name;
    if (!m || !json::getString(*m, "name", name)) return fail(Fault::BadBody);
    std::string_view data;
    // The bytes of the value are saved as they stand in the body, whatever its JSON kind, so
    // nothing is reformatted.
    if (auto it = m->find("data"); it != m->end()) data = it->second.raw;
    auto path = saveUserFile(name, AppIdentity::ext, data);
    if (!path) return std::unexpected(path.error());
    platform::selectInFolder(*path);
    // The path is answered because the file may have got another name than the one asked for, when
    // that was taken or had to be altered.
    return pathAnswer(*path);
}

Result opCsv(Request& req) {
    auto m = decodeBody(req);
    std::string name, text;
    if (!m || !json::getString(*m, "name", name) || !json::getString(*m, "text", text))
        return fail(Fault::BadBody);
    // text is the decoded string, so an escaped \n in the body is a real line break by now. The
    // mark must come before its first byte.
    auto path = saveUserFile(name, kCsvExt, std::string(kBom) + text);
    if (!path) return std::unexpected(path.error());
    platform::openFile(*path);
    return pathAnswer(*path);
}

Result opFolder(Request&) {
    // outputDir tries to create the folder first, so there is one to open even after the user
    // removed it.
    platform::openFile(outputDir());
    return Value{};
}

Result opAdseen(Request& req) {
    auto m = decodeBody(req);
    std::string id;
    if (!m || !json::getString(*m, "id", id)) return fail(Fault::BadBody);
    auto r = changePrefs([&](Prefs& p) {
        // An id that is empty or too long is passed over without an error: the preferences are
        // still written and the answer is the same.
        if (!id.empty() && id.size() < kMaxSeenId) p.seen[id] = true;
    });
    if (!r) return std::unexpected(r.error());
    return Value{};
}

}  // namespace pravik::server
