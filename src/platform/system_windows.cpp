// The process's system set-up and the loopback listener on Windows.
#include "platform/system.hpp"

// Winsock before the rest of Windows.
#include <winsock2.h>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

namespace pravik::platform {

void prepareProcess() {
    // No system dialog ever stops the program (a missing drive, a crash):
    // it has no window of its own to show one over.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    // The log on standard error: each line out at once, and "\n" as written
    // (the C runtime buffers it when it is not a console, and in text mode
    // writes "\r\n").
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    _setmode(_fileno(stderr), _O_BINARY);
    WSADATA data;
    (void)WSAStartup(MAKEWORD(2, 2), &data);
}

std::size_t descriptorLimit() {
    return 0;  // sockets and files are bounded by memory alone
}

int listenLoopback(int port) {
    SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                          WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) return -1;
    // Windows lets a second socket with SO_REUSEADDR take a port in use; this
    // one refuses to share its port at all.
    BOOL one = TRUE;
    setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&one), sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<u_short>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, SOMAXCONN) != 0) {
        closesocket(s);
        return -1;
    }
    // Socket handles are small kernel handle values.
    return static_cast<int>(s);
}

int listenerPort(int listener) {
    sockaddr_in a{};
    int len = sizeof a;
    getsockname(static_cast<SOCKET>(listener), reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

}  // namespace pravik::platform
