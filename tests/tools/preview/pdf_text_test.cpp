// The text of the labels in the PDFs the preview writes, read back as a
// reader of the file would: pdftotext finds each address line as printed,
// qpdf finds nothing wrong with the file, and the outline font stands where
// the draft dots do.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "printing/labels/label_bands.h"
#include "printing/labels/label_text.h"
#include "readback.h"
#include "support/preview_fixtures.h"
#include "tools/preview/cli.h"

namespace preview_test {
namespace {

namespace fs = std::filesystem;

// Two labels of national letters, as tessivo prints them: code page 437
// bytes (ü 81, ß E1, é 82, ñ A4, Ç 80, Å 8F).
struct Address {
  std::string name, street, city;  // code page 437
  std::string nameUtf8, streetUtf8, cityUtf8;
};
const std::vector<Address> Addresses = {
    {"J\x81rgen M\x81ller",
     "Hauptstra\xE1"
     "e 12",
     "80331 M\x81nchen", "Jürgen Müller", "Hauptstraße 12", "80331 München"},
    {"\x80"
     "ella Ren\x82"
     "e",
     "Calle Pe\xA4"
     "a 5",
     "\x8F"
     "rhus",
     "Çella Renée", "Calle Peña 5", "Århus"},
};

std::string NationalJob() {
  std::string job(printing::LineSpacingLabel);
  const printing::PictureBytes picture = TestPicture(7);
  for (const Address& a : Addresses)
    job += printing::EncodeLabel(picture, printing::LabelTextLines(a.name, a.street, a.city));
  job += printing::LineSpacingNormal;
  return job;
}

int Preview(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = preview::RunPreview(args, out, err);
  EXPECT_LE(status, 1) << err.str();
  return status;
}

std::string Text(const fs::path& pdf) {
  int status = 0;
  std::string text = CommandOutput("pdftotext " + ShellQuoted(pdf.string()) + " -", status);
  EXPECT_EQ(status, 0) << "pdftotext " << pdf;
  return text;
}

// qpdf's whole report: it says "No syntax or stream encoding errors found"
// and names every warning.
void ExpectCleanPdf(const fs::path& pdf) {
  int status = 0;
  const std::string report =
      CommandOutput("qpdf --check " + ShellQuoted(pdf.string()) + " 2>&1", status);
  EXPECT_EQ(status, 0) << report;
  EXPECT_EQ(report.find("WARNING"), std::string::npos) << report;
  EXPECT_NE(report.find("No syntax or stream encoding errors"), std::string::npos) << report;
}

TEST(PdfText, EveryLabelLineIsTextAReaderFindsAsPrinted) {
  ScratchDir dir;
  const fs::path job = dir.Write("national.prn", Bytes(NationalJob()));
  struct Case {
    std::vector<std::string> options;
  };
  const Case cases[] = {
      {{}},
      {{"--stock", "avery-5160"}},
      {{"--stock", "dymo-30252", "--text", "outline"}},
      {{"--stock", "avery-l7160", "--text", "outline"}},
      {{"--text", "outline"}},
  };
  for (const Case& c : cases) {
    std::string name = "labels";
    for (const std::string& o : c.options) name += " " + o;
    SCOPED_TRACE(name);
    const fs::path pdf = dir.path() / "labels.pdf";
    std::vector<std::string> args = {job.string(), "-o", pdf.string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(Preview(args), 0);
    const std::string text = Text(pdf);
    for (const Address& a : Addresses) {
      for (const std::string& line : {a.nameUtf8, a.streetUtf8, a.cityUtf8}) {
        EXPECT_NE(text.find(line + "\n"), std::string::npos) << line << " in:\n" << text;
      }
    }
    ExpectCleanPdf(pdf);
  }
}

TEST(PdfText, TheEpsonTableReadsAsItPrints) {
  // An Epson on its own table prints ü (81) as the control 01: nothing.
  ScratchDir dir;
  const fs::path job = dir.Write("national.prn", Bytes(NationalJob()));
  const fs::path pdf = dir.path() / "epson.pdf";
  ASSERT_EQ(Preview({job.string(), "-o", pdf.string(), "--charset", "epson"}), 0);
  const std::string text = Text(pdf);
  EXPECT_NE(text.find("J rgen M ller"), std::string::npos) << text;
  // ß (E1) is 'a' (61) there.
  EXPECT_NE(text.find("Hauptstraae 12"), std::string::npos) << text;
  ExpectCleanPdf(pdf);
}

TEST(PdfText, TextAndCharsetOptionsAreCheckedAndOnlyForPrintFiles) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"job.prn", "-o", "x.pdf", "--charset", "latin1"}, "--charset needs cp437 or epson"},
      {{"job.prn", "-o", "x.pdf", "--text", "bold"}, "--text needs draft or outline"},
      {{"--library", "A.SDR", "-o", "x.pdf", "--text", "outline"}, "--charset and --text"},
  };
  for (const Case& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(preview::RunPreview(c.args, out, err), 2) << c.message;
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
  }
}

// The dark pixels' box in a window of the page, in pixels.
struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};
Box InkBox(const GreyImage& image) {
  Box b;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (image.DarknessAt(x + 0.5, y + 0.5) < 0.5) continue;
      b.left = std::min(b.left, x), b.right = std::max(b.right, x);
      b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y);
    }
  }
  return b;
}

TEST(PdfText, AnOutlineLineFillsTheBoxItsDraftDotsFill) {
  // One line of capitals alone, so that the box is the line's: the outline
  // font's capitals as tall as the draft's and the line as long, within a
  // dot or so.
  ScratchDir dir;
  std::vector<std::string> lines(printing::BandCount);
  lines[6] = "HAMBURG 2000";
  std::string job(printing::LineSpacingLabel);
  job += printing::EncodeLabel(printing::PictureBytes{}, lines);
  job += printing::LineSpacingNormal;
  const fs::path file = dir.Write("line.prn", Bytes(job));
  constexpr double Dpi = 600;
  std::vector<Box> boxes;
  for (const std::string text : {"draft", "outline"}) {
    const fs::path pdf = dir.path() / (text + ".pdf");
    ASSERT_EQ(Preview({file.string(), "-o", pdf.string(), "--stock", "roll-4x1", "--text", text}),
              0);
    ExpectCleanPdf(pdf);
    boxes.push_back(InkBox(RenderPdfWindow(pdf, 1, Dpi, 0, 0, 4, 1).image));
    ASSERT_GE(boxes.back().right, 0) << text << " drew nothing";
  }
  const Box& draft = boxes[0];
  const Box& outline = boxes[1];
  const int dot = static_cast<int>(Dpi / 72) + 1;  // a needle's dot, in pixels
  EXPECT_NEAR(outline.top, draft.top, dot);
  EXPECT_NEAR(outline.bottom, draft.bottom, dot);
  EXPECT_NEAR(outline.left, draft.left, 2 * dot);
  EXPECT_NEAR(outline.right, draft.right, 2 * dot);
}

}  // namespace
}  // namespace preview_test
