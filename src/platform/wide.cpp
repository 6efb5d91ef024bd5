/*
 * Converts text between UTF-8 and UTF-16 with the Windows conversion calls, each made twice: once
 * to measure, once to fill a buffer of that size. Environment values and system error messages
 * arrive as UTF-16 and leave through the same conversion. Nothing is kept between calls.
 */
#include "platform/wide.hpp"

#include <windows.h>

namespace pravik::platform {

std::wstring widen(std::string_view utf8) {
    // The system call treats a length of zero as an error, so empty text ends here. The length
    // passed below is explicit, so n counts no terminator.
    if (utf8.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string narrow(std::wstring_view utf16) {
    if (utf16.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr,
                                0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

std::string envText(const wchar_t* name) {
    DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
    if (n == 0) return {};
    // The measuring call counts the terminator, the filling call does not: for "abc" n is 4, then
    // 3, and the resize drops the extra character.
    std::wstring v(n, L'\0');
    n = GetEnvironmentVariableW(name, v.data(), n);
    v.resize(n);
    return narrow(v);
}

std::string systemMessage(unsigned long code) {
    // The errors a log line most often names read as they do on every other
    // system, so that one reading of the log serves all.
    switch (code) {
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return "file exists";
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            return "permission denied";
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return "no such file or directory";
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return "no space left on device";
        case ERROR_DIRECTORY:
            return "not a directory";
        default:
            break;
    }
    wchar_t* buf = nullptr;
    // No arguments are passed, so markers such as %1 stay as they stand. The system allocates the
    // buffer; LocalFree releases it once narrow has made its copy.
    DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
        reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
    std::string text = n && buf ? narrow(std::wstring_view(buf, n)) : std::string();
    if (buf) LocalFree(buf);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.'))
        text.pop_back();
    // A code without a message, say 1234, becomes "error 1234", so text[0] below always exists.
    if (text.empty()) text = "error " + std::to_string(code);
    if (text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

}  // namespace pravik::platform
