// The steps the input loop is made of. The application needs only
// form_engine.h; these are declared for the engine's own files and tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "forms/form_engine.h"
#include "platform/input/keyboard.h"

namespace forms {

enum class FieldColouring : std::uint8_t { Current, Normal };

// Check_Field results.
inline constexpr int CheckValid = 0;
inline constexpr int CheckInvalid = 1;   // the user is to correct the typing
inline constexpr int CheckReverted = 2;  // Esc at the prompt: the stored value is back

inline constexpr char RangePromptStart[] = "Error value must be in the range ";
inline constexpr char InvalidNumberPrompt[] =
    "Invalid number - press any key ... and make correction!";
inline constexpr char EraseAllPrompt[] = "Erase all entries!  Are you sure? (Y/N)";

// Templates.
bool IsInputPosition(char templateChar);
// Any typed character, 32..126 and the national characters 128..255, may go
// under '!' and '*'; '#' and '@' take only their ASCII sets.
bool AcceptsCharacter(char templateChar, char typed);
int CountInputPositions(std::string_view fieldTemplate);
// 1-based template position of input position n (1-based), 0 when there is none.
int TemplatePositionOf(std::string_view fieldTemplate, int n);

// Field steps; id is a field of the active table.
void Draw_Field(FormEngine& engine, int id, FieldColouring colouring);
void Cursor_To_End(FormEngine& engine, int id);
std::string Load_Field(FormEngine& engine, int id);
int Check_Field(FormEngine& engine, int id);
void Store_Field(FormEngine& engine, int id);
void Cursor_Left(FormEngine& engine, int id);
void Cursor_Right(FormEngine& engine, int id);
// Value := Load_Field, Cursor_To_End.
void Reload_Field(FormEngine& engine, int id);

// The 750 Hz, 150 ms beep when the table's BeepOn.
void Beep(FormEngine& engine);
// Beeps, shows text centred on the prompt row in prompt colours, waits for a
// key and puts the row back; returns the key.
platform::KeyCode Show_Prompt(FormEngine& engine, std::string_view text);

// Loop steps.
void Apply_Refresh(FormEngine& engine, RefreshCode refresh);
void Enter_Field(FormEngine& engine, int id);
void Move_To_Field(FormEngine& engine, int target);
void Handle_Key(FormEngine& engine);
// The engine's own action for a key (typing, editing, moves, Esc, Alt-E, Ins);
// any other key beeps.
void Carry_Out_Key(FormEngine& engine, platform::KeyPress key);
void Type_Character(FormEngine& engine, char typed);
void Erase_All(FormEngine& engine);

// The active table, ending the program with error 14 when none exists.
FieldTable& RequireTable(FormEngine& engine);
// A field of the active table, or the fatal errors 14, 3 and 4 of the field-ID check.
FieldRecord& RequireField(FormEngine& engine, int id);

}  // namespace forms
