// The App identity: the constants that name the program and the embedded
// resources, plus the maker's site home address beside them.
#pragma once

#include <string>
#include <string_view>

namespace pravik {

struct AppIdentity {
    static constexpr std::string_view AppID = "TorvanePravik";
    static constexpr std::string_view Short = "pravik";
    static constexpr std::string_view AppTitle = "Pravik";
    static constexpr std::string_view AppVersion = PRAVIK_VERSION;
    static constexpr int Port = 47922;
    static constexpr std::string_view Folder = "Pravik";
    static constexpr std::string_view Ext = ".pravik";

    std::string PageHTML;  // the main window template
    std::string KitHTML;   // the print window shell
    std::string CoreJS;    // the core script
    std::string BaseHTML;  // shared dialogs markup
    std::string BaseCSS;   // shared style sheet
    std::string BaseJS;    // frame script
    std::string Sig;       // signature footer
    std::string Emblem;    // PNG bytes
    std::string Logo;      // PNG bytes

    std::string SiteURL;   // the maker's site home address, ends with "/"
    std::string SiteHost;  // its host name
};

// Filled once at entry, read-only afterwards.
const AppIdentity& app();
void initApp();

// The standard port: PRAVIK_PORT when set to a valid port, else Port.
int standardPort();

// The host part of an http(s) address ("https://a.b:8/x" -> "a.b").
std::string hostOf(std::string_view url);

}  // namespace pravik
