// The entry of pravik: fill the App identity, then start and serve.
#include "app/identity.hpp"
#include "app/lifetime.hpp"
#include "app/startup.hpp"
#include "platform/system.hpp"

int main() {
    pravik::platform::prepareProcess();
    pravik::sessionToken();  // drawn once, before anything can ask for it
    pravik::seen();          // the idle time counts from the start
    pravik::initApp();
    pravik::run();
    return 0;
}
