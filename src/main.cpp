// The entry of pravik: fill the App identity, then start and serve.
#include <csignal>

#include "app/identity.hpp"
#include "app/lifetime.hpp"
#include "app/startup.hpp"

int main() {
    std::signal(SIGPIPE, SIG_IGN);  // a window that goes away mid-answer is not an error
    pravik::sessionToken();         // drawn once, before anything can ask for it
    pravik::seen();                 // the idle time counts from the start
    pravik::initApp();
    pravik::run();
    return 0;
}
