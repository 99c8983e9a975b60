// The fatal stop for misuse of the engine's operations.
#include <string>

#include "forms/form_engine.h"
#include "platform/input/keyboard.h"
#include "platform/program_end.h"
#include "platform/screen/screen.h"
#include "platform/speaker.h"

namespace forms {

namespace {
constexpr int FatalExitCode = 10;
constexpr int MessageRow = 12;
// Pause between two looks at the keyboard, so the wait in Fatal_Form_Error does not run flat out.
constexpr int KeyPollMs = 20;
}  // namespace

// Builds the text without touching the screen. The meaning of number depends on the code: a field
// ID for 4, a count for 1, free bytes for 2; required is read for code 2 alone. Code 4 with number
// 41 gives "Error 4 : Field ID: 41 out of range".
std::string FormErrorMessage(int code, long number, long required) {
  const std::string n = std::to_string(number);
  switch (code) {
    case 1:
      return "Error 1: Invalid value of " + n + " in Create_Fields with a MaxInputFields of " +
             std::to_string(MaxInputFields);
    case 2:
      return "Error 2 : Insufficient Memory on Heap. Available " + n + ". Required " +
             std::to_string(required);
    case 3:
      return "Error 3 : Field operation not allowed before before Create_Fields";
    case 4:
      return "Error 4 : Field ID: " + n + " out of range";
    case 5:
      return "Error 5 : cannot change fields, invalid target field ID: " + n;
    case 6:
      return "Error 6 : Invalid X or Y value defined in Add_Field ID: " + n;
    case 7:
      return "Error 7 : Cannot Add_message before calling Add_Field";
    case 8:
      return "Error 8 : Cannot Add_Message, invalid Field ID: " + n;
    case 9:
      return "Error 9 : Invalid X or Y coordinate defined in Add_Message ID: " + n;
    case 10:
      return "Error 10 : Cannot Dispose_fields, no fields exist";
    case 11:
      return "Error 11 : Cannot Create_Fields - fields already created, reset with Dispose_fields";
    case 12:
      return "Error 12 : Use Create_Tables before Activate_Table";
    case 13:
      return "Error 13 : Cannot Activate_Table - Table outside range";
    case 14:
      return "Error 14 : call Create_Tables or Create_Fields first";
    // Code 0 lands here; Create_Tables passes it for a table count outside 1 to MaxTables.
    default:
      return "Aborting";
  }
}

void Fatal_Form_Error(int code, long number, long required) {
  const std::string message = FormErrorMessage(code, number, required);
  // The text is cut at the screen width so that it stays on its one row.
  platform::PutText(1, MessageRow, platform::colour::Black, platform::colour::LightGrey,
                    std::string_view(message).substr(0, platform::ScreenCols));
  platform::Present();
  // The key only releases the stop; it stays for whoever reads next.
  while (!platform::KeyWaiting()) platform::WaitMs(KeyPollMs);
  // This must not return: RequireTable and RequireField use their pointers straight after the call
  // that ends here.
  platform::EndProgram(FatalExitCode);
}

}  // namespace forms
