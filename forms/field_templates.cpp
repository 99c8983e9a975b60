// Templates: which characters are input positions, how a field is drawn
// through its template and where its cursor stands.
#include <algorithm>
#include <string>
#include <string_view>

#include "forms/form_steps.h"
#include "platform/screen/screen.h"

namespace forms {

namespace {

// Filters single keystrokes for '#'. Whether the whole text is a number is decided later by
// ParseNumber, which takes a sign and digits alone.
bool InNumberSet(char c) {
  return c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 'E' || c == 'e';
}

bool InLetterSet(char c) {
  return c == ' ' || c == ',' || c == '.' || c == ':' || c == ';' || (c >= 'A' && c <= 'Z') ||
         (c >= 'a' && c <= 'z');
}

// Template position 1 lies on column X itself, so X 10 and position 3 give column 12. The clamp
// keeps the result within the byte that holds it.
void SetColumn(FieldRecord& field, int templatePosition) {
  field.CursorColumn =
      static_cast<std::uint8_t>(std::clamp(field.X - 1 + templatePosition, 0, 255));
}

}  // namespace

bool IsInputPosition(char templateChar) {
  return templateChar == '!' || templateChar == '#' || templateChar == '@' || templateChar == '*';
}

bool AcceptsCharacter(char templateChar, char typed) {
  const auto code = static_cast<unsigned char>(typed);
  // Control codes and 127 are refused whatever the template says. The unsigned code matters here:
  // as a signed char, codes from 128 up could be negative and fail the test against 32.
  if (code < 32 || code == 127) return false;
  switch (templateChar) {
    case '#':
      return InNumberSet(typed);
    case '@':
      return InLetterSet(typed);
    case '!':
    case '*':
      return true;
    default:
      return false;
  }
}

int CountInputPositions(std::string_view fieldTemplate) {
  return static_cast<int>(
      std::count_if(fieldTemplate.begin(), fieldTemplate.end(), IsInputPosition));
}

// Finds the 1-based place of the nth input position, skipping literals. In "##/##" the third is at
// place 4, and asking for a fifth gives 0, which callers take as "none".
int TemplatePositionOf(std::string_view fieldTemplate, int n) {
  if (n < 1) return 0;
  int seen = 0;
  for (std::size_t i = 0; i < fieldTemplate.size(); ++i) {
    if (IsInputPosition(fieldTemplate[i]) && ++seen == n) return static_cast<int>(i) + 1;
  }
  return 0;
}

// Works on a copy of the template: literals stay, input positions take the characters of Value in
// turn, and the rest get PadChar. "##/##" with "123" gives "12/3" and one pad character. The full
// width is written each time, so deleted characters vanish from the screen.
void Draw_Field(FormEngine& engine, int id, FieldColouring colouring) {
  FieldTable& table = RequireTable(engine);
  const FieldRecord& field = RequireField(engine, id);
  if (field.X == 0 || field.Y == 0) return;  // never placed by Add_Field
  const std::string_view tmpl(field.Template.Chars, field.Template.Size());
  const std::size_t valueLength = field.Value.Size();
  std::string picture(tmpl);
  std::size_t input = 0;
  for (char& c : picture) {
    if (!IsInputPosition(c)) continue;
    c = input < valueLength ? field.Value.Chars[input] : static_cast<char>(table.PadChar);
    ++input;
  }
  const ColourPair colours =
      colouring == FieldColouring::Current ? table.CurrentColours : table.FieldColours;
  platform::PutText(field.X, field.Y, colours.fg, colours.bg, picture);
}

// Puts the cursor where the next character goes, or on the last input position when the field is
// full. For "###", "12" gives index 3 and place 3; with "123" the index is held at 3, the search
// for a fourth position gives 0 and the second search gives 3.
void Cursor_To_End(FormEngine& engine, int id) {
  FieldRecord& field = RequireField(engine, id);
  const std::string_view tmpl(field.Template.Chars, field.Template.Size());
  const int length = static_cast<int>(field.Value.Size());
  const int index = length == 0 ? 1 : std::min(length + 1, static_cast<int>(field.Capacity));
  // With a Capacity of 0 the minimum can be 0; the index is raised to 1 because the editing steps
  // subtract 1 from it.
  field.CursorIndex = static_cast<std::uint8_t>(std::max(index, 1));
  int position = TemplatePositionOf(tmpl, length + 1);
  if (position == 0) position = TemplatePositionOf(tmpl, field.Capacity);    // the field is full
  if (position == 0) position = std::max(static_cast<int>(tmpl.size()), 1);  // no input position
  SetColumn(field, position);
}

void Cursor_Left(FormEngine& engine, int id) {
  FieldRecord& field = RequireField(engine, id);
  if (field.CursorIndex <= 1) return;
  --field.CursorIndex;
  // The column is looked up, not just lowered, so the cursor jumps over literals: in "##/##" going
  // from index 3 to 2 moves it from place 4 to place 2.
  SetColumn(field, TemplatePositionOf(field.Template.Text(), field.CursorIndex));
}

void Cursor_Right(FormEngine& engine, int id) {
  FieldRecord& field = RequireField(engine, id);
  // The cursor may stand one place after the last character, but never beyond the last input
  // position. Values therefore have no gaps.
  if (field.CursorIndex > field.Value.Size() || field.CursorIndex >= field.Capacity) return;
  ++field.CursorIndex;
  SetColumn(field, TemplatePositionOf(field.Template.Text(), field.CursorIndex));
}

}  // namespace forms
