// The form engine: tables of numbered input fields bound to the caller's
// variables, run by one input loop.
//
// Use, for each form on the one state record:
//   Create_Tables (once at start-up);
//   Set_Esc_Exit / Set_Beep / Set_Key_Hook / Set_Leave_Hook (any order);
//   Create_Fields; Set_Field_Options;
//   per field Add_Field and Bind_String or Bind_Integer;
//   Run_Form; Dispose_fields.
// Every misuse of these operations ends the program through Fatal_Form_Error
// (a numbered message on row 12, a wait for a key, exit code 10).
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace forms {

inline constexpr int MaxTables = 10;
inline constexpr int MaxInputFields = 40;
inline constexpr int FieldTextCapacity = 80;
inline constexpr std::uint8_t DefaultPadChar = 250;  // code page 437 middle dot

// Value, Template and Message of a field: a longer text keeps its first 80.
using FieldText = platform::CountedString<FieldTextCapacity>;

// What a hook asks the engine to do on return. A plain byte: a hook may put
// any value in it, and values other than these do nothing.
using RefreshCode = std::uint8_t;
inline constexpr RefreshCode RefreshNothing = 0;
inline constexpr RefreshCode RefreshCurrentField = 1;  // reload and draw the current field
inline constexpr RefreshCode RefreshAllFields = 2;     // Show_All_Fields
inline constexpr RefreshCode RefreshAndFinish = 99;    // Show_All_Fields, then end the form

// Called for every key before the engine handles it, with the current field
// and Refresh 0. The engine then applies Refresh, moves to FieldID if it was
// changed and handles Key as returned; a Key of 0 is ignored without a beep.
using KeyHook = void (*)(platform::KeyCode& key, std::uint8_t& fieldId, RefreshCode& refresh);
// Leave hook: called with the field just left (already validated and
// stored); a changed FieldID replaces the target of the move.
// Enter hook: called with the field being entered; a changed FieldID sends
// the cursor on to that field.
using FieldHook = void (*)(std::uint8_t& fieldId, RefreshCode& refresh);
// Called with the insert mode when the input loop starts and after every Ins.
using InsertHook = void (*)(bool insertOn);

// The defaults a table gets from Create_Tables and every Dispose_fields.
void NoKeyHook(platform::KeyCode& key, std::uint8_t& fieldId, RefreshCode& refresh);
void NoFieldHook(std::uint8_t& fieldId, RefreshCode& refresh);
void ShowInsertModeCursor(bool insertOn);  // underline for insert, block for overwrite

// Option bits of Set_Field_Options; bits 5 to 15 are ignored.
inline constexpr std::uint16_t OptionAcceptEmpty = 1u << 0;      // empty passes its check
inline constexpr std::uint16_t OptionBlankZero = 1u << 1;        // a number 0 shows empty
inline constexpr std::uint16_t OptionRightJustify = 1u << 2;     // kept, never acted on
inline constexpr std::uint16_t OptionEraseOnFirstKey = 1u << 3;  // first character replaces all
inline constexpr std::uint16_t OptionAutoAdvance = 1u << 4;      // a full field moves on

struct OptionFlags {
  bool AcceptEmpty = true;
  bool BlankZero = true;
  bool RightJustify = false;
  bool EraseOnFirstKey = false;
  bool AutoAdvance = false;
};

enum class FieldKind : std::uint8_t { None = 0, String = 1, Integer = 4 };

// The caller's counted-string variable of any capacity. The variable stays
// the caller's; the field only refers to it from binding until Dispose_fields.
struct StringTarget {
  std::uint8_t* length = nullptr;
  char* chars = nullptr;
  std::size_t capacity = 0;
};

template <std::size_t N>
StringTarget TargetOf(platform::CountedString<N>& variable) {
  return {&variable.Length, variable.Chars, N};
}

struct ColourPair {
  std::uint8_t fg = 7;
  std::uint8_t bg = 0;
};

using CharSet = std::bitset<256>;

// One field. Plain data: records live in heap blocks and are freed without
// destructors.
struct FieldRecord {
  // Neighbour links; 0 ends the form.
  std::uint8_t Up = 0;        // Up, mouse up
  std::uint8_t Down = 0;      // Down, mouse down
  std::uint8_t Previous = 0;  // Shift-Tab, Ctrl-Left, mouse left
  std::uint8_t Next = 0;      // Enter, Tab, Ctrl-Right, mouse right, left button, AutoAdvance
  std::uint8_t X = 0;         // column of the template's first character; 0 until Add_Field
  std::uint8_t Y = 0;
  FieldText Message;  // help line; MessageX 81 means none
  std::uint8_t MessageX = 81;
  std::uint8_t MessageY = 0;
  std::uint8_t CursorColumn = 0;
  std::uint8_t CursorIndex = 1;  // 1-based place in Value of the next character
  std::uint8_t Capacity = 0;     // input positions in Template
  FieldText Value;               // what was entered, without the template's literals
  FieldText Template;
  bool RightJustify = false;
  bool AcceptEmpty = false;
  bool BlankZero = false;
  bool EraseOnFirstKey = false;
  bool AutoAdvance = false;
  CharSet AllowedChars = CharSet{}.set();
  CharSet ForbiddenChars{};
  bool OptionsApplied = false;
  FieldKind Kind = FieldKind::None;
  StringTarget StringVariable;              // Kind String
  std::int16_t* IntegerVariable = nullptr;  // Kind Integer
  std::int16_t Max = 0;
  std::int16_t Min = 0;
};

struct FieldTable {
  std::array<FieldRecord*, MaxInputFields> Fields{};  // [0] is field 1
  ColourPair CurrentColours{15, 1};                   // the field being edited: white on blue
  ColourPair FieldColours{1, 7};                      // every other field: blue on light grey
  ColourPair PromptColours{14, 4};                    // validation prompts, erase-all question
  std::uint8_t FieldCount = MaxInputFields;
  std::uint8_t CurrentField = 1;
  bool EscAllowed = true;
  bool FieldsCreated = false;
  bool FieldsShown = false;
  bool BeepOn = true;
  std::uint8_t PadChar = DefaultPadChar;
  std::uint8_t PromptRow = 24;
  bool InsertMode = true;
  forms::FieldHook LeaveHook = NoFieldHook;
  forms::FieldHook EnterHook = NoFieldHook;  // no operation replaces it
  forms::KeyHook KeyHook = NoKeyHook;
  forms::InsertHook InsertHook = ShowInsertModeCursor;  // no operation replaces it
  platform::KeyCode FinishKey = platform::keys::F10;
};

// The engine's one state record. Value-initialised it is the engine at
// program start: no tables.
struct FormEngine {
  std::uint8_t ActiveTable = 1;  // every operation acts on this table
  bool TablesCreated = false;
  std::uint8_t TableCount = 0;
  std::array<FieldTable*, MaxTables> Tables{};  // [0] is table 1
  OptionFlags Options;        // copied into each field when it is defined; outlive Dispose_fields
  bool NewFieldFlag = false;  // the cursor has just been brought into a field
  bool Finished = false;      // the running form has ended
};

// Declaring a form. Counts, IDs and positions are small numbers (bytes in
// the records); a value out of range is reported, never wrapped.
void Create_Tables(FormEngine& engine, int count);  // 1..MaxTables
void Create_Fields(FormEngine& engine, int count);  // 1..MaxInputFields; makes one table if none
void Add_Field(FormEngine& engine, int id, int up, int down, int previous, int next, int x, int y);
void Bind_String(FormEngine& engine, int id, StringTarget variable, std::string_view fieldTemplate);
template <std::size_t N>
void Bind_String(FormEngine& engine, int id, platform::CountedString<N>& variable,
                 std::string_view fieldTemplate) {
  Bind_String(engine, id, TargetOf(variable), fieldTemplate);
}
// Min 0 / Max 0, or Max below Min, gives Min..32767. An empty template is "######".
void Bind_Integer(FormEngine& engine, int id, std::int16_t& variable,
                  std::string_view fieldTemplate, std::int16_t min, std::int16_t max);
void Set_Field_Options(FormEngine& engine, std::uint16_t bits);
// A null hook installs the default.
void Set_Key_Hook(FormEngine& engine, KeyHook hook);
void Set_Leave_Hook(FormEngine& engine, FieldHook hook);
void Set_Esc_Exit(FormEngine& engine, bool allowed);
void Set_Beep(FormEngine& engine, bool on);  // ignored while no table exists

// Reloads every field from its variable and draws it in field colours.
void Show_All_Fields(FormEngine& engine);
// Runs the form until it ends; FirstField outside 1..FieldCount means 1. On
// return every variable holds what was last stored from its field.
void Run_Form(FormEngine& engine, int firstField);
// Frees the field records and gives the table its defaults again; the option
// flags are kept.
void Dispose_fields(FormEngine& engine);

// The table operations act on, or null before Create_Tables.
FieldTable* ActiveTable(FormEngine& engine);
// Field id (1-based) of the active table, or null when it was not created.
FieldRecord* FieldAt(FormEngine& engine, int id);

// The message of a fatal error; codes outside the table give "Aborting".
// Error 2 shows number as the bytes available and required as the bytes needed.
std::string FormErrorMessage(int code, long number, long required = 0);
// Writes the message at row 12 in black on light grey, waits until a key is
// waiting (leaving it unread), ends the program with exit code 10.
[[noreturn]] void Fatal_Form_Error(int code, long number = 0, long required = 0);

}  // namespace forms
