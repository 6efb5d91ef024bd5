#include "server/file_names.hpp"

#include <functional>
#include <mutex>
#include <set>
#include <vector>

#include "util/atomic_file.hpp"
#include "util/text.hpp"
#include "util/utf8.hpp"

namespace pravik::server {

namespace {

constexpr int kFreePathTries = 10000;
constexpr size_t kMaxNameCodePoints = 60;
constexpr char32_t kRunMark = 0x110000;  // beyond Unicode: stands for a run of forbidden characters

std::mutex g_heldMu;
std::set<fs::path> g_held;

bool forbiddenInName(char32_t c) {
    return c < 0x20 || c == '<' || c == '>' || c == ':' || c == '"' || c == '/' || c == '\\' ||
           c == '|' || c == '?' || c == '*';
}

std::optional<fs::path> firstFree(const fs::path& folder, const std::string& name,
                                  const std::string& ext,
                                  const std::function<bool(const fs::path&)>& taken) {
    fs::path candidate = folder / (name + ext);
    for (int n = 2; n < kFreePathTries + 2; ++n) {
        if (!taken(candidate) && files::absent(candidate)) return candidate;
        candidate = folder / (name + " (" + std::to_string(n) + ")" + ext);
    }
    return std::nullopt;
}

}  // namespace

std::string safeName(std::string_view name, std::string_view fallback) {
    // 1. Runs of forbidden characters become one space.
    std::vector<char32_t> cps;
    for (size_t i = 0; i < name.size();) {
        utf8::Decoded d = utf8::decode(name, i);
        char32_t c = d.length ? d.cp : U'\uFFFD';  // a bad byte reads as U+FFFD
        i += d.length ? d.length : 1;
        if (forbiddenInName(c)) {
            if (cps.empty() || cps.back() != kRunMark) cps.push_back(kRunMark);
            continue;
        }
        cps.push_back(c);
    }
    for (auto& c : cps)
        if (c == kRunMark) c = ' ';
    // 2 and 3. Trim, and join the pieces between runs of white space with single spaces.
    std::vector<char32_t> joined;
    bool pendingSpace = false;
    for (char32_t c : cps) {
        if (text::isUnicodeSpace(c)) {
            pendingSpace = !joined.empty();
            continue;
        }
        if (pendingSpace) joined.push_back(' ');
        pendingSpace = false;
        joined.push_back(c);
    }
    // 4. No trailing dots or spaces.
    while (!joined.empty() && (joined.back() == '.' || joined.back() == ' ')) joined.pop_back();
    // 5. At most 60 code points.
    if (joined.size() > kMaxNameCodePoints) joined.resize(kMaxNameCodePoints);
    if (joined.empty()) return std::string(fallback);
    std::string out;
    for (char32_t c : joined) utf8::encode(out, c);
    return out;
}

std::optional<fs::path> freePath(const fs::path& folder, const std::string& name,
                                 const std::string& ext) {
    return firstFree(folder, name, ext, [](const fs::path&) { return false; });
}

HeldName::HeldName(const fs::path& folder, const std::string& name, const std::string& ext) {
    std::lock_guard lock(g_heldMu);
    path_ = firstFree(folder, name, ext, [](const fs::path& p) { return g_held.count(p) > 0; });
    if (path_) g_held.insert(*path_);
}

HeldName::~HeldName() {
    if (!path_) return;
    std::lock_guard lock(g_heldMu);
    g_held.erase(*path_);
}

}  // namespace pravik::server
