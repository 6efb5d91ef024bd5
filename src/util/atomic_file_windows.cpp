// Whole files on Windows. Paths go to the system as UTF-16. A write goes to
// a new temporary file beside the target, FlushFileBuffers puts its bytes on
// the disk, and MoveFileExW with write-through gives it the name (replacing
// the old file, or failing when one is there for the user's files). The
// folder needs no flush of its own: write-through returns once the rename is
// on the disk. Files are read with every share mode, so that a reader never
// stops a replacement.
#include <windows.h>

#include "platform/wide.hpp"
#include "util/atomic_file.hpp"
#include "util/random.hpp"

namespace pravik::files {

namespace {

constexpr int kTempTries = 8;
constexpr int kRenameTries = 50;  // 10 ms apart
using detail::kTempEnd;
using detail::kTempHexDigits;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::string utf8(const fs::path& p) {
    return platform::narrow(p.native());
}

// Shaped like the POSIX side's: "open C:\x\prefs.json.<hex>.tmp: access is denied".
std::unexpected<Error> failed(std::string_view op, std::string_view subject, DWORD err) {
    return std::unexpected(Error{Fault::SaveFailed, std::string(op) + " " + std::string(subject) +
                                                        ": " + platform::systemMessage(err)});
}

struct Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    ~Handle() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    bool ok() const { return h != INVALID_HANDLE_VALUE; }
    // Closes now; false (with the error in GetLastError) when closing fails.
    bool close() {
        HANDLE was = h;
        h = INVALID_HANDLE_VALUE;
        return CloseHandle(was) != 0;
    }
};

std::expected<void, Error> writeAll(HANDLE h, std::string_view bytes, const fs::path& path) {
    size_t off = 0;
    while (off < bytes.size()) {
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - off, 1u << 30));
        DWORD n = 0;
        if (!WriteFile(h, bytes.data() + off, chunk, &n, nullptr))
            return failed("write", utf8(path), GetLastError());
        off += n;
    }
    return {};
}

std::expected<void, Error> syncAndClose(Handle& f, const fs::path& path) {
    if (!FlushFileBuffers(f.h)) {
        DWORD e = GetLastError();
        f.close();
        return failed("sync", utf8(path), e);
    }
    if (!f.close()) return failed("close", utf8(path), GetLastError());
    return {};
}

std::expected<void, Error> rename(const fs::path& from, const fs::path& to, Existing existing) {
    DWORD flags =
        MOVEFILE_WRITE_THROUGH | (existing == Existing::Replace ? MOVEFILE_REPLACE_EXISTING : 0);
    // A replacement at the same moment as another, or while a scanner or the
    // indexer has the file open, is refused for a moment: try again briefly.
    DWORD e = 0;
    for (int i = 0; i < kRenameTries; ++i) {
        if (MoveFileExW(from.c_str(), to.c_str(), flags)) return {};
        e = GetLastError();
        if (e != ERROR_ACCESS_DENIED && e != ERROR_SHARING_VIOLATION) break;
        DWORD a = GetFileAttributesW(to.c_str());
        if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) break;
        Sleep(10);
    }
    std::string subject = utf8(from) + " " + utf8(to);
    // The system says "access denied" for a folder in the way; say what it is.
    DWORD a = GetFileAttributesW(to.c_str());
    if (e == ERROR_ACCESS_DENIED && a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY))
        return std::unexpected(Error{Fault::SaveFailed, "rename " + subject + ": is a directory"});
    return failed("rename", subject, e);
}

std::expected<std::pair<HANDLE, fs::path>, Error> createTemp(const fs::path& path) {
    for (int i = 0;; ++i) {
        fs::path tmp = path;
        tmp += platform::widen("." + randomHex(kTempHexDigits / 2) + std::string(kTempEnd));
        HANDLE h = CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) return std::pair{h, tmp};
        DWORD e = GetLastError();
        if ((e != ERROR_FILE_EXISTS && e != ERROR_ALREADY_EXISTS) || i + 1 == kTempTries)
            return failed("open", utf8(tmp), e);
    }
}

}  // namespace

std::expected<void, Error> makeDirs(const fs::path& dir) {
    if (dir.empty()) return {};
    DWORD a = GetFileAttributesW(dir.c_str());
    if (a != INVALID_FILE_ATTRIBUTES) {
        if (a & FILE_ATTRIBUTE_DIRECTORY) return {};
        return failed("mkdir", utf8(dir), ERROR_DIRECTORY);
    }
    if (dir.parent_path() != dir)
        if (auto r = makeDirs(dir.parent_path()); !r) return r;
    if (!CreateDirectoryW(dir.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return failed("mkdir", utf8(dir), GetLastError());
    return {};
}

bool absent(const fs::path& path) {
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
    DWORD e = GetLastError();
    if (e == ERROR_FILE_NOT_FOUND) return true;
    if (e != ERROR_PATH_NOT_FOUND) return false;
    // A folder on the way is missing, or is a file: only the first is absence
    // (as POSIX tells "no such file" from "not a directory").
    for (fs::path p = path.parent_path(); !p.empty() && p != p.parent_path(); p = p.parent_path()) {
        DWORD a = GetFileAttributesW(p.c_str());
        if (a != INVALID_FILE_ATTRIBUTES) return (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }
    return true;
}

namespace {
// The volume and file index stand for the device and inode; the write time
// (100 ns steps) for both times, since Windows keeps no change time here.
FileId idOf(const BY_HANDLE_FILE_INFORMATION& info) {
    auto whole = [](DWORD hi, DWORD lo) {
        return (static_cast<unsigned long long>(hi) << 32) | lo;
    };
    long long written = static_cast<long long>(
        whole(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime));
    return FileId{info.dwVolumeSerialNumber, whole(info.nFileIndexHigh, info.nFileIndexLow),
                  whole(info.nFileSizeHigh, info.nFileSizeLow), written * 100, written * 100};
}
}  // namespace

std::optional<FileId> fileId(const fs::path& path, bool* missing) {
    Handle f{CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
    if (!f.ok()) {
        if (missing) {
            DWORD e = GetLastError();
            *missing = e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND;
        }
        return std::nullopt;
    }
    if (missing) *missing = false;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(f.h, &info)) return std::nullopt;
    return idOf(info);
}

bool appendFile(const fs::path& path, std::string& out, size_t spare, FileId* id) {
    Handle f{CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (!f.ok()) return false;
    LARGE_INTEGER size{};
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(f.h, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !GetFileSizeEx(f.h, &size))
        return false;
    if (id) *id = idOf(info);
    size_t at = out.size();
    bool ok = true;
    // Room for the file as it is now and one byte more, so one read finds its
    // end; a file that grew meanwhile is read on in steps.
    size_t want = static_cast<size_t>(size.QuadPart) + 1;
    for (bool more = true; more && ok; want = 65536) {
        size_t have = out.size();
        out.reserve(have + want + spare);
        out.resize_and_overwrite(have + want, [&](char* p, size_t n) {
            size_t got = have;
            while (got < n) {
                DWORD chunk = static_cast<DWORD>(std::min<size_t>(n - got, 1u << 30));
                DWORD r = 0;
                if (!ReadFile(f.h, p + got, chunk, &r, nullptr)) {
                    ok = false;
                    more = false;
                    break;
                }
                if (r == 0) {
                    more = false;
                    break;
                }
                got += r;
            }
            return got;
        });
    }
    if (!ok) out.resize(at);
    return ok;
}

std::expected<void, Error> writeFileAtomic(const fs::path& path, std::string_view bytes,
                                           const std::function<bool()>& commit, Existing existing) {
    if (auto r = makeDirs(path.parent_path()); !r) return r;
    auto temp = createTemp(path);
    if (!temp) return std::unexpected(std::move(temp.error()));
    Handle f{temp->first};
    fs::path tmp = temp->second;
    auto done = [&]() -> std::expected<void, Error> {
        if (auto r = writeAll(f.h, bytes, tmp); !r) return r;
        if (auto r = syncAndClose(f, tmp); !r) return r;
        if (commit && !commit()) return fail(Fault::NotCommitted);
        return rename(tmp, path, existing);
    }();
    if (!done) {
        if (f.ok()) f.close();
        DeleteFileW(tmp.c_str());
    }
    return done;
}

std::expected<void, Error> moveIntoPlace(const fs::path& from, const fs::path& to,
                                         Existing existing) {
    auto done = [&]() -> std::expected<void, Error> {
        // The file itself, never what a link there points to.
        Handle f{CreateFileW(from.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                             OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr)};
        if (!f.ok()) return failed("open", utf8(from), GetLastError());
        if (auto r = syncAndClose(f, from); !r) return r;
        return rename(from, to, existing);
    }();
    if (!done) DeleteFileW(from.c_str());
    return done;
}

void removeFileOrLink(const fs::path& path) {
    // DeleteFileW removes a link itself, never its target, and never a folder.
    DeleteFileW(path.c_str());
}

bool createNew(const fs::path& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
}

std::optional<std::uintmax_t> regularFileSize(const fs::path& path) {
    WIN32_FILE_ATTRIBUTE_DATA d{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &d)) return std::nullopt;
    if (d.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
        return std::nullopt;
    return (static_cast<std::uintmax_t>(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
}

void holdFolder(const fs::path& dir, const std::function<void()>& alone) {
    // Each copy holds a handle on the folder with write access (to add
    // files), which shares everything. A handle that refuses to share write
    // access opens only when no copy holds one; it lets this copy list the
    // folder and remove files from it meanwhile. The handle kept afterwards
    // is closed by the system when the process ends. Write access rather
    // than delete access: a listing of the folder (Wine's) may refuse to
    // share delete access, and would fail while any copy runs.
    auto open = [&](DWORD access, DWORD share) {
        return CreateFileW(dir.c_str(), access, share, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    };
    HANDLE only = open(FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_DELETE);
    if (only != INVALID_HANDLE_VALUE) {
        alone();
        CloseHandle(only);
    }
    (void)open(FILE_LIST_DIRECTORY | FILE_ADD_FILE, kShareAll);
}

}  // namespace pravik::files
