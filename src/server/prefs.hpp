// The preferences (prefs.json): the accepted terms and the dismissed
// announcements. Every read and every read-change-write holds one lock, so
// changes made at the same moment all survive.
#pragma once

#include <expected>
#include <functional>
#include <map>
#include <string>

#include "util/error.hpp"

namespace pravik::server {

struct Prefs {
    bool accepted = false;
    std::map<std::string, bool> seen;  // announcement id → dismissed
};

// The stored preferences; the defaults when the file is missing or cannot be
// read. A damaged file is kept aside and replaced by what could be read of it.
Prefs readPrefs();

// Reads, changes and writes the preferences as one step. The error is the
// file system's own message.
std::expected<void, Error> changePrefs(const std::function<void(Prefs&)>& change);

// As JSON: compact for answers, indented by one space for the file.
std::string prefsJSON(const Prefs& p, bool pretty);

}  // namespace pravik::server
