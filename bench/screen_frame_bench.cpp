// What a frame costs. In the portable layer, over the headless backend: an
// unchanged frame (every key wait sends one), a highlight moved between two
// list rows, a full repaint, and one console byte (the picture listing
// writes names a byte at a time, each write checking for Ctrl-Break).
// Through the real terminal backend in a pseudo-terminal (xterm-256color,
// 80 x 25): the bytes of a highlight move and a page change in the file
// picker against their floor, and the time to the program's first full
// screen against one write of the same bytes, `less` and `vim -u NONE`.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/headless_backend.h"
#include "platform/screen/console.h"
#include "platform/screen/cursor.h"
#include "platform/screen/screen.h"
#include "platform/text.h"

#ifdef TESSIVO_BENCH_PTY
#include <ncurses.h>
#include <term.h>

#include "picker/picker.h"
#include "platform/state.h"
#include "platform/terminal/terminal_backend.h"
#include "platform/utf8.h"
#include "pty_harness.h"
#endif

namespace {

using Clock = std::chrono::steady_clock;

template <class F>
double NanosecondsPer(int rounds, F&& f) {
  const auto start = Clock::now();
  for (int i = 0; i < rounds; ++i) f(i);
  const std::chrono::duration<double, std::nano> took = Clock::now() - start;
  return took.count() / rounds;
}

void DrawList(int highlighted) {
  for (int row = 0; row < 16; ++row) {
    const bool on = row == highlighted;
    platform::PutText(30, 6 + row, on ? 0 : 14, on ? 7 : 0,
                      platform::Concat("F", std::to_string(row), ".SDR        "));
  }
}

}  // namespace

#ifdef TESSIVO_BENCH_PTY
// --- The real terminal backend in a pseudo-terminal

// The fewest bytes a terminal needs to be brought from one screen to the
// next with its own strings: each run of changed cells reached by the
// shortest cursor move (to the place, or along the row and the column) or
// by rewriting the unchanged cells before it on the same row, its colours
// set where they change, and the cells' glyphs; then the cursor's move back
// to its place when it is shown. The frame starts with the terminal's pen
// and cursor where the frame before left them.
class FrameFloor {
 public:
  using Place = std::optional<std::pair<int, int>>;  // row, column; nothing: not known

  FrameFloor() : strings_(platform::LoadTerminalStrings()), glyphs_(strings_, true) {
    colours_ = strings_.setaf.empty() || strings_.setab.empty() ? 0 : strings_.colours;
  }

  struct Cost {
    std::size_t changedCells = 0, cellBytes = 0, floor = 0;
  };

  Cost Between(std::span<const platform::Cell> from, std::span<const platform::Cell> to,
               platform::CursorState cursor, std::optional<std::uint8_t> penAttr, Place at) const {
    Cost cost;
    std::optional<platform::TerminalLook> pen;
    if (penAttr) pen = platform::LookOf(*penAttr, colours_);
    const auto index = [](int row, int col) { return static_cast<std::size_t>(row * 80 + col); };
    for (int row = 0; row < 25; ++row) {
      for (int col = 0; col < 80;) {
        if (from[index(row, col)] == to[index(row, col)]) {
          ++col;
          continue;
        }
        std::size_t reach = platform::CursorMove(strings_, at, row, col).size();
        if (at && at->first == row && at->second < col) {
          reach = std::min(reach, Rewrite(to.subspan(index(row, at->second),
                                                     static_cast<std::size_t>(col - at->second)),
                                          pen));
        }
        cost.floor += reach;
        for (; col < 80 && from[index(row, col)] != to[index(row, col)]; ++col) {
          const platform::Cell c = to[index(row, col)];
          const platform::TerminalLook look = platform::LookOf(c.attr, colours_);
          if (pen != look) cost.floor += Colour(pen, look);
          pen = look;
          const std::size_t glyph = GlyphBytes(c.ch);
          cost.floor += glyph;
          cost.cellBytes += glyph;
          ++cost.changedCells;
        }
        at = col < 80 ? Place{{row, col}} : Place{};
      }
    }
    if (cursor.shape != platform::CursorShape::Hidden)
      cost.floor += platform::CursorMove(strings_, at, cursor.y - 1, cursor.x - 1).size();
    return cost;
  }

 private:
  static constexpr std::size_t Never = std::numeric_limits<std::size_t>::max() / 2;
  std::size_t GlyphBytes(std::uint8_t ch) const {
    std::string utf8;
    platform::AppendUtf8(utf8, glyphs_.Glyph(ch));
    return utf8.size();
  }
  // Writing unchanged cells again moves the cursor only if they need no
  // colour of their own.
  std::size_t Rewrite(std::span<const platform::Cell> cells,
                      const std::optional<platform::TerminalLook>& pen) const {
    std::size_t bytes = 0;
    for (const platform::Cell c : cells) {
      if (pen != platform::LookOf(c.attr, colours_)) return Never;
      bytes += GlyphBytes(c.ch);
    }
    return bytes;
  }
  static std::size_t Param(const std::string& format, int value) {
    return format.empty() ? Never : std::strlen(tiparm(format.c_str(), value));
  }
  std::size_t Colour(const std::optional<platform::TerminalLook>& pen,
                     const platform::TerminalLook& want) const {
    platform::TerminalLook have = pen.value_or(platform::TerminalLook{});
    std::size_t bytes = 0;
    if (pen && ((have.bold && !want.bold) || (have.blink && !want.blink) ||
                (have.reverse && !want.reverse))) {
      bytes += strings_.sgr0.size();
      have = platform::TerminalLook{};
    }
    if (want.bold && !have.bold) bytes += strings_.bold.size();
    if (want.blink && !have.blink) bytes += strings_.blink.size();
    if (want.reverse && !have.reverse) bytes += strings_.rev.size();
    if (!pen || want.fg != have.fg) bytes += Param(strings_.setaf, want.fg);
    if (!pen || want.bg != have.bg) bytes += Param(strings_.setab, want.bg);
    return bytes;
  }

  platform::TerminalStrings strings_;
  platform::TerminalOutput glyphs_;
  int colours_ = 0;
};

// The real backend, noting the floor of every frame the program waits
// after (one line each: changed cells, their glyph bytes, floor bytes).
class FloorNotingBackend : public platform::Backend {
 public:
  FloorNotingBackend(std::unique_ptr<platform::Backend> inner, const std::string& path)
      : inner_(std::move(inner)), out_(path) {}

  void WriteCells(int row, int col, std::span<const platform::Cell> cells) override {
    if (!cells.empty()) {
      pen_ = cells.back().attr;
      const int end = col + static_cast<int>(cells.size());
      at_ = end < 80 ? FrameFloor::Place{{row, end}} : FrameFloor::Place{};
    }
    inner_->WriteCells(row, col, cells);
  }
  void PlaceCursor(int row, int col, platform::CursorShape shape) override {
    cursor_ = {col + 1, row + 1, shape};
    inner_->PlaceCursor(row, col, shape);
  }
  void Flush() override {
    // The backend puts a shown cursor in its place at the end of a frame.
    if (cursor_.shape != platform::CursorShape::Hidden) at_.emplace(cursor_.y - 1, cursor_.x - 1);
    inner_->Flush();
  }
  std::optional<platform::InputEvent> ReadInput(int timeoutMs) override {
    Note();
    return inner_->ReadInput(timeoutMs);
  }
  std::int64_t NowMs() override { return inner_->NowMs(); }
  void Sleep(int ms) override { inner_->Sleep(ms); }
  void Tone(int hz, int ms) override { inner_->Tone(hz, ms); }
  bool TakeRepaintRequest() override { return inner_->TakeRepaintRequest(); }
  void Restore() override { inner_->Restore(); }
  void KeepScreenOnRestore() override { inner_->KeepScreenOnRestore(); }

 private:
  void Note() {
    const platform::PlatformState& s = platform::State();
    if (!s.shownValid) return;
    const std::span<const platform::Cell> shown(s.shown.data(), 25 * 80);
    if (!last_.empty() && std::equal(shown.begin(), shown.end(), last_.begin()) && at_ == lastAt_)
      return;
    if (!last_.empty()) {
      const FrameFloor::Cost c = floor_.Between(last_, shown, cursor_, lastPen_, lastAt_);
      out_ << c.changedCells << ' ' << c.cellBytes << ' ' << c.floor << std::endl;
    }
    last_.assign(shown.begin(), shown.end());
    lastPen_ = pen_;
    lastAt_ = at_;
  }

  std::unique_ptr<platform::Backend> inner_;
  std::ofstream out_;
  FrameFloor floor_;
  std::vector<platform::Cell> last_;
  platform::CursorState cursor_;
  // The terminal's pen and cursor now, and when the last frame noted ended.
  std::optional<std::uint8_t> pen_, lastPen_;
  FrameFloor::Place at_, lastAt_;
};

// In the child: the picker over dir, by name, in the long or short box,
// until Esc.
int PickerChild(const std::string& dir, const std::string& floors, bool longBox) {
  platform::Settings settings;
  settings.drives['C'] = dir;
  settings.startDir = dir;
  settings.printer = "/dev/null";
  std::string error;
  std::unique_ptr<platform::Backend> backend = platform::OpenTerminalBackend(settings, error);
  if (!backend) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  platform::InitPlatform(settings, std::make_unique<FloorNotingBackend>(std::move(backend), floors),
                         false);
  picker::InitPicker();
  picker::Settings().StartOrder = 2;
  picker::Settings().StartLong = longBox ? 1 : 0;
  std::int16_t code = -1;
  picker::PickFile("C:\\*.*", code);
  platform::ShutdownPlatform();
  return code == picker::result::Escaped ? 0 : 3;
}

std::string SelfPath() {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

// The program's path found on PATH, empty if it is not installed.
std::string OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    std::string candidate = dir + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

void PickerBytes(const std::string& base) {
  const std::string dir = base + "/files";
  std::filesystem::create_directory(dir);
  char name[32];
  for (int i = 0; i < 1000; ++i) {
    std::snprintf(name, sizeof name, "/F%07d.SDR", i);
    std::ofstream(dir + name).put('x');
  }
  std::printf(
      "\nThe file picker through the terminal backend (xterm-256color), 1,000 files by\n"
      "name; floor: changed cells, their moves and colours\n");
  std::printf("%-6s %-16s %8s %10s %8s %8s %7s\n", "box", "key", "changed", "cell bytes", "floor",
              "sent", "ratio");
  for (const bool longBox : {true, false}) {
    const std::string floors = base + (longBox ? "/floors-long" : "/floors-short");
    ptyharness::PtySession session;
    session.Start({SelfPath(), "--picker-child", dir, floors, longBox ? "long" : "short"});
    if (!session.WaitForText("F0000001", 10000))
      throw std::runtime_error("the picker did not list");
    session.Settle(300);
    std::vector<std::size_t> sent;
    for (const char* key : {"\x1b[B", "\x1b[6~"}) {  // Down, PgDn
      const std::size_t before = session.Output().size();
      session.Type(key);
      session.Settle(300);
      sent.push_back(session.Output().size() - before);
    }
    session.Type("\x1b");
    const std::optional<ptyharness::ExitStatus> status = session.WaitExit();
    if (!status || status->signalled || status->code != 0)
      throw std::runtime_error("the picker in the pseudo-terminal did not end with Esc");
    std::ifstream in(floors);
    const char* keys[] = {"Down (highlight)", "PgDn (page)"};
    for (std::size_t k = 0; k < sent.size(); ++k) {
      std::size_t cells = 0, cellBytes = 0, floor = 0;
      if (!(in >> cells >> cellBytes >> floor)) throw std::runtime_error("no floor noted");
      std::printf("%-6s %-16s %8zu %10zu %8zu %8zu %6.2fx\n", longBox ? "long" : "short", keys[k],
                  cells, cellBytes, floor, sent[k],
                  static_cast<double>(sent[k]) / static_cast<double>(floor));
    }
  }
}

struct FirstScreen {
  std::size_t bytes = 0;
  double ms = 0;
};

// Time from starting argv in a pseudo-terminal to its first screen, whose
// size a first run (until 300 ms pass quietly) gives. Median of rounds.
FirstScreen TimeFirstScreen(const std::vector<std::string>& argv, const std::string& workDir,
                            int rounds, std::string* screenBytes = nullptr,
                            std::string* screenText = nullptr) {
  ptyharness::PtyOptions options;
  options.workDir = workDir;
  FirstScreen result;
  {
    ptyharness::PtySession session(options);
    session.Start(argv);
    session.Settle(300);
    result.bytes = session.Output().size();
    if (screenBytes) *screenBytes = session.Output();
    if (screenText) *screenText = session.Screen();
  }
  std::vector<double> ms;
  for (int i = 0; i < rounds; ++i) {
    ptyharness::PtySession session(options);
    const auto start = Clock::now();
    session.Start(argv);
    if (!session.WaitFor([&] { return session.Output().size() >= result.bytes; }, 5000))
      throw std::runtime_error(argv[0] + " wrote less than its first screen");
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  result.ms = ms[ms.size() / 2];
  return result;
}

void FirstScreens(const std::string& base) {
  constexpr int Rounds = 21;
  std::string bytes, text;
  const FirstScreen ours =
      TimeFirstScreen({TESSIVO_PROGRAM, "--printer", "/dev/null"}, base, Rounds, &bytes, &text);
  std::ofstream(base + "/screen.bin", std::ios::binary) << bytes;
  std::ofstream(base + "/screen.txt") << text;
  std::printf("\nFirst full screen in a pseudo-terminal (median of %d starts)\n", Rounds);
  std::printf("%-34s %8s %8s %7s\n", "program", "bytes", "ms", "ratio");
  const FirstScreen write = TimeFirstScreen({OnPath("cat"), base + "/screen.bin"}, base, Rounds);
  const auto row = [&](const char* what, const FirstScreen& f) {
    std::printf("%-34s %8zu %8.2f %6.2fx\n", what, f.bytes, f.ms, f.ms / write.ms);
  };
  row("tessivo, its first screen", ours);
  row("cat: one write of the same bytes", write);
#ifdef TESSIVO_FIRST_SCREEN_FLOOR
  // Its curses set-up comes before the same bytes, so it counts them early.
  row("C++ and curses, one write of them",
      TimeFirstScreen({TESSIVO_FIRST_SCREEN_FLOOR, base + "/screen.bin"}, base, Rounds));
#endif
  for (const auto& [program, args] : {std::pair<std::string, std::vector<std::string>>{"less", {}},
                                      {"vim", {"-u", "NONE", "-i", "NONE", "-n"}}}) {
    const std::string path = OnPath(program);
    const std::string label = program + (args.empty() ? "" : " -u NONE") + ", the same text";
    if (path.empty()) {
      std::printf("%-34s not installed\n", label.c_str());
      continue;
    }
    std::vector<std::string> argv{path};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(base + "/screen.txt");
    row(label.c_str(), TimeFirstScreen(argv, base, Rounds));
  }
}

void TerminalPart() {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/tessivo-frame-bench-XXXXXX";
  if (mkdtemp(base.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  try {
    PickerBytes(base);
    FirstScreens(base);
  } catch (...) {
    std::filesystem::remove_all(base);
    throw;
  }
  std::filesystem::remove_all(base);
}
#endif

int main(int argc, char** argv) {
#ifdef TESSIVO_BENCH_PTY
  if (argc == 5 && std::strcmp(argv[1], "--picker-child") == 0)
    return PickerChild(argv[2], argv[3], std::strcmp(argv[4], "long") == 0);
#else
  (void)argc;
  (void)argv;
#endif
  platform::HeadlessSession session;
  platform::HeadlessBackend& backend = session.backend();
  constexpr int Rounds = 200000;

  DrawList(0);
  platform::Present();
  const double unchanged = NanosecondsPer(Rounds, [](int) { platform::Present(); });

  const std::size_t before = backend.BytesWritten();
  DrawList(1);
  platform::Present();
  const std::size_t moveCells = backend.BytesWritten() - before;
  const double move = NanosecondsPer(Rounds, [](int i) {
    DrawList(i % 16);
    platform::Present();
  });

  const double full = NanosecondsPer(Rounds / 10, [](int) {
    platform::State().shownValid = false;
    platform::Present();
  });

  platform::MoveCursor(1, 1);
  const double consoleByte = NanosecondsPer(Rounds, [](int) { platform::ConsoleWrite("x"); });

  std::printf("unchanged frame        %8.0f ns\n", unchanged);
  std::printf("highlight move         %8.0f ns  (%zu cells sent)\n", move, moveCells);
  std::printf("full repaint           %8.0f ns  (2000 cells sent)\n", full);
  std::printf("console byte           %8.0f ns\n", consoleByte);
#ifdef TESSIVO_BENCH_PTY
  try {
    TerminalPart();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "screen_frame_bench: %s\n", e.what());
    return 1;
  }
#else
  std::printf("\n(the terminal part needs the tests' pseudo-terminal harness: TESSIVO_TESTS=ON)\n");
#endif
  return 0;
}
