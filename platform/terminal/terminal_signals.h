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
// At the start of a normal restore: a stop or a resize (SIGTSTP, SIGTTIN,
// SIGTTOU, SIGWINCH) waits until the restore is done, and then finds the
// default handling, not the screen library's, which would take the terminal
// back (raw, on the alternate screen) when the process goes on.
void HoldStopSignalsForRestore();
// At the end of a normal restore: the end signals get the handling they had
// before the terminal was set up (the screen library's handlers, installed
// before ours, are not put back), and the held signals are let through.
void DisarmTerminalSignals();

}  // namespace platform
