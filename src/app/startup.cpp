/*
 * Decides whether this process serves or hands over to a copy that already holds the standard
 * port. The port itself is the lock: when it is taken, the main page behind it is fetched and read
 * for program id, version and token. The same version just gets a new window; another version is
 * asked to quit and its port is awaited; failing that, a port chosen by the system is used. The
 * listen address must be set before a window opens, since openMain builds its URL from it.
 */
#include "app/startup.hpp"

#include <thread>

#include "app/identity.hpp"
#include "app/lifetime.hpp"
#include "platform/platform.hpp"
#include "platform/system.hpp"
#include "server/front_door.hpp"
#include "server/storage.hpp"
#include "util/http_client.hpp"
#include "util/text.hpp"

namespace pravik {

namespace {

// The capture of `prefix` + chars of the class + `suffix`, first match in body.
std::string capture(std::string_view body, std::string_view prefix, bool (*inClass)(char),
                    std::string_view suffix) {
    size_t pos = 0;
    while ((pos = body.find(prefix, pos)) != std::string_view::npos) {
        size_t start = pos + prefix.size();
        size_t end = start;
        while (end < body.size() && inClass(body[end])) ++end;
        // At least one character must be captured and the suffix must follow directly; otherwise
        // the search goes on one byte after the failed prefix.
        if (end > start && body.substr(end, suffix.size()) == suffix)
            return std::string(body.substr(start, end - start));
        pos = pos + 1;
    }
    return {};
}

// The second test turns away A to F, which have a hex value but change when lowered.
bool hexLower(char c) {
    return text::hexValue(c) >= 0 && text::lowerAscii(c) == c;
}
bool versionChar(char c) {
    return text::isDigit(c) || c == '.';
}
bool letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

// A page without the exact program id gives found = false, so another program on the port is never
// asked to quit. Version and token may still be empty when found is true.
RunningCopy readCopyPage(std::string_view body) {
    RunningCopy c;
    std::string id = capture(body, "data-app=\"", letter, "\"");
    if (id.empty() || id != AppIdentity::appID) return c;
    c.found = true;
    c.version = capture(body, "data-version=\"", versionChar, "\"");
    c.token = capture(body, "var TOKEN = \"", hexLower, "\"");
    return c;
}

RunningCopy running(const std::string& address) {
    http::Request r;
    r.url = "http://" + address + "/";
    r.timeout = std::chrono::seconds(3);
    r.cap = 8388608;
    r.keepCutOff = true;  // any answer at all may be a copy
    auto res = http::exchange(r);
    if (!res || res->status == 0) return {};  // no answer: no copy
    return readCopyPage(res->body);
}

// The answer is dropped: run() learns whether the copy ended by trying the port again.
void askToQuit(const std::string& address, const std::string& token) {
    http::Request r;
    r.method = "POST";
    r.url = "http://" + address + "/api/quit";
    r.headers = {"X-Token: " + token, "Content-Type: application/json"};
    r.body = "{}";
    r.timeout = std::chrono::seconds(3);
    (void)http::exchange(r);
}

void openMain() {
    platform::openApp("http://" + listenAddress() + "/", 1400, 900, true);
}

void run() {
    std::string address = "127.0.0.1:" + std::to_string(standardPort());
    // Set before the port is won, because handing over to a running copy opens a window at this
    // same address.
    setListenAddress(address);
    int fd = platform::listenLoopback(standardPort());
    if (fd < 0) {
        RunningCopy copy = running(address);
        if (copy.found && copy.version == AppIdentity::appVersion) {
            openMain();
            return;
        }
        // Without a token there is no request to quit. Otherwise the port is tried up to 40 times,
        // 250 ms apart, so the wait lasts about 10 seconds at most.
        if (copy.found && !copy.token.empty()) {
            askToQuit(address, copy.token);
            for (int i = 0; i < 40 && fd < 0; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
                fd = platform::listenLoopback(standardPort());
            }
        }
        if (fd < 0) {
            fd = platform::listenLoopback(0);
            if (fd < 0) {
                platform::messageBox("התוכנה לא הצליחה להיפתח. נסו להפעיל מחדש את המחשב.");
                return;
            }
            // The real port is known only after listening, so the address is replaced here, before
            // any window opens.
            setListenAddress("127.0.0.1:" + std::to_string(platform::listenerPort(fd)));
        }
    }
    server::startStorage();  // this copy serves: its folders, and what killed runs left
    // serve() below occupies this thread, so the window is opened from another one, after a short
    // delay that lets serving begin.
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        openMain();
    }).detach();
    auto h = server::handler([] { quitNow(); });
    std::thread([] { watchWindows(idleLimit()); }).detach();
    server::serve(fd, std::move(h));
}

}  // namespace pravik
