// The input loop: running a form, one key at a time, and the moves between
// fields that validate, store and call the hooks.
#include "forms/form_steps.h"
#include "platform/input/keyboard.h"
#include "platform/screen/cursor.h"

namespace forms {

namespace {

bool IsFieldOf(const FieldTable& table, int id) { return id >= 1 && id <= table.FieldCount; }

// A key a hook put in place of the one read means what its code means by
// itself: 128..133 the mouse, other codes from 128 up extended keys.
platform::KeyPress AsKeyCode(platform::KeyCode code) {
  using platform::KeySource;
  if (code < 128) return {code, KeySource::Character};
  if (code <= platform::keys::MouseLeftButton) return {code, KeySource::Mouse};
  return {code, KeySource::ExtendedKey};
}

// Drawing and the loop need every record; a table without fields has none.
FieldTable& RequireFields(FormEngine& engine) {
  FieldTable& table = RequireTable(engine);
  if (!table.FieldsCreated) Fatal_Form_Error(3);
  return table;
}

void ShowCurrentField(FormEngine& engine) {
  const FieldTable& table = RequireTable(engine);
  Draw_Field(engine, table.CurrentField, FieldColouring::Current);
  const FieldRecord& field = RequireField(engine, table.CurrentField);
  if (field.X != 0 && field.Y != 0) platform::MoveCursor(field.CursorColumn, field.Y);
}

}  // namespace

void Show_All_Fields(FormEngine& engine) {
  FieldTable& table = RequireFields(engine);
  for (int id = 1; id <= table.FieldCount; ++id) {
    Reload_Field(engine, id);
    Draw_Field(engine, id, FieldColouring::Normal);
  }
  table.FieldsShown = true;
}

void Apply_Refresh(FormEngine& engine, RefreshCode refresh) {
  switch (refresh) {
    case RefreshCurrentField: {
      const int id = RequireTable(engine).CurrentField;
      Reload_Field(engine, id);
      Draw_Field(engine, id, FieldColouring::Normal);
      break;
    }
    case RefreshAllFields:
      Show_All_Fields(engine);
      break;
    case RefreshAndFinish:
      Show_All_Fields(engine);
      engine.Finished = true;
      break;
    default:
      break;
  }
}

void Enter_Field(FormEngine& engine, int id) {
  FieldTable& table = RequireTable(engine);
  for (;;) {
    table.CurrentField = static_cast<std::uint8_t>(id);
    std::uint8_t fieldId = table.CurrentField;
    RefreshCode refresh = RefreshNothing;
    table.EnterHook(fieldId, refresh);
    Apply_Refresh(engine, refresh);
    if (engine.Finished) return;
    // A hook naming no field of the table leaves the cursor where it is.
    if (fieldId == id || !IsFieldOf(table, fieldId)) return;
    id = fieldId;
  }
}

void Move_To_Field(FormEngine& engine, int target) {
  FieldTable& table = RequireTable(engine);
  const int leaving = table.CurrentField;
  if (Check_Field(engine, leaving) != CheckValid) return;
  Store_Field(engine, leaving);
  Draw_Field(engine, leaving, FieldColouring::Normal);

  std::uint8_t fieldId = static_cast<std::uint8_t>(leaving);
  RefreshCode refresh = RefreshNothing;
  table.LeaveHook(fieldId, refresh);
  if (fieldId != leaving) target = fieldId;
  Apply_Refresh(engine, refresh);
  if (engine.Finished) return;
  if (target == 0) {
    engine.Finished = true;
    return;
  }
  // A target beyond the table has no record to enter: the move ends where it began.
  if (!IsFieldOf(table, target)) target = leaving;
  Enter_Field(engine, target);
  if (engine.Finished) return;
  ShowCurrentField(engine);
}

void Handle_Key(FormEngine& engine) {
  FieldTable& table = RequireTable(engine);
  const int startField = table.CurrentField;
  const platform::KeyPress read = platform::ReadKeyPress();
  platform::KeyCode key = read.code;

  std::uint8_t fieldId = table.CurrentField;
  RefreshCode refresh = RefreshNothing;
  table.KeyHook(key, fieldId, refresh);
  const platform::KeyPress press = key == read.code ? read : AsKeyCode(key);
  Apply_Refresh(engine, refresh);
  // Once a refresh has ended the form, the key has nothing left to act on.
  if (!engine.Finished && fieldId != table.CurrentField) Move_To_Field(engine, fieldId);
  // A national character is no key, whatever its code.
  const bool national = platform::IsTypedCharacter(press) && press.code >= 128;
  if (!engine.Finished && key == table.FinishKey && !national &&
      Check_Field(engine, table.CurrentField) == CheckValid) {
    Store_Field(engine, table.CurrentField);
    engine.Finished = true;
  }
  if (key != 0 && !engine.Finished) Carry_Out_Key(engine, press);

  ShowCurrentField(engine);

  const FieldRecord& field = RequireField(engine, table.CurrentField);
  const bool typed = platform::IsTypedCharacter(press);
  if (!engine.NewFieldFlag && !engine.Finished && field.AutoAdvance &&
      field.CursorIndex == field.Capacity && field.Value.Size() == field.Capacity &&
      table.InsertMode && typed) {
    Move_To_Field(engine, field.Next);
  }
  engine.NewFieldFlag = table.CurrentField != startField;
}

void Run_Form(FormEngine& engine, int firstField) {
  FieldTable& table = RequireTable(engine);
  RequireFields(engine);
  if (!table.FieldsShown) Show_All_Fields(engine);
  if (!IsFieldOf(table, firstField)) firstField = 1;
  engine.Finished = false;
  Enter_Field(engine, firstField);
  if (engine.Finished) return;
  ShowCurrentField(engine);
  engine.NewFieldFlag = true;
  table.InsertHook(table.InsertMode);
  while (!engine.Finished) Handle_Key(engine);
}

}  // namespace forms
