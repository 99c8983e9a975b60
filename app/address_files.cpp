/*
 * Moves the three address lines between the label state and a file holding one fixed-size record.
 * Saving encodes the lines, asks for a name in a one-field form and writes the record; loading
 * picks a file, reads the record whole and only then decodes it into the lines. Failures are read
 * from LastIoError after the file calls and end in a notice.
 */
#include "app/address_files.h"

#include "app/notice.h"
#include "picker/picker.h"
#include "platform/dos/files.h"
#include "platform/screen/console.h"
#include "platform/screen/cursor.h"
#include "platform/screen/windows.h"
#include "platform/text.h"
#include "printing/labels/address_record.h"

namespace app {

namespace {

using namespace platform::colour;

// A full name does not move on.
inline constexpr std::uint16_t SaveNameOptions =
    forms::OptionAcceptEmpty | forms::OptionBlankZero | forms::OptionEraseOnFirstKey;

Line& LabelLine(int i) { return Label().LabelText[static_cast<std::size_t>(i)]; }

// Runs on the same engine as the entry form, whose fields are already disposed of when the save
// offer comes, and disposes of its own field before returning.
platform::CountedString<8> AskSaveName() {
  forms::FormEngine& engine = Forms();
  platform::CountedString<8> name;
  platform::OpenWindow(20, 13, 60, 17, Yellow, Black, 1);
  forms::Create_Fields(engine, 1);
  forms::Set_Field_Options(engine, SaveNameOptions);
  platform::SetTextBackground(Black);
  platform::SetTextColour(Yellow);
  platform::MoveCursor(22, 15);
  platform::ConsoleWrite("Enter Name To Save :");
  // Up and Previous stay in the field; Enter, Tab and Down leave the form.
  forms::Add_Field(engine, 1, 1, 0, 1, 0, 43, 15);
  // The eight template places match the eight characters of name. The extension is display only:
  // SMITH comes back without it, and SaveAddress builds SMITH.add.
  forms::Bind_String(engine, 1, name, "!!!!!!!!.ADD");
  forms::Run_Form(engine, 1);
  forms::Dispose_fields(engine);
  platform::CloseWindow();
  return name;
}

// The file replaces an older one only once it is whole.
bool WriteAddressFile(std::string_view fileName, const printing::AddressRecord& record) {
  platform::DosFile file;
  platform::AssignFile(file, fileName);
  platform::CreateFile(file, record.size());
  if (platform::LastIoError() != 0) return false;
  platform::WriteRecord(file, record.data());
  const bool written = platform::LastIoError() == 0;
  if (written) platform::CloseFile(file);
  // A failed write is not closed: the platform abandons the replacement.
  return written && platform::LastIoError() == 0;
}

}  // namespace

void SaveAddress() {
  LabelState& s = Label();
  // Forgets the last listing key, so a 31 read earlier no longer makes RunMainLoop end the program
  // after this cycle.
  s.ListingKey = 0;
  s.Address = printing::EncodeAddressRecord(
      {LabelLine(NameLine).Text(), LabelLine(StreetLine).Text(), LabelLine(CityLine).Text()});
  const platform::CountedString<8> name = AskSaveName();
  if (name.Empty()) return;
  if (!WriteAddressFile(name.Text() + ".add", s.Address)) ShowNotice("Address Not Saved");
}

void LoadAddress() {
  LabelState& s = Label();
  s.ListingKey = 0;
  const std::string fileName = picker::PickFile("*.add", s.PickResultCode);
  // A cancelled pick also comes back as an empty name and gets the same notice.
  if (fileName.empty()) {
    ShowNotice("File Not Found");
    return;
  }
  platform::DosFile file;
  platform::AssignFile(file, fileName);
  platform::OpenFileForReading(file, printing::AddressRecordSize);
  if (platform::LastIoError() != 0) {
    ShowNotice("File Not Found");
    return;
  }
  printing::AddressRecord record{};
  platform::ReadRecord(file, record.data());
  // Taken before the close, which has an I/O result of its own.
  const bool whole = platform::LastIoError() == 0;
  platform::CloseFile(file);
  platform::LastIoError();
  // Half a record would give lines that were never saved together.
  if (!whole) {
    ShowNotice("Not An Address File");
    return;
  }
  s.Address = record;
  const printing::AddressText text = printing::DecodeAddressRecord(record);
  LabelLine(NameLine).Set(text.name);
  LabelLine(StreetLine).Set(text.street);
  LabelLine(CityLine).Set(text.city);
}

}  // namespace app
