// The real tessivo program in a pseudo-terminal, over a scratch folder that
// is its drive C: and its start directory, with the keys a terminal sends.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pty_harness.h"
#include "support/temp_dir.h"

namespace reliability {

// What xterm sends for the keys the tests use.
namespace seq {
inline constexpr std::string_view F2 = "\x1bOQ", F4 = "\x1bOS", F6 = "\x1b[17~", F10 = "\x1b[21~",
                                  Up = "\x1b[A", Down = "\x1b[B", End = "\x1b[F", Enter = "\r";
}

class Program {
 public:
  // extraArgs go after --drive and --printer (a second --printer wins).
  explicit Program(std::vector<std::string> extraArgs = {}, ptyharness::PtyOptions options = {});

  testing_support::TempDir dir;
  ptyharness::PtySession pty;
  std::string sttyBefore;

  // Starts tessivo with its arguments, after the wrapper's (valgrind, say).
  // With a shell prefix it is run by /bin/sh -c after that prefix (limits
  // and signal dispositions a shell sets up).
  void Start(const std::vector<std::string>& wrapper = {}, const std::string& shellPrefix = "");
  bool AtAbout();
  // A key ends the about screen; true once the form is up.
  bool ToForm();
  bool AtForm();
  // The six fields, each ended with Enter (a full field moves on by itself).
  void TypeLabel(std::string_view library, std::string_view number, std::string_view count,
                 std::string_view name, std::string_view street, std::string_view city);
  // F10 and the exit status; nothing when it did not end in time.
  std::optional<ptyharness::ExitStatus> Quit();
  std::string Printer() const { return dir / "LPT1.PRN"; }

 private:
  std::vector<std::string> args_;
};

// The program's arguments for a scratch folder: drive C: and the printer file in it.
std::vector<std::string> DriveArgs(const testing_support::TempDir& dir);

// A library of pictures named PICTURE1, PICTURE2... (different dots each)
// as NAME.SDR and NAME.SHP in dir.
void WriteLibrary(const testing_support::TempDir& dir, const std::string& name, int pictures);
// The address file record of three lines.
std::string AddressRecord(std::string_view name, std::string_view street, std::string_view city);
std::string ReadAll(const std::string& path);

}  // namespace reliability
