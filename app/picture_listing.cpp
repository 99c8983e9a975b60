#include "app/picture_listing.h"

#include <string>

#include "app/label_state.h"
#include "app/notice.h"
#include "app/picture_file.h"
#include "platform/dos/files.h"
#include "platform/screen/console.h"
#include "platform/screen/cursor.h"
#include "platform/screen/screen.h"
#include "platform/screen/windows.h"
#include "platform/text.h"
#include "printing/library/library_files.h"

namespace app {

namespace {

using namespace platform::colour;

inline constexpr int NameBytes = static_cast<int>(printing::PictureNameSize);
inline constexpr int ListLeft = 30, ListRight = 50, ListTop = 6, ListBottom = 21;
// Not 240: the first pause falls one byte short of the 15th line's end.
inline constexpr int BytesPerPause = 239;

struct Listing {
  int lineNumber = 1;
  int row = ListTop;
  int onLine = 0;
  int sincePause = 0;
};

void WriteLinePrefix(int lineNumber) {
  platform::ConsoleWrite(platform::Concat(" ", platform::IntToText(lineNumber), "-"));
}

// A name's bytes are shown as glyphs, control bytes included: a CR or LF in an
// index made elsewhere must not move the cursor out of the list window, where
// closing the window would not repair the form. For the same reason nothing
// goes right of the window's frame column, which five-digit numbers reach.
void WriteNameByte(std::uint8_t byte) {
  const platform::CursorState at = platform::GetCursor();
  if (at.x > ListRight + 1) return;
  platform::PutTextAttr(at.x, at.y, platform::ColourAttr(Yellow, Black),
                        std::string(1, static_cast<char>(byte)));
  platform::MoveCursor(at.x + 1, at.y);
}

void StartNextLine(Listing& l) {
  if (++l.row > ListBottom) {
    platform::ScrollArea(0, ListLeft, ListTop, ListRight, ListBottom);
    l.row = ListBottom;
  }
  ++l.lineNumber;
  platform::MoveCursor(ListLeft, l.row);
  WriteLinePrefix(l.lineNumber);
  l.onLine = 0;
}

// False when the user ended the listing with Esc at a pause.
bool ShowNames(platform::DosFile* index) {
  if (index == nullptr) return true;
  Listing l;
  // A read error ends the names like the end of the file.
  printing::IndexNames names(index->fd);
  while (const auto name = names.Next()) {
    for (const char c : *name) {
      if (l.onLine == NameBytes) StartNextLine(l);
      WriteNameByte(static_cast<std::uint8_t>(c));
      ++l.onLine;
      if (++l.sincePause == BytesPerPause) {
        Label().ListingKey = ReadPromptKey();
        if (Label().ListingKey == platform::keys::Esc) return false;
        l.sincePause = 0;
      }
    }
  }
  return true;
}

}  // namespace

void ListPictureNames() {
  platform::CursorLine();
  platform::SetTextBackground(Black);
  platform::SetTextColour(Yellow);

  // An empty name lists like an empty file.
  platform::DosFile index;
  const bool named = !Label().LibraryName.Empty();
  if (named) {
    FinishLibraryEdit(Label().LibraryName.Text());
    platform::AssignFile(index, Label().LibraryName.Text());
    platform::OpenFileForReading(index, 1);
    if (platform::LastIoError() != 0) return;
  }

  platform::MoveCursor(ListLeft, ListTop);
  platform::OpenWindow(29, 5, 51, 22, Yellow, Black, 2);
  WriteLinePrefix(1);
  platform::CursorOff();

  const bool toEnd = ShowNames(named ? &index : nullptr);
  if (named) platform::CloseFile(index);
  if (toEnd) {
    platform::OpenWindow(21, 22, 59, 24, Yellow, Blue, 1);
    platform::PutTextCentred(23, Black, Brown, " Press Any Key When Ready......");
    Label().ListingKey = ReadPromptKey();
    platform::CloseWindow();
  }
  platform::CloseWindow();
}

}  // namespace app
