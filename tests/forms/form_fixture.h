// A headless platform and a fresh engine for each test, with small helpers
// to declare forms and read what they show.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/form_engine.h"
#include "forms/form_steps.h"
#include "platform/headless_backend.h"
#include "platform/program_end.h"
#include "platform/screen/cursor.h"
#include "platform/screen/screen.h"
#include "platform/types.h"

namespace forms::testing {

inline constexpr char Dot = '\xFA';

// The options of the label program's forms: every bit acted on (the entry
// form), and the same without moving on from a full field (the save prompt).
inline constexpr std::uint16_t EveryOption =
    OptionAcceptEmpty | OptionBlankZero | OptionEraseOnFirstKey | OptionAutoAdvance;
inline constexpr std::uint16_t EveryOptionButAutoAdvance = EveryOption & ~OptionAutoAdvance;

// Expected pictures write the pad character as '~'.
inline std::string Pad(std::string_view picture) {
  std::string s(picture);
  for (char& c : s) {
    if (c == '~') c = Dot;
  }
  return s;
}

// The screen buffer as it stands (not only what was last presented).
inline std::string ScreenText(int x, int y, int length) {
  std::string s;
  for (int i = 0; i < length; ++i) s += static_cast<char>(platform::CharAt(x + i, y));
  return s;
}

inline std::uint8_t Attr(int fg, int bg) { return static_cast<std::uint8_t>(bg * 16 + fg); }
inline const std::uint8_t CurrentAttr = Attr(15, 1);
inline const std::uint8_t FieldAttr = Attr(1, 7);
inline const std::uint8_t PromptAttr = Attr(14, 4);

// The exit code the call ended the program with, or -1 when it returned.
inline int ExitCodeOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const platform::ProgramExit& exit) {
    return exit.code;
  }
  return -1;
}

class FormTest : public ::testing::Test {
 protected:
  explicit FormTest(platform::Settings settings = {}) : session_(std::move(settings)) {}

  platform::HeadlessBackend& backend() { return session_.backend(); }
  void Keys(std::initializer_list<platform::KeyCode> keys) { backend().PushKeys(keys); }
  void Keys(const std::vector<platform::KeyCode>& keys) {
    for (platform::KeyCode k : keys) backend().PushKey(k);
  }
  void Type(std::string_view text) { backend().PushText(text); }

  int EngineBeeps() {
    int n = 0;
    for (const auto& tone : backend().Tones()) n += tone.hz == 750 && tone.ms == 150;
    return n;
  }

  // A form of one field at (10, 5) whose links all lead out of the form.
  // Tables made earlier are kept, so a table of cases can declare one after
  // another with Dispose_fields between them.
  template <std::size_t N>
  void OneStringField(platform::CountedString<N>& variable, std::string_view fieldTemplate,
                      std::uint16_t options) {
    Create_Tables(engine, 2);
    Create_Fields(engine, 1);
    Set_Field_Options(engine, options);
    Add_Field(engine, 1, 0, 0, 0, 0, 10, 5);
    Bind_String(engine, 1, variable, fieldTemplate);
  }
  void OneIntegerField(std::int16_t& variable, std::string_view fieldTemplate, std::int16_t min,
                       std::int16_t max, std::uint16_t options) {
    Create_Tables(engine, 2);
    Create_Fields(engine, 1);
    Set_Field_Options(engine, options);
    Add_Field(engine, 1, 0, 0, 0, 0, 10, 5);
    Bind_Integer(engine, 1, variable, fieldTemplate, min, max);
  }

  // Three fields on rows 5, 6, 7: a name ("!!!!!"), a number ("###", 0..500)
  // and a note ("*****"). Next and Down lead 1 -> 2 -> 3 -> out; Previous and
  // Up lead back, field 1 backwards out.
  void ThreeFields(std::uint16_t options) {
    Create_Tables(engine, 2);
    Create_Fields(engine, 3);
    Set_Field_Options(engine, options);
    Add_Field(engine, 1, 0, 2, 0, 2, 10, 5);
    Add_Field(engine, 2, 1, 3, 1, 3, 10, 6);
    Add_Field(engine, 3, 2, 0, 2, 0, 10, 7);
    Bind_String(engine, 1, name, "!!!!!");
    Bind_Integer(engine, 2, number, "###", 0, 500);
    Bind_String(engine, 3, note, "*****");
  }

  FieldRecord& Field(int id) { return *FieldAt(engine, id); }
  FieldTable& Table() { return *ActiveTable(engine); }

  FormEngine engine;
  platform::CountedString<30> name;
  std::int16_t number = 0;
  platform::CountedString<30> note;

 private:
  platform::HeadlessSession session_;
};

}  // namespace forms::testing
