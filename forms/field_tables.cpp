// Tables and field records: creating, defining, binding, settings, disposing.
#include <algorithm>
#include <string_view>

#include "forms/form_engine.h"
#include "forms/form_steps.h"
#include "platform/heap.h"
#include "platform/screen/cursor.h"
#include "platform/screen/screen.h"

namespace forms {

namespace {

constexpr std::string_view DefaultIntegerTemplate = "######";
// The highest value of a 16-bit signed variable, used as Max when the caller gives no usable one.
constexpr std::int16_t LargestInteger = 32767;

// Running out of memory must end in error 2, never in the heap's own failure.
template <class Record>
Record* AllocateChecked() {
  // The room is checked anew for each record, so a large Create_Fields can stop with error 2 after
  // some of its records have been allocated.
  const std::size_t available = platform::LargestFree();
  if (available < sizeof(Record)) {
    Fatal_Form_Error(2, static_cast<long>(available), static_cast<long>(sizeof(Record)));
  }
  return platform::AllocRecord<Record>();
}

// Copies the flags into the record, so a later Set_Field_Options does not alter a field that is
// already bound.
void ApplyOptions(FormEngine& engine, int id, FieldRecord& field) {
  const OptionFlags& o = engine.Options;
  field.AcceptEmpty = o.AcceptEmpty;
  field.BlankZero = o.BlankZero;
  field.RightJustify = o.RightJustify;
  field.EraseOnFirstKey = o.EraseOnFirstKey;
  field.AutoAdvance = o.AutoAdvance;
  field.OptionsApplied = true;
  Cursor_To_End(engine, id);
}

void SetTemplate(FieldRecord& field, std::string_view fieldTemplate) {
  field.Template.Set(fieldTemplate);
  // Counted from the stored template, not from the argument: a text over 80 characters is cut by
  // Set, and positions that were cut off must not add to Capacity. "##/##/##" gives 6.
  field.Capacity = static_cast<std::uint8_t>(CountInputPositions(field.Template.Text()));
}

}  // namespace

// These do nothing, but they let a table's hooks be called without a null test; the setters put
// them in place of a null pointer.
void NoKeyHook(platform::KeyCode&, std::uint8_t&, RefreshCode&) {}
void NoFieldHook(std::uint8_t&, RefreshCode&) {}
void ShowInsertModeCursor(bool insertOn) {
  if (insertOn) {
    platform::CursorLine();
  } else {
    platform::CursorBlock();
  }
}

// Turns the 1-based ActiveTable into an entry of Tables. It answers null instead of ending the
// program, which suits callers such as Set_Beep that can do without a table.
FieldTable* ActiveTable(FormEngine& engine) {
  if (!engine.TablesCreated || engine.ActiveTable < 1 || engine.ActiveTable > engine.TableCount) {
    return nullptr;
  }
  return engine.Tables[engine.ActiveTable - 1u];
}

FieldTable& RequireTable(FormEngine& engine) {
  FieldTable* table = ActiveTable(engine);
  if (table == nullptr) Fatal_Form_Error(14);
  return *table;
}

// The order of the tests matters. A fresh table already has FieldCount 40 while its Fields are all
// null, so FieldsCreated must be tested before the ID range means anything.
FieldRecord& RequireField(FormEngine& engine, int id) {
  FieldTable& table = RequireTable(engine);
  if (!table.FieldsCreated) Fatal_Form_Error(3);
  if (id < 1 || id > table.FieldCount) Fatal_Form_Error(4, id);
  return *table.Fields[static_cast<std::size_t>(id - 1)];
}

// Makes the same tests as RequireField but answers null, for callers that want to ask without
// ending the program.
FieldRecord* FieldAt(FormEngine& engine, int id) {
  FieldTable* table = ActiveTable(engine);
  if (table == nullptr || !table->FieldsCreated || id < 1 || id > table->FieldCount) {
    return nullptr;
  }
  return table->Fields[static_cast<std::size_t>(id - 1)];
}

void Create_Tables(FormEngine& engine, int count) {
  if (count < 1 || count > MaxTables) Fatal_Form_Error(0, count);
  for (int t = 0; t < count; ++t) {
    FieldTable*& table = engine.Tables[static_cast<std::size_t>(t)];
    // A second call keeps the tables it finds rather than losing their memory.
    if (table == nullptr) table = AllocateChecked<FieldTable>();
  }
  // The count never goes down: asking for 5 tables and later for 3 leaves 5, because tables 4 and
  // 5 still exist.
  engine.TableCount = std::max(engine.TableCount, static_cast<std::uint8_t>(count));
  engine.TablesCreated = true;
}

void Create_Fields(FormEngine& engine, int count) {
  if (!engine.TablesCreated) Create_Tables(engine, 1);
  FieldTable& table = RequireTable(engine);
  // Both this test and the next come before the first allocation, so no existing record pointer is
  // overwritten.
  if (count < 1 || count > MaxInputFields) Fatal_Form_Error(1, count);
  // Creating over existing fields would lose them; Dispose_fields comes first.
  if (table.FieldsCreated) Fatal_Form_Error(11);
  for (int f = 0; f < count; ++f) {
    table.Fields[static_cast<std::size_t>(f)] = AllocateChecked<FieldRecord>();
  }
  // Count and flag are set after all the records exist, since RequireField relies on them to
  // follow a pointer without testing it.
  table.FieldCount = static_cast<std::uint8_t>(count);
  table.FieldsCreated = true;
}

void Add_Field(FormEngine& engine, int id, int up, int down, int previous, int next, int x, int y) {
  FieldRecord& field = RequireField(engine, id);
  if (x < 1 || x > platform::ScreenCols || y < 1 || y > platform::ScreenRows()) {
    Fatal_Form_Error(6, id);
  }
  const int count = RequireTable(engine).FieldCount;
  // A link to no field of the table leaves the link as it was.
  auto link = [count](std::uint8_t& member, int to) {
    // With 8 fields, 0 to 8 is taken and -1 or 9 is ignored. 0 is a valid link, the one that ends
    // the form. The range test also makes the cast to a byte lossless.
    if (to >= 0 && to <= count) member = static_cast<std::uint8_t>(to);
  };
  link(field.Up, up);
  link(field.Down, down);
  link(field.Previous, previous);
  link(field.Next, next);
  field.X = static_cast<std::uint8_t>(x);
  field.Y = static_cast<std::uint8_t>(y);
}

void Bind_String(FormEngine& engine, int id, StringTarget variable,
                 std::string_view fieldTemplate) {
  FieldRecord& field = RequireField(engine, id);
  field.Kind = FieldKind::String;
  // Kind and variable must be set before Load_Field, which reads both to find the text. The
  // template follows, and the cursor is placed last because its position depends on Value and
  // Capacity.
  field.StringVariable = variable;
  field.IntegerVariable = nullptr;
  field.Value.Set(Load_Field(engine, id));
  SetTemplate(field, fieldTemplate);
  // A string field keeps the options current at its first definition.
  if (field.OptionsApplied) {
    Cursor_To_End(engine, id);
  } else {
    ApplyOptions(engine, id, field);
  }
}

void Bind_Integer(FormEngine& engine, int id, std::int16_t& variable,
                  std::string_view fieldTemplate, std::int16_t min, std::int16_t max) {
  FieldRecord& field = RequireField(engine, id);
  field.Kind = FieldKind::Integer;
  // The options come before the load because Load_Field looks at BlankZero: a variable of 0 then
  // loads as empty text instead of "0". Unlike a string field, an integer field takes the current
  // options at each binding.
  ApplyOptions(engine, id, field);
  field.IntegerVariable = &variable;
  field.StringVariable = {};
  field.Value.Set(Load_Field(engine, id));
  SetTemplate(field, fieldTemplate.empty() ? DefaultIntegerTemplate : fieldTemplate);
  // Min 1 with Max 99 keeps 99; Min 10 with Max 5 gives 10 to 32767.
  field.Max = (max != 0 && max >= min) ? max : LargestInteger;
  field.Min = min;
  // Placed again because ApplyOptions set the cursor before the new Value and Template were in the
  // record.
  Cursor_To_End(engine, id);
}

// Each call replaces all five flags: bits 9 is 1 + 8, which turns on AcceptEmpty and
// EraseOnFirstKey and turns the other three off. The flags belong to the engine, but a table must
// exist all the same.
void Set_Field_Options(FormEngine& engine, std::uint16_t bits) {
  RequireTable(engine);
  engine.Options.AcceptEmpty = (bits & OptionAcceptEmpty) != 0;
  engine.Options.BlankZero = (bits & OptionBlankZero) != 0;
  engine.Options.RightJustify = (bits & OptionRightJustify) != 0;
  engine.Options.EraseOnFirstKey = (bits & OptionEraseOnFirstKey) != 0;
  engine.Options.AutoAdvance = (bits & OptionAutoAdvance) != 0;
}

void Set_Key_Hook(FormEngine& engine, KeyHook hook) {
  RequireTable(engine).KeyHook = hook != nullptr ? hook : NoKeyHook;
}

void Set_Leave_Hook(FormEngine& engine, FieldHook hook) {
  RequireTable(engine).LeaveHook = hook != nullptr ? hook : NoFieldHook;
}

void Set_Esc_Exit(FormEngine& engine, bool allowed) { RequireTable(engine).EscAllowed = allowed; }

void Set_Beep(FormEngine& engine, bool on) {
  // Without a table there is nowhere to keep it; Create_Tables turns beeps on anyway.
  if (FieldTable* table = ActiveTable(engine)) table->BeepOn = on;
}

void Dispose_fields(FormEngine& engine) {
  FieldTable& table = RequireTable(engine);
  if (!table.FieldsCreated) Fatal_Form_Error(10);
  // The records are freed before the table is reset, because the reset clears the pointers that
  // lead to them.
  for (int f = 0; f < table.FieldCount; ++f) {
    FieldRecord*& record = table.Fields[static_cast<std::size_t>(f)];
    if (record != nullptr) platform::FreeBlock(record, sizeof(FieldRecord));
    record = nullptr;
  }
  // The table's own block stays in use. Hooks, Esc permission, beep and insert mode return to
  // their defaults, so a caller must set them again for the next form; FieldsCreated becomes
  // false, which lets Create_Fields run again.
  table = FieldTable{};
}

}  // namespace forms
