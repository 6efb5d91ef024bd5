// The entry of pravik: fill the App identity, then start and serve.
#include <sys/resource.h>

#include <csignal>

#include "app/identity.hpp"
#include "app/lifetime.hpp"
#include "app/startup.hpp"

namespace {

// Connections, files and the browser's pipes share one descriptor table: take
// all that the system allows this process.
void raiseDescriptorLimit() {
    rlimit r{};
    if (getrlimit(RLIMIT_NOFILE, &r) != 0 || r.rlim_cur >= r.rlim_max) return;
    r.rlim_cur = r.rlim_max;
    (void)setrlimit(RLIMIT_NOFILE, &r);
}

}  // namespace

int main() {
    raiseDescriptorLimit();
    std::signal(SIGPIPE, SIG_IGN);  // a window that goes away mid-answer is not an error
    pravik::sessionToken();         // drawn once, before anything can ask for it
    pravik::seen();                 // the idle time counts from the start
    pravik::initApp();
    pravik::run();
    return 0;
}
