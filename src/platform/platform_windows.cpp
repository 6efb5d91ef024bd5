// The desktop operations on Windows: Edge in application mode (else another
// browser of the Chromium family, else the default browser), the shell's
// handlers through rundll32 (url.dll for addresses, shell32 for files) and
// explorer, the known folders and MessageBoxW.
// The three system functions are bound by name on their first use.
#include <windows.h>

#include <cstdio>

#include "app/identity.hpp"
#include "platform/platform.hpp"
#include "platform/wide.hpp"

namespace pravik::platform {

namespace {

bool isFile(const fs::path& p) {
    DWORD a = GetFileAttributesW(p.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

fs::path pathOf(const std::string& utf8) {
    return fs::path(widen(utf8));
}

std::string textOf(const fs::path& p) {
    return narrow(p.native());
}

// A folder of the system: GetWindowsDirectoryW or GetSystemDirectoryW.
fs::path systemFolder(UINT (*get)(LPWSTR, UINT)) {
    wchar_t buf[MAX_PATH + 1];
    UINT n = get(buf, MAX_PATH + 1);
    if (n == 0 || n > MAX_PATH) return fs::path(L"C:\\Windows");
    return fs::path(std::wstring(buf, n));
}

// A function of a system DLL, bound on first use; null when missing.
template <typename F>
F bound(const wchar_t* dll, const char* name) {
    HMODULE m = LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!m) return nullptr;
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

using MessageBoxWFn = int(WINAPI*)(HWND, LPCWSTR, LPCWSTR, UINT);
using SHGetKnownFolderPathFn = HRESULT(WINAPI*)(REFGUID, DWORD, HANDLE, PWSTR*);
using CoTaskMemFreeFn = void(WINAPI*)(LPVOID);

// {FDD39AD0-238F-46AF-ADB4-6C85480369C7}: the known folder Documents.
constexpr GUID kDocuments = {
    0xFDD39AD0, 0x238F, 0x46AF, {0xAD, 0xB4, 0x6C, 0x85, 0x48, 0x03, 0x69, 0xC7}};

fs::path tempDir() {
    wchar_t buf[MAX_PATH + 2];
    DWORD n = GetTempPathW(MAX_PATH + 2, buf);
    if (n == 0 || n > MAX_PATH + 1) return fs::path(L"C:\\Windows\\Temp");
    return fs::path(std::wstring(buf, n));
}

// A per-user folder from its environment setting, else the temporary folder.
fs::path userFolder(const wchar_t* var) {
    std::string v = envText(var);
    fs::path p = pathOf(v);
    if (v.empty() || !p.is_absolute()) return tempDir();
    return p;
}

fs::path homeDir() {
    std::string home = envText(L"USERPROFILE");
    return home.empty() ? tempDir() : pathOf(home);
}

}  // namespace

bool runningAsRoot() {
    return false;  // the browser's sandbox is never turned off on Windows
}

std::string edgePath() {
    std::string set = envText(L"PRAVIK_BROWSER");
    if (!set.empty() && isFile(pathOf(set))) return set;
    // Edge first, in each of its places; then Chrome and Chromium in theirs.
    const wchar_t* kBrowsers[][3] = {
        {L"Microsoft", L"Edge", L"msedge.exe"},
        {L"Google", L"Chrome", L"chrome.exe"},
        {L"Chromium", nullptr, L"chrome.exe"},
    };
    for (const auto& b : kBrowsers) {
        for (const wchar_t* var : {L"ProgramFiles(x86)", L"ProgramFiles", L"LocalAppData"}) {
            std::string base = envText(var);
            if (base.empty()) continue;
            fs::path p = pathOf(base) / b[0];
            if (b[1]) p /= b[1];
            p = p / L"Application" / b[2];
            if (isFile(p)) return textOf(p);
        }
    }
    return {};
}

std::vector<std::string> appArgs(const std::string& address, int width, int height) {
    return {
        "--app=" + address,
        "--user-data-dir=" + textOf(localDir() / L"window"),
        "--no-first-run",
        "--no-default-browser-check",
        "--disable-features=Translate",
        "--autoplay-policy=no-user-gesture-required",
        "--window-size=" + std::to_string(width) + "," + std::to_string(height),
    };
}

bool openApp(const std::string& address, int width, int height, bool fallback) {
    std::string browser = edgePath();
    if (!browser.empty() && spawnDetached(browser, appArgs(address, width, height))) return true;
    if (fallback) openBrowser(address);
    return false;
}

void openBrowser(const std::string& address) {
    spawnDetached(textOf(systemFolder(GetSystemDirectoryW) / L"rundll32.exe"),
                  {"url.dll,FileProtocolHandler", address}, true);
}

void openFile(const fs::path& path) {
    // Not url.dll's FileProtocolHandler, which exists only in the ANSI code
    // page and so loses a Hebrew file name on a system set to another
    // language; the shell's own handler takes the name whole, in UTF-16.
    spawnDetached(textOf(systemFolder(GetSystemDirectoryW) / L"rundll32.exe"),
                  {"shell32.dll,ShellExec_RunDLL", textOf(path)}, true);
}

void selectInFolder(const fs::path& path) {
    spawnDetached(textOf(systemFolder(GetWindowsDirectoryW) / L"explorer.exe"),
                  {"/select,", textOf(path)});
}

fs::path documentsDir() {
    static auto getPath = bound<SHGetKnownFolderPathFn>(L"shell32.dll", "SHGetKnownFolderPath");
    static auto release = bound<CoTaskMemFreeFn>(L"ole32.dll", "CoTaskMemFree");
    PWSTR found = nullptr;
    if (getPath && getPath(kDocuments, 0, nullptr, &found) == S_OK && found) {
        fs::path p(found);
        if (release) release(found);
        return p;
    }
    if (found && release) release(found);
    return homeDir() / L"Documents";
}

fs::path configDir() {
    return userFolder(L"APPDATA") / widen(AppIdentity::appID);
}

fs::path localDir() {
    return userFolder(L"LOCALAPPDATA") / widen(AppIdentity::appID);
}

void messageBox(const std::string& text) {
    // Also on standard error, when the program was given one (a test, a console).
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    static auto show = bound<MessageBoxWFn>(L"user32.dll", "MessageBoxW");
    if (!show) return;
    // A text holding a zero character cannot be passed whole: it is passed as none.
    bool whole = text.find('\0') == std::string::npos;
    std::wstring body = widen(text);
    std::wstring caption = widen(AppIdentity::appTitle);
    // MB_OK | MB_ICONINFORMATION | MB_RIGHT | MB_RTLREADING
    show(nullptr, whole ? body.c_str() : nullptr, caption.c_str(), 0x00180040);
}

}  // namespace pravik::platform
