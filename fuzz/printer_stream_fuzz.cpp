// Arbitrary bytes as a printer stream into the preview's interpreter.
// Invariants: it always finishes; nothing is struck above the paper's top
// or outside its width; the paper is as long as the lowest mark needs; a
// stream cut off inside a command says so in a warning.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz_support.h"
#include "printing/stream/printer_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using fuzzing::Check;
  const printing::Printout out = printing::InterpretStream(std::span(data, size));
  for (const printing::Position& dot : out.dots) {
    Check(dot.x >= 0 && dot.x <= printing::PaperWidthX, "a dot outside the paper's width");
    Check(dot.y >= 0, "a dot above the top of the paper");
    Check(dot.y + printing::NeedlePitchY <= out.paperLength, "a dot below the end of the paper");
  }
  for (const printing::Glyph& g : out.glyphs) {
    Check(g.at.x >= 0 && g.at.y >= 0, "a character above or left of the paper");
    Check(g.width > 0, "a character cell without width");
  }
  Check(out.head.y >= 0 && out.head.y <= out.paperLength, "the head beyond the paper");
  Check(!out.cutOff || !out.warnings.empty(), "a cut-off stream without a warning");
  for (const printing::Warning& w : out.warnings) {
    Check(w.offset < size, "a warning at an offset past the stream");
  }
  return 0;
}
