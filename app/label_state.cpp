/*
 * Holds the program's two shared objects as function-local statics, each built on first call and
 * handed out by reference, and empties the label state at start-up and between cycles.
 */
#include "app/label_state.h"

namespace app {

LabelState& Label() {
  static LabelState state;
  return state;
}

forms::FormEngine& Forms() {
  static forms::FormEngine engine;
  return engine;
}

void ResetLabelState() {
  Label().LibraryName.Clear();
  Label().PictureFileName.Clear();
  ResetCycleState();
}

void ResetCycleState() {
  LabelState& s = Label();
  for (Line& line : s.LabelText) line.Clear();
  s.PictureFileName.Clear();
  s.PictureNumber = 0;
  s.LabelCount = 0;
  s.ListingKey = 0;
  s.PromptKey = 0;
  s.PickResultCode = 0;
  s.Address = printing::AddressRecord{};
}

}  // namespace app
