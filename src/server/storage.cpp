#include "server/storage.hpp"

#include <algorithm>
#include <ctime>
#include <future>
#include <mutex>

#include "app/identity.hpp"
#include "platform/pdf_printer.hpp"
#include "platform/platform.hpp"
#include "server/data_file.hpp"
#include "server/data_text.hpp"
#include "server/file_names.hpp"
#include "server/history.hpp"
#include "util/atomic_file.hpp"
#include "util/json.hpp"
#include "util/json_scan.hpp"
#include "util/text.hpp"

namespace pravik::server {

namespace {

constexpr size_t kBackupsKept = 40;
constexpr size_t kSpeculateFrom = 256 * 1024;  // below this, validating first costs nothing

std::mutex g_dataMu;

bool isDay(std::string_view d) {
    if (d.size() != 10) return false;
    for (size_t i = 0; i < 10; ++i) {
        bool dash = i == 4 || i == 7;
        if (dash ? d[i] != '-' : !text::isDigit(d[i])) return false;
    }
    return true;
}

std::vector<std::string> listNames(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(files::textOf(it->path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

void trimBackups() {
    std::vector<std::string> names;
    for (auto& n : listNames(backupDir()))
        if (n.rfind("data-", 0) == 0) names.push_back(n);
    for (size_t i = 0; names.size() - i > kBackupsKept; ++i) {
        std::error_code ec;
        fs::remove(backupDir() / files::pathOf(names[i]), ec);
    }
}

// The day's backup: the data as it stood after the first save of the day.
void dayBackup(std::string_view v) {
    fs::path backup = backupDir() / ("data-" + dayStamp() + ".json");
    if (files::absent(backup)) {
        (void)files::writeFileAtomic(backup, v);
        trimBackups();
    }
}

std::unexpected<Error> refused(Fault f, const std::string& rev) {
    return std::unexpected(Error{f, {}, "\"rev\":" + json::quote(rev)});
}

// A new text of data.json, written and remembered; its revision.
std::expected<std::string, Error> commit(std::string_view text) {
    if (auto r = files::writeFileAtomic(dataPath(), text); !r) return std::unexpected(r.error());
    std::string rev = revisionOf(text);
    wroteDataFile(rev);
    dayBackup(text);
    return rev;
}

// The stored data for a change of a part of it: read whole, over the base
// revision, and sound.
std::expected<DataFile, Error> dataToChange(std::string_view base) {
    auto f = readDataFile(true);
    if (!f) return std::unexpected(f.error());
    if (f->rev != base) return refused(Fault::Stale, f->rev);
    if (f->damaged) return refused(Fault::DataDamaged, f->rev);
    return f;
}

// The stored text that a change of one part goes into: the stored document,
// or none yet. A stored value that is no object (which the page loads as empty
// data) is kept aside first, like a damaged file.
std::expected<std::string_view, Error> documentOf(const DataFile& f) {
    if (!f.present) return "";
    // A sound value that begins with "{" is an object.
    std::size_t at = json::valueStart(f.text);
    if (at < f.text.size() && f.text[at] == '{') return std::string_view(f.text);
    if (auto k = keepDamaged(f.text); !k) return std::unexpected(k.error());
    return "";
}

// A snapshot before a step that a teacher may want to undo: when it cannot
// be taken, the step is not made.
std::expected<void, Error> snapshotBefore(const DataFile& f, Step step) {
    if (!f.present || f.damaged) return {};
    auto r = takeSnapshot(f.text, step);
    if (!r && step == Step::Typing) {
        // A plan save goes on without it: the history is kept at the next.
        logLine("history: " + r.error().system);
        return {};
    }
    return r;
}

fs::path outputFolder() {
    return platform::documentsDir() / std::string(AppIdentity::folder);
}

// Removes the names in `dir` that `leftover` picks, files and links only;
// a link goes, what it points to stays.
void removeLeftovers(const fs::path& dir, bool (*leftover)(std::string_view)) {
    for (const std::string& n : listNames(dir))
        if (leftover(n)) files::removeFileOrLink(dir / files::pathOf(n));
}

bool configLeftover(std::string_view n) {
    return files::isTempName(n) || n == "data.json.tmp" || n == "draft.json.tmp" ||
           n == "prefs.json.tmp";
}
bool backupLeftover(std::string_view n) {
    return files::isTempName(n) || (n.starts_with("data-") && n.ends_with(".json.tmp"));
}
bool outputLeftover(std::string_view n) {
    return files::isTempName(n) ||
           (n.ends_with(platform::kPartSuffix) &&
            n.substr(0, n.size() - platform::kPartSuffix.size()).ends_with(kPdfExt));
}

}  // namespace

void startStorage() {
    // Every copy holds the configuration folder, shared, while it runs; only
    // a copy that can have it alone may remove temporary files, which could
    // otherwise belong to another copy's write under way.
    fs::path config = platform::configDir();
    if (!files::makeDirs(config)) return;
    files::holdFolder(config, [] {
        removeLeftovers(platform::configDir(), configLeftover);
        removeLeftovers(backupDir(), backupLeftover);
        removeLeftovers(historyDir(), files::isTempName);
        removeLeftovers(historyDir() / "pieces", files::isTempName);
        removeLeftovers(outputFolder(), outputLeftover);
    });
}

fs::path dataPath() {
    return platform::configDir() / "data.json";
}
fs::path draftPath() {
    return platform::configDir() / "draft.json";
}
fs::path backupDir() {
    return platform::configDir() / "backups";
}

fs::path outputDir() {
    fs::path dir = outputFolder();
    (void)files::makeDirs(dir);
    return dir;
}

std::optional<std::string> readJSONFile(const fs::path& path) {
    std::string text;
    if (!files::appendFile(path, text, json::kSpare) || !json::compactValue(text))
        return std::nullopt;
    return text;
}

std::expected<std::string, Error> saveData(std::string_view body,
                                           std::optional<std::string_view> base,
                                           std::optional<std::string_view> stepText) {
    std::optional<Step> step;
    if (stepText) {
        step = stepNamed(*stepText);
        if (!step || *step == Step::Typing || *step == Step::Delete || *step == Step::Settings ||
            *step == Step::Bank)
            return fail(Fault::BadBody);
    }
    std::string_view whole = json::trimSpace(json::dropBom(body));
    // A small body is checked before anything else happens; a large one
    // while its bytes go to disk.
    std::optional<std::string_view> checked;
    if (whole.size() < kSpeculateFrom) {
        checked = json::firstValue(body);
        if (!checked) return fail(Fault::BadBody);
    }
    std::lock_guard lock(g_dataMu);
    auto stored = readDataFile(false);
    if (!stored && base) return std::unexpected(stored.error());
    if (stored) {
        if (base && stored->rev != *base) return refused(Fault::Stale, stored->rev);
        if (stored->present && !stored->hasText && (stored->damaged || step || typingDue())) {
            std::string rev = stored->rev;
            stored = readDataFile(true);
            if (!stored) return std::unexpected(stored.error());
            if (base && stored->rev != rev) return refused(Fault::Stale, stored->rev);
        }
        if (stored->damaged) {
            // Its bytes go aside before anything replaces them; over a base,
            // only a step that brings data back replaces them.
            if (base && !step) return refused(Fault::DataDamaged, stored->rev);
            if (auto k = keepDamaged(stored->text); !k) return std::unexpected(k.error());
        } else if (auto r = snapshotBefore(*stored, step.value_or(Step::Typing)); !r) {
            return std::unexpected(r.error());
        }
    }
    std::string_view v = whole;
    bool written = false;
    if (!checked) {
        // The usual large save is one whole value: validate it while its
        // bytes go to disk; the rename waits for the verdict.
        auto verdict =
            std::async(std::launch::async, [whole] { return json::isWholeValue(whole); });
        auto r = files::writeFileAtomic(dataPath(), whole, [&] { return verdict.get(); });
        if (r)
            written = true;
        else if (r.error().fault != Fault::NotCommitted && verdict.valid() && verdict.get())
            return std::unexpected(r.error());
        if (!written) {
            checked = json::firstValue(body);
            if (!checked) return fail(Fault::BadBody);
        }
    }
    if (!written) {
        v = *checked;
        if (auto r = files::writeFileAtomic(dataPath(), v); !r) return std::unexpected(r.error());
    }
    std::string rev = revisionOf(v);
    wroteDataFile(rev);
    dayBackup(v);
    return rev;
}

std::expected<std::string, Error> savePlan(std::string_view base, std::string_view plan,
                                           std::string_view id,
                                           std::optional<std::string_view> cur) {
    std::lock_guard lock(g_dataMu);
    auto f = dataToChange(base);
    if (!f) return std::unexpected(f.error());
    auto doc = documentOf(*f);
    if (!doc) return std::unexpected(doc.error());
    auto next = data::putPlan(*doc, plan, id, cur);
    if (!next) return refused(Fault::DataDamaged, f->rev);
    if (f->present && *next == f->text) return f->rev;
    if (auto r = snapshotBefore(*f, Step::Typing); !r) return std::unexpected(r.error());
    return commit(*next);
}

std::expected<std::string, Error> deletePlan(std::string_view base, std::string_view id,
                                             std::optional<std::string_view> cur) {
    std::lock_guard lock(g_dataMu);
    auto f = dataToChange(base);
    if (!f) return std::unexpected(f.error());
    if (!f->present) return f->rev;
    bool removed = false;
    auto next = data::dropPlan(f->text, id, cur, removed);
    if (!next) return f->rev;  // a value that is no object: no plan to remove
    if (*next == f->text) return f->rev;
    if (auto r = snapshotBefore(*f, removed ? Step::Delete : Step::Typing); !r)
        return std::unexpected(r.error());
    return commit(*next);
}

namespace {

// Replaces one top-level member other than "students", after a snapshot.
std::expected<std::string, Error> saveMember(std::string_view base, std::string_view key,
                                             std::string_view value, Step step) {
    std::lock_guard lock(g_dataMu);
    auto f = dataToChange(base);
    if (!f) return std::unexpected(f.error());
    auto doc = documentOf(*f);
    if (!doc) return std::unexpected(doc.error());
    auto next = data::putMember(*doc, key, value);
    if (!next) return refused(Fault::DataDamaged, f->rev);
    if (f->present && *next == f->text) return f->rev;
    if (auto r = snapshotBefore(*f, step); !r) return std::unexpected(r.error());
    return commit(*next);
}

}  // namespace

std::expected<std::string, Error> saveSettings(std::string_view base, std::string_view set) {
    return saveMember(base, "set", set, Step::Settings);
}

std::expected<std::string, Error> saveBank(std::string_view base, std::string_view bank,
                                           bool dropping) {
    return saveMember(base, "bank", bank, dropping ? Step::Bank : Step::Typing);
}

std::expected<std::string, Error> dataRevision() {
    auto f = readDataFile(false);
    if (!f) return std::unexpected(f.error());
    return f->rev;
}

std::vector<Backup> listBackups() {
    auto names = listNames(backupDir());
    std::vector<Backup> out;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        const std::string& n = *it;
        if (n.size() < 10 || n.rfind("data-", 0) != 0 || n.compare(n.size() - 5, 5, ".json") != 0)
            continue;
        std::error_code ec, tec;
        fs::path file = backupDir() / files::pathOf(n);
        auto size = fs::file_size(file, ec);
        auto when = fs::last_write_time(file, tec);
        std::string at;
        if (!tec)
            at = localTime(std::chrono::system_clock::to_time_t(
                               std::chrono::file_clock::to_sys(when)),
                           "%Y-%m-%dT%H:%M:%S");
        out.push_back({n.substr(5, n.size() - 10), ec ? 0 : size, at});
    }
    return out;
}

std::optional<std::string> readBackup(std::string_view day) {
    if (!isDay(day)) return std::nullopt;
    return readJSONFile(backupDir() / ("data-" + std::string(day) + ".json"));
}

std::expected<fs::path, Error> saveUserFile(std::string_view name, std::string_view ext,
                                            std::string_view bytes) {
    // Held until the rename, so saves of one name at the same moment get a
    // name each; a file that appeared at it meanwhile is kept.
    HeldName path(outputDir(), safeName(name, AppIdentity::appTitle), ext);
    if (!path.path() || !files::writeFileAtomic(*path.path(), bytes, {}, files::Existing::Keep))
        return fail(Fault::SaveFailed);
    return *path.path();
}

std::string pathAnswer(const fs::path& path) {
    return json::ObjectText().text("path", files::textOf(path)).str();
}

std::string localTime(std::time_t t, const char* format) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[64];
    std::size_t n = std::strftime(buf, sizeof buf, format, &tm);
    return std::string(buf, n);
}

std::string dayStamp() {
    return localTime(std::time(nullptr), "%Y-%m-%d");
}

}  // namespace pravik::server
