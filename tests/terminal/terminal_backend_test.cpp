// The terminal backend through a real pseudo-terminal: what a terminal
// emulator shows, keys typed into it, and the terminal left as it was found.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "platform/types.h"
#include "pty_harness.h"
#include "support/printable_bytes.h"

namespace {

using ptyharness::CursorLook;
using ptyharness::ExitStatus;
using ptyharness::PtyOptions;
using ptyharness::PtySession;
using testsupport::PrintableBytes;

// DOS colour number to the terminal's palette index (1 blue, 4 red swapped).
constexpr int Ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

#if defined(__SANITIZE_ADDRESS__)
#define TESSIVO_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSIVO_ASAN 1
#endif
#endif

// A crash goes on to the handler that was there before the backend's: the
// default one, or the address sanitizer's, which reports and exits with 1.
#ifdef TESSIVO_ASAN
constexpr ExitStatus SegvEnd = {false, 1, 0};
#else
constexpr ExitStatus SegvEnd = {true, 0, SIGSEGV};
#endif

// The probe program in a pseudo-terminal, and the keys it has echoed.
class Probe {
 public:
  explicit Probe(const PtyOptions& options = {}) : session(options) {}

  void Start(std::vector<std::string> args = {}) {
    args.insert(args.begin(), TERMINAL_PROBE);
    session.Start(args);
  }
  // The first frame is complete (the title comes first, the rest after it).
  bool Ready() {
    if (!session.WaitForText("TERMINAL PROBE")) return false;
    session.Settle();
    return true;
  }

  // Types bytes and returns the key code the probe read, -1 if none came.
  int Press(std::string_view bytes) {
    session.Type(bytes);
    const std::string echo = "#" + std::to_string(++count_) + " ";
    if (!session.WaitFor([&] { return session.Row(24).starts_with(echo); })) return -1;
    session.Settle(30);  // the cursor's style follows the frame
    return std::stoi(session.Row(24).substr(echo.size()));
  }

  // A key typed while its echo cannot be seen (the terminal too small).
  void TypeUnseen(std::string_view bytes) {
    session.Type(bytes);
    ++count_;
  }

  PtySession session;

 private:
  int count_ = 0;
};

struct Dump {
  std::vector<std::uint8_t> cells;          // character, attribute, ...
  int cursorX = 0, cursorY = 0, shape = 0;  // shape: 0 line, 1 block, 2 hidden
};

Dump ReadDump(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  Dump d;
  d.cells.resize(25 * 160);
  in.read(reinterpret_cast<char*>(d.cells.data()), static_cast<std::streamsize>(d.cells.size()));
  in >> d.cursorX >> d.cursorY >> d.shape;
  return d;
}

// Every cell the emulator shows against the program's screen buffer.
void ExpectScreenMatches(const PtySession& s, const Dump& d, bool sixteenColours) {
  int mismatches = 0;
  for (int y = 1; y <= 25 && mismatches < 10; ++y) {
    for (int x = 1; x <= 80 && mismatches < 10; ++x) {
      const std::size_t i = static_cast<std::size_t>(((y - 1) * 80 + (x - 1)) * 2);
      const std::uint8_t ch = d.cells[i], attr = d.cells[i + 1];
      const int fg = attr & 15, bg = (attr >> 4) & 7;
      const ptyharness::CellView cell = s.Cell(x, y);
      const char32_t glyph = platform::Cp437ToUnicode(ch);
      const std::u32string shown = cell.text.empty() ? std::u32string(U" ") : cell.text;
      const int fgIndex = sixteenColours ? Ansi[fg & 7] + (fg & 8) : Ansi[fg & 7];
      const bool ok = shown == std::u32string(1, glyph) && cell.bg.index == Ansi[bg] &&
                      cell.fg.index == fgIndex && cell.bold == (!sixteenColours && fg >= 8) &&
                      cell.blink == ((attr & 0x80) != 0);
      if (!ok) {
        ++mismatches;
        ADD_FAILURE() << "cell " << x << "," << y << ": byte " << int(ch) << " attr " << int(attr)
                      << " shown as U+" << std::hex << (shown.empty() ? 0u : unsigned(shown[0]))
                      << std::dec << " fg " << cell.fg.index << " bg " << cell.bg.index << " bold "
                      << cell.bold << " blink " << cell.blink;
      }
    }
  }
}

void ExpectCursorMatches(const PtySession& s, const Dump& d) {
  if (d.shape == 2) {
    EXPECT_FALSE(s.CursorVisible());
    return;
  }
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_EQ(s.CursorX(), d.cursorX);
  EXPECT_EQ(s.CursorY(), d.cursorY);
  EXPECT_EQ(s.Cursor(), d.shape == 0 ? CursorLook::Underline : CursorLook::Block);
}

// The program's 80 columns of row y, whatever the terminal's width.
std::u32string Cells80(const PtySession& s, int y) {
  std::u32string row;
  for (int x = 1; x <= 80; ++x) {
    const std::u32string t = s.Cell(x, y).text;
    row += t.empty() ? U" " : t;
  }
  return row;
}

std::string DumpPath(const std::string& name) {
  return std::string(TERMINAL_TEST_DIR) + "/" + name;
}

TEST(TerminalBackend, CellsColoursAndCursorMatchTheBuffer) {
  struct TermCase {
    const char* term;
    bool sixteenColours;
  };
  for (const TermCase t : {TermCase{"xterm-256color", true}, TermCase{"xterm", false}}) {
    SCOPED_TRACE(std::string("TERM=") + t.term);
    PtyOptions options;
    options.term = t.term;
    Probe probe(options);
    const std::string dump = DumpPath(std::string("screen-") + t.term + ".bin");
    probe.Start({"--dump", dump});
    ASSERT_TRUE(probe.Ready()) << probe.session.Screen();
    // Each 'c' moves the cursor and steps its shape: block, hidden, underline.
    for (int step = 0; step < 4; ++step) {
      SCOPED_TRACE("cursor step " + std::to_string(step));
      ASSERT_EQ(probe.Press("d"), 'd');
      const Dump d = ReadDump(dump);
      ExpectScreenMatches(probe.session, d, t.sixteenColours);
      ExpectCursorMatches(probe.session, d);
      ASSERT_EQ(probe.Press("c"), 'c');
    }
  }
}

// A cursor the program shows again after hiding it is visible on every
// terminal, whatever its shape; where the terminal can set a shape, it is
// the one asked for.
TEST(TerminalBackend, EveryCursorShapeRequestLeavesTheCursorVisible) {
  struct TermCase {
    const char* term;
    bool setsShape;  // has the cursor style capability
  };
  struct Step {
    const char* key;
    bool visible;
    CursorLook look;
  };
  const Step steps[] = {
      {"o", false, CursorLook::Block}, {"B", true, CursorLook::Block},
      {"o", false, CursorLook::Block}, {"L", true, CursorLook::Underline},
      {"B", true, CursorLook::Block},  {"L", true, CursorLook::Underline},
  };
  for (const TermCase t :
       {TermCase{"xterm-256color", true}, TermCase{"tmux-256color", true},
        TermCase{"screen", false}, TermCase{"screen-256color", false}, TermCase{"linux", false}}) {
    SCOPED_TRACE(std::string("TERM=") + t.term);
    PtyOptions options;
    options.term = t.term;
    Probe probe(options);
    probe.Start();
    ASSERT_TRUE(probe.Ready()) << probe.session.Screen();
    for (const Step& step : steps) {
      SCOPED_TRACE(std::string("after ") + step.key);
      ASSERT_EQ(probe.Press(step.key), step.key[0]);
      EXPECT_EQ(probe.session.CursorVisible(), step.visible);
      if (step.visible) {
        if (t.setsShape) {
          EXPECT_EQ(probe.session.Cursor(), step.look);
        }
        EXPECT_EQ(probe.session.CursorX(), 20);
        EXPECT_EQ(probe.session.CursorY(), 18);
      }
    }
  }
}

TEST(TerminalBackend, TerminalWithoutColoursIsAMonochromeDisplay) {
  {
    Probe probe;
    probe.Start();
    ASSERT_TRUE(probe.Ready());
    EXPECT_NE(probe.session.Row(1).find("COLOUR"), std::string::npos);
  }
  PtyOptions options;
  options.term = "vt100";
  Probe probe(options);
  probe.Start();
  ASSERT_TRUE(probe.Ready()) << probe.session.Screen();
  EXPECT_NE(probe.session.Row(1).find("MONO"), std::string::npos) << probe.session.Row(1);
  // The list (white on blue) is bold text; its highlight (black on light
  // grey) is reverse video, so the two stay apart without colours.
  const ptyharness::CellView list = probe.session.Cell(6, 13), bar = probe.session.Cell(6, 12);
  EXPECT_TRUE(list.bold);
  EXPECT_FALSE(list.reverse);
  EXPECT_TRUE(bar.reverse);
  EXPECT_FALSE(bar.bold);
}

TEST(TerminalBackend, ControlBytesInCellsNeverReachTheTerminalRaw) {
  Probe probe;
  probe.Start();
  ASSERT_TRUE(probe.Ready());
  // Row 6 holds the bytes 0 to 79: ESC and BEL are drawn as their glyphs.
  EXPECT_EQ(probe.session.Cell(1 + 27, 6).text, std::u32string(1, platform::Cp437ToUnicode(27)));
  EXPECT_EQ(probe.session.Cell(1 + 7, 6).text, std::u32string(1, platform::Cp437ToUnicode(7)));
  EXPECT_EQ(probe.session.Bells(), 0);
}

TEST(TerminalBackend, TypedKeysArriveAsDosCodes) {
  struct KeyCase {
    std::string_view bytes;
    int code;
  };
  const KeyCase cases[] = {
      {"\x1bOP", platform::keys::F1},  // terminfo's F1
      {"\x1b[21~", platform::keys::F10},
      {"\x1b[[A", platform::keys::F1},  // Linux console form, through the decoder
      {"\x1bx", 128 + 45},              // Alt-X
      {"\x1b"
       "1",
       platform::keys::F1},  // Alt-1 stands in for F1
      {"\x1b"
       "0",
       platform::keys::F10},
      {"\x1b[1;5D", platform::keys::CtrlLeft},  // terminfo's kLFT5
      {"\x1b[1;5C", platform::keys::CtrlRight},
      {"\x1b[1;5H", platform::keys::CtrlHome},
      {"\x1b[1;5F", platform::keys::CtrlEnd},
      {"\x1bOd", platform::keys::CtrlLeft},  // rxvt form, through the decoder
      {"\x1bOA", platform::keys::Up},        // application cursor mode
      {"\x1b[A", platform::keys::Up},        // normal cursor mode
      {"\x1bOD", platform::keys::Left},
      {"\x1b[D", platform::keys::Left},
      {"\x1b[1~", platform::keys::Home},
      {"\x1b[4~", platform::keys::End},
      {"\x1b[3~", platform::keys::Del},
      {"\x1b[Z", platform::keys::ShiftTab},
      {"\x1b", platform::keys::Esc},  // alone: after the short wait
      {"\r", platform::keys::Enter},
      {"\x1bOM", platform::keys::Enter},  // keypad Enter
      {"\x7f", platform::keys::Backspace},
      {"\t", platform::keys::Tab},
      {"\x1f", 31},
      {"\xc3\xa9", 130},   // é in UTF-8
      {"\xe1", 128 + 30},  // a meta byte: Alt-A
      {"z", 'z'},
  };
  Probe probe;
  probe.Start();
  ASSERT_TRUE(probe.Ready());
  for (const KeyCase& c : cases) {
    SCOPED_TRACE("typed " + PrintableBytes(c.bytes));
    EXPECT_EQ(probe.Press(c.bytes), c.code);
  }
}

TEST(TerminalBackend, MouseButtonsAndMotionWithTheMouseOn) {
  Probe probe;
  probe.Start({"--mouse"});
  ASSERT_TRUE(probe.Ready());
  // SGR reports: left press and release at column 10, row 5.
  EXPECT_EQ(probe.Press("\x1b[<0;10;5M\x1b[<0;10;5m"), platform::keys::MouseLeftButton);
  EXPECT_EQ(probe.Press("\x1b[<2;10;5M\x1b[<2;10;5m"), platform::keys::MouseRightButton);
  // Motion without a button, three rows down.
  EXPECT_EQ(probe.Press("\x1b[<35;10;8M"), platform::keys::MouseDown);
}

TEST(TerminalBackend, TerminalSettingsAreTheSameAfterEveryEnd) {
  struct EndCase {
    const char* name;
    std::vector<std::string> args;
    std::string_view keys;  // typed to end it, or empty to send the signal
    int signal;
    ExitStatus expected;
  };
  const EndCase cases[] = {
      {"normal end", {}, "q", 0, {false, 0, 0}},
      {"exit 10", {"--exit", "10"}, "q", 0, {false, 10, 0}},
      {"Ctrl-C", {}, "\x03", 0, {false, 255, 0}},
      {"SIGTERM", {}, "", SIGTERM, {false, 128 + SIGTERM, 0}},
      {"SIGHUP", {}, "", SIGHUP, {false, 128 + SIGHUP, 0}},
      {"SIGQUIT", {}, "", SIGQUIT, {false, 128 + SIGQUIT, 0}},
      {"SIGINT", {}, "", SIGINT, {false, 255, 0}},
      {"SIGSEGV", {}, "", SIGSEGV, SegvEnd},
      {"SIGABRT", {}, "", SIGABRT, {true, 0, SIGABRT}},
      {"abort()", {}, "A", 0, {true, 0, SIGABRT}},
      {"mouse, normal end", {"--mouse"}, "q", 0, {false, 0, 0}},
      {"mouse, SIGTERM", {"--mouse"}, "", SIGTERM, {false, 128 + SIGTERM, 0}},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    Probe probe;
    const std::string before = probe.session.Stty();
    probe.Start(c.args);
    ASSERT_TRUE(probe.Ready());
    const std::size_t startOutput = probe.session.Output().size();
    if (c.signal != 0) {
      probe.session.Signal(c.signal);
    } else {
      probe.session.Type(c.keys);
    }
    const std::optional<ExitStatus> status = probe.session.WaitExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->signalled, c.expected.signalled);
    EXPECT_EQ(status->code, c.expected.code);
    EXPECT_EQ(status->signal, c.expected.signal);
    EXPECT_EQ(probe.session.Stty(), before);
    // The user's own screen is back, with a visible cursor.
    EXPECT_EQ(probe.session.Screen().find("TERMINAL PROBE"), std::string::npos);
    EXPECT_TRUE(probe.session.CursorVisible());
    // The modes turned on by hand are off again.
    const std::string_view after = std::string_view(probe.session.Output()).substr(startOutput);
    EXPECT_NE(after.find("\x1b[?1036l"), std::string::npos) << PrintableBytes(after);
    if (!c.args.empty() && c.args[0] == "--mouse") {
      EXPECT_NE(after.find("\x1b[?1003l"), std::string::npos) << PrintableBytes(after);
    }
    if (c.expected.code == 255) {
      EXPECT_NE(probe.session.Output().find("^C", startOutput), std::string::npos);
    }
  }
}

TEST(TerminalBackend, SmallTerminalAsksToBeEnlargedAndComesBackUnchanged) {
  PtyOptions options;
  options.rows = 20;
  options.cols = 70;
  Probe probe(options);
  const std::string dump = DumpPath("screen-resized.bin");
  probe.Start({"--dump", dump});
  ASSERT_TRUE(probe.session.WaitForText("enlarge the terminal to at least 80 x 25"))
      << probe.session.Screen();
  EXPECT_EQ(probe.session.Screen().find("TERMINAL PROBE"), std::string::npos);
  EXPECT_FALSE(probe.session.CursorVisible());
  probe.TypeUnseen("h");
  probe.session.Pump(200);

  probe.session.Resize(25, 80);
  ASSERT_TRUE(probe.Ready()) << probe.session.Screen();
  EXPECT_EQ(probe.session.Screen().find("enlarge"), std::string::npos);
  ASSERT_EQ(probe.Press("d"), 'd');  // the second key: 'h' came first
  const Dump d = ReadDump(dump);
  ExpectScreenMatches(probe.session, d, true);
  ExpectCursorMatches(probe.session, d);

  // Too small again, then larger than needed.
  probe.session.Resize(24, 100);
  ASSERT_TRUE(probe.session.WaitForText("enlarge"));
  probe.session.Resize(30, 100);
  ASSERT_TRUE(probe.Ready());
  ExpectScreenMatches(probe.session, d, true);
}

// Below 80 x 25 the screen cannot be seen, so keys typed then wait for it:
// nothing happens until the terminal is large enough, then each key acts in
// its order. Ctrl-C alone still ends the program at once.
TEST(TerminalBackend, KeysWaitWhileTheTerminalIsTooSmall) {
  PtyOptions options;
  options.rows = 20;
  options.cols = 40;
  {
    Probe probe(options);
    const std::string dump = DumpPath("screen-waited.bin");
    std::remove(dump.c_str());
    probe.Start({"--dump", dump, "--exit", "7"});
    ASSERT_TRUE(probe.session.WaitForText("80 x 25")) << probe.session.Screen();
    probe.session.Type("hdq");
    probe.session.Pump(400);
    EXPECT_TRUE(probe.session.Running()) << "'q' ended the program unseen";
    EXPECT_FALSE(std::ifstream(dump).good()) << "'d' wrote the dump unseen";

    probe.session.Resize(25, 80);
    const std::optional<ExitStatus> status = probe.session.WaitExit();
    ASSERT_TRUE(status.has_value()) << "the keys were lost: " << probe.session.Screen();
    EXPECT_EQ(status->code, 7);
    const Dump d = ReadDump(dump);
    ASSERT_EQ(d.cells.size(), 25u * 160u);
    // 'h' came before 'd': the highlight is on the second list row.
    EXPECT_EQ(d.cells[static_cast<std::size_t>((12 * 80 + 5) * 2 + 1)], 0x70);
  }
  {
    Probe probe(options);
    probe.Start();
    ASSERT_TRUE(probe.session.WaitForText("80 x 25")) << probe.session.Screen();
    probe.session.Type("h\x03");
    const std::optional<ExitStatus> status = probe.session.WaitExit(2000);
    ASSERT_TRUE(status.has_value()) << "Ctrl-C waited too";
    EXPECT_EQ(status->code, 255);
  }
}

// The request fits the terminal's width, and no size in it is cut in two.
TEST(TerminalBackend, EnlargeRequestIsWrappedToTheWidth) {
  for (const int cols : {79, 40, 24, 12}) {
    SCOPED_TRACE(std::to_string(cols) + " columns");
    PtyOptions options;
    options.rows = 20;
    options.cols = cols;
    Probe probe(options);
    probe.Start();
    ASSERT_TRUE(probe.session.WaitForText("now).")) << probe.session.Screen();
    probe.session.Settle();
    std::string text;
    for (int y = 1; y <= 20; ++y) {
      std::string row = probe.session.Row(y);
      while (!row.empty() && row.back() == ' ') row.pop_back();
      if (!row.empty()) text += (text.empty() ? "" : " ") + row;
    }
    EXPECT_EQ(text, "Please enlarge the terminal to at least 80 x 25 (it is " +
                        std::to_string(cols) + " x 20 now).")
        << probe.session.Screen();
    EXPECT_NE(probe.session.Screen().find("80 x 25"), std::string::npos) << probe.session.Screen();
  }
}

// Ending with the screen kept: the last screen stays on the user's own
// screen exactly, every row in its place, and what comes after it (the
// shell's prompt) starts on the line below it.
TEST(TerminalBackend, KeptScreenIsExactlyTheLastScreenWithThePromptBelow) {
  struct SizeCase {
    int rows, cols;
    bool prompt;  // run from a shell that then writes its prompt
  };
  for (const SizeCase c : {SizeCase{25, 80, false}, SizeCase{26, 80, true}, SizeCase{26, 100, true},
                           SizeCase{30, 80, true}}) {
    SCOPED_TRACE(std::to_string(c.cols) + " x " + std::to_string(c.rows) +
                 (c.prompt ? ", prompt" : ""));
    PtyOptions options;
    options.rows = c.rows;
    options.cols = c.cols;
    PtySession session(options);
    if (c.prompt) {
      session.Start({"/bin/sh", "-c", std::string(TERMINAL_PROBE) + "; printf 'PROMPT$ '"});
    } else {
      session.Start({TERMINAL_PROBE});
    }
    ASSERT_TRUE(session.WaitForText("TERMINAL PROBE"));
    session.Settle();
    session.Type("x");
    ASSERT_TRUE(session.WaitFor([&] { return session.Row(24).starts_with("#1 120"); }));
    session.Settle();
    std::vector<std::u32string> last;
    for (int y = 1; y <= 25; ++y) last.push_back(Cells80(session, y));
    const ptyharness::CellView titleBefore = session.Cell(2, 1);

    session.Type("k");
    const std::optional<ExitStatus> status = session.WaitExit();
    ASSERT_TRUE(status.has_value());
    session.Settle();
    EXPECT_TRUE(session.Row(24).starts_with("#2 107")) << session.Screen();  // 'k' itself
    for (int y = 1; y <= 25; ++y) {
      if (y == 24) continue;
      EXPECT_TRUE(Cells80(session, y) == last[static_cast<std::size_t>(y - 1)])
          << "row " << y << " of\n"
          << session.Screen();
    }
    EXPECT_TRUE(session.Row(25).starts_with("LAST ROW")) << session.Screen();
    EXPECT_EQ(session.Cell(2, 1).bg.index, titleBefore.bg.index);
    if (c.prompt) {
      EXPECT_TRUE(session.Row(26).starts_with("PROMPT$ ")) << session.Screen();
    } else {
      EXPECT_EQ(session.CursorY(), 25);
    }
  }
}

TEST(TerminalBackend, NotATerminalGivesAMessageAndExitCode1) {
  const ptyharness::CapturedRun run = ptyharness::RunWithoutTerminal({TERMINAL_PROBE});
  ASSERT_TRUE(run.status.has_value()) << "hung without a terminal";
  EXPECT_FALSE(run.status->signalled);
  EXPECT_EQ(run.status->code, 1);
  EXPECT_NE(run.err.find("must be a terminal"), std::string::npos) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_TRUE(run.out.empty());
}

TEST(TerminalBackend, UnusableTerminalTypeGivesAMessageAndExitCode1) {
  struct TermCase {
    const char* term;
    const char* message;
  };
  const TermCase cases[] = {
      {"no-such-terminal", "unknown terminal type \"no-such-terminal\""},
      {"dumb", "\"dumb\" cannot place the cursor"},
  };
  for (const TermCase& c : cases) {
    SCOPED_TRACE(std::string("TERM=") + c.term);
    PtyOptions options;
    options.term = c.term;
    Probe probe(options);
    const std::string before = probe.session.Stty();
    probe.Start();
    const std::optional<ExitStatus> status = probe.session.WaitExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->code, 1);
    EXPECT_NE(probe.session.Output().find(c.message), std::string::npos)
        << PrintableBytes(probe.session.Output());
    EXPECT_EQ(probe.session.Stty(), before);
  }
}

TEST(TerminalBackend, MovingAHighlightCostsAFewDozenBytes) {
  Probe probe;
  probe.Start();
  ASSERT_TRUE(probe.Ready());
  probe.session.Settle();
  const std::size_t fullScreen = probe.session.Output().size();
  // A key that changes nothing but the echo row, then one that also moves
  // the highlight between two list rows.
  ASSERT_EQ(probe.Press("x"), 'x');
  probe.session.Settle();
  const std::size_t afterEcho = probe.session.Output().size();
  ASSERT_EQ(probe.Press("h"), 'h');
  probe.session.Settle();
  const std::size_t afterMove = probe.session.Output().size();
  ASSERT_EQ(probe.session.Cell(6, 13).bg.index, Ansi[7]) << "the highlight did not move";
  ASSERT_EQ(probe.session.Cell(6, 12).bg.index, Ansi[1]);
  const std::size_t echoBytes = afterEcho - fullScreen;
  const std::size_t moveBytes = afterMove - afterEcho - echoBytes;
  std::printf("full screen %zu bytes, echo %zu bytes, highlight move %zu bytes\n", fullScreen,
              echoBytes, moveBytes);
  EXPECT_LT(moveBytes, 120u);
}

// A frame ends with its last cell, or with the cursor's move back to where
// the program shows it: no attribute reset the next frame would undo, no
// cursor strings while the cursor stays as it is, no move of a hidden one.
TEST(TerminalBackend, AFrameSendsNothingTheTerminalDoesNotNeed) {
  struct CursorCase {
    const char* key;  // how the cursor is before the highlight moves
    const char* ending;
  };
  for (const CursorCase c : {CursorCase{"o", "104"}, CursorCase{"L", "104\x1b[18;20H"}}) {
    SCOPED_TRACE(std::string("cursor after ") + c.key);
    Probe probe;
    probe.Start();
    ASSERT_TRUE(probe.Ready());
    ASSERT_EQ(probe.Press(c.key), c.key[0]);
    probe.session.Settle();
    const std::size_t before = probe.session.Output().size();
    ASSERT_EQ(probe.Press("h"), 'h');
    probe.session.Settle();
    const std::string frame = probe.session.Output().substr(before);
    for (const std::string_view unneeded : {"\x1b[m", "\x1b[0m", "\x1b(B", "\x1b[?25", "\x1b[?12",
                                            "\x1b[34", "\x1b[1 q", "\x1b[3 q"}) {
      EXPECT_EQ(frame.find(unneeded), std::string::npos)
          << PrintableBytes(std::string(unneeded)) << " in " << PrintableBytes(frame);
    }
    EXPECT_TRUE(frame.ends_with(c.ending)) << PrintableBytes(frame);
  }
}

TEST(TerminalBackend, ToneRingsTheBellAndSetsPitchOnTheLinuxConsole) {
  {
    Probe probe;
    probe.Start();
    ASSERT_TRUE(probe.Ready());
    ASSERT_EQ(probe.Press("g"), 'g');
    probe.session.Pump(500);  // the tones sound as the beep's waits end
    EXPECT_EQ(probe.session.Bells(), 2);
  }
  {
    PtyOptions options;
    options.term = "linux";
    Probe probe(options);
    probe.Start();
    ASSERT_TRUE(probe.Ready());
    ASSERT_EQ(probe.Press("g"), 'g');
    probe.session.Pump(500);
    EXPECT_NE(probe.session.Output().find("\x1b[10;800]\x1b[11;1"), std::string::npos)
        << PrintableBytes(probe.session.Output().substr(probe.session.Output().size() - 200));
    EXPECT_NE(probe.session.Output().find("\x1b[10;600]\x1b[11;1"), std::string::npos)
        << PrintableBytes(probe.session.Output().substr(probe.session.Output().size() - 200));
  }
}

}  // namespace
