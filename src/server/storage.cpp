#include "server/storage.hpp"

#include <algorithm>
#include <ctime>
#include <future>
#include <mutex>

#include "app/identity.hpp"
#include "platform/pdf_printer.hpp"
#include "platform/platform.hpp"
#include "server/file_names.hpp"
#include "util/atomic_file.hpp"
#include "util/json.hpp"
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

std::expected<void, Error> saveData(std::string_view body) {
    std::string_view whole = json::trimSpace(json::dropBom(body));
    std::lock_guard lock(g_dataMu);
    std::string_view v = whole;
    bool written = false;
    if (whole.size() >= kSpeculateFrom) {
        // The usual save is one whole value: validate it while its bytes go
        // to disk; the rename waits for the verdict.
        auto verdict =
            std::async(std::launch::async, [whole] { return json::isWholeValue(whole); });
        auto r = files::writeFileAtomic(dataPath(), whole, [&] { return verdict.get(); });
        if (r)
            written = true;
        else if (r.error().fault != Fault::NotCommitted && verdict.valid() && verdict.get())
            return std::unexpected(r.error());
    }
    if (!written) {
        auto first = json::firstValue(body);
        if (!first) return fail(Fault::BadBody);
        v = *first;
        if (auto r = files::writeFileAtomic(dataPath(), v); !r) return std::unexpected(r.error());
    }
    fs::path backup = backupDir() / ("data-" + dayStamp() + ".json");
    if (files::absent(backup)) {
        (void)files::writeFileAtomic(backup, v);
        trimBackups();
    }
    return {};
}

std::vector<Backup> listBackups() {
    auto names = listNames(backupDir());
    std::vector<Backup> out;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        const std::string& n = *it;
        if (n.size() < 10 || n.rfind("data-", 0) != 0 || n.compare(n.size() - 5, 5, ".json") != 0)
            continue;
        std::error_code ec;
        auto size = fs::file_size(backupDir() / files::pathOf(n), ec);
        out.push_back({n.substr(5, n.size() - 10), ec ? 0 : size});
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

std::string dayStamp() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return buf;
}

}  // namespace pravik::server
