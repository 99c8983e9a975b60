// Between a field and its variable: loading, checking, storing.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "forms/form_steps.h"
#include "platform/text.h"
#include "platform/types.h"

namespace forms {

namespace {

constexpr long long LargestMagnitude = 2147483647LL;

// Optional leading blanks, an optional sign, one or more decimal digits and
// nothing else; the magnitude fits 32 signed bits.
std::optional<long long> ParseNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Catches empty text, blanks alone and a sign with no digits after it.
  if (i == text.size()) return std::nullopt;
  long long magnitude = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    magnitude = magnitude * 10 + (c - '0');
    // Testing after each digit keeps the next multiplication far within long long, however long
    // the text is. The limit applies to the magnitude, so -2147483647 is the lowest number
    // accepted.
    if (magnitude > LargestMagnitude) return std::nullopt;
  }
  return negative ? -magnitude : magnitude;
}

std::string RangePrompt(const FieldRecord& field) {
  return std::string(RangePromptStart) + platform::IntToText(field.Min) + " to " +
         platform::IntToText(field.Max) + " - press any key & correct";
}

}  // namespace

std::string Load_Field(FormEngine& engine, int id) {
  const FieldRecord& field = RequireField(engine, id);
  switch (field.Kind) {
    case FieldKind::String: {
      const StringTarget& v = field.StringVariable;
      // The length byte belongs to the caller and may exceed the capacity; the smaller of the two
      // keeps the read inside the variable.
      const std::size_t length = std::min<std::size_t>(*v.length, v.capacity);
      return std::string(v.chars, length);
    }
    case FieldKind::Integer:
      if (field.BlankZero && *field.IntegerVariable == 0) return {};
      return platform::IntToText(*field.IntegerVariable);
    case FieldKind::None:
      break;
  }
  // A field that was never bound loads as empty text.
  return {};
}

// Drops what was typed and goes back to the variable's value; the cursor is placed afterwards
// because it depends on the new length.
void Reload_Field(FormEngine& engine, int id) {
  RequireField(engine, id).Value.Set(Load_Field(engine, id));
  Cursor_To_End(engine, id);
}

// Tells the caller whether Value may be stored. Content is tested for integer fields alone; a
// string field passes with any text. An empty integer field without AcceptEmpty fails in
// ParseNumber and gets the invalid-number prompt.
int Check_Field(FormEngine& engine, int id) {
  FieldRecord& field = RequireField(engine, id);
  const std::string_view value(field.Value.Chars, field.Value.Size());
  if (value.empty() && field.AcceptEmpty) return CheckValid;
  if (field.Kind != FieldKind::Integer) return CheckValid;

  platform::KeyCode key = 0;
  const std::optional<long long> number = ParseNumber(value);
  if (!number) {
    key = Show_Prompt(engine, InvalidNumberPrompt);
  } else if (*number < field.Min || *number > field.Max) {
    key = Show_Prompt(engine, RangePrompt(field));
  } else {
    return CheckValid;
  }
  // The key that answers the prompt also chooses the outcome: Esc restores the variable's value,
  // and another key leaves the typed text in place to be corrected.
  if (key == platform::keys::Esc) {
    Reload_Field(engine, id);
    return CheckReverted;
  }
  return CheckInvalid;
}

// Writes Value to the variable without checking it, so an integer field should have passed
// Check_Field first.
void Store_Field(FormEngine& engine, int id) {
  FieldRecord& field = RequireField(engine, id);
  switch (field.Kind) {
    case FieldKind::String: {
      // A variable smaller than Value keeps its first characters, as any
      // counted string does.
      const StringTarget& v = field.StringVariable;
      // With a capacity of 5, "ABCDEFG" is stored as "ABCDE" with length 5. Value holds at most 80
      // characters, so the length fits its byte.
      const std::size_t length = std::min<std::size_t>(field.Value.Size(), v.capacity);
      std::memcpy(v.chars, field.Value.Chars, length);
      *v.length = static_cast<std::uint8_t>(length);
      break;
    }
    case FieldKind::Integer:
      *field.IntegerVariable = platform::TextToInt(field.Value.Text());
      break;
    case FieldKind::None:
      break;
  }
}

}  // namespace forms
