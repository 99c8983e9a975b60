/*
 * Draws the hot-key bar and the form window, binds six fields to the label state and runs the form
 * engine on them. The engine calls back through two hooks: one turns function keys into picking a
 * library, listing pictures, loading an address or ending the program, the other asks for a redraw
 * on every move. A pick or a load changes bound variables behind the engine, so the key hook then
 * requests a refresh to bring the new values to the screen.
 */
#include "app/entry_form.h"

#include "app/address_files.h"
#include "app/label_state.h"
#include "app/picture_listing.h"
#include "picker/picker.h"
#include "platform/input/keyboard.h"
#include "platform/program_end.h"
#include "platform/screen/console.h"
#include "platform/screen/cursor.h"
#include "platform/screen/screen.h"
#include "platform/screen/windows.h"

namespace app {

namespace {

using namespace platform::colour;

inline constexpr std::uint16_t EntryFormOptions =
    forms::OptionAcceptEmpty | forms::OptionBlankZero | forms::OptionEraseOnFirstKey |
    forms::OptionAutoAdvance;
inline constexpr int PromptColumn = 11, FieldColumn = 40;
// Each text template has thirty places, the capacity of a Line, so a field can fill the string it
// is bound to.
inline constexpr char UpperTemplate[] = "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!";
inline constexpr char AsTypedTemplate[] = "******************************";
inline constexpr char NumberTemplate[] = "###";

struct EntryField {
  int id, up, down, previous, next, row;
  const char* prompt;
};

// Leaving field 1 backward or field 6 forward (neighbour 0) ends the form.
inline constexpr EntryField EntryFields[] = {
    {1, 0, 2, 0, 2, 8, "Enter Graphic Library Name :"},
    {2, 1, 3, 1, 3, 10, "Enter # Of The Graphic :"},
    {3, 2, 4, 2, 4, 12, "Print How Many Labels? :"},
    {4, 3, 5, 3, 5, 14, "Enter Name :"},
    {5, 4, 6, 4, 6, 16, "Enter Street Address :"},
    {6, 5, 0, 5, 0, 18, "Enter City, State & Zip :"},
};

void BindEntryField(forms::FormEngine& engine, int id) {
  LabelState& s = Label();
  switch (id) {
    case 1:
      forms::Bind_String(engine, id, s.LibraryName, UpperTemplate);
      break;
    case 2:
      forms::Bind_Integer(engine, id, s.PictureNumber, NumberTemplate, 0, 0);
      break;
    case 3:
      forms::Bind_Integer(engine, id, s.LabelCount, NumberTemplate, 0, 0);
      break;
    default: {
      // Ids 4, 5 and 6 become indexes 0, 1 and 2 of AddressLines, so field 5 edits the street
      // line. An id above 6 would index past the three entries.
      const int line = AddressLines[static_cast<std::size_t>(id - 4)];
      forms::Bind_String(engine, id, s.LabelText[static_cast<std::size_t>(line)], AsTypedTemplate);
    }
  }
}

}  // namespace

void RunEntryForm() {
  platform::OpenWindow(6, 21, 74, 23, Yellow, Blue, 1);
  platform::PutTextCentred(22, Yellow, Blue,
                           "[F2] Library * [F4] Graphics * [F6] Load Address * [F10] Quit ");

  forms::FormEngine& engine = Forms();
  // These hold until Dispose_fields gives the table its defaults again.
  forms::Set_Esc_Exit(engine, false);
  forms::Set_Beep(engine, false);
  forms::Set_Key_Hook(engine, OnFormKey);
  forms::Set_Leave_Hook(engine, OnLeaveField);

  platform::SetTextBackground(Red);
  platform::SetTextColour(Black);
  platform::OpenWindow(9, 7, 72, 19, Black, Red, 2);

  forms::Create_Fields(engine, 6);
  forms::Set_Field_Options(engine, EntryFormOptions);
  for (const EntryField& f : EntryFields) {
    forms::Add_Field(engine, f.id, f.up, f.down, f.previous, f.next, FieldColumn, f.row);
    platform::MoveCursor(PromptColumn, f.row);
    platform::ConsoleWrite(f.prompt);
    BindEntryField(engine, f.id);
  }

  forms::Run_Form(engine, 1);

  forms::Dispose_fields(engine);
  // Two windows were opened here, so two are closed: the form first, then the hot-key bar.
  platform::CloseWindow();
  platform::CloseWindow();
}

void OnFormKey(platform::KeyCode& key, std::uint8_t& /*fieldId*/, forms::RefreshCode& refresh) {
  // A typed national character or line shares its code with a function key.
  if (platform::LastKeySource() != platform::KeySource::ExtendedKey) return;
  switch (key) {
    case platform::keys::F2:
      PickLibrary();
      refresh = forms::RefreshAllFields;
      break;
    case platform::keys::F4:
      ListPictureNames();
      break;
    case platform::keys::F6:
      LoadAddress();
      refresh = forms::RefreshAllFields;
      break;
    case platform::keys::F10:
      // Before the engine could take F10 as its finishing key.
      platform::RestoreVideoMode();
      // No break follows, as the program ends here with exit code 0.
      platform::EndProgram(0);
    default:
      break;
  }
}

void OnLeaveField(std::uint8_t& /*fieldId*/, forms::RefreshCode& refresh) {
  refresh = forms::RefreshAllFields;
}

// The library name outlives the cycle: ResetCycleState leaves it alone, so the next form starts
// with it unless a new pick or an edit replaces it.
void PickLibrary() { Label().LibraryName.Set(picker::PickFile("*.sdr", Label().PickResultCode)); }

}  // namespace app
