/*
 * Keeps past states of the plan document as small list files named by their time, with plans and
 * larger values stored apart under names made from their content. takeSnapshot() splits the text
 * along its layout, writes the pieces that are not there yet, then the list naming them, and
 * trim() clears out what is no longer kept. readSnapshot() goes the other way and joins a list and
 * its pieces into one document. The folder is the state: the calls list it anew and remember
 * nothing between them.
 */
#include "server/history.hpp"

#include <rapidjson/document.h>

#include <algorithm>
#include <ctime>
#include <set>

#include "platform/platform.hpp"
#include "server/data_text.hpp"
#include "server/storage.hpp"
#include "util/atomic_file.hpp"
#include "util/hash.hpp"
#include "util/json.hpp"
#include "util/text.hpp"

namespace pravik::server {

namespace {

constexpr std::size_t kInlineBytes = 200;  // parts up to this size stay in the snapshot's list
constexpr std::size_t kIdDigits = 13;      // milliseconds since the epoch
// In the order of the values of Step: stepNamed() and stepName() convert between index and value
// by a plain cast. The names are also written into the lists, so renaming one leaves older
// snapshots with the old name.
constexpr std::string_view kSteps[] = {"typing", "delete", "settings", "restore", "file",
                                       "history", "import", "fresh",    "bank"};

fs::path piecesDir() {
    return historyDir() / "pieces";
}

std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Besides sorting out file names, this guards readSnapshot(), which builds a path from the id it
// is given: digits alone cannot lead out of the folder.
bool isId(std::string_view s) {
    return s.size() == kIdDigits && std::all_of(s.begin(), s.end(), text::isDigit);
}

// 32 lower-case hex digits and ".json", 37 characters. trim() deletes by this test and
// readSnapshot() builds paths by it, so a looser one would reach files that are not pieces.
bool isPieceName(std::string_view n) {
    if (n.size() != 32 + 5 || !n.ends_with(".json")) return false;
    for (char c : n.substr(0, 32))
        if (text::hexValue(c) < 0 || text::lowerAscii(c) != c) return false;
    return true;
}

// The ids of the snapshots, oldest first.
std::vector<std::int64_t> snapshotTimes() {
    // A folder that does not exist yet gives an empty list, as before the first snapshot.
    std::vector<std::int64_t> out;
    std::error_code ec;
    for (fs::directory_iterator it(historyDir(), ec), end; !ec && it != end; it.increment(ec)) {
        std::string n = it->path().filename().string();
        if (n.size() == kIdDigits + 5 && n.ends_with(".json") && isId(n.substr(0, kIdDigits)))
            out.push_back(std::stoll(n.substr(0, kIdDigits)));
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Padded with zeros to 13 digits, so that isId() accepts the name when it is read back: 5 becomes
// "0000000000005".
std::string idOf(std::int64_t ms) {
    std::string s = std::to_string(ms);
    return std::string(s.size() < kIdDigits ? kIdDigits - s.size() : 0, '0') + s;
}

fs::path snapshotPath(std::int64_t ms) {
    return historyDir() / (idOf(ms) + ".json");
}

// A snapshot's list, parsed; nothing when it cannot be read or is not one.
// `unreadable` tells a file that could not be read from one that is not a list.
std::optional<rapidjson::Document> loadList(const fs::path& path, bool* unreadable = nullptr) {
    auto text = files::readFile(path);
    if (unreadable) *unreadable = !text && !files::absent(path);
    if (!text) return std::nullopt;
    rapidjson::Document d;
    // Parse() copies the strings, so the document stays valid after `text` is gone.
    d.Parse(text->data(), text->size());
    if (d.HasParseError() || !d.IsObject()) return std::nullopt;
    auto m = d.FindMember("members");
    if (m == d.MemberEnd() || !m->value.IsArray()) return std::nullopt;
    return d;
}

// Empty for a value that is not a string. The view points into the document and must not outlive
// it.
std::string_view str(const rapidjson::Value& v) {
    return v.IsString() ? std::string_view(v.GetString(), v.GetStringLength()) : std::string_view();
}

// The names of the pieces a snapshot's list names.
void piecesOf(const rapidjson::Document& d, std::set<std::string>& out) {
    // Relies on loadList() having checked that "members" is there and is an array.
    for (auto& m : d["members"].GetArray()) {
        if (!m.IsObject()) continue;
        if (auto p = m.FindMember("piece"); p != m.MemberEnd() && p->value.IsString())
            out.emplace(str(p->value));
        if (auto p = m.FindMember("plans"); p != m.MemberEnd() && p->value.IsArray())
            for (auto& e : p->value.GetArray())
                if (e.IsString()) out.emplace(str(e));
    }
}

// Removes the snapshots that are no longer kept, then every piece that no
// kept snapshot names. When a kept list cannot be read, the pieces stay.
void trim(std::int64_t now) {
    auto times = snapshotTimes();
    auto keep = snapshotsKept(times, now, localDay);
    std::set<std::string> named;
    std::error_code ec;
    bool sure = true;
    for (std::size_t i = 0; i < times.size(); ++i) {
        fs::path p = snapshotPath(times[i]);
        bool unreadable = false;
        std::optional<rapidjson::Document> d;
        // A list that is not kept is not even read: `d` stays empty and `unreadable` false, which
        // leads to its removal below.
        if (keep[i]) d = loadList(p, &unreadable);
        if (d) {
            piecesOf(*d, named);
        } else if (unreadable) {
            sure = false;
        } else {
            fs::remove(p, ec);  // trimmed, or not a snapshot
        }
    }
    if (!sure) return;
    for (fs::directory_iterator it(piecesDir(), ec), end; !ec && it != end; it.increment(ec)) {
        std::string n = it->path().filename().string();
        // Files with other names are left alone. The set holds bare names, hence the cut before
        // ".json".
        if (isPieceName(n) && !named.contains(n.substr(0, 32))) fs::remove(it->path(), ec);
    }
}

// `kind` goes in unescaped and `valueJSON` must be JSON already: "cur", "raw" and a quoted "p1"
// give {"k":"cur","raw":"\"p1\""}.
std::string part(std::string_view key, std::string_view kind, std::string_view valueJSON) {
    std::string out = "{\"k\":";
    out += json::quote(key);
    out += ",\"";
    out += kind;
    out += "\":";
    out += valueJSON;
    return out + "}";
}

}  // namespace

std::optional<Step> stepNamed(std::string_view name) {
    for (std::size_t i = 0; i < std::size(kSteps); ++i)
        if (kSteps[i] == name) return static_cast<Step>(i);
    return std::nullopt;
}

std::string_view stepName(Step step) {
    return kSteps[static_cast<std::size_t>(step)];
}

fs::path historyDir() {
    return platform::configDir() / "history";
}

// The number of the local calendar day, counted from 1970-01-01. Times two minutes apart across
// local midnight differ by 1, and a day of 23 or 25 hours still counts as one.
long long localDay(std::int64_t ms) {
    std::time_t t = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    localtime_r(&t, &tm);
    using namespace std::chrono;
    year_month_day d{year(tm.tm_year + 1900), month(static_cast<unsigned>(tm.tm_mon + 1)),
                     day(static_cast<unsigned>(tm.tm_mday))};
    return sys_days(d).time_since_epoch().count();
}

// `times` must run from oldest to newest. Two rules add up: the newest kSnapshotsKept stay, and so
// does the newest of each recent day. Were kSnapshotDays 3 and today day 100, days 98, 99 and 100
// would keep their newest by the second rule, and day 97 would not.
std::vector<bool> snapshotsKept(const std::vector<std::int64_t>& times, std::int64_t now,
                                const std::function<long long(std::int64_t)>& dayOf) {
    std::size_t n = times.size();
    std::vector<bool> keep(n, false);
    // The comparison comes first because n - kSnapshotsKept is unsigned and would wrap with few
    // snapshots.
    for (std::size_t i = n > kSnapshotsKept ? n - kSnapshotsKept : 0; i < n; ++i) keep[i] = true;
    long long today = dayOf(now);
    std::set<long long> days;
    // From newest to oldest, so the first time that enters a day into `days` is the newest of that
    // day.
    for (std::size_t i = n; i-- > 0;) {
        long long d = dayOf(times[i]);
        if (today - d < kSnapshotDays && days.insert(d).second) keep[i] = true;
    }
    return keep;
}

bool typingDue() {
    auto times = snapshotTimes();
    return times.empty() ||
           nowMs() - times.back() >=
               std::chrono::duration_cast<std::chrono::milliseconds>(kTypingEvery).count();
}

// Success does not mean that a snapshot was written: typing too soon after the last one, a text
// that is not an object, and typing that changed nothing also end without an error.
std::expected<void, Error> takeSnapshot(std::string_view text, Step step) {
    std::int64_t now = nowMs();
    auto times = snapshotTimes();
    if (step == Step::Typing && !times.empty() &&
        now - times.back() <
            std::chrono::duration_cast<std::chrono::milliseconds>(kTypingEvery).count())
        return {};
    auto l = data::layout(text);
    if (!l) return {};

    // The list of the document's parts, and the pieces it names.
    std::vector<std::pair<std::string, std::string_view>> pieces;
    // Equal bytes get the same name, so an unchanged plan shares its file with earlier snapshots.
    // The pairs hold views into `text`, which must stay valid until they are written.
    auto piece = [&](std::string_view bytes) {
        std::string name = hash::contentName(bytes);
        pieces.emplace_back(name, bytes);
        return name;
    };
    std::string members = "[";
    for (std::size_t i = 0; i < l->members.size(); ++i) {
        const json::MemberSpan& m = l->members[i];
        std::string_view value = m.value.of(text);
        if (i) members += ',';
        if (static_cast<int>(i) == l->students && l->studentsIsArray) {
            std::vector<std::string> names;
            for (const data::PlanSpan& p : l->plans) names.push_back(json::quote(piece(p.span.of(text))));
            members += part(m.key, "plans", json::arrayOf(names));
        } else if (value.size() <= kInlineBytes) {
            // The value's JSON text is stored as a string, so readSnapshot() can put it back byte
            // for byte.
            members += part(m.key, "raw", json::quote(value));
        } else {
            members += part(m.key, "piece", json::quote(piece(value)));
        }
    }
    members += ']';

    // Content names make equal documents give equal lists, so comparing the text of "members" is
    // enough and no piece is read. Other steps are recorded even when nothing changed.
    if (step == Step::Typing && !times.empty()) {
        auto newest = files::readFile(snapshotPath(times.back()));
        if (newest) {
            auto mm = json::members(*newest);
            if (mm && mm->contains("members") && mm->at("members").raw == members) return {};
        }
    }

    if (auto r = files::makeDirs(piecesDir()); !r) return r;
    // Pieces go before the list, so that a list on disk does not name a piece still to be written.
    // If a write fails midway, the pieces left over are named by no list and a later trim()
    // removes them.
    for (auto& [name, bytes] : pieces) {
        fs::path p = piecesDir() / (name + ".json");
        // The name comes from the content, so a file already there holds these bytes.
        if (!files::absent(p)) continue;
        if (auto r = files::writeFileAtomic(p, bytes); !r) return r;
    }
    std::string list = json::ObjectText()
                           .text("at", localTime(static_cast<std::time_t>(now / 1000),
                                                 "%Y-%m-%dT%H:%M:%S"))
                           .text("step", stepName(step))
                           .number("plans", l->studentsIsArray ? l->plans.size() : 0)
                           .raw("members", members)
                           .str();
    // Ids grow with time; a clock set back still gives a later id.
    std::int64_t id = times.empty() ? now : std::max(now, times.back() + 1);
    for (int tries = 0;; ++tries, ++id) {
        auto r = files::writeFileAtomic(snapshotPath(id), list, {}, files::Existing::Keep);
        if (r) break;
        // A failure with a file under this id means that the id is taken, so the next one is
        // tried, nine in all. A failure with no file there is a real write error and is returned
        // at once.
        if (tries == 8 || files::absent(snapshotPath(id))) return r;
    }
    // After the list is written, since trim() would otherwise take the new pieces for unused ones.
    // It reports no failure: the snapshot stands even if the clearing does not succeed.
    trim(now);
    return {};
}

// Newest first. A list that cannot be loaded is left out, and a missing field keeps its default.
// The pieces are not looked at, so readSnapshot() can still give nothing for an id listed here.
std::vector<Snapshot> listSnapshots() {
    auto times = snapshotTimes();
    std::vector<Snapshot> out;
    for (auto it = times.rbegin(); it != times.rend(); ++it) {
        auto d = loadList(snapshotPath(*it));
        if (!d) continue;
        Snapshot s;
        s.id = idOf(*it);
        if (auto m = d->FindMember("at"); m != d->MemberEnd()) s.at = str(m->value);
        if (auto m = d->FindMember("step"); m != d->MemberEnd()) s.step = str(m->value);
        if (auto m = d->FindMember("plans"); m != d->MemberEnd() && m->value.IsUint64())
            s.plans = m->value.GetUint64();
        out.push_back(std::move(s));
    }
    return out;
}

// The whole document or nothing: one missing piece or unknown kind of part gives up the snapshot,
// so a restore cannot silently lose a plan.
std::optional<std::string> readSnapshot(std::string_view id) {
    if (!isId(id)) return std::nullopt;
    auto d = loadList(historyDir() / (std::string(id) + ".json"));
    if (!d) return std::nullopt;
    std::string out = "{";
    // The name comes from a file and becomes part of a path, so its form is checked before
    // anything is opened.
    auto addPiece = [&](std::string_view name) {
        std::string n(name);
        return isPieceName(n + ".json") && files::appendFile(piecesDir() / (n + ".json"), out);
    };
    bool first = true;
    for (auto& m : (*d)["members"].GetArray()) {
        if (!m.IsObject() || !m.HasMember("k") || !m["k"].IsString()) return std::nullopt;
        if (!first) out += ',';
        first = false;
        out += json::quote(str(m["k"]));
        out += ':';
        if (auto p = m.FindMember("raw"); p != m.MemberEnd() && p->value.IsString()) {
            // Unquoted: the string's content is itself the JSON text of the value.
            out += str(p->value);
        } else if (auto p = m.FindMember("piece"); p != m.MemberEnd() && p->value.IsString()) {
            if (!addPiece(str(p->value))) return std::nullopt;
        } else if (auto p = m.FindMember("plans"); p != m.MemberEnd() && p->value.IsArray()) {
            out += '[';
            bool firstPlan = true;
            for (auto& e : p->value.GetArray()) {
                if (!firstPlan) out += ',';
                firstPlan = false;
                if (!e.IsString() || !addPiece(str(e))) return std::nullopt;
            }
            out += ']';
        } else {
            return std::nullopt;
        }
    }
    out += '}';
    // The pieces were joined unchecked, so the result has to pass as a whole before it is given
    // out.
    if (!json::compactValue(out)) return std::nullopt;
    return out;
}

}  // namespace pravik::server
