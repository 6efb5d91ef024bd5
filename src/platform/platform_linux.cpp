// The desktop operations on Linux: Chromium-family browsers, xdg-open, the
// XDG folders and zenity/kdialog for the one message box.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "app/identity.hpp"
#include "platform/platform.hpp"

namespace pravik::platform {

namespace {

// An unset variable and an empty one both come back as empty text, so callers need only one test.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// The file type is checked as well because folders usually carry the execute permission too. With
// the error code, a path that cannot be examined counts as not executable instead of throwing.
bool isExecutable(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec) && access(p.c_str(), X_OK) == 0;
}

// The first executable of that name on PATH, or empty.
std::string onPath(const std::string& name) {
    std::string path = env("PATH");
    size_t start = 0;
    // For "/a:/b" (5 characters) the first pass takes 0 to 2 and sets start to 3; the second finds
    // no colon, takes 3 to 5 and sets start to 6, which ends the loop.
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        std::string dir = path.substr(start, end - start);
        // An empty entry, as in "/a::/b", is skipped, so the current folder is not searched
        // through it.
        if (!dir.empty()) {
            fs::path candidate = fs::path(dir) / name;
            if (isExecutable(candidate)) return candidate.string();
        }
        start = end + 1;
    }
    return {};
}

fs::path homeDir() {
    std::string home = env("HOME");
    return home.empty() ? fs::temp_directory_path() : fs::path(home);
}

// A relative value in the variable is ignored. The fallback name is joined only to a home folder;
// without HOME the result is the temporary folder itself.
fs::path xdgDir(const char* var, const char* fallback) {
    std::string v = env(var);
    if (!v.empty() && fs::path(v).is_absolute()) return v;
    std::string home = env("HOME");
    if (!home.empty()) return fs::path(home) / fallback;
    return fs::temp_directory_path();
}

// Reads XDG_DOCUMENTS_DIR from user-dirs.dirs: a line like
// XDG_DOCUMENTS_DIR="$HOME/Documents".
std::optional<fs::path> userDirsDocuments() {
    fs::path file = xdgDir("XDG_CONFIG_HOME", ".config") / "user-dirs.dirs";
    std::ifstream in(file);
    if (!in) return std::nullopt;
    std::string line;
    while (std::getline(in, line)) {
        const std::string key = "XDG_DOCUMENTS_DIR=";
        // The key must start the line, so a line commented out with # does not match. The first
        // match decides: every path below it returns, and later lines are not read.
        if (line.rfind(key, 0) != 0) continue;
        std::string v = line.substr(key.size());
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        // With HOME=/home/a, "$HOME/Documents" loses its first 5 characters and becomes
        // /home/a/Documents. No other variable is expanded; such a value is not absolute and is
        // rejected next.
        if (v.rfind("$HOME", 0) == 0) v = homeDir().string() + v.substr(5);
        if (v.empty() || !fs::path(v).is_absolute()) return std::nullopt;
        // A documents folder equal to home itself means "not set".
        if (fs::path(v) == homeDir()) return std::nullopt;
        // The folder is not checked for existence; that is left to the callers of documentsDir.
        return fs::path(v);
    }
    return std::nullopt;
}

bool haveDisplay() {
    return !env("DISPLAY").empty() || !env("WAYLAND_DISPLAY").empty();
}

}  // namespace

bool runningAsRoot() {
    return geteuid() == 0;
}

std::string edgePath() {
    std::string set = env("PRAVIK_BROWSER");
    // The setting may be a full path or a bare name to look up on PATH. When neither gives an
    // executable, the search goes on with the list below instead of failing.
    if (!set.empty()) {
        if (isExecutable(set)) return set;
        std::string found = onPath(set);
        if (!found.empty()) return found;
    }
    // The order is the preference: the first name found on PATH wins, even when several are
    // installed.
    for (const char* name : {"microsoft-edge", "microsoft-edge-stable", "google-chrome",
                             "google-chrome-stable", "chromium", "chromium-browser"}) {
        std::string found = onPath(name);
        if (!found.empty()) return found;
    }
    return {};
}

std::vector<std::string> appArgs(const std::string& address, int width, int height) {
    std::vector<std::string> args = {
        "--app=" + address,
        "--user-data-dir=" + (localDir() / "window").string(),
        "--no-first-run",
        "--no-default-browser-check",
        "--disable-features=Translate",
        "--autoplay-policy=no-user-gesture-required",
        "--window-size=" + std::to_string(width) + "," + std::to_string(height),
    };
    // Chromium refuses to start as root without it; ordinary users keep the sandbox.
    if (runningAsRoot()) args.push_back("--no-sandbox");
    return args;
}

bool openApp(const std::string& address, int width, int height, bool fallback) {
    std::string browser = edgePath();
    // True means only that the browser process was started. The result stays false when the
    // address goes to the default browser instead, so a caller cannot tell from it whether that
    // happened.
    if (!browser.empty() && spawnDetached(browser, appArgs(address, width, height))) return true;
    if (fallback) openBrowser(address);
    return false;
}

void openBrowser(const std::string& address) {
    // The address travels as one argument and no shell reads it, so characters such as & and ?
    // need no quoting.
    spawnDetached("xdg-open", {address});
}

void openFile(const fs::path& path) {
    spawnDetached("xdg-open", {path.string()});
}

void selectInFolder(const fs::path& path) {
    // Few Linux file managers can select a file; opening its folder is the portable form.
    spawnDetached("xdg-open", {path.parent_path().string()});
}

fs::path documentsDir() {
    if (auto d = userDirsDocuments()) return *d;
    return homeDir() / "Documents";
}

fs::path configDir() {
    return xdgDir("XDG_CONFIG_HOME", ".config") / std::string(AppIdentity::appID);
}

fs::path localDir() {
    return xdgDir("XDG_CACHE_HOME", ".cache") / std::string(AppIdentity::appID);
}

void messageBox(const std::string& text) {
    // Written first, so that the text gets out even without a display or a dialog tool.
    std::cerr << text << std::endl;
    if (!haveDisplay()) return;
    std::string title(AppIdentity::appTitle);
    for (const char* tool : {"zenity", "kdialog"}) {
        std::string path = onPath(tool);
        if (path.empty()) continue;
        std::vector<std::string> args;
        // The two tools take different options; --no-markup makes zenity show & and < as plain
        // characters.
        if (std::string(tool) == "zenity")
            args = {"--info", "--title=" + title, "--text=" + text, "--no-markup"};
        else
            args = {"--title", title, "--msgbox", text};
        // Blocks the caller until the dialog is closed, or for 24 hours at most.
        auto r = runAndWait(path, args, std::chrono::hours(24));
        // A tool that started ends the search whatever its exit status, so the user does not get a
        // second dialog; only one that could not start leads on to the next.
        if (r.started) return;
    }
}

}  // namespace pravik::platform
