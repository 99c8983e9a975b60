#include "app/label_printing.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/address_files.h"
#include "app/label_state.h"
#include "app/notice.h"
#include "app/picture_file.h"
#include "platform/ctrl_break.h"
#include "platform/printer/printer.h"
#include "platform/screen/cursor.h"
#include "platform/screen/screen.h"
#include "platform/screen/windows.h"
#include "platform/speaker.h"
#include "printing/labels/label_bands.h"
#include "printing/labels/label_text.h"

namespace app {

namespace {

enum class SendOutcome { Printed, NotInLibrary, PrinterFailed, Interrupted };

// The entries of a job the printer was not ready for, for the next form.
std::optional<KeptEntries> kept;

// The notice for a printer still not ready after its prompt: nothing was
// printed, and for a file why, where it can be said.
const char* NotReadyNotice() {
  using Cause = printing::PrinterTarget::NotReady;
  switch (platform::PrinterNotReadyCause()) {
    case Cause::FolderMissing:
      return "Folder Not Found. Nothing Printed";
    case Cause::FolderNotWritable:
      return "Folder Not Writable. Nothing Printed";
    case Cause::FileNotWritable:
      return "File Not Writable. Nothing Printed";
    case Cause::Unknown:
      break;
  }
  return "Printer Not Ready. Nothing Printed";
}

// While a printer has taken nothing for a while: the user learns why the
// job does not go on, and that Ctrl-C ends it.
void ShowPrinterWaiting() {
  platform::PutTextCentred(16, platform::colour::LightGrey, platform::colour::Black,
                           "Waiting For The Printer. Ctrl-C Ends");
  platform::Present();
}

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

// Ctrl-C is looked for before every label and while a write waits for the
// printer; an interrupted job is ended unfinished, never closed as whole.
SendOutcome SendLabels(platform::DosFile& picture) {
  LabelState& s = Label();
  platform::PrinterBeginJob(ShowPrinterWaiting);
  platform::PrinterJobProgress(0, s.LabelCount);
  bool ok = platform::PrinterWrite(printing::LineSpacingLabel);
  SendOutcome outcome = SendOutcome::Printed;
  if (!ReadPicture(picture, s.PictureNumber, s.PictureRecord)) {
    outcome = SendOutcome::NotInLibrary;
  } else {
    platform::CursorOff();
    for (int n = 0; ok && n < s.LabelCount; ++n) {
      if (platform::BreakPending()) return SendOutcome::Interrupted;
      ok = PrintLabel();
      if (ok) platform::PrinterJobProgress(n + 1, s.LabelCount);
    }
  }
  if (!ok && platform::PrinterWriteInterrupted()) return SendOutcome::Interrupted;
  // Restores the printer's line spacing whatever was sent before.
  if (ok) ok = platform::PrinterWrite(printing::LineSpacingNormal);
  if (!ok && platform::PrinterWriteInterrupted()) return SendOutcome::Interrupted;
  ok = platform::PrinterEndJob() && ok;
  return ok ? outcome : SendOutcome::PrinterFailed;
}

}  // namespace

std::optional<KeptEntries> TakeKeptEntries() { return std::exchange(kept, std::nullopt); }

bool PrintLabel() {
  std::vector<std::string> lines;
  lines.reserve(printing::BandCount);
  for (int i = 0; i < printing::BandCount; ++i)
    lines.push_back(Label().LabelText[static_cast<std::size_t>(i)].Text());
  return platform::PrinterWrite(printing::EncodeLabel(Label().PictureRecord, lines));
}

bool RunPrintJob() {
  LabelState& s = Label();
  FinishLibraryEdit(s.LibraryName.Text());
  s.PictureFileName.Set(DerivePictureFileName(s.LibraryName.Text()));
  platform::DosFile picture;
  if (!OpenPictureFile(picture, s.PictureFileName.Text())) {
    ShowNotice("File Name Bad. Enter New Name");
    return false;
  }
  OfferSave();
  KeptEntries entries{s.PictureNumber, s.LabelCount, {}};
  for (std::size_t i = 0; i < AddressLines.size(); ++i)
    entries.lines[i] = s.LabelText[static_cast<std::size_t>(AddressLines[i])].Text();
  PrefixAddressLines();
  if (!PrinterReadyAfterPrompt()) {
    platform::CloseFile(picture);
    ShowNotice(NotReadyNotice());
    platform::ReportPrinterNotReady();
    kept = entries;
    return false;
  }
  OpenMessageBox("Printing .....");
  // Shown now: a slow printer keeps the program from reaching a key wait.
  platform::Present();
  const SendOutcome outcome = SendLabels(picture);
  platform::CloseFile(picture);
  if (outcome == SendOutcome::Interrupted) {
    platform::PrinterAbortJob();
    platform::BreakProgram();
  }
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
    case SendOutcome::Interrupted:
      break;
  }
  return false;
}

}  // namespace app
