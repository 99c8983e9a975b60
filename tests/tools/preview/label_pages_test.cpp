// tessivo-preview on label stocks, read back from what it writes: the pages
// of its PDFs (poppler-utils) and its PNG images (cairo). Each label's
// picture is looked for dot by dot where the stock's published geometry puts
// it, so a label in the wrong cell, at the wrong scale or cut at the wrong
// place on the paper shows as dots that do not match the record.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "printing/labels/label_bands.h"
#include "printing/labels/label_render.h"
#include "printing/labels/label_stocks.h"
#include "printing/stream/draft_font.h"
#include "printing/stream/printer_stream.h"
#include "readback.h"
#include "support/preview_fixtures.h"
#include "tools/preview/cli.h"

namespace preview_test {
namespace {

using printing::PictureBytes;
namespace fs = std::filesystem;

constexpr double InchesPerMm = 1 / 25.4;
constexpr double Margin = 1.0 / 16;  // kept clear inside a label when its content is scaled

// The stocks as their makers publish them: the page in points, the grid,
// the first label's corner and the pitches in inches, and the label's size
// as it reads.
struct Stock {
  const char* name;
  double pageWidth, pageHeight;
  int columns, rows;
  double left, top, pitchX, pitchY;
  double labelWidth, labelHeight;
};

const std::vector<Stock> StockTable = {
    {"dymo-30252", 252, 81, 1, 1, 0, 0, 0, 0, 3.5, 1.125},
    {"dymo-30336", 153, 72, 1, 1, 0, 0, 0, 0, 2.125, 1},
    {"brother-dk1201", 90 * InchesPerMm * 72, 29 * InchesPerMm * 72, 1, 1, 0, 0, 0, 0,
     90 * InchesPerMm, 29 * InchesPerMm},
    {"roll-4x1", 288, 72, 1, 1, 0, 0, 0, 0, 4, 1},
    {"avery-5160", 612, 792, 3, 10, 0.1875, 0.5, 2.75, 1, 2.625, 1},
    {"avery-5161", 612, 792, 2, 10, 0.15625, 0.5, 4.1875, 1, 4, 1},
    {"avery-l7160", 210 * InchesPerMm * 72, 297 * InchesPerMm * 72, 3, 7, 7.25 * InchesPerMm,
     15.15 * InchesPerMm, 66.04 * InchesPerMm, 38.1 * InchesPerMm, 63.5 * InchesPerMm,
     38.1 * InchesPerMm},
    {"avery-l7159", 210 * InchesPerMm * 72, 297 * InchesPerMm * 72, 3, 8, 6.45 * InchesPerMm,
     12.9 * InchesPerMm, 66.6 * InchesPerMm, 33.9 * InchesPerMm, 63.5 * InchesPerMm,
     33.9 * InchesPerMm},
};

// What a job's label content becomes on a stock's label: the ink of all its
// labels together centred on the label, scaled down evenly to fit inside
// the margin, never up; `x`, `y` the content's corner in the label.
struct Fit {
  double scale, x, y;
};
Fit Centred(const Stock& s, const std::string& job, double pitch = 1) {
  const printing::InkBox ink = printing::JobInk(printing::CutLabels(Bytes(job), pitch));
  const double w = ink.right - ink.left, h = ink.bottom - ink.top;
  const double scale =
      std::min({1.0, (s.labelWidth - 2 * Margin) / w, (s.labelHeight - 2 * Margin) / h});
  return {scale, s.labelWidth / 2 - (ink.left + w / 2) * scale,
          s.labelHeight / 2 - (ink.top + h / 2) * scale};
}

const Stock& StockNamed(const std::string& name) {
  for (const Stock& s : StockTable) {
    if (name == s.name) return s;
  }
  throw std::invalid_argument(name);
}

// Where a label's content starts on its page, inches from the page's corner.
struct Spot {
  int page = 1;  // from 1
  double x = 0, y = 0;
};

Spot CellSpot(const Stock& s, const Fit& fit, int cell) {
  const int perPage = s.columns * s.rows;
  const int onPage = cell % perPage;
  return {cell / perPage + 1, s.left + (onPage % s.columns) * s.pitchX + fit.x,
          s.top + (onPage / s.columns) * s.pitchY + fit.y};
}

// The centre of dot (x, row) of a label's picture, inches from the content's
// corner: 120 dots an inch across, 72 down, the picture's top row on the
// fifth needle of the first band, each dot 1/72 inch round.
struct Point {
  double x, y;
};
Point DotCentre(int x, int row, double scale) {
  return {scale * (x / 120.0 + 1.0 / 144), scale * ((row + 4) / 72.0 + 1.0 / 144)};
}

// Every dot of the picture compared with the image: ink at the centre of
// each dot the record has, paper at the centre of each it has not.
// `darkness` gives 0 to 1 at a point in inches from the content's corner.
template <typename Darkness>
void ExpectPicture(const PictureBytes& record, double scale, Darkness darkness,
                   const std::string& where) {
  int wrong = 0;
  std::string first;
  for (int row = 0; row < printing::PictureHeight; ++row) {
    for (int x = 0; x < printing::PictureWidth; ++x) {
      const Point c = DotCentre(x, row, scale);
      const bool inked = darkness(c.x, c.y) > 0.5;
      if (inked != printing::DotAt(record, x, row) && wrong++ == 0)
        first = "dot " + std::to_string(x) + " of row " + std::to_string(row);
    }
  }
  EXPECT_EQ(wrong, 0) << where << ": " << wrong << " dots differ from the record, first " << first;
}

constexpr double ReadDpi = 1440;

// Label `record` looked for in a PDF at `spot`.
void ExpectPictureInPdf(const fs::path& pdf, const Spot& spot, double scale,
                        const PictureBytes& record, const std::string& where) {
  const double w = scale * (printing::PictureWidth / 120.0 + 1.0 / 72);
  const double h = scale * ((printing::PictureHeight + 4) / 72.0 + 1.0 / 72);
  const PdfWindow window = RenderPdfWindow(pdf, spot.page, ReadDpi, spot.x, spot.y, w, h);
  if (window.image.pixels.empty()) return;
  ExpectPicture(
      record, scale,
      [&](double x, double y) {
        return window.image.DarknessAt((spot.x + x) * ReadDpi - window.originX,
                                       (spot.y + y) * ReadDpi - window.originY);
      },
      where);
}

struct Outcome {
  int status;
  std::string out, err;
};

Outcome Preview(const std::vector<std::string>& args, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out, err;
  const int status = preview::RunPreview(args, in, out, err);
  return {status, out.str(), err.str()};
}

std::vector<PictureBytes> Pictures(int count) {
  // Labels 1 and 2 have pictures of their own, drawn straight onto their
  // pages; the rest take turns with two pictures, so that a long job paints
  // them from one copy each.
  std::vector<PictureBytes> pictures;
  pictures.reserve(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k)
    pictures.push_back(TestPicture(static_cast<unsigned>(k < 2 ? k + 1 : 3 + k % 2)));
  return pictures;
}

TEST(LabelPages, EachStockPutsLabelKInCellKDotForDotAtItsScale) {
  ScratchDir dir;
  for (const Stock& s : StockTable) {
    SCOPED_TRACE(s.name);
    const int cells = s.columns * s.rows;
    const bool roll = cells == 1;
    const int count = roll ? 10 : cells + 2;  // a second sheet begun
    const auto pictures = Pictures(count);
    const std::string stream = TessivoJob(pictures);
    const Fit fit = Centred(s, stream);
    const fs::path job = dir.Write(std::string(s.name) + ".prn", Bytes(stream));
    const fs::path pdf = dir.path() / (std::string(s.name) + ".pdf");
    const Outcome r = Preview({job.string(), "--stock", s.name, "-o", pdf.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");

    const std::vector<PageBox> pages = PdfPages(pdf);
    ASSERT_EQ(pages.size(), roll ? 10u : 2u);
    for (const PageBox& p : pages) {
      EXPECT_NEAR(p.widthPoints, s.pageWidth, 0.01);
      EXPECT_NEAR(p.heightPoints, s.pageHeight, 0.01);
    }
    std::vector<int> checked = {0, 1, 2, count - 1};
    if (!roll) checked = {0, 1, s.columns, cells - 1, cells, cells + 1};
    for (int k : checked) {
      ExpectPictureInPdf(pdf, CellSpot(s, fit, k), fit.scale, pictures[static_cast<std::size_t>(k)],
                         "label " + std::to_string(k + 1));
    }
  }
}

// Labels of a list of addresses under one picture: no two alike, so their
// picture is painted from one copy of it and their text is drawn anew on
// each. Every dot position of every character cell is looked at: ink where
// the draft font has a dot, paper where it has none.
TEST(LabelPages, TextsThatDifferStandWhereThePrinterPutThem) {
  ScratchDir dir;
  const PictureBytes picture = TestPicture(5);
  std::string job(printing::LineSpacingLabel);
  constexpr int LabelCount = 6;
  for (int k = 0; k < LabelCount; ++k) {
    std::vector<std::string> lines(printing::BandCount);
    lines[2] = "        No. " + std::to_string(k + 1) + " of a list";
    lines[6] = "        " + std::string(static_cast<std::size_t>(k + 1), '#') + " Street";
    // The letters of the printer's IBM table: accented, Greek, lines.
    lines[10] = "        M\x81nchen \x82\xA4\x80\xE1\x8F \xE0\xC9\xCD\xBB";
    job += printing::EncodeLabel(picture, lines);
  }
  const printing::Printout printed = printing::InterpretStream(Bytes(job));
  const fs::path file = dir.Write("list.prn", Bytes(job));
  const Stock& s = StockNamed("dymo-30252");
  const Fit fit = Centred(s, job);
  constexpr double PngDpi = 1200;
  ASSERT_EQ(
      Preview({file.string(), "--stock", s.name, "-o", (dir.path() / "list.pdf").string()}).status,
      0);
  ASSERT_EQ(Preview({file.string(), "--stock", s.name, "--dpi", "1200", "-o",
                     (dir.path() / "list.png").string()})
                .status,
            0);

  for (const bool pdf : {true, false}) {
    for (int k = 0; k < LabelCount; ++k) {
      const std::string where =
          std::string(pdf ? "PDF" : "PNG") + " label " + std::to_string(k + 1);
      SCOPED_TRACE(where);
      // Darkness at a point in inches from the label content's corner.
      std::function<double(double, double)> darkness;
      PdfWindow window;
      GreyImage image;
      if (pdf) {
        window = RenderPdfWindow(dir.path() / "list.pdf", k + 1, ReadDpi, fit.x, fit.y, 3, 1);
        darkness = [&](double x, double y) {
          return window.image.DarknessAt((fit.x + x) * ReadDpi - window.originX,
                                         (fit.y + y) * ReadDpi - window.originY);
        };
      } else {
        image = ReadPng(dir.path() / ("list-" + std::to_string(k + 1) + ".png"));
        darkness = [&](double x, double y) {
          return image.DarknessAt((fit.x + x) * PngDpi, (fit.y + y) * PngDpi);
        };
      }
      ExpectPicture(picture, 1, darkness, where);
      int wrong = 0, glyphs = 0;
      const std::int64_t top = k * printing::UnitsPerInchY;
      for (const printing::Glyph& g : printed.glyphs) {
        if (g.at.y < top || g.at.y >= top + printing::UnitsPerInchY) continue;
        // A blank prints nothing: the blanks before the address stand on
        // the picture.
        const printing::GlyphRows* rows = printing::FindGlyph(g.code);
        if (!rows || g.code == ' ') continue;
        ++glyphs;
        for (int r = 0; r < printing::GlyphRowCount; ++r) {
          for (int c = 0; c < printing::GlyphColumns; ++c) {
            const bool dot = ((*rows)[static_cast<std::size_t>(r)] >> (4 - c)) & 1;
            const double x =
                static_cast<double>(g.at.x + c * g.width / printing::GlyphCellColumns) /
                    printing::UnitsPerInchX +
                1.0 / 144;
            const double y = static_cast<double>(g.at.y - top + r * printing::NeedlePitchY) /
                                 printing::UnitsPerInchY +
                             1.0 / 144;
            if ((darkness(x, y) > 0.5) != dot) ++wrong;
          }
        }
      }
      EXPECT_GE(glyphs, 18);
      EXPECT_EQ(wrong, 0) << "dot positions of the text that differ from the draft font";
    }
  }
}

// What a print queue gives a DYMO label: a portrait page of 81 x 252
// points, on which the label stands turned a quarter to the left (its top
// along the page's left edge, its text reading upwards).
TEST(LabelPages, PortraitRollPageTurnsTheLabelAQuarter) {
  ScratchDir dir;
  const auto pictures = Pictures(10);  // labels 3 to 10 painted from copies
  const std::string job = TessivoJob(pictures);
  const printing::LabelLayout layout = printing::LayoutForPage(81, 252);
  const std::span<const std::uint8_t> stream(reinterpret_cast<const std::uint8_t*>(job.data()),
                                             job.size());
  printing::RenderOptions options;
  options.pixelsPerInch = 1200;
  std::string error;
  const fs::path pdf = dir.path() / "turned.pdf", png = dir.path() / "turned.png";
  ASSERT_TRUE(printing::RenderLabelsToFile(stream, layout, printing::OutputFormat::Pdf, pdf, error,
                                           options))
      << error;
  ASSERT_TRUE(printing::RenderLabelsToFile(stream, layout, printing::OutputFormat::Png, png, error,
                                           options))
      << error;
  const std::vector<PageBox> pages = PdfPages(pdf);
  ASSERT_EQ(pages.size(), 10u);
  EXPECT_NEAR(pages[0].widthPoints, 81, 0.01);
  EXPECT_NEAR(pages[0].heightPoints, 252, 0.01);
  const Fit fit = Centred(StockNamed("dymo-30252"), job);
  // A point of the content, inches from its corner, on the portrait page.
  const auto onPage = [&](double x, double y) { return Point{fit.y + y, 3.5 - (fit.x + x)}; };
  for (const int k : {0, 2, 9}) {
    const std::string where = "label " + std::to_string(k + 1);
    const PdfWindow window = RenderPdfWindow(pdf, k + 1, ReadDpi, 0, 0, 81.0 / 72, 3.5);
    ExpectPicture(
        pictures[static_cast<std::size_t>(k)], 1,
        [&](double x, double y) {
          const Point p = onPage(x, y);
          return window.image.DarknessAt(p.x * ReadDpi - window.originX,
                                         p.y * ReadDpi - window.originY);
        },
        "PDF " + where);
    const GreyImage image =
        ReadPng(dir.path() / ((k == 9 ? "turned-" : "turned-0") + std::to_string(k + 1) + ".png"));
    ASSERT_EQ(image.width, 1.125 * 1200);
    ExpectPicture(
        pictures[static_cast<std::size_t>(k)], 1,
        [&](double x, double y) {
          const Point p = onPage(x, y);
          return image.DarknessAt(p.x * 1200, p.y * 1200);
        },
        "PNG " + where);
  }
}

TEST(LabelPages, FirstLabelStartsTheSheetAtThatCell) {
  ScratchDir dir;
  const Stock& s = StockNamed("avery-5160");
  const auto pictures = Pictures(3);
  const Fit fit = Centred(s, TessivoJob(pictures));
  const fs::path job = dir.Write("job.prn", Bytes(TessivoJob(pictures)));
  const fs::path pdf = dir.path() / "sheet.pdf";
  const Outcome r =
      Preview({job.string(), "--stock", "avery-5160", "--first-label", "29", "-o", pdf.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(PdfPages(pdf).size(), 2u);
  // Cells 29 and 30 of the first sheet, then the first of a new one.
  ExpectPictureInPdf(pdf, CellSpot(s, fit, 28), fit.scale, pictures[0], "label 1");
  ExpectPictureInPdf(pdf, CellSpot(s, fit, 29), fit.scale, pictures[1], "label 2");
  ExpectPictureInPdf(pdf, CellSpot(s, fit, 30), fit.scale, pictures[2], "label 3");

  struct Case {
    std::vector<std::string> args;
    std::string said;
  };
  const std::vector<Case> refused = {
      {{"--stock", "avery-5160", "--first-label", "31"}, "the first label must be 1 to 30"},
      {{"--stock", "avery-l7160", "--first-label", "22"}, "the first label must be 1 to 21"},
      {{"--stock", "dymo-30252", "--first-label", "2"}, "needs a sheet of labels"},
      {{"--stock", "avery-5160", "--first-label", "0"},
       "--first-label needs a label number from 1, not \"0\""},
      {{"--first-label", "2"}, "need --stock"},
  };
  for (const Case& c : refused) {
    std::vector<std::string> args = {job.string(), "-o", (dir.path() / "x.pdf").string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.args[c.args.size() - 1]);
    const Outcome bad = Preview(args);
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find(c.said), std::string::npos) << bad.err;
  }
}

TEST(LabelPages, StockIsBlackOnWhiteAndProofKeepsThePreviewLook) {
  ScratchDir dir;
  const Stock& s = StockNamed("avery-5160");
  const fs::path job = dir.Write("job.prn", Bytes(TessivoJob(Pictures(2))));
  const Fit fit = Centred(s, TessivoJob(Pictures(2)));
  constexpr int Dpi = 288;  // a dot is four pixels round: its centre is all ink
  const int outlineX = static_cast<int>(std::lround(s.left * Dpi));
  const int midCellY = static_cast<int>((s.top + 5 * s.pitchY + 0.5) * Dpi);
  // The centre of the first dot of label 1's full top row.
  const Point dot = DotCentre(0, 0, fit.scale);
  const Spot first = CellSpot(s, fit, 0);
  const int dotX = static_cast<int>((first.x + dot.x) * Dpi);
  const int dotY = static_cast<int>((first.y + dot.y) * Dpi);

  for (const bool proof : {false, true}) {
    SCOPED_TRACE(proof ? "--proof" : "plain");
    const fs::path png = dir.path() / (proof ? "proof.png" : "plain.png");
    std::vector<std::string> args = {job.string(),        "--stock", "avery-5160", "--dpi",
                                     std::to_string(Dpi), "-o",      png.string()};
    if (proof) args.push_back("--proof");
    const Outcome r = Preview(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const PngColours image = ReadPngColours(png);
    ASSERT_EQ(image.width, 8.5 * Dpi);
    ASSERT_EQ(image.height, 11 * Dpi);
    // Plain: white paper, black ink. Proof: the tinted paper and dark blue ink.
    const std::uint32_t paper = image.At(5, 5), ink = image.At(dotX, dotY);
    if (proof) {
      EXPECT_NE(paper, 0xFFFFFFu);
      EXPECT_NE(ink, 0u);
      EXPECT_LT(ink & 0xFF, 0x40u) << std::hex << ink;
    } else {
      EXPECT_EQ(paper, 0xFFFFFFu);
      EXPECT_EQ(ink, 0u);
    }
    // The left edge of the first column's labels, halfway down the sheet:
    // a guide line only in the proof.
    const std::uint32_t edge = image.At(outlineX, midCellY);
    EXPECT_EQ(edge != paper, proof) << std::hex << edge;
    if (!proof) {
      for (std::uint32_t p : image.pixels) {
        ASSERT_TRUE((p >> 16) == ((p >> 8) & 0xFF) && (p >> 16) == (p & 0xFF))
            << "a pixel of colour " << std::hex << p;
      }
    }
  }
}

TEST(LabelPages, StandardInputToStandardOutput) {
  ScratchDir dir;
  const auto pictures = Pictures(2);
  const std::string job = TessivoJob(pictures);

  // A PDF of two roll labels, read from standard input.
  const Outcome pdf = Preview({"-", "--stock", "dymo-30252", "-o", "-", "--format", "pdf"}, job);
  ASSERT_EQ(pdf.status, 0) << pdf.err;
  ASSERT_EQ(pdf.out.rfind("%PDF-", 0), 0u);
  const fs::path file = dir.Write("out.pdf", Bytes(pdf.out));
  EXPECT_EQ(PdfPages(file).size(), 2u);
  const Stock& roll = StockNamed("dymo-30252");
  const Fit both = Centred(roll, job);
  ExpectPictureInPdf(file, {2, both.x, both.y}, 1, pictures[1], "label 2");

  // The program itself between two pipes: one label, a PNG at 1200 dpi.
  const Fit one = Centred(roll, TessivoJob({pictures[0]}));
  const fs::path input = dir.Write("one.prn", Bytes(TessivoJob({pictures[0]})));
  const std::string command = std::string("cat '") + input.string() + "' | '" + TESSIVO_BINARY_DIR +
                              "/tessivo-preview' --stock dymo-30252 - -o - " +
                              "--format png --dpi 1200 | cat > '" +
                              (dir.path() / "one.png").string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const GreyImage image = ReadPng(dir.path() / "one.png");
  EXPECT_EQ(image.width, 3.5 * 1200);
  EXPECT_EQ(image.height, 1.125 * 1200);
  ExpectPicture(
      pictures[0], 1,
      [&](double x, double y) { return image.DarknessAt((one.x + x) * 1200, (one.y + y) * 1200); },
      "label 1 through the pipes");

  // A PNG stream holds one page; more are refused, not squeezed into one.
  const Outcome two = Preview({"-", "--stock", "dymo-30252", "-o", "-", "--format", "png"}, job);
  EXPECT_EQ(two.status, 2);
  EXPECT_EQ(two.out, "");
  EXPECT_NE(two.err.find("takes 2 pages and a PNG stream holds one"), std::string::npos) << two.err;
  const Outcome unnamed = Preview({"-", "-o", "-"}, job);
  EXPECT_EQ(unnamed.status, 2);
  EXPECT_NE(unnamed.err.find("-o - needs --format"), std::string::npos) << unnamed.err;
}

TEST(LabelPages, PngPagesKeepTheAskedResolution) {
  ScratchDir dir;
  // Roll labels at 1200 dpi, dot for dot: labels 3 and 4 repeat label 1's
  // picture and are painted from one image of it.
  const auto distinct = Pictures(2);
  const std::vector<PictureBytes> roll = {distinct[0], distinct[1], distinct[0], distinct[0]};
  const fs::path rollJob = dir.Write("roll.prn", Bytes(TessivoJob(roll)));
  Outcome r = Preview({rollJob.string(), "--stock", "dymo-30336", "--dpi", "1200", "-o",
                       (dir.path() / "roll.png").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const Fit fit = Centred(StockNamed("dymo-30336"), TessivoJob(roll));
  for (int k = 0; k < 4; ++k) {
    const GreyImage image = ReadPng(dir.path() / ("roll-" + std::to_string(k + 1) + ".png"));
    ASSERT_EQ(image.width, 2.125 * 1200);
    ASSERT_EQ(image.height, 1200);
    ExpectPicture(
        roll[static_cast<std::size_t>(k)], fit.scale,
        [&](double x, double y) {
          return image.DarknessAt((fit.x + x) * 1200, (fit.y + y) * 1200);
        },
        "label " + std::to_string(k + 1));
  }

  // A long job on the continuous paper: 11 labels a page of 8 x 11 inches
  // at 144 dpi, the last page as long as the paper fed; never one image
  // drawn smaller.
  const fs::path longJob = dir.Write("long.prn", Bytes(TessivoJob(Pictures(25))));
  r = Preview({longJob.string(), "-o", (dir.path() / "long.png").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(fs::exists(dir.path() / "long.png"));
  const int heights[] = {11 * 144, 11 * 144, 3 * 144};
  for (int page = 0; page < 3; ++page) {
    const GreyImage image = ReadPng(dir.path() / ("long-" + std::to_string(page + 1) + ".png"));
    EXPECT_EQ(image.width, 8 * 144);
    EXPECT_EQ(image.height, heights[page]);
    // Each page begins with a label: the middle of its picture's full top row.
    const Point top = DotCentre(44, 0, 1);
    EXPECT_GT(image.DarknessAt(top.x * 144, top.y * 144), 0.5) << "page " << page + 1;
  }
  EXPECT_FALSE(fs::exists(dir.path() / "long-4.png"));
}

TEST(LabelPages, PitchCutsTheJobIntoLabelsOfThatLength) {
  ScratchDir dir;
  // Half-inch labels: one band of a picture, then line ends to half an
  // inch (9 lines of 4/72).
  const PictureBytes record = TestPicture(9);
  const printing::BandBytes band = printing::EncodeBand(record, 0);
  std::string job(printing::LineSpacingLabel);
  for (int k = 0; k < 4; ++k) {
    job += printing::BitImageHeader;
    job.append(band.begin(), band.end());
    for (int line = 0; line < 9; ++line) job += printing::LineEnd;
  }
  const fs::path file = dir.Write("half.prn", Bytes(job));
  struct Case {
    std::vector<std::string> pitch;
    std::size_t pages;
  };
  for (const Case& c : {Case{{}, 2}, Case{{"--pitch", "0.5"}, 4}, Case{{"--pitch", "2"}, 1}}) {
    SCOPED_TRACE(c.pitch.empty() ? "default" : c.pitch[1]);
    const fs::path pdf = dir.path() / "half.pdf";
    std::vector<std::string> args = {file.string(), "--stock", "roll-4x1", "-o", pdf.string()};
    args.insert(args.end(), c.pitch.begin(), c.pitch.end());
    const Outcome r = Preview(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(PdfPages(pdf).size(), c.pages);
  }
  // Each half-inch label's band on its own page: the band's dot rows 0 to 3
  // are the picture's, the rest blank.
  PictureBytes bandOnly{};
  std::copy(printing::PictureRecordHeader.begin(), printing::PictureRecordHeader.end(),
            bandOnly.begin());
  for (int row = 0; row < 4; ++row) {
    for (int x = 0; x < printing::PictureWidth; ++x) {
      if (printing::DotAt(record, x, row)) printing::SetDot(bandOnly, x, row);
    }
  }
  // On a sheet, so that the blank rows of the picture below the band stand
  // on paper too.
  const fs::path pdf = dir.path() / "half-pitch.pdf";
  ASSERT_EQ(Preview({file.string(), "--stock", "avery-5161", "--pitch", "0.5", "-o", pdf.string()})
                .status,
            0);
  const Stock& sheet = StockNamed("avery-5161");
  const Fit fit = Centred(sheet, job, 0.5);
  ExpectPictureInPdf(pdf, CellSpot(sheet, fit, 3), 1, bandOnly, "label 4");

  for (const char* bad : {"0", "-1", "abc", "101"}) {
    SCOPED_TRACE(bad);
    const Outcome r = Preview({file.string(), "--pitch", bad, "-o", pdf.string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--pitch needs inches, more than 0 and at most 100"), std::string::npos)
        << r.err;
  }
}

TEST(LabelPages, ListStocksAndVersion) {
  const Outcome list = Preview({"--list-stocks"});
  EXPECT_EQ(list.status, 0);
  for (const char* line :
       {"dymo-30252      roll   3.5 x 1.125 in, one label a page; Address Labels (built in)\n",
        "brother-dk1201  roll   90 x 29 mm, one label a page; Standard Address Labels (built in)\n",
        "avery-5160      sheet  Letter, 3 x 10 labels of 2.625 x 1 in; Address Labels (built in)\n",
        "avery-l7159     sheet  A4, 3 x 8 labels of 63.5 x 33.9 mm; Address Labels (built in)\n"}) {
    EXPECT_NE(list.out.find(line), std::string::npos) << list.out;
  }
  for (const Stock& s : StockTable) {
    EXPECT_NE(list.out.find(std::string(s.name) + " "), std::string::npos) << s.name;
  }
  const Outcome version = Preview({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("tessivo-preview ", 0), 0u) << version.out;
  EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '\n'), 1) << version.out;
  const Outcome unknown = Preview({"--stock", "avery-51600", "x.prn", "-o", "x.pdf"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("no stock named avery-51600; the nearest are avery-5160"),
            std::string::npos)
      << unknown.err;
}

// A folder of the user's own templates: found by --templates, listed with
// the file and line each comes from, searched by every word given, and
// printed on like any stock; a broken file is named with its line.
TEST(LabelPages, TemplatesOfAFolderAreStocksToListAndPrintOn) {
  ScratchDir dir;
  fs::create_directories(dir.path() / "mine");
  std::ofstream(dir.path() / "mine/shop.template")
      << "<?xml version=\"1.0\"?>\n"
         "<Template brand=\"Shop Co\" part=\"R/40\" size=\"US-Letter\" "
         "_description=\"Round price stickers\">\n"
         "  <Label-round id=\"0\" radius=\"0.75in\">\n"
         "    <Markup-margin size=\"2mm\"/>\n"
         "    <Layout nx=\"4\" ny=\"5\" x0=\"0.5in\" y0=\"0.75in\" dx=\"2in\" dy=\"2in\"/>\n"
         "  </Label-round>\n"
         "</Template>\n";
  std::ofstream(dir.path() / "mine/broken.template") << "<Template brand=\"x\">\n<Label-round\n";
  const std::string folder = (dir.path() / "mine").string();
  const Outcome list = Preview({"--list-stocks", "--templates", folder, "round", "PRICE"});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.out,
            "shop-co-r-40    sheet  Letter, 4 x 5 round labels of 1.5 x 1.5 in; Round price "
            "stickers (" +
                folder + "/shop.template:2)\n");
  EXPECT_NE(list.err.find(folder + "/broken.template:3: not a template file"), std::string::npos)
      << list.err;

  const fs::path job = dir.Write("job.prn", Bytes(TessivoJob(Pictures(3))));
  const fs::path pdf = dir.path() / "round.pdf";
  const Outcome printed =
      Preview({job.string(), "--templates", folder, "--stock", "Shop-Co-R-40", "-o", pdf.string()});
  ASSERT_EQ(printed.status, 0) << printed.err;
  const std::vector<PageBox> pages = PdfPages(pdf);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NEAR(pages[0].widthPoints, 612, 0.01);
}

// The built program, its standard output redirected as `redirect` says.
TEST(LabelPages, TextsThatCannotBeWrittenExitOneWithAMessage) {
  ScratchDir dir;
  const fs::path err = dir.path() / "err";
  struct Case {
    const char* option;
    std::string redirect;
    int status;
    std::string said;  // on standard error
  };
  const Case cases[] = {
      {"--help", ">/dev/full", 1,
       "tessivo-preview: cannot write to standard output: No space left on device\n"},
      {"--version", ">/dev/full", 1,
       "tessivo-preview: cannot write to standard output: No space left on device\n"},
      {"--list-stocks", ">/dev/full", 1,
       "tessivo-preview: cannot write to standard output: No space left on device\n"},
      {"--version", ">&-", 1,
       "tessivo-preview: cannot write to standard output: Bad file descriptor\n"},
      {"--help", ">'" + (dir.path() / "help").string() + "'", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " " + c.redirect);
    const std::string command = std::string("'") + TESSIVO_BINARY_DIR + "/tessivo-preview' " +
                                c.option + " " + c.redirect + " 2>'" + err.string() + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << command;
    EXPECT_EQ(WEXITSTATUS(status), c.status);
    std::ifstream in(err);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.said);
  }
}

}  // namespace
}  // namespace preview_test

namespace preview_test {
namespace {

// The calibration page of a sheet: each label's outline where the labels
// print, moved by --offset, a ruler tick every half millimetre across each
// edge, and --scale stretching the page from its corner.
TEST(LabelPages, CalibrationPageShowsOutlinesAndRulersWhereTheLabelsPrint) {
  ScratchDir dir;
  constexpr double Dpi = 600;
  const Stock& s = StockNamed("avery-5160");
  struct Case {
    std::vector<std::string> options;
    double dx, dy;  // inches the labels move
    double scale;   // across and down
  } const cases[] = {
      {{}, 0, 0, 1},
      {{"--offset", "1,-2"}, 1 * InchesPerMm, -2 * InchesPerMm, 1},
      {{"--scale", "102"}, 0, 0, 1.02},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.empty() ? "plain" : c.options[1]);
    const fs::path png = dir.path() / "cal.png";
    std::vector<std::string> args = {"--calibration", "avery-5160", "--dpi",
                                     "600",           "-o",         png.string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Outcome r = Preview(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const GreyImage image = ReadPng(png);
    ASSERT_EQ(image.width, 8.5 * Dpi);
    ASSERT_EQ(image.height, 11 * Dpi);
    const auto at = [&](double x, double y) {
      return image.DarknessAt((x * c.scale + c.dx) * Dpi, (y * c.scale + c.dy) * Dpi);
    };
    // The second label of the third row: its left and top edges, halfway.
    const double left = s.left + s.pitchX, top = s.top + 2 * s.pitchY;
    EXPECT_GT(at(left, top + s.labelHeight / 2), 0.3);
    EXPECT_LT(at(left + 0.01, top + s.labelHeight / 2), 0.1);
    EXPECT_GT(at(left + s.labelWidth / 2, top), 0.3);
    // The centre cross.
    EXPECT_GT(at(left + s.labelWidth / 2, top + s.labelHeight / 2 + 0.05), 0.3);
    // The ruler across the left edge, 4 mm below the top: a tick at each
    // half millimetre from the edge, paper between.
    const double ruler = top + 4 * InchesPerMm + 0.4 * InchesPerMm;
    for (int k = -4; k <= 4; ++k) {
      EXPECT_GT(at(left + k * 0.5 * InchesPerMm, ruler), 0.3) << "tick " << k;
      EXPECT_LT(at(left + (k + 0.5) * 0.5 * InchesPerMm, ruler), 0.2) << "between " << k;
    }
  }
  // A stock the calibration does not know, with the nearest names.
  const Outcome unknown = Preview({"--calibration", "avery-516", "-o", "x.pdf"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("the nearest are avery-5160"), std::string::npos) << unknown.err;
  const Outcome withJob = Preview({"job.prn", "--calibration", "avery-5160", "-o", "x.pdf"});
  EXPECT_EQ(withJob.status, 2);
}

// --outline draws each label's edge on a stock; --fill scales the ink up
// to the label's margin.
TEST(LabelPages, OutlineDrawsEachEdgeAndFillScalesUpToTheMargin) {
  ScratchDir dir;
  constexpr double Dpi = 300;
  const Stock& s = StockNamed("avery-5161");  // 4 x 1 in: room to grow across
  const std::string stream = TessivoJob(Pictures(2));
  const fs::path job = dir.Write("job.prn", Bytes(stream));
  const fs::path plain = dir.path() / "plain.png", drawn = dir.path() / "drawn.png";
  ASSERT_EQ(Preview({job.string(), "--stock", s.name, "--dpi", "300", "-o", plain.string()}).status,
            0);
  ASSERT_EQ(Preview({job.string(), "--stock", s.name, "--dpi", "300", "--outline", "--fill", "-o",
                     drawn.string()})
                .status,
            0);
  const GreyImage a = ReadPng(plain), b = ReadPng(drawn);
  const double edgeX = s.left + s.pitchX, midY = s.top + 5.5 * s.pitchY;  // an unused cell
  EXPECT_LT(a.DarknessAt(edgeX * Dpi, midY * Dpi), 0.1);
  EXPECT_GT(b.DarknessAt(edgeX * Dpi, midY * Dpi), 0.3);

  // Filled: the ink's height is the label's less its margins.
  const printing::InkBox ink = printing::JobInk(printing::CutLabels(Bytes(stream), 1));
  const double scale = std::min((s.labelWidth - 2 * Margin) / (ink.right - ink.left),
                                (s.labelHeight - 2 * Margin) / (ink.bottom - ink.top));
  ASSERT_GT(scale, 1);
  int top = b.height, bottom = -1;
  for (int y = static_cast<int>(s.top * Dpi) + 2; y < static_cast<int>((s.top + 1) * Dpi) - 2; ++y)
    for (int x = static_cast<int>(s.left * Dpi) + 4; x < static_cast<int>((s.left + 4) * Dpi) - 4;
         ++x)
      if (b.DarknessAt(x, y) > 0.5) top = std::min(top, y), bottom = std::max(bottom, y);
  EXPECT_NEAR((bottom - top + 1) / Dpi, (ink.bottom - ink.top) * scale, 2 / Dpi);
}

}  // namespace

// A label of dense dots, far more than any picture and its text, is an
// image of its dots in the PDF, where its paths would cost the page forty
// bytes a dot until it is written; drawn where the dots are. Here every row
// of an inch struck in stripes of a quarter inch, half the paper's width.
TEST(LabelPages, ADenseLabelIsAnImageOfItsDotsInThePdf) {
  constexpr int Columns = 1920, Stripe = 60;  // 240 columns an inch
  std::string data;
  for (int c = 0; c < Columns; ++c) data += (c / Stripe) % 2 == 0 ? '\xFF' : '\0';
  std::string job;
  for (int band = 0; band < 9; ++band) {
    for (int pass = 0; pass < 3; ++pass)  // each of the band's three rows of a needle
      job += std::string("\x1b*\x03") + static_cast<char>(Columns % 256) +
             static_cast<char>(Columns / 256) + data + "\r\x1bJ\x01";
    job += "\x1bJ\x15";
  }
  ScratchDir dir;
  const fs::path in = dir.Write("dense.prn", Bytes(job)), pdf = dir.path() / "dense.pdf";
  const Outcome drawn = Preview({in.string(), "--stock", "dymo-30252", "-o", pdf.string()});
  ASSERT_EQ(drawn.status, 0) << drawn.err;
  std::ifstream file(pdf, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  EXPECT_NE(bytes.find("/Subtype /Image"), std::string::npos);
  // The row of the page with the most ink crosses every stripe: 16 inked.
  const PdfWindow window = RenderPdfWindow(pdf, 1, 150, 0, 0, 3.5, 1.125);
  const GreyImage& image = window.image;
  ASSERT_FALSE(image.pixels.empty());
  int best = 0, runs = 0;
  for (int y = 0; y < image.height; ++y) {
    int inked = 0, count = 0;
    bool inRun = false;
    for (int x = 0; x < image.width; ++x) {
      const bool dark = image.pixels[static_cast<std::size_t>(y * image.width + x)] < 128;
      inked += dark;
      if (dark && !inRun) ++count;
      inRun = dark;
    }
    if (inked > best) best = inked, runs = count;
  }
  EXPECT_EQ(runs, Columns / Stripe / 2);
  EXPECT_GT(best, image.width / 3);
}

}  // namespace preview_test
