/*
 * Paints a patterned backdrop, opens a window on it, writes a fixed table of centred lines and
 * holds them until a key or the time limit ends the wait.
 */
#include "app/about_screen.h"

#include "platform/input/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/screen/windows.h"

namespace app {

using namespace platform::colour;

void ShowAboutScreen() {
  platform::FillArea(1, 1, 80, 25, Black, Blue, 177);
  platform::OpenWindow(4, 4, 76, 20, Yellow, Blue, 1);
  struct TitleLine {
    int row;
    const char* text;
  };
  // Rows count from the top of the screen, so with the frame on rows 4 and 20 the text has to stay
  // within 5 to 19.
  static constexpr TitleLine Lines[] = {
      {6, "T E S S I V O"},
      {7, "Version 1.0"},
      {10, "Tessivo for use with"},
      {11, "Print Master .SDR Libraries."},
      {12, "Tessivo is free software: copy it and share it,"},
      {13, "whole and unchanged, with anyone who wants it."},
      {14, "Nobody may charge a fee for it."},
      {16, "The Tessivo developers"},
      {17, "Source, notes and sample library: see README.md"},
      {18, "dev@tessivo.example"},
  };
  for (const TitleLine& line : Lines) platform::PutTextCentred(line.row, Yellow, Blue, line.text);
  platform::PauseOrKey(25000);
  platform::CloseWindow();
}

}  // namespace app
