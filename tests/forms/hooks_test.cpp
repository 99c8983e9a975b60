// The caller's key hook and leave hook: what they are given and what the
// engine does with what they hand back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "form_fixture.h"

namespace forms::testing {
namespace {

namespace keys = platform::keys;

// Hooks are plain functions, so what they do is steered from here.
struct HookScript {
  platform::KeyCode zeroKey = 0;  // this key becomes 0
  platform::KeyCode jumpKey = 0;  // this key sets FieldID to jumpTo
  std::uint8_t jumpTo = 0;
  platform::KeyCode refreshKey = 0;  // this key returns refreshCode
  RefreshCode refreshCode = 0;
  std::function<void()> onRefreshKey;  // runs before refreshCode is returned
  std::uint8_t leaveRedirectFrom = 0;  // leaving this field sets FieldID to leaveRedirectTo
  std::uint8_t leaveRedirectTo = 0;
  std::vector<int> keyHookFields;       // FieldID passed to every KeyHook call
  std::vector<std::string> leaveCalls;  // "field:variable" at every LeaveHook call
  std::function<std::string(int)> variableOf;
};
HookScript script;

void ScriptedKeyHook(platform::KeyCode& key, std::uint8_t& fieldId, RefreshCode& refresh) {
  script.keyHookFields.push_back(fieldId);
  EXPECT_EQ(refresh, 0);
  if (key == script.zeroKey) {
    key = 0;
  } else if (key == script.jumpKey) {
    fieldId = script.jumpTo;
  } else if (key == script.refreshKey) {
    if (script.onRefreshKey) script.onRefreshKey();
    refresh = script.refreshCode;
  }
}

void ScriptedLeaveHook(std::uint8_t& fieldId, RefreshCode& refresh) {
  EXPECT_EQ(refresh, 0);
  script.leaveCalls.push_back(std::to_string(fieldId) + ":" +
                              (script.variableOf ? script.variableOf(fieldId) : ""));
  if (fieldId == script.leaveRedirectFrom) fieldId = script.leaveRedirectTo;
}

class HookTest : public FormTest {
 protected:
  HookTest() { script = HookScript{}; }
  void Declare() {
    Create_Tables(engine, 2);
    Set_Key_Hook(engine, ScriptedKeyHook);
    Set_Leave_Hook(engine, ScriptedLeaveHook);
    ThreeFields(EveryOption);
    script.variableOf = [this](int id) {
      return id == 1 ? name.Text() : id == 2 ? std::to_string(number) : note.Text();
    };
  }
};

TEST_F(HookTest, KeyHookSeesEveryKeyWithTheCurrentField) {
  Declare();
  Keys({'a', keys::Enter, '1', keys::Enter, keys::F10});
  Run_Form(engine, 1);
  EXPECT_EQ(script.keyHookFields, (std::vector<int>{1, 1, 2, 2, 3}));
}

TEST_F(HookTest, ZeroedKeyIsIgnoredWithoutABeep) {
  script.zeroKey = 'q';
  Declare();
  Keys({'q', keys::F1, 'q', 'a', keys::F10});
  Run_Form(engine, 1);
  EXPECT_EQ(name.Text(), "A");
  EXPECT_EQ(EngineBeeps(), 1);  // F1 only
}

TEST_F(HookTest, ChangedFieldIdMovesThereFirstThenTheKeyActs) {
  script.jumpKey = keys::F2;
  script.jumpTo = 3;
  Declare();
  Keys({'a', keys::F2, 'z', keys::F10});
  Run_Form(engine, 1);
  EXPECT_EQ(name.Text(), "A");  // validated and stored by the move
  EXPECT_EQ(note.Text(), "z");
  EXPECT_EQ(script.leaveCalls, (std::vector<std::string>{"1:A"}));
  EXPECT_EQ(EngineBeeps(), 1);  // F2 is no key of the engine
}

TEST_F(HookTest, RefreshCodes) {
  struct Case {
    RefreshCode code;
    const char* nameShown;  // field 1, where the typing was
    const char* noteShown;  // field 3, whose variable the hook changed
    bool ended;
  };
  const Case cases[] = {
      {1, "OLD~~", "~~~~~", false},
      {2, "OLD~~", "NEW~~", false},
      {99, "OLD~~", "NEW~~", true},
      {7, "TYPE~", "~~~~~", false},  // any other value does nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "refresh " << int{c.code});
    script = HookScript{};
    script.refreshKey = keys::F4;
    script.refreshCode = c.code;
    script.onRefreshKey = [this] { note.Set("NEW"); };
    engine = FormEngine{};
    name.Set("OLD");
    note.Clear();
    Declare();
    Type("type");  // one short of moving on
    Keys({keys::F4});
    if (!c.ended) Keys({keys::Esc});  // Esc allowed: ends without storing
    Run_Form(engine, 1);
    EXPECT_EQ(ScreenText(10, 5, 5), Pad(c.nameShown));
    EXPECT_EQ(ScreenText(10, 7, 5), Pad(c.noteShown));
    EXPECT_EQ(name.Text(), "OLD");
    EXPECT_EQ(backend().PendingInput(), 0u);
  }
}

TEST_F(HookTest, LeaveHookGetsTheStoredFieldAndCanRedirect) {
  script.leaveRedirectFrom = 1;
  script.leaveRedirectTo = 3;
  Declare();
  Keys({'a', keys::Enter, 'z', keys::ShiftTab, '5', keys::F10});
  Run_Form(engine, 1);
  EXPECT_EQ(script.leaveCalls, (std::vector<std::string>{"1:A", "3:z"}));
  EXPECT_EQ(note.Text(), "z");
  EXPECT_EQ(number, 5);
}

TEST_F(HookTest, LeaveHookSettingZeroEndsTheForm) {
  script.leaveRedirectFrom = 2;
  script.leaveRedirectTo = 0;
  Declare();
  Keys({keys::Enter, '4', keys::Enter});
  Run_Form(engine, 1);
  EXPECT_EQ(number, 4);
  EXPECT_EQ(script.leaveCalls, (std::vector<std::string>{"1:", "2:4"}));
}

TEST_F(HookTest, ChangedFieldIdOfZeroStoresTheFieldAndEndsTheForm) {
  script.jumpKey = keys::F2;
  script.jumpTo = 0;
  Declare();
  Keys({'a', keys::F2});
  Run_Form(engine, 1);  // ends without F10 or Esc: the script has no more keys
  EXPECT_EQ(name.Text(), "A");
  EXPECT_EQ(script.leaveCalls, (std::vector<std::string>{"1:A"}));
  EXPECT_EQ(EngineBeeps(), 0);  // the form had ended before F2 could be refused
}

TEST_F(HookTest, TargetsBeyondTheTableLeaveTheCursorInTheFieldLeft) {
  script.jumpKey = keys::F2;
  script.jumpTo = 9;
  Declare();
  Keys({'a', keys::F2, 'b', keys::F10});
  Run_Form(engine, 1);
  EXPECT_EQ(name.Text(), "AB");
  EXPECT_EQ(Table().CurrentField, 1);
}

}  // namespace
}  // namespace forms::testing
