// The command lines of the five programs: the first byte chooses the
// program, the rest are its arguments, split at NUL bytes (as no argument
// can hold one). tessivo and tessivo-merge are read only (their run would
// take a terminal, or start a printer command that an argument names);
// tessivo-preview, tessivo-library and tessivotopdf run whole, in a scratch
// folder that holds a library, a print job and an image, made afresh for
// every input. Arguments naming a path with "/" are left out for those, so
// nothing outside the folder is written.
// Invariants: every run ends with one of its program's exit codes; a bad
// command line is one message line; nothing on standard error holds a
// control character of an argument (an escape sequence would reach the
// user's terminal).
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "fuzz_support.h"
#include "tools/cups_filter/filter.h"
#include "tools/library/cli.h"
#include "tools/merge/options.h"
#include "tools/preview/cli.h"

namespace {

using fuzzing::Check;

constexpr std::size_t MaxArguments = 16;

// The scratch folder becomes the working folder once, and standard input
// is empty: no program may wait for a reader.
const fuzzing::ScratchDir& Folder() {
  static const fuzzing::ScratchDir& dir = []() -> const fuzzing::ScratchDir& {
    const fuzzing::ScratchDir& d = fuzzing::ProcessScratch("command-line");
    if (::chdir(d.path().c_str()) != 0) fuzzing::Fail("chdir into the scratch folder");
    const int null = ::open("/dev/null", O_RDONLY);
    if (null < 0 || ::dup2(null, STDIN_FILENO) < 0) fuzzing::Fail("standard input from /dev/null");
    ::close(null);
    return d;
  }();
  return dir;
}

std::string ReadExample(const char* name) {
  std::ifstream in(std::string(TESSIVO_EXAMPLES_DIR) + "/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in) fuzzing::Fail("an example file cannot be read");
  return bytes.str();
}

// What the runs may use: the sample library, a one-line job, a small PBM.
void SetUpFolder() {
  static const std::string sdr = ReadExample("SAMPLE.SDR"), shp = ReadExample("SAMPLE.SHP"),
                           add = ReadExample("HOME.ADD");
  const fuzzing::ScratchDir& dir = Folder();
  dir.KeepOnly({});
  dir.Write("LIB.SDR", sdr);
  dir.Write("LIB.SHP", shp);
  dir.Write("HOME.ADD", add);
  dir.Write("JOB.PRN", std::string("\x1b"
                                   "A\x04        Ann Smith\r\n\x1b"
                                   "2"));
  dir.Write("DOT.PBM", "P1\n2 2\n1 0\n0 1\n");
}

// Standard error as a terminal would show it: nothing but printable text
// and line ends.
void CheckShown(const std::string& err) {
  for (const char c : err) {
    const unsigned char u = static_cast<unsigned char>(c);
    Check(u >= 0x20 ? u != 0x7f : c == '\n', "a control character on standard error");
  }
}

bool OneLine(const std::string& text) {
  return !text.empty() && text.find('\n') == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int program = data[0] % 5;
  std::vector<std::string> args;
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  while (!rest.empty() && args.size() < MaxArguments) {
    const std::size_t nul = rest.find('\0');
    args.emplace_back(rest.substr(0, nul));
    rest.remove_prefix(nul == std::string_view::npos ? rest.size() : nul + 1);
  }
  const bool runs = program >= 2;
  if (runs) {
    for (const std::string& a : args)
      if (a.find('/') != std::string::npos) return 0;
    SetUpFolder();
  }

  std::ostringstream out, err;
  switch (program) {
    case 0: {
      const std::vector<std::string_view> views(args.begin(), args.end());
      const app::CommandLine line = app::ParseCommandLine(views);
      if (line.action == app::StartAction::Error) {
        Check(OneLine(line.error), "tessivo: a bad command line is not one line");
        CheckShown(line.error);
      }
      break;
    }
    case 1: {
      const merge::CommandLine line = merge::ParseCommandLine(args);
      if (line.action == merge::Action::Error) {
        Check(OneLine(line.error), "tessivo-merge: a bad command line is not one line");
        CheckShown(line.error);
      }
      break;
    }
    case 2: {
      std::istringstream in{std::string()};
      const int code = preview::RunPreview(args, in, out, err);
      Check(code >= 0 && code <= 2, "tessivo-preview: an exit code other than 0, 1 and 2");
      break;
    }
    case 3: {
      const int code = library_tool::RunLibrary(args, out, err);
      Check(code >= 0 && code <= 2, "tessivo-library: an exit code other than 0, 1 and 2");
      break;
    }
    case 4: {
      std::istringstream in{std::string()};
      const int code = cups_filter::RunFilter(args, {}, in, out, err);
      Check(code >= 0 && code <= 2, "tessivotopdf: an exit code other than 0, 1 and 2");
      break;
    }
  }
  CheckShown(err.str());
  return 0;
}
