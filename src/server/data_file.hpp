// data.json as a file: its revision, whether it can be read as plan data,
// and the damaged file kept aside. The revision is the fast hash of the
// file's bytes, remembered with the file's identity, so asking for it again
// costs a look-up of the file and no read; a file written by an earlier
// version has one like any other. No file: the revision "".
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "util/error.hpp"

namespace pravik::server {

// Where a damaged file was kept aside, for the answer of /api/state.
struct Kept {
    std::string name;  // in the configuration folder
    std::string at;    // local ISO date-time of keeping it
};

struct DataFile {
    bool present = false;
    bool damaged = false;  // present, but not one JSON value
    bool hasText = false;  // `text` holds the bytes (always when asked for)
    std::string text;      // the file's bytes as stored
    std::string rev;
};

// data.json now. With `wantText` false the bytes are read only when the file
// is not the one last seen. Fault::SaveFailed (with the system's text) when
// the file is there but cannot be read.
std::expected<DataFile, Error> readDataFile(bool wantText);

// Reads data.json into `out` at its end and leaves there its value in compact
// form; leaves nothing when there is no file or it is damaged (then kept
// aside, reported in `damaged`). Gives the revision of the bytes read.
std::string appendDataFile(std::string& out, std::optional<Kept>& damaged, std::size_t spare);

// The revision of bytes written to data.json.
std::string revisionOf(std::string_view bytes);

// After data.json was replaced with `bytes`: remembers their revision and
// that they are a sound document.
void wroteDataFile(const std::string& rev);

// Keeps the bytes of a damaged data.json aside under a dated name in the
// configuration folder, never replacing a file there; bytes already kept
// are not kept twice.
std::expected<Kept, Error> keepDamaged(std::string_view bytes);

// A damaged prefs.json likewise, under its own dated name.
std::expected<Kept, Error> keepDamagedPrefs(std::string_view bytes);

}  // namespace pravik::server
