// What the process needs from the operating system beside the desktop: its
// set-up at start, the limit on open descriptors, and the loopback listener.
#pragma once

#include <cstddef>

namespace pravik::platform {

// Once, first thing in main: the process-wide settings (descriptor limit,
// broken pipes that are not errors, no system error dialogs).
void prepareProcess();

// How many descriptors (sockets, files, pipes) the process may hold open at
// once; 0 when the system sets no such limit.
std::size_t descriptorLimit();

// A listening TCP socket on 127.0.0.1 at the port (0: the system chooses one)
// that no other program can share; -1 on any failure. The socket is given as
// an int, as the HTTP server adopts it.
int listenLoopback(int port);

// The port a listener from listenLoopback is bound to.
int listenerPort(int listener);

}  // namespace pravik::platform
