#include "util/atomic_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "util/random.hpp"
#include "util/text.hpp"

namespace pravik::files {

namespace {

constexpr int kTempTries = 8;  // fresh names after a clash with a file already there
using detail::kTempEnd;
using detail::kTempHexDigits;

// Shaped like the system's own message: "open /x/prefs.json.<hex>.tmp: permission denied".
// Callers read errno first: building the subject text may change it.
std::unexpected<Error> failed(std::string_view op, std::string_view subject, int err) {
    return std::unexpected(systemError(std::string(op) + " " + std::string(subject), err));
}

std::expected<void, Error> writeAll(int fd, std::string_view bytes, const fs::path& path) {
    size_t off = 0;
    while (off < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
        if (n < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            return failed("write", path.string(), e);
        }
        off += static_cast<size_t>(n);
    }
    return {};
}

// Flushes the descriptor's file to disk and closes it, whatever happens.
std::expected<void, Error> syncAndClose(int fd, const fs::path& path) {
    if (::fsync(fd) != 0) {
        int e = errno;
        ::close(fd);
        return failed("sync", path.string(), e);
    }
    if (::close(fd) != 0) {
        int e = errno;
        return failed("close", path.string(), e);
    }
    return {};
}

// A rename that fails with EEXIST when anything has the name `to`. A file
// system without the flag gets a hard link and an unlink, which fail the
// same way; one without hard links a look and a plain rename.
int renameKeeping(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP) return -1;
    struct stat st;
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from.c_str(), to.c_str());
}

// The rename reaches the disk only when the folder does. A folder that
// cannot be flushed does not undo a rename that has happened.
std::expected<void, Error> renameAndSyncFolder(const fs::path& from, const fs::path& to,
                                               Existing existing) {
    int rc =
        existing == Existing::Keep ? renameKeeping(from, to) : ::rename(from.c_str(), to.c_str());
    if (rc != 0) {
        int e = errno;
        return failed("rename", from.string() + " " + to.string(), e);
    }
    int dfd = ::open(to.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return {};
}

// A new file of this write's own, opened for writing; never an existing file
// or a link.
std::expected<std::pair<int, fs::path>, Error> createTemp(const fs::path& path) {
    for (int i = 0;; ++i) {
        fs::path tmp = path;
        tmp += "." + randomHex(kTempHexDigits / 2) + std::string(kTempEnd);
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) return std::pair{fd, tmp};
        int e = errno;
        if (e != EEXIST || i + 1 == kTempTries) return failed("open", tmp.string(), e);
    }
}

void removeQuietly(const fs::path& p) {
    ::unlink(p.c_str());
}

}  // namespace

std::expected<void, Error> makeDirs(const fs::path& dir) {
    if (dir.empty()) return {};
    struct stat st;
    if (stat(dir.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return {};
        return failed("mkdir", dir.string(), ENOTDIR);
    }
    if (auto r = makeDirs(dir.parent_path()); !r) return r;
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
        int e = errno;
        return failed("mkdir", dir.string(), e);
    }
    return {};
}

bool absent(const fs::path& path) {
    struct stat st;
    return lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

namespace {
FileId idOf(const struct stat& st) {
    auto ns = [](const struct timespec& t) {
        return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
    };
    return FileId{static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino),
                  static_cast<unsigned long long>(st.st_size), ns(st.st_mtim), ns(st.st_ctim)};
}
}  // namespace

std::optional<FileId> fileId(const fs::path& path, bool* missing) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        if (missing) *missing = errno == ENOENT;
        return std::nullopt;
    }
    if (missing) *missing = false;
    return idOf(st);
}

bool appendFile(const fs::path& path, std::string& out, size_t spare, FileId* id) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    size_t at = out.size();
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok && id) *id = idOf(st);
    // Room for the file as it is now and one byte more, so one read finds its
    // end; a file that grew meanwhile is read on in steps.
    size_t want = ok ? static_cast<size_t>(st.st_size) + 1 : 0;
    for (bool more = ok; more && ok; want = 65536) {
        size_t have = out.size();
        out.reserve(have + want + spare);
        out.resize_and_overwrite(have + want, [&](char* p, size_t n) {
            size_t got = have;
            while (got < n) {
                ssize_t r = ::read(fd, p + got, n - got);
                if (r < 0 && errno == EINTR) continue;
                if (r <= 0) {
                    ok = r == 0;
                    more = false;
                    break;
                }
                got += static_cast<size_t>(r);
            }
            return got;
        });
    }
    ::close(fd);
    if (!ok) out.resize(at);
    return ok;
}

std::expected<void, Error> writeFileAtomic(const fs::path& path, std::string_view bytes,
                                           const std::function<bool()>& commit, Existing existing) {
    if (auto r = makeDirs(path.parent_path()); !r) return r;
    auto temp = createTemp(path);
    if (!temp) return std::unexpected(std::move(temp.error()));
    auto [fd, tmp] = std::move(*temp);
    auto done = [&]() -> std::expected<void, Error> {
        if (auto r = writeAll(fd, bytes, tmp); !r) {
            ::close(fd);
            return r;
        }
        if (auto r = syncAndClose(fd, tmp); !r) return r;
        if (commit && !commit()) return fail(Fault::NotCommitted);
        return renameAndSyncFolder(tmp, path, existing);
    }();
    if (!done) removeQuietly(tmp);
    return done;
}

std::expected<void, Error> moveIntoPlace(const fs::path& from, const fs::path& to,
                                         Existing existing) {
    auto done = [&]() -> std::expected<void, Error> {
        int fd = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            int e = errno;
            return failed("open", from.string(), e);
        }
        if (auto r = syncAndClose(fd, from); !r) return r;
        return renameAndSyncFolder(from, to, existing);
    }();
    if (!done) removeQuietly(from);
    return done;
}

void removeFileOrLink(const fs::path& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
        ::unlink(path.c_str());
}

bool createNew(const fs::path& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

std::optional<std::uintmax_t> regularFileSize(const fs::path& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<std::uintmax_t>(st.st_size);
}

void holdFolder(const fs::path& dir, const std::function<void()>& alone) {
    // The descriptor stays open, with its lock, for the life of the process.
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) alone();
    while (::flock(fd, LOCK_SH) != 0 && errno == EINTR) {
    }
}

}  // namespace pravik::files
