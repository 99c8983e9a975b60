// What the keys do inside the current field, and erasing every field.
#include <cstring>

#include "forms/form_steps.h"
#include "platform/cp437.h"
#include "platform/input/keyboard.h"

namespace forms {

namespace {

namespace keys = platform::keys;

// Removes the character under the cursor and closes the gap. With "ABCD" and CursorIndex 2, at is
// 1, the two bytes "CD" move one place left and the result is "ACD". A cursor standing after the
// last character has nothing under it, so nothing changes.
void DeleteAtCursor(FieldRecord& field) {
  const std::size_t length = field.Value.Size();
  const std::size_t at = field.CursorIndex - 1u;
  if (at >= length) return;
  std::memmove(field.Value.Chars + at, field.Value.Chars + at + 1, length - at - 1);
  field.Value.Length = static_cast<std::uint8_t>(length - 1);
}

// The caller must have checked that Value is shorter than Capacity, because the tail moves one
// place right without a test here. The move comes before the write, which would otherwise
// overwrite the first character of the tail.
void InsertAtCursor(FieldRecord& field, char c) {
  const std::size_t length = field.Value.Size();
  const std::size_t at = field.CursorIndex - 1u;
  std::memmove(field.Value.Chars + at + 1, field.Value.Chars + at, length - at);
  field.Value.Chars[at] = c;
  field.Value.Length = static_cast<std::uint8_t>(length + 1);
}

void OverwriteAtCursor(FieldRecord& field, char c) {
  const std::size_t at = field.CursorIndex - 1u;
  field.Value.Chars[at] = c;
  // The length grows only when the cursor stood just after the last character; elsewhere one
  // character replaces another.
  if (at == field.Value.Size()) field.Value.Length = static_cast<std::uint8_t>(at + 1);
}

}  // namespace

void Type_Character(FormEngine& engine, char typed) {
  FieldTable& table = RequireTable(engine);
  const int id = table.CurrentField;
  FieldRecord& field = RequireField(engine, id);
  // Reverses the sum in SetColumn: with X 10 and CursorColumn 12 the cursor is on template
  // position 3, which is Chars[2]. Outside the template, under becomes a zero character, which
  // AcceptsCharacter refuses.
  const int templatePosition = field.CursorColumn - field.X + 1;
  const char under =
      templatePosition >= 1 && templatePosition <= static_cast<int>(field.Template.Size())
          ? field.Template.Chars[templatePosition - 1]
          : '\0';
  // Upper-casing comes before the tests, so the allowed and forbidden sets are asked about the
  // character that would be stored. The unsigned type keeps codes above 127 usable as indexes into
  // those sets.
  const auto code = under == '!' ? platform::Cp437Upper(static_cast<unsigned char>(typed))
                                 : static_cast<unsigned char>(typed);
  const char c = static_cast<char>(code);
  // A refused character returns before NewFieldFlag is touched, so the next accepted one can still
  // replace the old content.
  if (!AcceptsCharacter(under, c) || !field.AllowedChars[code] || field.ForbiddenChars[code]) {
    Beep(engine);
    return;
  }
  if (engine.NewFieldFlag) {
    if (field.EraseOnFirstKey) {
      field.Value.Clear();
      Cursor_To_End(engine, id);
    }
    engine.NewFieldFlag = false;
  }
  if (table.InsertMode) {
    if (field.Value.Size() < field.Capacity) {
      InsertAtCursor(field, c);
      // The step right must follow the insertion: in an empty field Cursor_Right would refuse to
      // move, since CursorIndex 1 is already past a length of 0.
      Cursor_Right(engine, id);
    } else if (field.Capacity == 1) {
      // A full field of one position takes the new character in place of the old one, so it can be
      // changed without deleting first.
      field.Value.Set(std::string_view(&c, 1));
    } else {
      Beep(engine);
    }
  } else {
    OverwriteAtCursor(field, c);
    // In a full field the cursor stays on the last position, so further typing keeps replacing
    // that last character.
    Cursor_Right(engine, id);
  }
}

void Erase_All(FormEngine& engine) {
  FieldTable& table = RequireTable(engine);
  const platform::KeyCode answer = Show_Prompt(engine, EraseAllPrompt);
  // Any answer other than Y or y leaves fields and variables as they were.
  if (platform::UpperChar(static_cast<char>(answer)) != 'Y') return;
  // What the user sees is what the form holds: the variables are emptied too.
  for (int id = 1; id <= table.FieldCount; ++id) {
    RequireField(engine, id).Value.Clear();
    Cursor_To_End(engine, id);
    Store_Field(engine, id);
    Draw_Field(engine, id, FieldColouring::Normal);
  }
  table.CurrentField = 1;
}

void Carry_Out_Key(FormEngine& engine, platform::KeyPress key) {
  FieldTable& table = RequireTable(engine);
  const int id = table.CurrentField;
  FieldRecord& field = RequireField(engine, id);
  // A typed character is only ever typed, also where its code is that of a
  // mouse move or an extended key.
  if (platform::IsTypedCharacter(key)) {
    Type_Character(engine, static_cast<char>(key.code));
    return;
  }
  switch (key.code) {
    case keys::Esc:
    case keys::MouseRightButton:
      if (table.EscAllowed) {
        // Leaving this way neither checks nor stores the current field here; what was typed stays
        // in Value.
        engine.Finished = true;
      } else {
        Beep(engine);
      }
      break;
    case keys::Enter:
    case keys::Tab:
    case keys::CtrlRight:
    case keys::MouseRight:
    case keys::MouseLeftButton:
      Move_To_Field(engine, field.Next);
      break;
    case keys::ShiftTab:
    case keys::CtrlLeft:
    case keys::MouseLeft:
      Move_To_Field(engine, field.Previous);
      break;
    case keys::Up:
    case keys::MouseUp:
      Move_To_Field(engine, field.Up);
      break;
    case keys::Down:
    case keys::MouseDown:
      Move_To_Field(engine, field.Down);
      break;
    case keys::Backspace:
      if (field.CursorIndex > 1) {
        // The cursor steps left first, because DeleteAtCursor removes what is under it. In "ABC"
        // with CursorIndex 4 the step gives 3, "C" goes, and the cursor is again just after the
        // last character.
        Cursor_Left(engine, id);
        DeleteAtCursor(field);
      }
      break;
    case keys::Del:
      DeleteAtCursor(field);
      break;
    case keys::Left:
      Cursor_Left(engine, id);
      break;
    case keys::Right:
      Cursor_Right(engine, id);
      break;
    // Going back step by step lets Cursor_Left keep CursorIndex and CursorColumn in agreement.
    case keys::Home:
      while (field.CursorIndex > 1) Cursor_Left(engine, id);
      break;
    case keys::End:
      Cursor_To_End(engine, id);
      break;
    case keys::AltD:
      // Empties the entered text alone; the bound variable keeps its value until Store_Field runs.
      field.Value.Clear();
      Cursor_To_End(engine, id);
      break;
    case keys::AltE:
      Erase_All(engine);
      break;
    case keys::Ins:
      table.InsertMode = !table.InsertMode;
      table.InsertHook(table.InsertMode);
      break;
    default:
      Beep(engine);
      break;
  }
}

}  // namespace forms
