// Setting and clearing environment variables inside a test, on every system
// the tests run on (the Windows C runtime has no setenv).
#pragma once
#include <cstdlib>

namespace pravik::testing {

inline void setEnv(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value);
#else
    setenv(name, value, 1);
#endif
}

inline void unsetEnv(const char* name) {
#ifdef _WIN32
    _putenv_s(name, "");
#else
    unsetenv(name);
#endif
}

}  // namespace pravik::testing
