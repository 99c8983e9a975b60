// Any bytes as an image to import (whole, or a row at a time into a picture,
// which takes drawings too), as the two files of a library, or as the note
// an interrupted edit leaves beside a library.
// Invariants: an image gives a picture of exactly 88 x 52 dots, all inside
// its placement, or a clear error; a library reads without failing, its
// pictures are as many as its names or records, whichever are more, the
// edit model writes both files back byte for byte, and every picture comes
// back dot for dot through an exported image; a note is acted on only when
// it names the library's own files, and then touches nothing else.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "printing/library/library_edit.h"
#include "printing/library/library_guard.h"
#include "printing/library/picture_export.h"
#include "printing/library/picture_import.h"
#include "printing/library/picture_library.h"

namespace {

using fuzzing::Check;
using namespace printing;

const fuzzing::ScratchDir& Scratch() { return fuzzing::ProcessScratch("library"); }

// Byte 0 chose this; byte 1 holds the options, byte 2 the threshold.
void ImportImage(std::span<const std::uint8_t> in) {
  if (in.size() < 2) return;
  ImportOptions options;
  options.stretch = in[0] & 1;
  options.invert = in[0] & 2;
  if (in[0] & 4)
    options.dither = true;
  else if (in[0] & 8)
    options.threshold = in[1];
  const auto bytes = in.subspan(2);
  std::string error;
  const auto image = ReadImage(bytes, error);
  if (!image) {
    Check(!error.empty(), "an image refused without a reason");
    return;
  }
  Check(image->width >= 1 && image->height >= 1 && image->width <= MaxImageSide &&
            image->height <= MaxImageSide,
        "an image size outside the limits");
  Check(image->grey.size() ==
            static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height),
        "grey pixels that do not match the size");
  const ImportedPicture pic = MakePicture(*image, options);
  const Placement& p = pic.placement;
  Check(p.width >= 1 && p.height >= 1 && p.x >= 0 && p.y >= 0 && p.x + p.width <= PictureWidth &&
            p.y + p.height <= PictureHeight,
        "a placement outside the 88 x 52 dots");
  for (int y = 0; y < PictureHeight; ++y)
    for (int x = 0; x < PictureWidth; ++x)
      if (DotIn(pic.dots, x, y))
        Check(x >= p.x && x < p.x + p.width && y >= p.y && y < p.y + p.height,
              "a dot outside the placement");
}

// Byte 0 holds the options, as for ImportImage.
void BuildPicture(std::span<const std::uint8_t> in) {
  if (in.size() < 2) return;
  ImportOptions options;
  options.stretch = in[0] & 1;
  options.invert = in[0] & 2;
  options.alpha = in[0] & 16 ? AlphaRule::Paper : AlphaRule::Shape;
  if (in[0] & 4)
    options.dither = true;
  else if (in[0] & 8)
    options.threshold = in[1];
  PictureBuilder builder(options);
  std::string error;
  if (!DecodeImage(in.subspan(2), builder, error)) {
    Check(!error.empty(), "an image refused without a reason");
    return;
  }
  const ImportedPicture pic = builder.Finish();
  const Placement& p = pic.placement;
  Check(p.width >= 1 && p.height >= 1 && p.x >= 0 && p.y >= 0 && p.x + p.width <= PictureWidth &&
            p.y + p.height <= PictureHeight,
        "a placement outside the 88 x 52 dots");
  int dots = 0;
  for (int y = 0; y < PictureHeight; ++y)
    for (int x = 0; x < PictureWidth; ++x)
      if (DotIn(pic.dots, x, y)) {
        ++dots;
        Check(x >= p.x && x < p.x + p.width && y >= p.y && y < p.y + p.height,
              "a dot outside the placement");
      }
  Check(pic.noDots == (dots == 0) && pic.allDots == (dots == p.width * p.height),
        "no dots or all dots told wrong");
}

std::set<std::string> FolderEntries() {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(Scratch().path()))
    names.insert(e.path().filename().string());
  return names;
}

// The bytes as the note beside a library of two pictures.
void UndoFromNote(std::span<const std::uint8_t> in) {
  const std::string_view note(reinterpret_cast<const char*>(in.data()), in.size());
  for (const auto& e : std::filesystem::directory_iterator(Scratch().path()))
    std::filesystem::remove_all(e.path());
  Scratch().Write("LIB.SDR", std::string(32, 'N'));
  Scratch().Write("LIB.SHP", std::string(2 * 577, 'R'));
  Scratch().Write("OTHER", "kept");
  Scratch().Write(".LIB.SHP.aaaaaa", "kept picture file");
  Scratch().Write(".LIB.SDR.intent", note);
  const std::set<std::string> before = FolderEntries();
  const auto steps = ParseIntent(note, "LIB.SDR");
  std::string error;
  const bool undone = UndoInterruptedEdit(Scratch() / "LIB.SDR", error);
  const std::set<std::string> after = FolderEntries();
  // A note that was not acted on would be undone by the next reading.
  std::filesystem::remove(Scratch() / ".LIB.SDR.intent");
  Check(after.count("OTHER") == 1, "a note had another file removed");
  if (!steps) {
    Check(!undone && !error.empty(), "a note not of an edit was acted on");
    Check(after == before, "a note not of an edit changed the folder");
    return;
  }
  Check(undone, "the undo of a note of this library failed");
  Check(after.count(".LIB.SDR.intent") == 0, "the note stayed after its undo");
  // Only the library's files the note names may come back under their names.
  std::set<std::string> named = before;
  for (const IntentStep& step : *steps) named.insert(step.target);
  for (const std::string& name : after)
    Check(named.count(name) == 1 || name == ".LIB.SDR.lock", "an undo made a file");
}

void ReadAndRewriteLibrary(std::span<const std::uint8_t> in) {
  if (in.size() < 2) return;
  const std::size_t split = std::min<std::size_t>((std::size_t{in[0]} << 8 | in[1]), in.size() - 2);
  const auto index = in.subspan(2, split), pictures = in.subspan(2 + split);
  auto text = [](std::span<const std::uint8_t> b) {
    return std::string_view(reinterpret_cast<const char*>(b.data()), b.size());
  };
  Scratch().Write("LIB.SDR", text(index));
  Scratch().Write("LIB.SHP", text(pictures));
  std::string error;
  const auto library = ReadLibrary(Scratch() / "LIB.SDR", error);
  Check(library.has_value(), "a library of two readable files failed to read");
  const std::size_t names = (index.size() + 15) / 16, records = (pictures.size() + 576) / 577;
  Check(library->pictures.size() == std::max(names, records),
        "pictures not as many as names or records");
  Check(FilesAgree(*library) ==
            (names == records && index.size() % 16 == 0 && pictures.size() % 577 == 0),
        "files said to agree when they do not, or the reverse");

  const LibraryContent again = ComposeInMemory({EntriesOf(names, records), {}, {}},
                                               PiecesOf(*library), LibraryMarks(*library));
  Check(again.filled.empty(), "a library as read needed filling");
  Check(std::equal(again.index.begin(), again.index.end(), index.begin(), index.end()),
        "the index not written back byte for byte");
  Check(std::equal(again.pictures.begin(), again.pictures.end(), pictures.begin(), pictures.end()),
        "the picture file not written back byte for byte");

  bool pngDone = false;
  for (const Picture& pic : library->pictures) {
    if (pic.state == PictureState::Missing) continue;
    const DotRows dots = DotsOfRecord(pic.record);
    std::vector<std::uint8_t> image = PbmImage(dots, ExportDotSize(1, true));
    if (!pngDone) {
      // cairo's encoder is slow next to the rest: one picture a run.
      auto png = PngImage(dots, ExportDotSize(1, false), error);
      Check(png.has_value(), "a picture could not be made a PNG");
      image = std::move(*png);
      pngDone = true;
    }
    const auto read = ReadImage(image, error);
    Check(read.has_value(), "an exported picture could not be read back");
    Check(MakePicture(*read, {}).dots == dots, "an exported picture did not come back dot for dot");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  if (data[0] & 1) {
    if (data[0] & 2)
      UndoFromNote(rest);
    else
      ReadAndRewriteLibrary(rest);
  } else if (data[0] & 2) {
    BuildPicture(rest);
  } else {
    ImportImage(rest);
  }
  return 0;
}
