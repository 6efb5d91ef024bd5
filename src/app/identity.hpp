// The App identity: the constants that name the program and the embedded
// resources, plus the maker's site home address beside them.
#pragma once

#include <string>
#include <string_view>

namespace pravik {

struct AppIdentity {
    static constexpr std::string_view appID = "TorvanePravik";
    static constexpr std::string_view shortName = "pravik";
    static constexpr std::string_view appTitle = "Pravik";
    static constexpr std::string_view appVersion = PRAVIK_VERSION;
    static constexpr int port = 47922;
    static constexpr std::string_view folder = "Pravik";
    static constexpr std::string_view ext = ".pravik";

    std::string pageHTML;  // the main window template
    std::string kitHTML;   // the print window shell
    std::string coreJS;    // the core script
    std::string baseHTML;  // shared dialogs markup
    std::string baseCSS;   // shared style sheet
    std::string baseJS;    // frame script
    std::string sig;       // signature footer
    std::string emblem;    // PNG bytes
    std::string logo;      // PNG bytes

    std::string siteURL;   // the maker's site home address, ends with "/"
    std::string siteHost;  // its host name
};

// Filled once at entry, read-only afterwards.
const AppIdentity& app();
void initApp();

// The standard port: PRAVIK_PORT when set to a valid port, else Port.
int standardPort();

// The host part of an http(s) address ("https://a.b:8/x" -> "a.b").
std::string hostOf(std::string_view url);

}  // namespace pravik
