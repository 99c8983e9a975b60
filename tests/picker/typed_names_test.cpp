// Names typed in the list, at the empty-list prompt and in the Alt-C dialog.
#include <gtest/gtest.h>

#include "picker/picker_state.h"
#include "picker_fixture.h"

namespace picker_test {
namespace {

namespace keys = platform::keys;
using picker::Settings;

// C:\LABELS is current: ART.SDR, NOTE.DOC and SUB\X.DOC; drive D: holds Y.TXT.
class TypedNamesTest : public PickerTest {
 protected:
  TypedNamesTest() {
    drive.AddFile("LABELS/ART.SDR");
    drive.AddFile("LABELS/NOTE.DOC");
    drive.AddFile("LABELS/SUB/X.DOC");
    driveD.AddFile("Y.TXT");
    SetCurrentDir("LABELS");
    // By name, SUB is the last entry under each mask used here, so End and Enter move into it.
    Settings().StartOrder = 2;  // "..", ART.SDR, NOTE.DOC, SUB
  }

  // Keys, then a line of text typed and Enter.
  void Type(std::initializer_list<platform::KeyCode> before, std::string_view text) {
    // Only queues the input; the picker reads it when the test next calls Pick or PickUntilDry.
    for (platform::KeyCode k : before) Push(k);
    backend().PushText(text);
    Push(keys::Enter);
  }
};

TEST_F(TypedNamesTest, APrintableKeyOpensThePromptWithItsCapital) {
  PickUntilDry("*.sdr", {'a'});
  EXPECT_NE(RowText(5).find("  Enter filename (or Esc)  "), std::string::npos) << Dump();
  EXPECT_EQ(Text(14, 6, 3), "A\xFA\xFA");
  // Browsing hides the cursor, so a visible one shows that the prompt is waiting for text.
  EXPECT_NE(backend().Shape(), platform::CursorShape::Hidden);

  // Esc: back to the list, nothing changed.
  ExpectNoEffect("*.sdr", {keys::Down}, {'a', keys::Esc});
  EXPECT_EQ(backend().Shape(), platform::CursorShape::Hidden);
}

TEST_F(TypedNamesTest, APlainNameEndsThePicker) {
  struct Case {
    std::initializer_list<platform::KeyCode> before;
    std::string typed, name;
  };
  // A plain name gets the path of the listed directory, while one with a drive or path of its own
  // comes back as typed, in capitals. A:NEW is returned although the session has no drive A.
  const Case cases[] = {
      {{}, "new.sdr", "C:\\LABELS\\NEW.SDR"},  // need not exist
      {{}, "..\\old.add", "..\\OLD.ADD"},      // as typed
      {{}, "c:\\x.add", "C:\\X.ADD"},
      {{}, "a:new", "A:NEW"},
      {{keys::End, keys::Enter}, "new.sdr", "C:\\LABELS\\SUB\\NEW.SDR"},  // in the listed directory
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Type(c.before, c.typed);
    std::int16_t code = -1;
    // No keys are passed, because Type has queued the whole script.
    EXPECT_EQ(Pick("*.sdr", {}, code), c.name);
    EXPECT_EQ(code, picker::result::Chosen);
  }
}

TEST_F(TypedNamesTest, ABarePatternIsListedInTheStartDirectory) {
  // Moved into SUB first; the pattern still means C:\LABELS.
  Type({keys::End, keys::Enter}, "*.doc");
  PickUntilDry("*.sdr");
  EXPECT_EQ(Text(15, 7, 16), "C:\\LABELS\\*.DOC ") << Dump();
  // Row 10 holds "..", so the first match is on row 11.
  EXPECT_EQ(Text(15, 11, 8), "NOTE.DOC");
  EXPECT_EQ(Text(15, 12, 3), "SUB");  // directories listed as usual

  // A new call starts in C:\LABELS again, wherever the last one had moved to.
  Type({}, "c:\\labels\\sub\\*.doc");
  PickUntilDry("*.sdr");
  EXPECT_EQ(Text(15, 7, 20), "C:\\LABELS\\SUB\\*.DOC ");
  EXPECT_EQ(Text(15, 11, 5), "X.DOC");
}

TEST_F(TypedNamesTest, ADriveAloneListsAllItsFiles) {
  Type({}, "d:");
  std::int16_t code = -1;
  // The Enter queued by Type lists D:, and this one picks the highlighted entry. A root has no
  // "..", so that is Y.TXT, which the call's own *.sdr would not have matched.
  Push(keys::Enter);
  EXPECT_EQ(Pick("*.sdr", {}, code), "D:\\Y.TXT");
  Type({}, "d:");
  PickUntilDry("*.sdr");
  EXPECT_EQ(Text(15, 7, 7), "D:\\*.* ");
}

TEST_F(TypedNamesTest, NothingTypedWhenTypedNamesAreOff) {
  Settings().TypedNamesEnabled = 0;
  ExpectNoEffect("*.sdr", {}, {'a', '*'});
}

TEST_F(TypedNamesTest, AMaskThatMatchesNothingGivesTheEmptyListPrompt) {
  // With directory change on, ".." and SUB would still be listed and the list would not be empty.
  Settings().DirChangeEnabled = 0;
  Type({}, "*.xyz");
  PickUntilDry("*.sdr");
  EXPECT_EQ(Text(15, 10, 13), "No files ... ");
  EXPECT_NE(RowText(5).find("  No files  - enter filename  "), std::string::npos) << Dump();
}

// D: is listed and empty, so the prompt opens by itself.
class EmptyListTest : public PickerTest {
 protected:
  // On C:, so D: stays empty while a pattern typed at the prompt has something to find in the
  // start directory.
  EmptyListTest() { drive.AddFile("ROOT.TXT"); }

  // script: what is typed, "\r" for Enter and "\x1b" for Esc.
  std::string Answer(std::string_view script, std::int16_t& code) {
    backend().PushText(script);
    return Pick("D:*.SDR", {}, code);
  }
};

TEST_F(EmptyListTest, Answers) {
  struct Case {
    std::string script, name;
    std::int16_t code;
  };
  // C:\X.ADD ends the picker when typed in the list, but here only the second line does. In the
  // last case the first Enter lists C:\*.* and the second picks ROOT.TXT from it.
  const Case cases[] = {
      {"\x1b", "", picker::result::NothingEntered},
      {"\r", "", picker::result::NothingEntered},
      {"plain\r", "D:\\PLAIN", picker::result::Chosen},
      {"a:\r\x1b", "", picker::result::NothingEntered},  // refused: the prompt comes back
      {"c:\\x.add\rplain\r", "D:\\PLAIN", picker::result::Chosen},
      {"*.*\r\r", "C:\\ROOT.TXT", picker::result::Chosen},  // the start directory
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    std::int16_t code = -1;
    EXPECT_EQ(Answer(c.script, code), c.name);
    EXPECT_EQ(code, c.code);
    // Proves that the whole script was needed: had "a:" ended the picker, the Esc after it would
    // still be queued. Leftovers would also run into the next case.
    EXPECT_EQ(backend().PendingInput(), 0u);
  }
}

TEST_F(EmptyListTest, ARefusedNameBringsThePromptBack) {
  // No Esc follows, so the run stops with the second prompt still on the screen.
  backend().PushText("a:");
  Push(keys::Enter);
  PickUntilDry("D:*.SDR");
  EXPECT_NE(RowText(5).find("  No files  - enter filename  "), std::string::npos) << Dump();
  EXPECT_EQ(Text(14, 6, 2), "\xFA\xFA");  // empty again
}

class DirectoryChangeTest : public TypedNamesTest {
 protected:
  // Alt-C, the old text cleared, a new one typed.
  void ChangeTo(std::initializer_list<platform::KeyCode> before, std::string_view text) {
    for (platform::KeyCode k : before) Push(k);
    // Alt-D clears the text only inside the dialog; in the list it is a sort key, so Alt-C has to
    // come first.
    Type({keys::AltC, keys::AltD}, text);
  }
};

TEST_F(DirectoryChangeTest, TheDialogOffersTheCurrentDirectoryAndPattern) {
  PickUntilDry("*.sdr", {keys::AltC});
  EXPECT_EQ(Text(13, 5, 1), "\xC9");
  EXPECT_NE(RowText(5).find("  Directory of Files  "), std::string::npos) << Dump();
  EXPECT_EQ(Text(14, 6, 17), "C:\\LABELS\\*.SDR\xFA\xFA");
}

TEST_F(DirectoryChangeTest, ANewPlaceIsListed) {
  ChangeTo({}, "c:\\labels\\sub\\*.*");
  PickUntilDry("*.sdr");
  EXPECT_EQ(Text(15, 7, 18), "C:\\LABELS\\SUB\\*.* ");
  EXPECT_EQ(Text(15, 11, 5), "X.DOC");
  EXPECT_TRUE(backend().Tones().empty());
}

TEST_F(DirectoryChangeTest, AnEmptyPlaceBeepsAndShowsTheOldListing) {
  // Down first moves the highlight off "..", so finding it there afterwards shows that the list
  // began again from its first entry.
  ChangeTo({keys::Down}, "c:\\nowhere\\");
  PickUntilDry("*.sdr");
  // Must stop the test here, since back() on an empty vector is undefined.
  ASSERT_FALSE(backend().Tones().empty());
  EXPECT_EQ(backend().Tones().back().hz, 800);
  EXPECT_EQ(backend().Tones().back().ms, 200);
  // The pattern is in the caller's lower case, as in the listing before the dialog, which itself
  // offers it in capitals.
  EXPECT_EQ(Text(15, 7, 16), "C:\\LABELS\\*.sdr ");
  EXPECT_EQ(Highlighted().substr(0, 2), "..");  // from entry 1
}

TEST_F(DirectoryChangeTest, ADriveAloneListsOnlyItsSubdirectories) {
  driveD.AddDir("SUBD");
  ChangeTo({}, "d:");
  PickUntilDry("*.sdr");
  EXPECT_EQ(Text(15, 10, 4), "SUBD") << Dump();
  // Y.TXT is on D: too but is not counted. The subdirectory alone is enough for the place not to
  // be taken as empty, hence no beep.
  EXPECT_EQ(Text(15, 8, 17), "Matching files: 0");
  EXPECT_TRUE(backend().Tones().empty());
}

TEST_F(DirectoryChangeTest, EscChangesNothing) {
  // Down comes first so that a list merely started afresh would not pass for an unchanged one.
  ExpectNoEffect("*.sdr", {keys::Down}, {keys::AltC, 'Q', keys::Esc});
}

TEST_F(DirectoryChangeTest, AltCDoesNothingWithoutDirectoryChange) {
  Settings().DirChangeEnabled = 0;
  ExpectNoEffect("*.sdr", {}, {keys::AltC});
}

}  // namespace
}  // namespace picker_test
