// Starting programs on Windows with CreateProcessW: the command line is
// quoted so that the program reads back exactly the arguments it was given,
// no handle of ours goes with it, and a program we wait for runs in a job
// object that kills everything in it when its handle closes: at the time
// limit, when the program ends (what it left running goes too) and when this
// process ends in any way, since the system closes the handle then.
#include <windows.h>

#include <atomic>
#include <thread>

#include "platform/command_line.hpp"
#include "platform/platform.hpp"
#include "platform/wide.hpp"

namespace pravik::platform {

namespace {

struct Started {
    HANDLE process = nullptr;
    DWORD id = 0;
};

// `job`: the new process is made suspended, put in the job, then resumed,
// so that nothing it starts can escape the job.
std::optional<Started> start(const std::string& program, const std::vector<std::string>& args,
                             bool hidden, HANDLE job) {
    std::wstring exe = widen(program);
    std::wstring line = widen(commandLine(program, args));
    STARTUPINFOW si{};
    si.cb = sizeof si;
    if (hidden) {
        si.dwFlags = STARTF_USESHOWWINDOW;
        si.wShowWindow = SW_HIDE;
    }
    PROCESS_INFORMATION pi{};
    DWORD flags =
        CREATE_UNICODE_ENVIRONMENT | (hidden ? CREATE_NO_WINDOW : 0) | (job ? CREATE_SUSPENDED : 0);
    // The executable is named by its path, so the system never searches for
    // it (the current folder included).
    if (!CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr,
                        &si, &pi))
        return std::nullopt;
    if (job) {
        if (!AssignProcessToJobObject(job, pi.hProcess)) {
            TerminateProcess(pi.hProcess, 1);
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
            return std::nullopt;
        }
        ResumeThread(pi.hThread);
    }
    CloseHandle(pi.hThread);
    return Started{pi.hProcess, pi.dwProcessId};
}

// The jobs of the programs runAndWait is waiting for, for endWaitedPrograms.
constexpr int kJobSlots = 64;
std::atomic<HANDLE> g_jobs[kJobSlots];

int holdJob(HANDLE job) {
    for (int i = 0; i < kJobSlots; ++i) {
        HANDLE none = nullptr;
        if (g_jobs[i].compare_exchange_strong(none, job)) return i;
    }
    return -1;  // all slots taken: the handle closes with the process anyway
}

}  // namespace

void endWaitedPrograms() {
    for (auto& j : g_jobs) {
        HANDLE job = j.load();
        if (job) TerminateJobObject(job, 1);
    }
}

std::optional<int> spawnDetached(const std::string& program, const std::vector<std::string>& args,
                                 bool hidden) {
    auto s = start(program, args, hidden, nullptr);
    if (!s) return std::nullopt;
    CloseHandle(s->process);  // nothing to reap: the process lives on alone
    return static_cast<int>(s->id);
}

WaitResult runAndWait(const std::string& program, const std::vector<std::string>& args,
                      std::chrono::milliseconds limit) {
    WaitResult r;
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (!job) return r;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
    info.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &info, sizeof info);
    int slot = holdJob(job);

    auto s = start(program, args, true, job);
    if (s) {
        r.started = true;
        DWORD ms = static_cast<DWORD>(std::min<long long>(limit.count(), INFINITE - 1));
        if (WaitForSingleObject(s->process, ms) == WAIT_TIMEOUT) {
            r.timedOut = true;
        } else {
            DWORD code = 0;
            if (GetExitCodeProcess(s->process, &code)) r.status = static_cast<int>(code);
        }
        CloseHandle(s->process);
    }
    // Past the limit the whole job goes; after a normal end, the helpers the
    // program left behind are not ours to keep.
    TerminateJobObject(job, 1);
    if (slot >= 0) g_jobs[slot].store(nullptr);
    CloseHandle(job);
    return r;
}

}  // namespace pravik::platform
