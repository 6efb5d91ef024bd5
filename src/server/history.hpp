// The history of the plan data: snapshots the server takes, in the
// configuration folder, of the data as it stood before a step that changes
// it. A snapshot is a small list of the document's parts; each plan, and each
// other part larger than a line, is a piece stored once under the name of
// its content, so a snapshot adds to the disk only what changed since the
// snapshots before it. Pieces no snapshot names any more go when snapshots
// are trimmed. Every file is written whole and durably (util/atomic_file),
// pieces before the list that names them, so a killed run leaves at worst
// pieces that the next trimming removes.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.hpp"

namespace pravik::server {

namespace fs = std::filesystem;

// The step a snapshot was taken before.
enum class Step : unsigned char { Typing, Delete, Settings, Restore, File, History, Import, Fresh, Bank };
std::optional<Step> stepNamed(std::string_view name);
std::string_view stepName(Step step);

// Plan saves take a snapshot at most this often.
constexpr std::chrono::minutes kTypingEvery{10};
constexpr std::size_t kSnapshotsKept = 50;  // the newest, and besides them
constexpr int kSnapshotDays = 40;           // the newest of each of these last days

fs::path historyDir();

// Whether a plan save now would take a snapshot: none was taken in the last
// ten minutes.
bool typingDue();

// Takes a snapshot of `text`, the stored plan data, before `step`; the
// caller holds the data lock. A typing snapshot is left out when it is not
// due or would hold the same data as the newest. Then trims the history.
// The error of a write that failed (Fault::SaveFailed).
std::expected<void, Error> takeSnapshot(std::string_view text, Step step);

struct Snapshot {
    std::string id;
    std::string at;  // local ISO date-time
    std::string step;
    std::uintmax_t plans = 0;
};
std::vector<Snapshot> listSnapshots();  // newest first

// The whole data of a snapshot, compact; nothing when there is no such
// snapshot or a piece of it is missing.
std::optional<std::string> readSnapshot(std::string_view id);

// Which snapshots stay, given their times (milliseconds since the epoch,
// oldest first): the newest kSnapshotsKept, and the newest of each day
// (`dayOf` gives a day number) among the kSnapshotDays days that end with
// the day of `now`.
std::vector<bool> snapshotsKept(const std::vector<std::int64_t>& times, std::int64_t now,
                                const std::function<long long(std::int64_t)>& dayOf);

// The local calendar day of a moment, as a day number.
long long localDay(std::int64_t ms);

}  // namespace pravik::server
