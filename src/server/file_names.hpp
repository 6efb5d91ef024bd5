// Names of the files written for the user: the cleaning of a requested name,
// the first free name in a folder, and the names held by exports under way.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pravik::server {

namespace fs = std::filesystem;

// A name safe on every desktop: forbidden characters and runs of white space
// become single spaces, no trailing dots or spaces, at most 60 code points;
// `fallback` when nothing is left.
std::string safeName(std::string_view name, std::string_view fallback);

// "<name><ext>", else "<name> (2)<ext>", "<name> (3)<ext>"…: the first path
// in the folder that does not exist yet (a dangling link counts as present).
// Nothing when the folder cannot be searched (every look-up fails another way).
std::optional<fs::path> freePath(const fs::path& folder, const std::string& name,
                                 const std::string& ext);

// Exports running at the same time must not pick the same free name: their
// files appear only when they end, so a name is held from its choice until
// then. Holds the first free path of `name` (already safe) that no other
// export holds, as freePath counts; none when there is no such path.
class HeldName {
  public:
    HeldName(const fs::path& folder, const std::string& name, const std::string& ext);
    ~HeldName();
    HeldName(const HeldName&) = delete;
    HeldName& operator=(const HeldName&) = delete;

    const std::optional<fs::path>& path() const { return path_; }

  private:
    std::optional<fs::path> path_;
};

}  // namespace pravik::server
