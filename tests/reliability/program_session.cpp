/*
 * Runs the real program in a pseudo-terminal for the tests and builds the files it reads. A test
 * constructs a Program, puts files in its scratch folder, calls Start, then sends keys and waits
 * for screen text until Quit collects the exit status. The free functions need no running program.
 */
#include "program_session.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace reliability {

std::vector<std::string> DriveArgs(const testing_support::TempDir& dir) {
  return {"--drive", "C=" + dir.path(), "--printer", dir / "LPT1.PRN"};
}

// dir is declared before pty, so its path already exists when the lambda uses it as the default
// start directory.
Program::Program(std::vector<std::string> extraArgs, ptyharness::PtyOptions options)
    : pty([&] {
        if (options.workDir.empty()) options.workDir = dir.path();
        return options;
      }()),
      args_(std::move(extraArgs)) {}

void Program::Start(const std::vector<std::string>& wrapper, const std::string& shellPrefix) {
  // Taken before the program can change the terminal, so tests can compare the settings after
  // exit.
  sttyBefore = pty.Stty();
  std::vector<std::string> argv = wrapper;
  argv.push_back(TESSIVO_PROGRAM);
  for (const std::string& a : DriveArgs(dir)) argv.push_back(a);
  for (const std::string& a : args_) argv.push_back(a);
  if (shellPrefix.empty()) {
    pty.Start(argv);
    return;
  }
  // exec replaces the shell, so signals and the exit status belong to the program itself.
  std::string command = shellPrefix + " exec";
  // Quoted so the shell leaves characters such as the | in "|sleep 30" alone.
  for (const std::string& a : argv) command += " '" + a + "'";
  pty.Start({"/bin/sh", "-c", command});
}

bool Program::AtAbout() { return pty.WaitForText("T E S S I V O"); }

bool Program::AtForm() { return pty.WaitForText("Enter Graphic Library Name :"); }

bool Program::ToForm() {
  if (!AtAbout()) return false;
  pty.Type(" ");
  return AtForm();
}

void Program::TypeLabel(std::string_view library, std::string_view number, std::string_view count,
                        std::string_view name, std::string_view street, std::string_view city) {
  const std::string_view fields[] = {library, number, count, name, street, city};
  for (std::size_t i = 0; i < std::size(fields); ++i) {
    pty.Type(fields[i]);
    // A full field (3 digits, 30 characters) moves on by itself.
    const std::size_t capacity = (i == 1 || i == 2) ? 3 : 30;
    // An Enter after a full field would land in the next one: "999" gets none, "1" does.
    if (fields[i].size() < capacity) pty.Type(seq::Enter);
    pty.Pump(30);
  }
}

std::optional<ptyharness::ExitStatus> Program::Quit() {
  pty.Type(seq::F10);
  return pty.WaitExit();
}

void WriteLibrary(const testing_support::TempDir& dir, const std::string& name, int pictures) {
  std::string index, records;
  for (int p = 1; p <= pictures; ++p) {
    std::string label = "PICTURE" + std::to_string(p);
    index += label + std::string(16 - label.size(), ' ');
    std::string record(577, '\0');
    record[0] = 0x0B;
    record[1] = 0x34;
    record[2] = 0x58;
    // Picture 1 starts with 131 at byte 4, picture 2 with 138.
    for (std::size_t i = 4; i < 576; ++i)
      record[i] = static_cast<char>((i * 31 + static_cast<std::size_t>(p) * 7) & 0xFF);
    records += record;
  }
  dir.WriteFile(name + ".SDR", index);
  dir.WriteFile(name + ".SHP", records);
}

// Each line takes 31 bytes, a length and padded text, so "ANN" is 3, ANN and 27 spaces. Lines must
// not exceed 30 characters.
std::string AddressRecord(std::string_view name, std::string_view street, std::string_view city) {
  std::string out;
  for (std::string_view line : {name, street, city}) {
    out += static_cast<char>(line.size());
    out += std::string(line) + std::string(30 - line.size(), ' ');
  }
  return out;
}

// A file that cannot be opened gives an empty string, just as an empty one does.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace reliability
