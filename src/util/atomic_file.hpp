// Whole files: read at once, and written so that a reader sees either the
// old file or the new one, never a part, even across a crash. Every file the
// program writes goes through writeFileAtomic, or through moveIntoPlace when
// another program wrote the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "util/error.hpp"

namespace pravik::files {

namespace fs = std::filesystem;

// A path from UTF-8 text, and the UTF-8 text of a path, the same on every
// system (a plain std::string would be read in the Windows code page).
inline fs::path pathOf(std::string_view utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}
inline std::string textOf(const fs::path& path) {
    std::u8string u = path.u8string();
    return std::string(u.begin(), u.end());
}

// mkdir -p with 0755; the error names the folder that could not be made.
std::expected<void, Error> makeDirs(const fs::path& dir);

// Whether nothing (no file, folder or link) has that name; a look-up that
// fails another way is not absence.
bool absent(const fs::path& path);

// The whole file, or nothing when it cannot be read.
std::optional<std::string> readFile(const fs::path& path);

// What the final rename does with a file (or link) already at the path.
enum class Existing {
    Replace,  // the configuration files: the new file takes the name
    Keep,     // files for the user: the write fails with "file exists"
};

// The temporary name of a write is the path followed by these many bytes:
// ".<16 random hex digits>.tmp".
inline constexpr std::size_t kTempSuffixBytes = 21;
namespace detail {
inline constexpr std::size_t kTempHexDigits = 16;
inline constexpr std::string_view kTempEnd = ".tmp";
static_assert(kTempSuffixBytes == 1 + kTempHexDigits + kTempEnd.size());
}  // namespace detail

// Whether a file name has the shape of this writer's temporary files; one
// left behind by a killed run can go.
bool isTempName(std::string_view name);

// Which version of a file is at a name: a file replaced by a rename, or
// changed in place, has another identity.
struct FileId {
    unsigned long long dev = 0, ino = 0, size = 0;
    long long mtimeNs = 0, ctimeNs = 0;
    bool operator==(const FileId&) const = default;
};

// The identity of the file at the path; nothing when there is none or it
// cannot be looked up (`missing` tells the two apart).
std::optional<FileId> fileId(const fs::path& path, bool* missing = nullptr);

// Appends the whole file to `out` in one read, leaving at least `spare` bytes
// of capacity after it (an answer built around a stored file is never moved);
// false, with `out` as it was, when it cannot be read. `id`, when given, gets
// the identity of the file that was read.
bool appendFile(const fs::path& path, std::string& out, size_t spare = 0, FileId* id = nullptr);

// Writes `bytes` to a temporary file of this write's own beside `path`
// (created new with 0644, never through a link), flushes it to disk, renames
// it onto `path` and flushes the folder. Writes of one path at the same
// moment never touch each other's temporary file; the last rename wins. On
// any failure the temporary file is removed and the old file stays whole;
// the error is the file system's own message.
// `commit`, when given, is asked after the bytes are on disk and before the
// rename; false gives Fault::NotCommitted.
std::expected<void, Error> writeFileAtomic(const fs::path& path, std::string_view bytes,
                                           const std::function<bool()>& commit = {},
                                           Existing existing = Existing::Replace);

// Puts a finished file that another program wrote into place: flushes its
// bytes to disk (never through a link), renames it onto `to` and flushes the
// folder. On failure `from` is removed.
std::expected<void, Error> moveIntoPlace(const fs::path& from, const fs::path& to,
                                         Existing existing = Existing::Replace);

// Removes a file or a link of that name (a link goes, what it points to
// stays); folders and anything else stay. Failures pass silently.
void removeFileOrLink(const fs::path& path);

// Creates a new empty file of our own at the path, never through a link;
// false when anything has that name already or the file cannot be made.
bool createNew(const fs::path& path);

// The size of a regular file of that name (not of what a link points to);
// nothing for anything else.
std::optional<std::uintmax_t> regularFileSize(const fs::path& path);

// Holds `dir` for the rest of the process's life, shared with the other
// copies that hold it; first, when no other copy holds it, calls `alone`
// while this one holds it alone.
void holdFolder(const fs::path& dir, const std::function<void()>& alone);

}  // namespace pravik::files
