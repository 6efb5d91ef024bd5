// Starting programs, never through a shell and with none of our descriptors.
// Windows and links are started with posix_spawn and left to live on. A
// program we wait for (the PDF browser, the message box) runs under a keeper
// process in a process group of its own, which ends with the program on every
// way out: the program kills the group at its end and on SIGTERM, SIGINT and
// SIGHUP, and the keeper kills it when the program dies in any other way
// (SIGKILL included), told by the kernel's parent-death signal.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/platform.hpp"

extern char** environ;

namespace pravik::platform {

namespace {

std::vector<char*> argvOf(std::vector<std::string>& store) {
    std::vector<char*> argv;
    for (auto& a : store) argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

std::vector<std::string> argvStore(const std::string& program,
                                   const std::vector<std::string>& args) {
    std::vector<std::string> store;
    store.reserve(args.size() + 1);
    store.push_back(program);
    store.insert(store.end(), args.begin(), args.end());
    return store;
}

std::optional<pid_t> spawn(const std::string& program, const std::vector<std::string>& args) {
    auto store = argvStore(program, args);
    auto argv = argvOf(store);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Nothing else of ours goes with it: an inherited connection would stay
    // open for as long as the browser lives.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    int rc = posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return std::nullopt;
    return pid;
}

// --- The groups of the programs we wait for -------------------------------

// Their ids (each group's id is its keeper's pid), read by the signal
// handlers: lock-free atomics only.
constexpr int kGroupSlots = 64;
std::atomic<pid_t> g_groups[kGroupSlots];
static_assert(std::atomic<pid_t>::is_always_lock_free);

struct sigaction g_earlier[NSIG];
constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

void killGroups() {
    for (auto& g : g_groups) {
        pid_t id = g.load();
        if (id > 0) ::kill(-id, SIGKILL);
    }
}

// Ends the groups, then does what the signal did before: ends the program
// with it, or calls the handler that was there.
void onEndSignal(int sig, siginfo_t* info, void* context) {
    int saved = errno;
    killGroups();
    const struct sigaction& was = g_earlier[sig];
    if (was.sa_flags & SA_SIGINFO) {
        if (was.sa_sigaction) was.sa_sigaction(sig, info, context);
    } else if (was.sa_handler == SIG_DFL) {
        // The signal is blocked inside its handler: it arrives, with its
        // default action, as soon as the handler returns.
        ::sigaction(sig, &was, nullptr);
        ::raise(sig);
    } else if (was.sa_handler != SIG_IGN && was.sa_handler) {
        was.sa_handler(sig);
    }
    errno = saved;
}

void installEnds() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int sig : kEndSignals) {
            struct sigaction sa {};
            sa.sa_sigaction = onEndSignal;
            sa.sa_flags = SA_SIGINFO | SA_RESTART;
            sigemptyset(&sa.sa_mask);
            ::sigaction(sig, &sa, &g_earlier[sig]);
        }
        std::atexit(killGroups);
    });
}

int holdGroup(pid_t id) {
    for (int i = 0; i < kGroupSlots; ++i) {
        pid_t none = 0;
        if (g_groups[i].compare_exchange_strong(none, id)) return i;
    }
    return -1;  // all slots taken: the keeper's parent-death signal still ends it
}

void releaseGroup(int slot) {
    if (slot >= 0) g_groups[slot].store(0);
}

// The path execve needs: `program` itself when it names a path, else the
// first executable of that name on PATH; empty when there is none.
std::string resolve(const std::string& program) {
    if (program.find('/') != std::string::npos) return program;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

void closeFrom(int first) {
    if (::close_range(static_cast<unsigned>(first), ~0U, 0) == 0) return;
    for (int fd = first; fd < 65536; ++fd) ::close(fd);
}

void writeErrno(int fd, int err) {
    while (::write(fd, &err, sizeof err) < 0 && errno == EINTR) {
    }
}

// The keeper: the forked child of a threaded program, so until it ends it
// makes system calls only (nothing that allocates or locks). It leads the
// group, starts the program in it and waits. Its parent-death signal is
// SIGTERM, taken here in sigwaitinfo: the program has gone, so the whole
// group, the keeper included, is killed. When the program it started ends,
// the keeper ends with that program's status; the parent kills what is left
// of the group before reaping the keeper.
// `report` (close-on-exec) gets the errno of a failed start; it reaches
// end-of-file once the started program runs.
[[noreturn]] void keeper(const char* exe, char* const* argv, int devnull, int report,
                         pid_t parent) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(127);  // the program died before the line above

    // Descriptors: /dev/null for 0 to 2, the report pipe at 3, nothing else.
    int null = ::fcntl(devnull, F_DUPFD_CLOEXEC, 10);
    int rep = ::fcntl(report, F_DUPFD_CLOEXEC, 10);
    if (null < 0 || rep < 0) ::_exit(127);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::dup3(rep, 3, O_CLOEXEC);
    closeFrom(4);

    // SIGCHLD must not be ignored, or the program's end would never arrive.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    ::sigaction(SIGCHLD, &dfl, nullptr);

    pid_t self = ::getpid();
    pid_t child = ::fork();
    if (child == 0) {
        // The program: our signals' default actions, nothing blocked, and
        // killed should the keeper die.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != self) ::_exit(127);
        for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &dfl, nullptr);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(exe, argv, environ);
        writeErrno(3, errno);
        ::_exit(127);
    }
    if (child < 0) {
        writeErrno(3, errno);
        ::_exit(127);
    }
    ::close(3);

    // Every signal is blocked (the parent blocked them before the fork).
    sigset_t wanted;
    sigemptyset(&wanted);
    sigaddset(&wanted, SIGCHLD);
    for (int sig : kEndSignals) sigaddset(&wanted, sig);
    for (;;) {
        siginfo_t si;
        int sig = ::sigwaitinfo(&wanted, &si);
        if (sig < 0) continue;
        if (sig != SIGCHLD) {
            ::kill(0, SIGKILL);  // the group, the keeper with it
            ::_exit(127);
        }
        int st = 0;
        if (::waitpid(child, &st, WNOHANG) != child) continue;
        if (WIFEXITED(st)) ::_exit(WEXITSTATUS(st));
        ::kill(self, SIGKILL);  // a program killed by a signal: the keeper's status says so too
        ::_exit(127);
    }
}

// Waits without reaping, so the keeper's pid (the group's id) cannot be
// reused while the group is killed.
bool keeperEnded(pid_t pid) {
    siginfo_t si{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &si, WEXITED | WNOHANG | WNOWAIT) != 0)
        return errno != EINTR;
    return si.si_pid == pid;
}

int reap(pid_t pid) {
    int st = 0;
    while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    return st;
}

}  // namespace

void endWaitedPrograms() {
    killGroups();
}

std::optional<int> spawnDetached(const std::string& program, const std::vector<std::string>& args,
                                 bool) {
    auto pid = spawn(program, args);
    if (!pid) return std::nullopt;
    // Reap the child whenever it ends, so no zombie stays behind.
    std::thread([p = *pid] {
        int st = 0;
        while (waitpid(p, &st, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return *pid;
}

WaitResult runAndWait(const std::string& program, const std::vector<std::string>& args,
                      std::chrono::milliseconds limit) {
    WaitResult r;
    std::string exe = resolve(program);
    if (exe.empty()) return r;
    // Everything the keeper needs is made before the fork.
    auto store = argvStore(program, args);
    auto argv = argvOf(store);
    int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devnull < 0) return r;
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        ::close(devnull);
        return r;
    }
    installEnds();

    // The keeper starts with every signal blocked: no handler of ours runs in it.
    sigset_t all, was;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &was);
    pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid == 0) keeper(exe.c_str(), argv.data(), devnull, report[1], parent);
    pthread_sigmask(SIG_SETMASK, &was, nullptr);
    ::close(report[1]);
    ::close(devnull);
    if (pid < 0) {
        ::close(report[0]);
        return r;
    }
    ::setpgid(pid, pid);  // as the keeper does itself: whichever comes first
    int slot = holdGroup(pid);

    int err = 0;
    ssize_t n;
    while ((n = ::read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (n == static_cast<ssize_t>(sizeof err)) {
        releaseGroup(slot);
        reap(pid);
        return r;
    }
    r.started = true;

    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!keeperEnded(pid)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            r.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Past the limit the whole group goes; after a normal end, the helpers the
    // program left behind are not ours to keep.
    ::kill(-pid, SIGKILL);
    releaseGroup(slot);
    int st = reap(pid);
    if (!r.timedOut && WIFEXITED(st)) r.status = WEXITSTATUS(st);
    return r;
}

}  // namespace pravik::platform
