#include "platform/terminal/terminal_signals.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>

#include "platform/dos/temp_files.h"
#include "platform/printer/printer.h"
#include "platform/printer/printer_report.h"
#include "printing/host/write_all.h"

namespace platform {
namespace {

constexpr std::array EndSignals = {SIGTERM, SIGHUP, SIGQUIT, SIGINT};
constexpr std::array CrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t SignalCount = EndSignals.size() + CrashSignals.size();
// The screen library handles these while it runs; none of them must find
// its handler once the terminal is the user's again.
constexpr std::array StopSignals = {SIGTSTP, SIGTTIN, SIGTTOU, SIGWINCH};

// Everything a handler touches, fixed before any handler can run.
struct RestoreData {
  std::array<char, 1024> reset{};
  std::size_t resetLength = 0;
  termios saved{};
  std::array<int, SignalCount> signals{};
  std::array<struct sigaction, SignalCount> previous{};
  struct sigaction stopPrevious {};  // SIGTSTP's before ours (the screen library's, say)
  bool installed = false;
};

RestoreData data;
volatile std::sig_atomic_t armed = 0;
// A crash handler needs a stack of its own when the crash is a stack overflow.
alignas(16) std::array<char, 64 * 1024> altStack;

void WriteAll(const char* p, std::size_t n) { printing::WriteAll(STDOUT_FILENO, p, n); }

// Async-signal-safe: write and tcsetattr only, done once.
void RestoreNow() {
  if (!armed) return;
  armed = 0;
  WriteAll(data.reset.data(), data.resetLength);
  ::tcsetattr(STDIN_FILENO, TCSANOW, &data.saved);
}

std::size_t IndexOf(int sig) {
  for (std::size_t i = 0; i < SignalCount; ++i)
    if (data.signals[i] == sig) return i;
  return 0;
}

extern "C" void OnSignal(int sig, siginfo_t* info, void*) {
  const int savedErrno = errno;
  // First of all, whatever the end: a printer command must not see the end
  // of its input when the process goes, and print half a job.
  EndPrinterCommandNow();
  RestoreNow();
  RemoveTempFilesNow();
  if (sig == SIGINT) {
    // The same end as Ctrl-Break at a key read.
    WriteAll("^C\r\n", 4);
    WritePrinterCommandReportNow();
    ::_exit(255);
  }
  if (std::find(EndSignals.begin(), EndSignals.end(), sig) != EndSignals.end()) {
    WritePrinterCommandReportNow();
    ::_exit(128 + sig);
  }
  // A crash goes on to whoever handled it before us (the default, or a
  // sanitizer's report). A real fault recurs when the handler returns, with
  // its own details; a sent signal or abort() is raised again.
  ::sigaction(sig, &data.previous[IndexOf(sig)], nullptr);
  errno = savedErrno;
  if (sig == SIGABRT || info == nullptr || info->si_code <= 0) ::raise(sig);
}

}  // namespace

void ArmTerminalSignals(std::string_view reset, const termios& saved) {
  DisarmTerminalSignals();
  data.resetLength = std::min(reset.size(), data.reset.size());
  std::memcpy(data.reset.data(), reset.data(), data.resetLength);
  data.saved = saved;

  stack_t stack{};
  stack.ss_sp = altStack.data();
  stack.ss_size = altStack.size();
  ::sigaltstack(&stack, nullptr);

  struct sigaction action {};
  action.sa_sigaction = OnSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  ::sigfillset(&action.sa_mask);  // one handler at a time, never interrupted
  std::size_t i = 0;
  for (const int sig : EndSignals) data.signals[i++] = sig;
  for (const int sig : CrashSignals) data.signals[i++] = sig;
  armed = 1;
  for (std::size_t k = 0; k < SignalCount; ++k)
    ::sigaction(data.signals[k], &action, &data.previous[k]);
  // A stop is not taken while the terminal is raw: Ctrl-Z is a key there,
  // and a stop sent from outside would hand the shell a raw terminal (the
  // screen library's own handler also drops the keys typed ahead).
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGTSTP, &ignore, &data.stopPrevious);
  data.installed = true;
}

namespace {

// The handling a signal gets back: what it had unless that was a handler
// (the screen library's, set up before ours), which goes for the default.
void PutBack(int sig, const struct sigaction& previous) {
  if (previous.sa_handler == SIG_IGN || previous.sa_handler == SIG_DFL) {
    ::sigaction(sig, &previous, nullptr);
    return;
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  ::sigaction(sig, &fallback, nullptr);
}

sigset_t StopSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int sig : StopSignals) sigaddset(&set, sig);
  return set;
}

bool held = false;

}  // namespace

void HoldStopSignalsForRestore() {
  const sigset_t set = StopSet();
  ::sigprocmask(SIG_BLOCK, &set, nullptr);
  held = true;
  for (const int sig : StopSignals) {
    struct sigaction current {};
    ::sigaction(sig, nullptr, &current);
    PutBack(sig, sig == SIGTSTP && data.installed ? data.stopPrevious : current);
  }
}

void DisarmTerminalSignals() {
  if (data.installed) {
    for (std::size_t k = 0; k < SignalCount; ++k) {
      const bool crash = std::find(CrashSignals.begin(), CrashSignals.end(), data.signals[k]) !=
                         CrashSignals.end();
      // A crash goes on to whoever handled it before (a sanitizer, say).
      if (crash)
        ::sigaction(data.signals[k], &data.previous[k], nullptr);
      else
        PutBack(data.signals[k], data.previous[k]);
    }
    data.installed = false;
    armed = 0;
  }
  if (held) {
    held = false;
    const sigset_t set = StopSet();
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  }
}

}  // namespace platform
