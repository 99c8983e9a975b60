// Misuse of the operations: the numbered message on row 12, the wait for a
// key that is left unread, exit code 10.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "form_fixture.h"
#include "platform/heap.h"
#include "platform/input/keyboard.h"
#include "platform/speaker.h"

namespace forms::testing {
namespace {

// One way to misuse a form operation and what must come of it. `call` runs on the fixture's
// engine, and `message` is the exact text expected from column 1 of row 12. It may hold at most 80
// characters, since the test pads it with 80 - length blanks and that subtraction is unsigned.
// `name` becomes part of the test's name, so it has to be unique and made of letters, digits or
// underscores.
struct Misuse {
  const char* name;
  std::function<void(FormEngine&)> call;
  std::string message;
};

// Brings the engine past the checks for tables and fields, so that a case reaches the later ones.
// Field IDs 1 to 6 are then valid.
void SixFields(FormEngine& e) {
  Create_Tables(e, 2);
  Create_Fields(e, 6);
}

// Targets for the binding cases, at namespace scope so that lambdas without captures can name
// them.
std::int16_t someInteger = 0;
platform::CountedString<30> someText;

// The cases also pin down which check answers first: without tables it is error 14, with tables
// but no fields error 3, then the ID (4), then the position (6). Create_Fields needs no tables
// beforehand: a bad count on a fresh engine gives error 1, not 14.
const Misuse MisuseCases[] = {
    {"FieldCountZero", [](FormEngine& e) { Create_Fields(e, 0); },
     "Error 1: Invalid value of 0 in Create_Fields with a MaxInputFields of 40"},
    {"FieldCountAboveMax", [](FormEngine& e) { Create_Fields(e, 41); },
     "Error 1: Invalid value of 41 in Create_Fields with a MaxInputFields of 40"},
    {"AddFieldBeforeCreateFields",
     [](FormEngine& e) {
       // Without this call the same Add_Field would end in error 14, as AddFieldWithoutTables
       // shows.
       Create_Tables(e, 2);
       Add_Field(e, 1, 0, 0, 0, 0, 10, 5);
     },
     "Error 3 : Field operation not allowed before before Create_Fields"},
    {"BindIntegerBeforeCreateFields",
     [](FormEngine& e) {
       Create_Tables(e, 1);
       Bind_Integer(e, 1, someInteger, "###", 0, 0);
     },
     "Error 3 : Field operation not allowed before before Create_Fields"},
    {"ShowBeforeCreateFields",
     [](FormEngine& e) {
       Create_Tables(e, 2);
       Show_All_Fields(e);
     },
     "Error 3 : Field operation not allowed before before Create_Fields"},
    {"RunAfterDispose",
     [](FormEngine& e) {
       SixFields(e);
       // Disposing of the fields leaves the tables in place, hence error 3 from Run_Form and not
       // 14.
       Dispose_fields(e);
       Run_Form(e, 1);
     },
     "Error 3 : Field operation not allowed before before Create_Fields"},
    {"IdAboveFieldCount",
     [](FormEngine& e) {
       SixFields(e);
       // Seven is the first ID past the six fields; column 10 and row 5 are good, so the ID alone
       // is at fault.
       Add_Field(e, 7, 0, 0, 0, 0, 10, 5);
     },
     "Error 4 : Field ID: 7 out of range"},
    {"IdZero",
     [](FormEngine& e) {
       SixFields(e);
       Add_Field(e, 0, 0, 0, 0, 0, 10, 5);
     },
     "Error 4 : Field ID: 0 out of range"},
    {"BindStringIdOutOfRange",
     [](FormEngine& e) {
       SixFields(e);
       Bind_String(e, 9, someText, "***");
     },
     "Error 4 : Field ID: 9 out of range"},
    {"XZero",
     [](FormEngine& e) {
       SixFields(e);
       Add_Field(e, 3, 0, 0, 0, 0, 0, 5);
     },
     "Error 6 : Invalid X or Y value defined in Add_Field ID: 3"},
    {"XAbove80",
     [](FormEngine& e) {
       SixFields(e);
       Add_Field(e, 3, 0, 0, 0, 0, 81, 5);
     },
     "Error 6 : Invalid X or Y value defined in Add_Field ID: 3"},
    {"YZero",
     [](FormEngine& e) {
       SixFields(e);
       Add_Field(e, 4, 0, 0, 0, 0, 10, 0);
     },
     "Error 6 : Invalid X or Y value defined in Add_Field ID: 4"},
    {"YBelowScreen",
     [](FormEngine& e) {
       SixFields(e);
       Add_Field(e, 4, 0, 0, 0, 0, 10, 26);
     },
     "Error 6 : Invalid X or Y value defined in Add_Field ID: 4"},
    {"SecondDispose",
     [](FormEngine& e) {
       SixFields(e);
       Dispose_fields(e);
       Dispose_fields(e);
     },
     "Error 10 : Cannot Dispose_fields, no fields exist"},
    {"CreateFieldsTwice",
     [](FormEngine& e) {
       SixFields(e);
       // A count of 2 is in range, so the refusal comes from the fields that already exist and not
       // from error 1.
       Create_Fields(e, 2);
     },
     // The message is longer than the row: only its first 80 characters show.
     std::string("Error 11 : Cannot Create_Fields - fields already created, reset with "
                 "Dispose_fields")
         .substr(0, 80)},
    {"KeyHookWithoutTables", [](FormEngine& e) { Set_Key_Hook(e, NoKeyHook); },
     "Error 14 : call Create_Tables or Create_Fields first"},
    {"LeaveHookWithoutTables", [](FormEngine& e) { Set_Leave_Hook(e, NoFieldHook); },
     "Error 14 : call Create_Tables or Create_Fields first"},
    {"EscExitWithoutTables", [](FormEngine& e) { Set_Esc_Exit(e, false); },
     "Error 14 : call Create_Tables or Create_Fields first"},
    {"OptionsWithoutTables", [](FormEngine& e) { Set_Field_Options(e, EveryOption); },
     "Error 14 : call Create_Tables or Create_Fields first"},
    {"AddFieldWithoutTables", [](FormEngine& e) { Add_Field(e, 1, 0, 0, 0, 0, 10, 5); },
     "Error 14 : call Create_Tables or Create_Fields first"},
    {"ShowWithoutTables", [](FormEngine& e) { Show_All_Fields(e); },
     "Error 14 : call Create_Tables or Create_Fields first"},
    {"RunWithoutTables", [](FormEngine& e) { Run_Form(e, 1); },
     "Error 14 : call Create_Tables or Create_Fields first"},
    {"DisposeWithoutTables", [](FormEngine& e) { Dispose_fields(e); },
     "Error 14 : call Create_Tables or Create_Fields first"},
    {"TableCountZero", [](FormEngine& e) { Create_Tables(e, 0); }, "Aborting"},
    {"TableCountAboveTen", [](FormEngine& e) { Create_Tables(e, 11); }, "Aborting"},
};

class FatalErrorTest : public FormTest, public ::testing::WithParamInterface<Misuse> {};

TEST_P(FatalErrorTest, WritesMessageWaitsForKeyAndExitsWith10) {
  const Misuse& misuse = GetParam();
  // A marker just above the message row: it would be lost if the message scrolled or cleared the
  // screen.
  platform::PutText(1, 11, 7, 0, "row above");
  // The key arrives only at 400 ms, so a clock at 400 or later afterwards proves that the call
  // waited.
  backend().PushKey('x', 400);

  EXPECT_EQ(ExitCodeOf([&] { misuse.call(engine); }), 10);

  const std::string row = backend().Row(12);
  const std::size_t length = misuse.message.size();
  EXPECT_EQ(row.substr(0, length), misuse.message);
  // The rest of the row must be blank: "Aborting" takes 8 columns and leaves 72 spaces.
  EXPECT_EQ(row.substr(length), std::string(80 - length, ' '));
  for (int x = 1; x <= static_cast<int>(length); ++x) {
    ASSERT_EQ(backend().AttrAt(x, 12), Attr(0, 7)) << "column " << x;
  }
  EXPECT_EQ(backend().Row(11).substr(0, 9), "row above");
  // It waited for the key, which is still there for the next reader.
  EXPECT_GE(platform::NowMs(), 400);
  // The wait only looks for the key; reading it would leave nothing waiting here.
  EXPECT_TRUE(platform::KeyWaiting());
}

INSTANTIATE_TEST_SUITE_P(Misuses, FatalErrorTest, ::testing::ValuesIn(MisuseCases),
                         [](const auto& param) { return std::string(param.param.name); });

// The number in an error 2 message, after "Available ".
long AvailableIn(const std::string& row) {
  const std::size_t at = row.find("Available ");
  // Skips the 10 characters of "Available "; stol then stops at the full stop, so "Available 120.
  // Required 4096" gives 120. Without the phrase the result is -1.
  return at == std::string::npos ? -1 : std::stol(row.substr(at + 10));
}

platform::Settings HeapOf(std::size_t bytes) {
  platform::Settings s;
  s.heapBytes = bytes;
  return s;
}

TEST(FormHeapTest, TooSmallForATableEndsInError2) {
  platform::HeadlessSession session(HeapOf(sizeof(FieldTable) / 2));
  session.backend().PushKey('x');
  FormEngine engine;
  EXPECT_EQ(ExitCodeOf([&] { Create_Tables(engine, 2); }), 10);
  const std::string row = session.backend().Row(12);
  EXPECT_EQ(row.rfind("Error 2 : Insufficient Memory on Heap. Available ", 0), 0u) << row;
  // The blank after the number keeps a longer one from matching, and is there because the row is
  // padded with spaces.
  EXPECT_NE(row.find(". Required " + std::to_string(sizeof(FieldTable)) + " "), std::string::npos)
      << row;
  EXPECT_LT(AvailableIn(row), static_cast<long>(sizeof(FieldTable)));
}

TEST(FormHeapTest, RoomForTableButNotForEveryFieldEndsInError2) {
  // Room for the table and about two records, not for six.
  platform::HeadlessSession session(HeapOf(sizeof(FieldTable) + 2 * sizeof(FieldRecord) + 64));
  session.backend().PushKey('x');
  FormEngine engine;
  // Outside ExitCodeOf because the table has to fit; only the records may run out of heap.
  Create_Tables(engine, 1);
  EXPECT_EQ(ExitCodeOf([&] { Create_Fields(engine, 6); }), 10);
  const std::string row = session.backend().Row(12);
  EXPECT_EQ(row.rfind("Error 2 : Insufficient Memory on Heap. Available ", 0), 0u) << row;
  // The size required is that of a single record, not of all six.
  EXPECT_NE(row.find(". Required " + std::to_string(sizeof(FieldRecord)) + " "), std::string::npos)
      << row;
  // The figure in the message must equal the largest free block as it still stands after the
  // failure.
  EXPECT_EQ(AvailableIn(row), static_cast<long>(platform::LargestFree()));
}

TEST(FormErrorMessageTest, NumbersAreWrittenAsPlainDecimals) {
  EXPECT_EQ(FormErrorMessage(2, 120, 4096),
            "Error 2 : Insufficient Memory on Heap. Available 120. Required 4096");
  // The second argument is the field ID here, but the free bytes in error 2, where the third is
  // the size required.
  EXPECT_EQ(FormErrorMessage(5, 12), "Error 5 : cannot change fields, invalid target field ID: 12");
  // Numbers without a text of their own, 15 and 0 here, fall back to "Aborting".
  EXPECT_EQ(FormErrorMessage(15, 1), "Aborting");
  EXPECT_EQ(FormErrorMessage(0, 1), "Aborting");
}

}  // namespace
}  // namespace forms::testing
