// Where the one print job of a merge goes: the printer port as tessivo
// drives it, or a file of its own.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace merge {

class JobTarget {
 public:
  virtual ~JobTarget() = default;
  // false on any error; nothing more should be written then.
  virtual bool Write(std::string_view bytes) = 0;
  // Ends the job (a command target is waited for); false when it failed.
  virtual bool Finish() = 0;
  // After a failed job: lines for standard error on how it failed, where
  // the target can say more than that it failed (a command's end and its
  // last message).
  virtual std::string FailureReport() const { return {}; }
  // The job was ended by Ctrl-C, SIGTERM or SIGHUP, not by the target.
  virtual bool Interrupted() const { return false; }
};

// The printer as `tessivo --printer TARGET` drives it (empty: LPT1.PRN in
// `folder`). Fails, saying why in `error`, when the printer is not ready.
// While a printer or file target lives, Ctrl-C, SIGTERM and SIGHUP end the
// job through it: a printer command is ended before its input is closed, a
// file is left as it was.
std::unique_ptr<JobTarget> OpenPrinterTarget(const std::string& target, const std::string& folder,
                                             std::string& error);
// Checks the printer only, as before a job.
bool PrinterReady(const std::string& target, const std::string& folder, std::string& error);

// A file written anew: beside it, and renamed over it once the job is whole.
std::unique_ptr<JobTarget> OpenFileTarget(const std::string& path, std::string& error);

// The job kept in `bytes`, for a drawing of it once it is whole.
std::unique_ptr<JobTarget> OpenMemoryTarget(std::string& bytes);

}  // namespace merge
