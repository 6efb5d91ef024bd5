// Start-up: take the standard port, hand over to a running copy, or serve on
// a port the system chooses.
#pragma once

#include <string>

namespace pravik {

struct RunningCopy {
    bool found = false;
    std::string version;
    std::string token;
};

// Asks whether a copy of this program answers at the address.
RunningCopy running(const std::string& address);
// Parses a running copy's main page (the three forms it carries).
RunningCopy readCopyPage(std::string_view body);
void askToQuit(const std::string& address, const std::string& token);
void openMain();

// Start-up and serving; returns when it does not serve or serving failed.
void run();

}  // namespace pravik
