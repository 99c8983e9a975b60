#include "app/label_printing.h"

#include <string>
#include <vector>

#include "app/address_files.h"
#include "app/label_state.h"
#include "app/notice.h"
#include "app/picture_file.h"
#include "platform/printer/printer.h"
#include "platform/screen/cursor.h"
#include "platform/screen/screen.h"
#include "platform/screen/windows.h"
#include "platform/speaker.h"
#include "printing/labels/label_bands.h"
#include "printing/labels/label_text.h"

namespace app {

namespace {

enum class SendOutcome { Printed, NotInLibrary, PrinterFailed };

void OfferSave() {
  OpenMessageBox("Save Address Before Printing? ");
  Label().PromptKey = ReadPromptKey();
  // Only the small letter: a capital Y goes on without saving.
  if (Label().PromptKey == 'y') SaveAddress();
  platform::CloseWindow();
}

void PrefixAddressLines() {
  for (int i : AddressLines) {
    Line& line = Label().LabelText[static_cast<std::size_t>(i)];
    line.Set(printing::PrefixAddressLine(line.Text()));
  }
}

// One prompt and one second look, no more.
bool PrinterReadyAfterPrompt() {
  if (platform::PrinterStatus() == platform::printer_status::Ready) return true;
  platform::ErrorBeep();
  OpenMessageBox("Check Printer, Then Hit A Key");
  Label().PromptKey = ReadPromptKey();
  platform::CloseWindow();
  return platform::PrinterStatus() == platform::printer_status::Ready;
}

SendOutcome SendLabels(platform::DosFile& picture) {
  LabelState& s = Label();
  platform::PrinterBeginJob();
  bool ok = platform::PrinterWrite(printing::LineSpacingLabel);
  SendOutcome outcome = SendOutcome::Printed;
  if (!ReadPicture(picture, s.PictureNumber, s.PictureRecord)) {
    outcome = SendOutcome::NotInLibrary;
  } else {
    platform::CursorOff();
    for (int n = 0; ok && n < s.LabelCount; ++n) ok = PrintLabel();
  }
  // Restores the printer's line spacing whatever was sent before.
  if (ok) ok = platform::PrinterWrite(printing::LineSpacingNormal);
  ok = platform::PrinterEndJob() && ok;
  return ok ? outcome : SendOutcome::PrinterFailed;
}

}  // namespace

bool PrintLabel() {
  std::vector<std::string> lines;
  lines.reserve(printing::BandCount);
  for (int i = 0; i < printing::BandCount; ++i)
    lines.push_back(Label().LabelText[static_cast<std::size_t>(i)].Text());
  return platform::PrinterWrite(printing::EncodeLabel(Label().PictureRecord, lines));
}

bool RunPrintJob() {
  LabelState& s = Label();
  s.PictureFileName.Set(DerivePictureFileName(s.LibraryName.Text()));
  platform::DosFile picture;
  if (!OpenPictureFile(picture, s.PictureFileName.Text())) {
    ShowNotice("File Name Bad. Enter New Name");
    return false;
  }
  OfferSave();
  PrefixAddressLines();
  if (!PrinterReadyAfterPrompt()) {
    platform::CloseFile(picture);
    return false;
  }
  OpenMessageBox("Printing .....");
  // Shown now: a slow printer keeps the program from reaching a key wait.
  platform::Present();
  const SendOutcome outcome = SendLabels(picture);
  platform::CloseFile(picture);
  platform::CloseWindow();
  switch (outcome) {
    case SendOutcome::Printed:
      return true;
    case SendOutcome::NotInLibrary:
      ShowNotice("Graphic Not In Library");
      return false;
    case SendOutcome::PrinterFailed:
      ShowNotice("Printer Error. Check Printer");
      return false;
  }
  return false;
}

}  // namespace app
