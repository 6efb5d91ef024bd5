#include "app/lifetime.hpp"

#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/platform.hpp"
#include "util/random.hpp"
#include "util/text.hpp"

namespace pravik {

namespace {

std::string g_listen;

std::mutex g_lastMu;
std::chrono::steady_clock::time_point g_last = std::chrono::steady_clock::now();

std::mutex g_busyMu;
int g_busy = 0;

}  // namespace

const std::string& sessionToken() {
    static const std::string token = newToken();
    return token;
}

const std::string& listenAddress() {
    return g_listen;
}
void setListenAddress(std::string address) {
    g_listen = std::move(address);
}

void seen() {
    std::lock_guard lock(g_lastMu);
    g_last = std::chrono::steady_clock::now();
}

std::chrono::steady_clock::time_point lastRequest() {
    std::lock_guard lock(g_lastMu);
    return g_last;
}

void setBusy(int delta) {
    std::lock_guard lock(g_busyMu);
    g_busy += delta;
}

bool busy() {
    std::lock_guard lock(g_busyMu);
    return g_busy > 0;
}

int busyCount() {
    std::lock_guard lock(g_busyMu);
    return g_busy;
}

void quitNow() {
    platform::endWaitedPrograms();  // _exit skips the exit handlers that end them
    std::_Exit(0);
}

std::chrono::milliseconds idleLimit() {
    return text::envMilliseconds("PRAVIK_IDLE_MS", std::chrono::seconds(45));
}

void watchWindows(std::chrono::milliseconds idle) {
    // Check as often as the windows call (5 s), or more often for a short limit.
    auto period = std::min<std::chrono::milliseconds>(std::chrono::seconds(5),
                                                      idle / 9 + std::chrono::milliseconds(1));
    for (;;) {
        std::this_thread::sleep_for(period);
        auto last = lastRequest();  // the lock is released before busy() takes its own
        if (std::chrono::steady_clock::now() - last > idle && !busy()) quitNow();
    }
}

}  // namespace pravik
