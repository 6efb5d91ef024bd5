#include "server/storage.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <vector>

#include "app/identity.hpp"
#include "platform/platform.hpp"
#include "server/front_door.hpp"
#include "util/json.hpp"
#include "util/text.hpp"
#include "util/utf8.hpp"

namespace pravik::server {

namespace {

constexpr size_t kBackupsKept = 40;
constexpr int kFreePathTries = 10000;
constexpr size_t kSpeculateFrom = 256 * 1024;  // below this, validating first costs nothing

std::mutex g_dataMu;
std::mutex g_prefsMu;

// Shaped like the system's own message: "open /x/prefs.json.tmp: permission denied".
std::unexpected<Error> sysError(const char* op, const fs::path& path, int err) {
    return std::unexpected(systemError(std::string(op) + " " + path.string(), err));
}

// mkdir -p with 0755; the error names the folder that could not be made.
std::expected<void, Error> makeDirs(const fs::path& dir) {
    if (dir.empty()) return {};
    struct stat st;
    if (stat(dir.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return {};
        return sysError("mkdir", dir, ENOTDIR);
    }
    if (auto r = makeDirs(dir.parent_path()); !r) return r;
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return sysError("mkdir", dir, errno);
    return {};
}

std::expected<void, Error> writeAll(int fd, std::string_view bytes, const fs::path& path) {
    size_t off = 0;
    while (off < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
        if (n < 0) {
            if (errno == EINTR) continue;
            return sysError("write", path, errno);
        }
        off += static_cast<size_t>(n);
    }
    return {};
}

// A file for the user, written directly (no temporary file) with 0644.
bool writeDirect(const fs::path& path, std::string_view a, std::string_view b = {}) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = writeAll(fd, a, path).has_value() && writeAll(fd, b, path).has_value();
    if (::close(fd) != 0) ok = false;
    return ok;
}

std::optional<std::string> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(ss).str();
}

// A stored JSON file as a value for an answer: compact, or nothing when
// missing or invalid.
std::optional<std::string> readJSONFile(const fs::path& path) {
    auto text = readFile(path);
    if (!text || !json::isValid(*text)) return std::nullopt;
    return json::compact(*text);
}

bool absent(const fs::path& p) {
    struct stat st;
    return lstat(p.c_str(), &st) != 0 && errno == ENOENT;
}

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
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool forbiddenInName(char32_t c) {
    return c < 0x20 || c == '<' || c == '>' || c == ':' || c == '"' || c == '/' || c == '\\' ||
           c == '|' || c == '?' || c == '*';
}

template <class W>
bool writePrefsTo(W& w, const Prefs& p) {
    w.StartObject();
    w.Key("accepted");
    w.Bool(p.accepted);
    if (!p.seen.empty()) {
        w.Key("seen");
        w.StartObject();
        for (auto& [k, v] : p.seen) {
            w.Key(k.data(), static_cast<rapidjson::SizeType>(k.size()));
            w.Bool(v);
        }
        w.EndObject();
    }
    return w.EndObject();
}

}  // namespace

fs::path dataPath() {
    return platform::configDir() / "data.json";
}
fs::path backupDir() {
    return platform::configDir() / "backups";
}

fs::path outputDir() {
    fs::path dir = platform::documentsDir() / std::string(AppIdentity::folder);
    (void)makeDirs(dir);
    return dir;
}

std::mutex& prefsLock() {
    return g_prefsMu;
}

std::expected<void, Error> writeFileSafe(const fs::path& path, std::string_view bytes,
                                         const std::function<bool()>& commit) {
    if (auto r = makeDirs(path.parent_path()); !r) return r;
    fs::path tmp = path;
    tmp += ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return sysError("open", tmp, errno);
    if (auto r = writeAll(fd, bytes, tmp); !r) {
        ::close(fd);
        return r;
    }
    if (::fsync(fd) != 0) {
        int e = errno;
        ::close(fd);
        return sysError("sync", tmp, e);
    }
    if (::close(fd) != 0) return sysError("close", tmp, errno);
    if (commit && !commit()) return fail(Fault::NotCommitted);
    if (::rename(tmp.c_str(), path.c_str()) != 0) return sysError("rename", tmp, errno);
    // The rename itself reaches the disk only when the folder does.
    int dfd = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return {};
}

Prefs loadPrefs() {
    Prefs p;
    auto text = readFile(platform::configDir() / "prefs.json");
    if (!text) return p;
    rapidjson::Document d;
    d.Parse<rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag>(text->data(),
                                                                                    text->size());
    if (d.HasParseError() || !d.IsObject()) return p;
    for (auto& m : d.GetObject()) {
        std::string_view key(m.name.GetString(), m.name.GetStringLength());
        if (text::equalsLowerAscii(key, "accepted") && m.value.IsBool()) {
            p.accepted = m.value.GetBool();
        } else if (text::equalsLowerAscii(key, "seen") && m.value.IsObject()) {
            for (auto& e : m.value.GetObject())
                if (e.value.IsBool())
                    p.seen[std::string(e.name.GetString(), e.name.GetStringLength())] =
                        e.value.GetBool();
        }
    }
    return p;
}

std::string prefsJSON(const Prefs& p, bool pretty) {
    rapidjson::StringBuffer buf;
    if (pretty) {
        rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buf);
        w.SetIndent(' ', 1);
        writePrefsTo(w, p);
    } else {
        rapidjson::Writer<rapidjson::StringBuffer> w(buf);
        writePrefsTo(w, p);
    }
    return std::string(buf.GetString(), buf.GetSize());
}

std::expected<void, Error> savePrefs(const Prefs& p) {
    return writeFileSafe(platform::configDir() / "prefs.json", prefsJSON(p, true));
}

void trimBackups() {
    std::vector<std::string> names;
    for (auto& n : listNames(backupDir()))
        if (n.rfind("data-", 0) == 0) names.push_back(n);
    for (size_t i = 0; names.size() - i > kBackupsKept; ++i) {
        std::error_code ec;
        fs::remove(backupDir() / names[i], ec);
    }
}

std::string safeName(std::string_view name, std::string_view fallback) {
    // 1. Runs of forbidden characters become one space.
    std::vector<char32_t> cps;
    for (size_t i = 0; i < name.size();) {
        utf8::Decoded d = utf8::decode(name, i);
        char32_t c = d.length ? d.cp : U'\uFFFD';  // a bad byte reads as U+FFFD
        i += d.length ? d.length : 1;
        if (forbiddenInName(c)) {
            if (cps.empty() || cps.back() != 0x110000) cps.push_back(0x110000);  // marks a run
            continue;
        }
        cps.push_back(c);
    }
    for (auto& c : cps)
        if (c == 0x110000) c = ' ';
    // 2 and 3. Trim, and join the pieces between runs of white space with single spaces.
    std::vector<char32_t> joined;
    bool pendingSpace = false;
    for (char32_t c : cps) {
        if (text::isUnicodeSpace(c)) {
            pendingSpace = !joined.empty();
            continue;
        }
        if (pendingSpace) joined.push_back(' ');
        pendingSpace = false;
        joined.push_back(c);
    }
    // 4. No trailing dots or spaces.
    while (!joined.empty() && (joined.back() == '.' || joined.back() == ' ')) joined.pop_back();
    // 5. At most 60 code points.
    if (joined.size() > 60) joined.resize(60);
    if (joined.empty()) return std::string(fallback);
    std::string out;
    for (char32_t c : joined) utf8::encode(out, c);
    return out;
}

std::optional<fs::path> freePath(const fs::path& folder, const std::string& name,
                                 const std::string& ext) {
    fs::path candidate = folder / (name + ext);
    for (int n = 2; n < kFreePathTries + 2; ++n) {
        if (absent(candidate)) return candidate;
        candidate = folder / (name + " (" + std::to_string(n) + ")" + ext);
    }
    return std::nullopt;
}

std::string dayStamp() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return buf;
}

Result opState(Request&) {
    Prefs prefs;
    {
        std::lock_guard lock(g_prefsMu);
        prefs = loadPrefs();
    }
    auto draft = readJSONFile(platform::configDir() / "draft.json");
    auto data = readJSONFile(dataPath());
    std::string out = "{\"prefs\":" + prefsJSON(prefs, false);
    out += ",\"draft\":" + (draft ? *draft : std::string("null"));
    out += ",\"data\":" + (data ? *data : std::string("null"));
    out += ",\"folder\":" + json::quote(AppIdentity::folder);
    out += ",\"version\":" + json::quote(AppIdentity::appVersion);
    out += ",\"docs\":" + json::quote(outputDir().string());
    out += "}";
    return out;
}

Result opAccept(Request&) {
    std::lock_guard lock(g_prefsMu);
    Prefs p = loadPrefs();
    p.accepted = true;
    if (auto r = savePrefs(p); !r) return std::unexpected(r.error());
    return Value{};
}

Result opDraft(Request& req) {
    auto v = rawBody(req);
    if (!v) return fail(Fault::BadBody);
    if (auto r = writeFileSafe(platform::configDir() / "draft.json", *v); !r)
        return std::unexpected(r.error());
    return Value{};
}

Result opData(Request& req) {
    if (req.readBody) req.readBody();
    if (req.bodyTooLarge || req.bodyFailed) return fail(Fault::BadBody);
    std::string_view whole = req.body;
    while (!whole.empty() &&
           std::string_view(" \t\r\n").find(whole.front()) != std::string_view::npos)
        whole.remove_prefix(1);
    while (!whole.empty() &&
           std::string_view(" \t\r\n").find(whole.back()) != std::string_view::npos)
        whole.remove_suffix(1);

    std::lock_guard lock(g_dataMu);
    std::string_view v = whole;
    bool written = false;
    if (whole.size() >= kSpeculateFrom) {
        // The usual save is one whole value: validate it while its bytes go
        // to disk; the rename waits for the verdict.
        auto verdict =
            std::async(std::launch::async, [whole] { return json::isWholeValueFast(whole); });
        auto r = writeFileSafe(dataPath(), whole, [&] { return verdict.get(); });
        if (r)
            written = true;
        else if (r.error().fault != Fault::NotCommitted && verdict.valid() && verdict.get())
            return fail(Fault::SaveFailed);
    }
    if (!written) {
        auto first = json::firstValue(req.body);
        if (!first) return fail(Fault::BadBody);
        v = *first;
        if (!writeFileSafe(dataPath(), v)) return fail(Fault::SaveFailed);
    }
    fs::path backup = backupDir() / ("data-" + dayStamp() + ".json");
    if (absent(backup)) {
        (void)writeFileSafe(backup, v);
        trimBackups();
    }
    return Value{};
}

Result opBackups(Request&) {
    auto names = listNames(backupDir());
    std::string out = "[";
    bool first = true;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        const std::string& n = *it;
        if (n.size() < 10 || n.rfind("data-", 0) != 0 || n.compare(n.size() - 5, 5, ".json") != 0)
            continue;
        std::error_code ec;
        auto size = fs::file_size(backupDir() / n, ec);
        if (ec) size = 0;
        if (!first) out += ",";
        first = false;
        out += "{\"day\":" + json::quote(n.substr(5, n.size() - 10)) +
               ",\"size\":" + std::to_string(size) + "}";
    }
    out += "]";
    return out;
}

Result opBackupRead(Request& req) {
    auto m = decodeBody(req);
    std::string day;
    if (!m || !json::getString(*m, "day", day) || !isDay(day)) return fail(Fault::NotFound);
    auto v = readJSONFile(backupDir() / ("data-" + day + ".json"));
    if (!v) return fail(Fault::NotFound);
    return *v;
}

Result opBackupFile(Request& req) {
    auto m = decodeBody(req);
    std::string name;
    if (!m || !json::getString(*m, "name", name)) return fail(Fault::BadBody);
    std::string_view data;
    if (auto it = m->find("data"); it != m->end()) data = it->second.raw;
    auto path =
        freePath(outputDir(), safeName(name, AppIdentity::appTitle), std::string(AppIdentity::ext));
    if (!path || !writeDirect(*path, data)) return fail(Fault::SaveFailed);
    platform::selectInFolder(*path);
    return "{\"path\":" + json::quote(path->string()) + "}";
}

Result opCsv(Request& req) {
    auto m = decodeBody(req);
    std::string name, text;
    if (!m || !json::getString(*m, "name", name) || !json::getString(*m, "text", text))
        return fail(Fault::BadBody);
    auto path = freePath(outputDir(), safeName(name, AppIdentity::appTitle), ".csv");
    if (!path || !writeDirect(*path, "\xEF\xBB\xBF", text)) return fail(Fault::SaveFailed);
    platform::openFile(*path);
    return "{\"path\":" + json::quote(path->string()) + "}";
}

Result opFolder(Request&) {
    platform::openFile(outputDir());
    return Value{};
}

Result opAdseen(Request& req) {
    auto m = decodeBody(req);
    std::string id;
    if (!m || !json::getString(*m, "id", id)) return fail(Fault::BadBody);
    std::lock_guard lock(g_prefsMu);
    Prefs p = loadPrefs();
    if (!id.empty() && id.size() < 80) p.seen[id] = true;
    if (auto r = savePrefs(p); !r) return std::unexpected(r.error());
    return Value{};
}

}  // namespace pravik::server
