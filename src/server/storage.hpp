// Storage: the plan data, the draft, the preferences, the daily backups and
// the files written for the user into the output folder.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "server/http.hpp"
#include "util/error.hpp"

namespace pravik::server {

namespace fs = std::filesystem;

fs::path dataPath();
fs::path backupDir();
fs::path outputDir();  // created, with any missing parent, on every call

// Writes through "<path>.tmp", flushed to disk, renamed over the target, and
// the folder flushed; the old file stays whole on any failure. The error is
// the file system's own message.
// `commit`, when given, is asked after the bytes are on disk and before the
// rename; false leaves the old file and gives Fault::NotCommitted.
std::expected<void, Error> writeFileSafe(const fs::path& path, std::string_view bytes,
                                         const std::function<bool()>& commit = {});

struct Prefs {
    bool accepted = false;
    std::map<std::string, bool> seen;
};
Prefs loadPrefs();
std::expected<void, Error> savePrefs(const Prefs& p);
std::string prefsJSON(const Prefs& p, bool pretty);

// The preferences lock: every load of prefs.json and every load-change-save.
std::mutex& prefsLock();

void trimBackups();

std::string safeName(std::string_view name, std::string_view fallback);
// A path in the folder that does not exist yet; nothing when the folder
// cannot be searched (every look-up fails another way).
std::optional<fs::path> freePath(const fs::path& folder, const std::string& name,
                                 const std::string& ext);

// Today's local date as YYYY-MM-DD.
std::string dayStamp();

Result opState(Request&);
Result opAccept(Request&);
Result opDraft(Request&);
Result opData(Request&);
Result opBackups(Request&);
Result opBackupRead(Request&);
Result opBackupFile(Request&);
Result opCsv(Request&);
Result opFolder(Request&);
Result opAdseen(Request&);

}  // namespace pravik::server
