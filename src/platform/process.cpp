// Starting programs: posix_spawn with an argument vector, never a shell.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "platform/platform.hpp"

extern char** environ;

namespace pravik::platform {

namespace {

std::optional<pid_t> spawn(const std::string& program, const std::vector<std::string>& args,
                           bool ownGroup) {
    std::vector<std::string> argv_store;
    argv_store.reserve(args.size() + 1);
    argv_store.push_back(program);
    argv_store.insert(argv_store.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv_store) argv.push_back(a.data());
    argv.push_back(nullptr);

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
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    if (ownGroup) {
        flags |= POSIX_SPAWN_SETPGROUP;
        posix_spawnattr_setpgroup(&attr, 0);
    }
    posix_spawnattr_setflags(&attr, flags);

    pid_t pid = 0;
    int rc = posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return std::nullopt;
    return pid;
}

}  // namespace

std::optional<int> spawnDetached(const std::string& program, const std::vector<std::string>& args) {
    auto pid = spawn(program, args, false);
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
    auto pid = spawn(program, args, true);
    if (!pid) return r;
    r.started = true;
    auto deadline = std::chrono::steady_clock::now() + limit;
    int st = 0;
    for (;;) {
        pid_t w = waitpid(*pid, &st, WNOHANG);
        if (w == *pid) break;
        if (w < 0 && errno != EINTR) return r;
        if (std::chrono::steady_clock::now() >= deadline) {
            // The browser may have started helpers of its own: end the whole group.
            kill(-*pid, SIGKILL);
            kill(*pid, SIGKILL);
            while (waitpid(*pid, &st, 0) < 0 && errno == EINTR) {
            }
            r.timedOut = true;
            return r;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Helpers left behind by a browser that has exited are not ours to keep.
    kill(-*pid, SIGKILL);
    if (WIFEXITED(st)) r.status = WEXITSTATUS(st);
    return r;
}

}  // namespace pravik::platform
