// The process-wide values of the program's lifetime: the session token, the
// listen address, the last-request time and the busy count.
#pragma once

#include <chrono>
#include <string>

namespace pravik {

// Drawn once at start, never written to disk.
const std::string& sessionToken();

// "127.0.0.1:<port>", written during start-up only, read afterwards.
const std::string& listenAddress();
void setListenAddress(std::string address);

void seen();                      // a request came: note the time
std::chrono::steady_clock::time_point lastRequest();
void setBusy(int delta);          // +1 before a long task, -1 on every way out
bool busy();
int busyCount();                  // for tests through the process's own pages only

[[noreturn]] void quitNow();      // ends the process with status 0, at once

// Forever: every 5 s, end the process when more than `idle` passed since the
// last request and nothing is busy.
[[noreturn]] void watchWindows(std::chrono::milliseconds idle);

// The idle limit: 45 s (PRAVIK_IDLE_MS shortens it for tests of the watchdog).
std::chrono::milliseconds idleLimit();

}  // namespace pravik
