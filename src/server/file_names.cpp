#include "server/file_names.hpp"

#include <algorithm>
#include <functional>
#include <mutex>
#include <set>
#include <vector>

#include "app/identity.hpp"
#include "platform/pdf_printer.hpp"
#include "util/atomic_file.hpp"
#include "util/text.hpp"
#include "util/utf8.hpp"

namespace pravik::server {

namespace {

constexpr int kFreePathTries = 10000;
constexpr size_t kMaxNameCodePoints = 60;
constexpr char32_t kRunMark = 0x110000;  // beyond Unicode: stands for a run of forbidden characters

constexpr size_t kFileNameBytes = 255;  // NAME_MAX of the usual file systems
constexpr size_t decimalDigits(int n) {
    return n < 10 ? 1 : 1 + decimalDigits(n / 10);
}
// " (n)" with n at most kFreePathTries + 1.
constexpr size_t kCounterBytes = 3 + decimalDigits(kFreePathTries + 1);
constexpr size_t kLongestExt =
    std::max({kPdfExt.size(), kDocxExt.size(), kCsvExt.size(), AppIdentity::ext.size()});
constexpr size_t kLongestEnding = std::max(files::kTempSuffixBytes, platform::kPartSuffix.size());

std::mutex g_heldMu;
std::set<fs::path> g_held;

// Marks that change the direction of the text or have no width: a name
// holding them reads as another name.
bool invisibleInName(char32_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E ||
           c == 0x200F || c == 0x061C || (c >= 0x200B && c <= 0x200D) || c == 0x2060 || c == 0xFEFF;
}

bool forbiddenInName(char32_t c) {
    return c < 0x20 || c == '<' || c == '>' || c == ':' || c == '"' || c == '/' || c == '\\' ||
           c == '|' || c == '?' || c == '*';
}

std::optional<fs::path> firstFree(const fs::path& folder, const std::string& name,
                                  std::string_view ext,
                                  const std::function<bool(const fs::path&)>& taken) {
    fs::path candidate = folder / files::pathOf(name + std::string(ext));
    for (int n = 2; n < kFreePathTries + 2; ++n) {
        if (!taken(candidate) && files::absent(candidate)) return candidate;
        candidate =
            folder / files::pathOf(name + " (" + std::to_string(n) + ")" + std::string(ext));
    }
    return std::nullopt;
}

// The names Windows keeps for devices, in any case, alone or before an
// extension ("nul.txt"): CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9
// (with the superscript digits ¹ ² ³ too). A file cannot be given one.
bool reservedOnWindows(const std::vector<char32_t>& name) {
    auto dot = std::find(name.begin(), name.end(), U'.');
    std::u32string base(name.begin(), dot);
    while (!base.empty() && base.back() == ' ') base.pop_back();
    for (auto& c : base)
        if (c >= 'a' && c <= 'z') c = c - 'a' + 'A';
    if (base == U"CON" || base == U"PRN" || base == U"AUX" || base == U"NUL") return true;
    if (base.size() != 4 || (base.substr(0, 3) != U"COM" && base.substr(0, 3) != U"LPT"))
        return false;
    char32_t d = base[3];
    return (d >= '1' && d <= '9') || d == U'\u00B9' || d == U'\u00B2' || d == U'\u00B3';
}

size_t utf8Bytes(char32_t c) {
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

}  // namespace

const size_t kMaxNameBytes = kFileNameBytes - kCounterBytes - kLongestExt - kLongestEnding;

std::string safeName(std::string_view name, std::string_view fallback) {
    // 1. Invisible marks go; runs of forbidden characters become one space.
    std::vector<char32_t> cps;
    for (size_t i = 0; i < name.size();) {
        utf8::Decoded d = utf8::decode(name, i);
        char32_t c = d.length ? d.cp : U'\uFFFD';  // a bad byte reads as U+FFFD
        i += d.length ? d.length : 1;
        if (invisibleInName(c)) continue;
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
    // 4. No trailing dots or spaces, and no leading dots: ".bashrc" would be hidden.
    while (!joined.empty() && (joined.back() == '.' || joined.back() == ' ')) joined.pop_back();
    auto first =
        std::find_if(joined.begin(), joined.end(), [](char32_t c) { return c != '.' && c != ' '; });
    joined.erase(joined.begin(), first);
    // A device name of Windows gets an underscore after it: "CON_", "nul_.txt".
    if (reservedOnWindows(joined)) {
        auto end = std::find(joined.begin(), joined.end(), U'.');
        while (end != joined.begin() && *(end - 1) == ' ') --end;
        joined.insert(end, U'_');
    }
    // 5. At most 60 code points, and as many whole ones as fit kMaxNameBytes.
    if (joined.size() > kMaxNameCodePoints) joined.resize(kMaxNameCodePoints);
    size_t bytes = 0;
    for (char32_t c : joined) bytes += utf8Bytes(c);
    while (bytes > kMaxNameBytes) {
        bytes -= utf8Bytes(joined.back());
        joined.pop_back();
    }
    if (joined.empty()) return std::string(fallback);
    std::string out;
    for (char32_t c : joined) utf8::encode(out, c);
    return out;
}

std::optional<fs::path> freePath(const fs::path& folder, const std::string& name,
                                 const std::string& ext) {
    return firstFree(folder, name, ext, [](const fs::path&) { return false; });
}

HeldName::HeldName(const fs::path& folder, const std::string& name, std::string_view ext) {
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
