/*
 * Reads the data file, judges whether it holds one whole JSON value, and puts copies of damaged
 * bytes aside in the configuration folder. What was learnt of the last file seen is remembered
 * under its file id, so an unchanged file is not hashed or judged again. Both readers fill that
 * single entry, and wroteDataFile replaces it after a write.
 */
#include "server/data_file.hpp"

#include <ctime>
#include <mutex>

#include "platform/platform.hpp"
#include "server/storage.hpp"
#include "util/atomic_file.hpp"
#include "util/hash.hpp"
#include "util/json.hpp"

namespace pravik::server {

namespace {

// The file last read or written, with what was learnt of it.
struct Seen {
    files::FileId id;
    std::string rev;
    bool damaged = false;
    // Empty until a copy has been put aside: readDataFile records damage without making one, and
    // appendDataFile makes it later.
    std::optional<Kept> kept;
};

// g_seenMu is held just long enough to copy or replace the entry. g_keepMu is held for a whole
// search and write, so two threads with the same damaged bytes end up with one copy.
std::mutex g_seenMu;
std::optional<Seen> g_seen;
std::mutex g_keepMu;

std::optional<Seen> seenAs(const files::FileId& id) {
    std::lock_guard lock(g_seenMu);
    if (g_seen && g_seen->id == id) return g_seen;
    return std::nullopt;
}

void remember(Seen s) {
    std::lock_guard lock(g_seenMu);
    g_seen = std::move(s);
}

// One JSON value, as an earlier version read it: a leading byte-order mark
// and white space around it are allowed, as for every JSON text the program
// reads. A value that is no object loads as it did (the page makes it empty
// data); only a change of a part of it puts it aside.
bool soundValue(std::string_view text) {
    std::string_view v = json::trimSpace(json::dropBom(text));
    return !v.empty() && json::isWholeValue(v);
}

// "<prefix>YYYY-MM-DD-HHMMSS.json", maybe with "-N" before ".json".
std::optional<std::string> keptAt(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix) || !name.ends_with(".json")) return std::nullopt;
    std::string_view s = name.substr(prefix.size());
    // Ten characters of date, a dash and six of time make 17. A name going on with
    // "-140709-2.json" after the date gives "T14:07:09"; the "-2" is ignored.
    if (s.size() < 17) return std::nullopt;
    return std::string(s.substr(0, 10)) + "T" + std::string(s.substr(11, 2)) + ":" +
           std::string(s.substr(13, 2)) + ":" + std::string(s.substr(15, 2));
}

// Looks first for a copy with the same prefix and the same bytes, and returns its name and time
// instead of writing another. Sizes are compared before contents, so few files are read. A folder
// that can't be listed just ends the search.
std::expected<Kept, Error> keepAside(std::string_view bytes, std::string_view prefix) {
    std::lock_guard lock(g_keepMu);
    fs::path dir = platform::configDir();
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        auto at = keptAt(name, prefix);
        if (!at) continue;
        std::error_code sec;
        if (fs::file_size(it->path(), sec) != bytes.size() || sec) continue;
        auto old = files::readFile(it->path());
        if (old && *old == bytes) return Kept{name, *at};
    }
    std::time_t now = std::time(nullptr);
    std::string stem = std::string(prefix) + localTime(now, "%Y-%m-%d-%H%M%S");
    // The first name has no number, the next ends in "-2", and so on to "-99"; after that the save
    // fails.
    for (int n = 1; n < 100; ++n) {
        std::string name = stem + (n > 1 ? "-" + std::to_string(n) : "") + ".json";
        if (!files::absent(dir / name)) continue;
        auto r = files::writeFileAtomic(dir / name, bytes, {}, files::Existing::Keep);
        if (!r) {
            if (!files::absent(dir / name)) continue;  // taken meanwhile
            return std::unexpected(r.error());
        }
        return Kept{name, localTime(now, "%Y-%m-%dT%H:%M:%S")};
    }
    return fail(Fault::SaveFailed);
}

}  // namespace

std::string revisionOf(std::string_view bytes) {
    return hash::fastHex(bytes);
}

// Without wantText a remembered file is answered from its id alone. An unknown one is read in
// full, and its text is returned although it was not asked for.
std::expected<DataFile, Error> readDataFile(bool wantText) {
    bool missing = false;
    auto id = files::fileId(dataPath(), &missing);
    if (!id) {
        if (missing) return DataFile{};
        // Taken at once, since building the message may change errno.
        int e = errno;
        return std::unexpected(systemError("stat " + files::textOf(dataPath()), e));
    }
    if (!wantText)
        if (auto s = seenAs(*id)) return DataFile{true, s->damaged, false, {}, s->rev};
    DataFile f;
    files::FileId rid;
    if (!files::appendFile(dataPath(), f.text, json::kSpare, &rid)) {
        int e = errno;
        // The file may vanish between the two calls; that counts as missing, not as an error.
        if (files::absent(dataPath())) return DataFile{};
        return std::unexpected(systemError("read " + files::textOf(dataPath()), e));
    }
    f.present = f.hasText = true;
    if (auto s = seenAs(rid)) {
        f.rev = s->rev;
        f.damaged = s->damaged;
    } else {
        f.rev = revisionOf(f.text);
        f.damaged = !soundValue(f.text);
        remember({rid, f.rev, f.damaged, std::nullopt});
    }
    return f;
}

std::string appendDataFile(std::string& out, std::optional<Kept>& damaged, std::size_t spare) {
    std::size_t at = out.size();
    files::FileId rid;
    if (!files::appendFile(dataPath(), out, json::kSpare + spare, &rid)) {
        out += "null";
        return {};
    }
    std::string_view raw(out.data() + at, out.size() - at);
    auto s = seenAs(rid);
    // The revision is that of the bytes on disk, so it is taken before compactValue rewrites them
    // in place.
    std::string rev = s ? s->rev : revisionOf(raw);
    if ((!s || !s->damaged) && json::compactValue(out, at)) {
        if (!s) remember({rid, rev, false, std::nullopt});
        return rev;
    }
    // raw points into out, which is about to be cut back to what the caller had and given "null"
    // instead.
    std::string bytes(raw);
    out.resize(at);
    out += "null";
    if (s && s->damaged && s->kept) {
        damaged = s->kept;
        return rev;
    }
    // If the copy can't be made, kept stays empty and the next call tries again.
    Seen seen{rid, rev, true, std::nullopt};
    if (auto k = keepDamaged(bytes)) seen.kept = damaged = *k;
    remember(std::move(seen));
    return rev;
}

// The entry is marked undamaged without a look at the file, so rev must belong to sound JSON just
// written.
void wroteDataFile(const std::string& rev) {
    if (auto id = files::fileId(dataPath())) remember({*id, rev, false, std::nullopt});
}

std::expected<Kept, Error> keepDamaged(std::string_view bytes) {
    return keepAside(bytes, "data-damaged-");
}

std::expected<Kept, Error> keepDamagedPrefs(std::string_view bytes) {
    return keepAside(bytes, "prefs-damaged-");
}

}  // namespace pravik::server
