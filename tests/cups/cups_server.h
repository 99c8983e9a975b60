// A CUPS of the test's own: Debian's cupsd with its configuration, socket,
// spool, logs and state in a fresh folder, its filters and mime files those
// of the machine's CUPS plus the ones the staging install put in place.
// The machine's own cupsd, if one runs, is neither used nor touched.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "pty_harness.h"
#include "support/temp_dir.h"

namespace cups_test {

// Runs a program without a terminal; fails the test if it does not end.
ptyharness::CapturedRun RunProgram(const std::vector<std::string>& argv, int timeoutMs = 30000);

// A PPD for a queue that takes PDF as it is, with Letter, A4 and a few label
// sizes (w81h252 DYMO 30252, w72h153 DYMO 30336, w288h432 4 x 6 in), the
// given one as the default.
std::string CapturePpd(const std::string& defaultPageSize);

class CupsServer {
 public:
  // Lays out the folder; Start() starts cupsd in it.
  CupsServer();
  ~CupsServer();  // stops cupsd
  CupsServer(const CupsServer&) = delete;
  CupsServer& operator=(const CupsServer&) = delete;

  // True once the scheduler answers on its socket; otherwise `error` says why.
  bool Start(std::string& error);
  const std::string& Socket() const { return socket_; }
  // The cups-files.conf that cupsfilter reads to find the same filters and
  // mime files.
  std::string FilesConf() const { return dir_ / "conf/cups-files.conf"; }
  std::string Folder(const std::string& relative) const { return dir_ / relative; }

  // A queue whose device is a file: every job's PDF ends up in Output(name).
  bool AddQueue(const std::string& name, const std::string& defaultPageSize, std::string& error);
  // A queue whose device is a file, on one of CUPS' own drivers (lpadmin -m
  // MODEL, such as drv:///sample.drv/dymo.ppd): the file gets what the
  // driver sends the printer.
  bool AddDriverQueue(const std::string& name, const std::string& model, std::string& error);
  std::string Output(const std::string& queue) const { return dir_ / ("out/" + queue + ".pdf"); }

  // Waits until no job is left to do; false on timeout.
  bool WaitUntilIdle(int timeoutMs = 30000) const;
  // The IPP state of the newest job of the queue (9 completed, 8 aborted);
  // nothing when the queue has had no job.
  std::optional<int> LastJobState(const std::string& queue) const;
  // The values of one attribute of the queue, as Get-Printer-Attributes
  // gives them (integers and enums as numbers); none when it has none.
  std::vector<std::string> PrinterAttribute(const std::string& queue,
                                            const std::string& name) const;
  // The scheduler's log, for a failure's message.
  std::string ErrorLog() const;

 private:
  testing_support::TempDir dir_;
  std::string socket_;
  pid_t pid_ = -1;
};

}  // namespace cups_test
