// Names of the files written for the user: the cleaning of a requested name,
// the first free name in a folder, and the names held by exports under way.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pravik::server {

namespace fs = std::filesystem;

// The extensions of the files for the user (backup files: AppIdentity::ext).
inline constexpr std::string_view kPdfExt = ".pdf";
inline constexpr std::string_view kDocxExt = ".docx";
inline constexpr std::string_view kCsvExt = ".csv";

// The most bytes a cleaned name keeps, so that the longest name made from it
// still fits the file systems' 255 bytes: the counter of a free name
// (" (10001)"), the longest extension and the longest temporary ending (the
// atomic writer's ".<16 hex>.tmp", the PDF printer's ".part.pdf").
extern const std::size_t kMaxNameBytes;

// A name safe on every desktop: invisible direction and zero-width marks
// dropped, forbidden characters and runs of white space become single spaces,
// no leading dots (no hidden files), no trailing dots or spaces, no device
// name of Windows (CON, NUL, COM1... get an underscore: "CON_"), at most 60
// code points and kMaxNameBytes bytes; `fallback` when nothing is left.
std::string safeName(std::string_view name, std::string_view fallback);

// "<name><ext>", else "<name> (2)<ext>", "<name> (3)<ext>"…: the first path
// in the folder that does not exist yet (a dangling link counts as present).
// Nothing when the folder cannot be searched (every look-up fails another way).
std::optional<fs::path> freePath(const fs::path& folder, const std::string& name,
                                 const std::string& ext);

// Saves running at the same time must not pick the same free name: their
// files appear only at their final rename, so a name is held from its choice
// until then. Holds the first free path of `name` (already safe) that no
// other save holds, as freePath counts; none when there is no such path.
// Every file for the user (PDF, Word, CSV, backup file) is named this way.
class HeldName {
  public:
    HeldName(const fs::path& folder, const std::string& name, std::string_view ext);
    ~HeldName();
    HeldName(const HeldName&) = delete;
    HeldName& operator=(const HeldName&) = delete;

    const std::optional<fs::path>& path() const { return path_; }

  private:
    std::optional<fs::path> path_;
};

}  // namespace pravik::server
