// The program's whole contact with the desktop: the browser, the default
// handlers for addresses and files, the per-user folders and the message box.
// One implementation per desktop: platform_linux.cpp and platform_windows.cpp.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pravik::platform {

namespace fs = std::filesystem;

// The browser executable: PRAVIK_BROWSER, else Edge (on Windows) or the
// Chromium family.
// Empty when none is found. Searched again on every call.
std::string edgePath();

// Starts an application window onto the address with its own profile
// ("window" in the cache folder). Falls back to the default browser when asked.
bool openApp(const std::string& address, int width, int height, bool fallback);

// The argument list of an application window (without the executable).
std::vector<std::string> appArgs(const std::string& address, int width, int height);

void openBrowser(const std::string& address);
void openFile(const fs::path& path);
void selectInFolder(const fs::path& path);

fs::path documentsDir();
fs::path configDir();  // the configuration folder joined with the application id
fs::path localDir();   // the cache folder joined with the application id

void messageBox(const std::string& text);

bool runningAsRoot();

// Starts a program without a shell and without waiting; its output is dropped.
// `hidden`: the new process's window is not shown (on Windows; elsewhere no
// window belongs to a process). Returns the process id, or nothing when it
// could not be started.
std::optional<int> spawnDetached(const std::string& program, const std::vector<std::string>& args,
                                 bool hidden = false);

// Starts a program and waits at most `limit` for it. It runs in a process
// group of its own, with none of our descriptors, which is killed past the
// limit, when the program ends (what it left running goes too) and when
// this process ends: at its end, on SIGTERM, SIGINT or SIGHUP, and, through
// the parent-death signal of the group's keeper, on any other death.
// The result says whether it started, whether the limit ended it, and its
// exit status (-1 when it did not exit normally).
struct WaitResult {
    bool started = false;
    bool timedOut = false;
    int status = -1;
};
WaitResult runAndWait(const std::string& program, const std::vector<std::string>& args,
                      std::chrono::milliseconds limit);

// Kills the groups of the programs runAndWait is waiting for; for the ends
// of the process that skip the exit handlers (_exit). Async-signal-safe.
void endWaitedPrograms();

}  // namespace pravik::platform
