// The label program's form as a user sees it, drawn to a PNG for the
// README: the real program in a pseudo-terminal, a label typed into its
// form, the screen drawn cell by cell in the colours of a PC's text mode.
// The job is then finished, so the printer file holds what the form shows.
//
//   tessivo_screen_picture TESSIVO FOLDER OUT.png
//
// FOLDER holds SAMPLE.SDR and SAMPLE.SHP; the job goes to FOLDER/LPT1.PRN.
#include <cairo.h>

#include <array>
#include <cstdio>
#include <string>

#include "pty_harness.h"

namespace {

constexpr int CellWidth = 10, CellHeight = 20;
constexpr double FontSize = 16;

struct Rgb {
  double r, g, b;
};

// The sixteen colours of the PC's text mode, in the terminal's order (red
// before blue), as the emulator numbers them.
constexpr std::array<Rgb, 16> Palette = {{
    {0, 0, 0},
    {0.67, 0, 0},
    {0, 0.67, 0},
    {0.67, 0.33, 0},
    {0, 0, 0.67},
    {0.67, 0, 0.67},
    {0, 0.67, 0.67},
    {0.67, 0.67, 0.67},
    {0.33, 0.33, 0.33},
    {1, 0.33, 0.33},
    {0.33, 1, 0.33},
    {1, 1, 0.33},
    {0.33, 0.33, 1},
    {1, 0.33, 1},
    {0.33, 1, 1},
    {1, 1, 1},
}};

Rgb Colour(const ptyharness::CellColour& c, const Rgb& fallback) {
  return c.index >= 0 && c.index < 16 ? Palette[static_cast<std::size_t>(c.index)] : fallback;
}

bool Draw(const ptyharness::PtySession& pty, const std::string& out) {
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, 80 * CellWidth, 25 * CellHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_select_font_face(cr, "DejaVu Sans Mono", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, FontSize);
  cairo_font_extents_t font{};
  cairo_font_extents(cr, &font);
  for (int y = 1; y <= 25; ++y) {
    for (int x = 1; x <= 80; ++x) {
      const ptyharness::CellView cell = pty.Cell(x, y);
      Rgb fg = Colour(cell.fg, Palette[7]), bg = Colour(cell.bg, Palette[0]);
      if (cell.reverse) std::swap(fg, bg);
      const double left = (x - 1) * CellWidth, top = (y - 1) * CellHeight;
      cairo_set_source_rgb(cr, bg.r, bg.g, bg.b);
      cairo_rectangle(cr, left, top, CellWidth, CellHeight);
      cairo_fill(cr);
      if (cell.text.empty() || cell.text == U" ") continue;
      cairo_set_source_rgb(cr, fg.r, fg.g, fg.b);
      const std::string glyph = ptyharness::ToUtf8(cell.text);
      // Block and line characters fill their cell edge to edge; letters sit
      // on the font's base line.
      cairo_save(cr);
      cairo_rectangle(cr, left, top, CellWidth, CellHeight);
      cairo_clip(cr);
      cairo_move_to(cr, left, top + (CellHeight - font.height) / 2 + font.ascent);
      cairo_show_text(cr, glyph.c_str());
      cairo_restore(cr);
    }
  }
  const bool ok = cairo_surface_write_to_png(surface, out.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return ok;
}

int Fail(const std::string& what, const ptyharness::PtySession& pty) {
  std::fprintf(stderr, "tessivo_screen_picture: %s; the screen:\n%s\n", what.c_str(),
               pty.Screen().c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: tessivo_screen_picture TESSIVO FOLDER OUT.png\n");
    return 2;
  }
  const std::string program = argv[1], folder = argv[2], out = argv[3];
  ptyharness::PtyOptions options;
  options.workDir = folder;
  ptyharness::PtySession pty(options);
  pty.Start({program, "--printer", folder + "/LPT1.PRN", "--quiet"});
  if (!pty.WaitForText("T E S S I V O")) return Fail("no about screen", pty);
  pty.Type(" ");
  if (!pty.WaitForText("Enter Graphic Library Name :")) return Fail("no form", pty);
  for (const char* field : {"SAMPLE.SDR\r", "8\r", "3\r", "Ann Lee\r", "12 Station Road\r"}) {
    pty.Type(field);
    pty.Pump(50);
  }
  pty.Type("Springfield, IL 62701");
  if (!pty.WaitForText("Springfield, IL 62701")) return Fail("the form was not filled", pty);
  pty.Settle();
  if (!Draw(pty, out)) return Fail("cannot write " + out, pty);
  // The job the form shows, for a picture of the printed sheet.
  pty.Type("\r");
  if (!pty.WaitForText("Save Address Before Printing?")) return Fail("no save offer", pty);
  pty.Type("n");
  if (!pty.WaitFor([&] { return pty.Screen().find("Ann Lee") == std::string::npos; }, 10000))
    return Fail("the job did not end", pty);
  pty.Settle();
  pty.Type("\x1b[21~");  // F10
  const auto status = pty.WaitExit();
  if (!status || status->signalled || status->code != 0) return Fail("no clean end", pty);
  return 0;
}
