// Storage: where the program keeps its files, the plan data with its daily
// backups, the draft, and the files saved for the user in the output folder.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.hpp"

namespace pravik::server {

namespace fs = std::filesystem;

// Once at start, before serving: marks the program's folders as in use by
// this copy for as long as it runs and, when no other copy uses them,
// removes what killed runs left behind: temporary files of the atomic
// writer in the configuration, backups and output folders (and the older
// fixed "<file>.json.tmp"), and the PDF printer's part files.
void startStorage();

fs::path dataPath();
fs::path draftPath();
fs::path backupDir();
fs::path outputDir();  // created, with any missing parent, on every call

// A stored JSON file as a value for an answer: compact, or nothing when
// missing or invalid.
std::optional<std::string> readJSONFile(const fs::path& path);

// Saves the plan data: the first JSON value of `body`, byte for byte, and the
// day's backup when the day has none yet (then at most 40 are kept). One save
// at a time. Fault::BadBody when the body holds no valid value,
// Fault::SaveFailed when it could not be written.
std::expected<void, Error> saveData(std::string_view body);

// One daily backup as the list shows it.
struct Backup {
    std::string day;
    std::uintmax_t size = 0;
};
std::vector<Backup> listBackups();  // newest first
// The backup of a day (YYYY-MM-DD), compact; nothing when there is none.
std::optional<std::string> readBackup(std::string_view day);

// Saves bytes for the user under the first free name made of `name` (made
// safe, "Pravik" when nothing is left) and `ext` in the output folder, held
// from its choice to the file's rename (HeldName). Fault::SaveFailed when no
// name is free or the file could not be written.
std::expected<fs::path, Error> saveUserFile(std::string_view name, std::string_view ext,
                                            std::string_view bytes);

// The answer of a route that saved a file for the user: {"path":...}.
std::string pathAnswer(const fs::path& path);

// Today's local date as YYYY-MM-DD.
std::string dayStamp();

}  // namespace pravik::server
