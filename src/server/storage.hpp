// Storage: where the program keeps its files, the plan data with its daily
// backups, the draft, and the files saved for the user in the output folder.
#pragma once

#include <cstdint>
#include <ctime>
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

// Every save of the plan data holds the data lock from its look at the
// stored revision to its last write; it writes data.json durably
// (util/atomic_file), then the day's backup when the day has none yet (then
// at most 40 are kept), and answers the new revision. A save that names a
// base revision other than the stored one fails with Fault::Stale (the error
// carries the stored revision) and writes nothing. Fault::SaveFailed when a
// file could not be written: data.json is then as it was.

// The whole data: the first JSON value of `body`, byte for byte. With a
// base, only over that revision; `step` names the step it makes, and the
// snapshot taken first (a save without one is typing). When the stored file
// is damaged it is kept aside first; a save with a base then needs a step
// that brings data back. Fault::BadBody when the body holds no valid value.
std::expected<std::string, Error> saveData(std::string_view body,
                                           std::optional<std::string_view> base = std::nullopt,
                                           std::optional<std::string_view> step = std::nullopt);

// One plan, `plan` the bytes of a JSON object whose "id" is `id`: in place of
// the stored plan with that id, or after the last. `cur` (a JSON string),
// when given, becomes the stored current plan. Fault::DataDamaged while the
// stored file is damaged.
std::expected<std::string, Error> savePlan(std::string_view base, std::string_view plan,
                                           std::string_view id,
                                           std::optional<std::string_view> cur);
// Removes the stored plan with that id, after a snapshot.
std::expected<std::string, Error> deletePlan(std::string_view base, std::string_view id,
                                             std::optional<std::string_view> cur);
// Replaces the member "set", after a snapshot.
std::expected<std::string, Error> saveSettings(std::string_view base, std::string_view set);
// Replaces the member "bank", the teacher's own phrases: after a snapshot when
// `dropping` (an entry removed or many replaced), else as often as typing.
std::expected<std::string, Error> saveBank(std::string_view base, std::string_view bank,
                                           bool dropping);

// The revision of the stored data, cheap when data.json has not changed.
std::expected<std::string, Error> dataRevision();

// One daily backup as the list shows it.
struct Backup {
    std::string day;
    std::uintmax_t size = 0;
    std::string at;  // local ISO date-time of the file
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

// A moment in local time by a strftime format.
std::string localTime(std::time_t t, const char* format);

}  // namespace pravik::server
