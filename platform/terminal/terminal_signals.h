// Putting the terminal back when the process is ended by a signal or
// crashes: the reset strings and terminal settings are prepared while the
// terminal is set up, so the handlers only write and restore them.
#pragma once

#include <termios.h>

#include <string_view>

namespace platform {

// Installs the handlers for SIGTERM, SIGHUP, SIGQUIT, SIGINT and the crash
// signals. reset is written to standard output, then saved is set on
// standard input. SIGTERM, SIGHUP and SIGQUIT end with 128 + signal, SIGINT
// as Ctrl-Break ("^C", 255); a crash signal goes on to its previous handler.
void ArmTerminalSignals(std::string_view reset, const termios& saved);
// Puts the previous handlers back; the terminal was restored the normal way.
void DisarmTerminalSignals();

}  // namespace platform
