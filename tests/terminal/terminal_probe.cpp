// A small program for the pseudo-terminal tests: draws known cells on the
// real terminal backend, shows every key code it reads, and ends on 'q'.
//
//   terminal_probe [--mouse] [--exit CODE] [--dump FILE]
//
// Keys: 'q' ends with CODE; 'k' ends with CODE keeping the last screen on
// the user's terminal; 'h' moves the list highlight; 'c' steps the cursor
// through its shapes and places; 'o', 'B' and 'L' hide it, make it a block,
// an underline; 'g' beeps; 'd' writes the screen buffer and cursor to FILE;
// 'A' aborts (a crash). Row 24 shows "#<count> <code>" of the last key.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "platform/input/keyboard.h"
#include "platform/program_end.h"
#include "platform/screen/cursor.h"
#include "platform/screen/screen.h"
#include "platform/settings.h"
#include "platform/speaker.h"
#include "platform/state.h"
#include "platform/terminal/terminal_backend.h"

namespace {

using namespace platform;

constexpr int ListX = 5, ListY = 12, ListRows = 4;
constexpr std::uint8_t ListAttr = 0x1F, HighlightAttr = 0x70;

void DrawList(int highlighted) {
  for (int i = 0; i < ListRows; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, " FILE%04d.SDR ", i + 1);
    PutTextAttr(ListX, ListY + i, i == highlighted ? HighlightAttr : ListAttr, name);
  }
}

void DrawPattern() {
  ClearArea(1, 1, 80, 25, colour::LightGrey, colour::Black);
  ClearArea(1, 1, 80, 1, colour::White, colour::Blue);
  PutText(2, 1, colour::White, colour::Blue, "TERMINAL PROBE");
  PutText(70, 1, colour::White, colour::Blue, VideoSegment() == MonoSegment ? "MONO" : "COLOUR");
  // Every foreground on every background, rows 3 and 4.
  for (int k = 0; k < 128; ++k) {
    const char ch[2] = {static_cast<char>('a' + k % 26), 0};
    PutTextAttr(1 + k % 80, 3 + k / 80, ColourAttr(k % 16, k / 16), ch);
  }
  PutTextAttr(1, 5,
              static_cast<std::uint8_t>(colour::Blink | ColourAttr(colour::Yellow, colour::Blue)),
              "BLINK");
  PutTextAttr(7, 5,
              static_cast<std::uint8_t>(colour::Blink | ColourAttr(colour::Red, colour::LightGrey)),
              "blink");
  // Every byte as its glyph, control bytes included, rows 6 to 9.
  for (int k = 0; k < 256; ++k) {
    const char ch[2] = {static_cast<char>(k), 0};
    PutTextAttr(1 + k % 80, 6 + k / 80, 0x07, std::string_view(ch, 1));
  }
  DrawFrame(30, 11, 60, 17, colour::Yellow, colour::Blue, 2);
  DrawList(0);
  PutText(1, 25, colour::Black, colour::Cyan, "LAST ROW");
  PutText(73, 25, colour::Black, colour::Cyan, "THE END.");  // the last cell too
}

void Dump(const std::string& path) {
  std::vector<std::uint8_t> bytes(ScreenBytes());
  CopyFromScreen(bytes.data());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  const CursorState c = GetCursor();
  out << c.x << ' ' << c.y << ' ' << static_cast<int>(c.shape) << '\n';
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  int exitCode = 0;
  std::string dumpPath;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--mouse") settings.mouse = true;
    if (arg == "--exit" && i + 1 < argc) exitCode = std::atoi(argv[++i]);
    if (arg == "--dump" && i + 1 < argc) dumpPath = argv[++i];
  }
  std::string error;
  std::unique_ptr<Backend> backend = OpenTerminalBackend(settings, error);
  if (!backend) {
    std::cerr << error << '\n';
    return 1;
  }
  InitPlatform(settings, std::move(backend), false);

  DrawPattern();
  MoveCursor(20, 18);
  CursorLine();
  int count = 0, highlighted = 0, cursorStep = 0;
  for (;;) {
    const KeyCode key = GetKey();
    char echo[32];
    std::snprintf(echo, sizeof echo, "#%d %d", ++count, key);
    ClearArea(1, 24, 40, 24, colour::LightGrey, colour::Black);
    PutText(1, 24, colour::LightGrey, colour::Black, echo);
    switch (key) {
      case 'q':
        EndProgram(exitCode);
      case 'k':
        EndProgramKeepingScreen(exitCode);
      case 'o':
        CursorOff();
        break;
      case 'B':
        CursorBlock();
        break;
      case 'L':
        CursorLine();
        break;
      case 'h':
        highlighted = (highlighted + 1) % 2;
        DrawList(highlighted);
        break;
      case 'c':
        ++cursorStep;
        MoveCursor(20 + cursorStep, 18 + cursorStep % 3);
        if (cursorStep % 3 == 0) CursorLine();
        if (cursorStep % 3 == 1) CursorBlock();
        if (cursorStep % 3 == 2) CursorOff();
        break;
      case 'g':
        ErrorBeep();
        break;
      case 'A':
        std::abort();
      case 'd':
        if (!dumpPath.empty()) Dump(dumpPath);
        break;
      default:
        break;
    }
  }
}
