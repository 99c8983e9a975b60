// The CUPS filter in a real CUPS: jobs the real tessivo printed, turned into
// label pages by cupsfilter and by queues of a cupsd the tests start, and
// looked at with poppler-utils.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cups_server.h"
#include "pdf_pages.h"
#include "printing/labels/label_cut.h"
#include "printing/labels/label_render.h"
#include "printing/labels/label_stocks.h"
#include "program_session.h"

namespace cups_test {
namespace {

namespace fs = std::filesystem;

// Every job of these tests: picture 8 (the flower) of the sample library,
// 31 labels: more than a sheet of every sheet stock holds.
constexpr int LabelCount = 31;
constexpr int PictureNumber = 8;
constexpr int Dpi = 144;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs tessivo on the sample library and prints one job of LabelCount labels
// to `printer`; `env` is added to its environment.
std::string PrintWithTessivo(reliability::Program& program) {
  for (const char* f : {"SAMPLE.SDR", "SAMPLE.SHP"})
    fs::copy_file(fs::path(EXAMPLES_DIR) / f, fs::path(program.dir.path()) / f);
  program.Start();
  if (!program.ToForm()) return "no form:\n" + program.pty.Screen();
  program.TypeLabel("SAMPLE.SDR", std::to_string(PictureNumber), std::to_string(LabelCount),
                    "Ann Smith", "1 Elm Street", "Salem, OR 97301");
  if (!program.pty.WaitForText("Save Address Before Printing?"))
    return "no save offer:\n" + program.pty.Screen();
  program.pty.Type("n");
  // The next cycle's form: the job has been sent.
  if (!program.pty.WaitFor(
          [&] {
            return program.pty.Screen().find("Save Address") == std::string::npos &&
                   program.pty.Screen().find("Printing") == std::string::npos;
          },
          20000))
    return "the job did not end:\n" + program.pty.Screen();
  const auto status = program.Quit();
  if (!status || status->code != 0) return "tessivo did not end with 0";
  return "";
}

// The flower's dots, for telling where each label's picture must be.
struct Picture {
  bool dots[52][88] = {};
  bool At(int row, int column) const {
    return row >= 0 && row < 52 && column >= 0 && column < 88 && dots[row][column];
  }
  // Every dot within `radius` dots around (row, column) is `set`.
  bool Around(int row, int column, int radius, bool set) const {
    for (int r = row - radius; r <= row + radius; ++r)
      for (int c = column - radius; c <= column + radius; ++c)
        if (At(r, c) != set) return false;
    return true;
  }
};

Picture ReadPicture() {
  const std::string shp = ReadAll(std::string(EXAMPLES_DIR) + "/SAMPLE.SHP");
  const std::string record = shp.substr((PictureNumber - 1) * 577, 577);
  Picture p;
  for (int r = 0; r < 52; ++r)
    for (int c = 0; c < 88; ++c)
      p.dots[r][c] =
          (static_cast<unsigned char>(record[static_cast<std::size_t>(4 + r * 11 + c / 8)]) >>
           (7 - c % 8)) &
          1;
  return p;
}

// Where the labels of the job go on a layout, as the renderer plans them.
printing::JobPlan PlanFor(const printing::LabelLayout& layout, const std::string& job) {
  const std::string bytes = ReadAll(job);
  const std::span<const std::uint8_t> stream(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                             bytes.size());
  printing::JobPlan plan;
  std::string error;
  EXPECT_TRUE(printing::PlanJob(layout, printing::CutLabels(stream, printing::DefaultPitch), {},
                                plan, error))
      << error;
  return plan;
}

struct Point {
  double x = 0, y = 0;  // inches from the page's top left corner
};

// Where the centre of a picture dot of a label lands: in the label's cell,
// the content fitted into the label, the label turned a quarter to the left
// (its top along the cell's left side) on a portrait roll page.
Point PlaceDot(const printing::JobPlan& plan, int label, int row, int column) {
  const printing::LabelPlace& cell = plan.places[static_cast<std::size_t>(label)];
  // A needle strike is a round dot of one needle pitch, its top left corner
  // where the column and row put it; a band's four rows are struck by the
  // lowest four of the eight graphics needles, 4/72 inch below the line.
  const double u = plan.fit.x + plan.fit.scale * (column / 120.0 + 1 / 144.0);
  const double v = plan.fit.y + plan.fit.scale * ((row + 4) / 72.0 + 1 / 144.0);
  if (plan.layout.quarterTurn) return {cell.x + v, cell.y + plan.layout.labelWidth - u};
  return {cell.x + u, cell.y + v};
}

struct Pixel {
  int x = 0, y = 0;
};

// The pixel of a dot's centre at `dpi`, moved by `offset`.
Pixel DotPixel(const printing::JobPlan& plan, int label, int row, int column, int dpi,
               Pixel offset) {
  const Point p = PlaceDot(plan, label, row, column);
  return {static_cast<int>(p.x * dpi) + offset.x, static_cast<int>(p.y * dpi) + offset.y};
}

// How many of the flower's solid and empty patches of label `label` show
// as ink and as paper on `page`.
int Matches(const GreyImage& page, const printing::JobPlan& plan, int label, const Picture& flower,
            int dpi, Pixel offset) {
  int matches = 0;
  for (int row = 0; row < 52; ++row) {
    for (int column = 0; column < 88; ++column) {
      const bool solid = flower.Around(row, column, 2, true);
      if (!solid && !flower.Around(row, column, 3, false)) continue;
      const Pixel at = DotPixel(plan, label, row, column, dpi, offset);
      if (at.x < 0 || at.y < 0 || at.x >= page.width || at.y >= page.height) continue;
      const int grey = page.At(at.x, at.y);
      if (solid ? grey < 128 : grey > 200) ++matches;
    }
  }
  return matches;
}

// Each label's picture is where the plan puts it (moved by `offset` pixels,
// for a printer's image that does not begin at the page's corner): the
// middle of every solid patch of dots is dark and of every empty patch
// light, on the right page.
void ExpectPicturesWhereTheStockPutsThem(const std::vector<GreyImage>& pages,
                                         const printing::JobPlan& plan, const Picture& flower,
                                         int dpi = Dpi, Pixel offset = {}) {
  ASSERT_EQ(plan.places.size(), static_cast<std::size_t>(LabelCount));
  ASSERT_EQ(pages.size(), plan.pages.size());
  const std::string& name = plan.layout.name;
  int dark = 0, light = 0;
  for (int label = 0; label < LabelCount; ++label) {
    const int pageIndex = plan.places[static_cast<std::size_t>(label)].page;
    const GreyImage& page = pages[static_cast<std::size_t>(pageIndex)];
    for (int row = 0; row < 52; ++row) {
      for (int column = 0; column < 88; ++column) {
        const bool solid = flower.Around(row, column, 2, true);
        const bool empty = flower.Around(row, column, 3, false);
        if (!solid && !empty) continue;
        const Pixel at = DotPixel(plan, label, row, column, dpi, offset);
        // The ink is centred on the label: the picture's blank edge may
        // fall beyond it, never a dot.
        const bool onPage = at.x >= 0 && at.y >= 0 && at.x < page.width && at.y < page.height;
        if (!onPage && empty) continue;
        ASSERT_TRUE(onPage) << name << " label " << label << " dot " << row << "," << column;
        const int grey = page.At(at.x, at.y);
        if (solid ? grey >= 128 : grey <= 200) {
          ADD_FAILURE() << name << " label " << label << ": "
                        << (solid ? "no ink at" : "ink beside") << " dot row " << row << " column "
                        << column << " (page " << pageIndex + 1 << ", pixel " << at.x << "," << at.y
                        << ": " << grey << ")";
          return;
        }
        ++(solid ? dark : light);
      }
    }
  }
  EXPECT_GT(dark, 1000) << name;
  EXPECT_GT(light, 1000) << name;
}

// Where the page's corner lies in a driver's image of label 0: the place
// where the most of the flower's patches match, up to `reach` pixels
// either way in coarse steps, then to the pixel. Patches are several pixels
// across, so the flower matches over a small patch of places: its middle
// is the place.
Pixel FindPageCorner(const GreyImage& label, const printing::JobPlan& plan, const Picture& flower,
                     int dpi, int reach = 120) {
  Pixel best;
  int bestMatches = -1;
  const auto search = [&](Pixel around, int within, int step) {
    for (int dy = around.y - within; dy <= around.y + within; dy += step) {
      for (int dx = around.x - within; dx <= around.x + within; dx += step) {
        const int m = Matches(label, plan, 0, flower, dpi, {dx, dy});
        if (m > bestMatches) {
          bestMatches = m;
          best = {dx, dy};
        }
      }
    }
  };
  const int step = std::max(3, reach / 60);
  search({0, 0}, reach, step);
  search(best, step, 1);
  int sumX = 0, sumY = 0, places = 0;
  for (int dy = best.y - 10; dy <= best.y + 10; ++dy) {
    for (int dx = best.x - 10; dx <= best.x + 10; ++dx) {
      if (Matches(label, plan, 0, flower, dpi, {dx, dy}) < bestMatches) continue;
      sumX += dx;
      sumY += dy;
      ++places;
    }
  }
  return {sumX / places, sumY / places};
}

class RealCups : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (::access(CUPSD_PROGRAM, X_OK) != 0) {
      skip_ = "cupsd is not installed (" CUPSD_PROGRAM "); scripts/install-deps installs it";
      return;
    }
    server_ = std::make_unique<CupsServer>();
    if (!server_->Start(setupError_)) return;
    reliability::Program program({"--quiet"});
    setupError_ = PrintWithTessivo(program);
    if (!setupError_.empty()) return;
    job_ = std::make_unique<testing_support::TempDir>();
    fs::copy_file(program.Printer(), *job_ / "LPT1.PRN");
  }
  static void TearDownTestSuite() {
    job_.reset();
    server_.reset();
  }
  void SetUp() override {
    if (!skip_.empty()) GTEST_SKIP() << skip_;
    ASSERT_TRUE(setupError_.empty()) << setupError_;
  }
  static std::string Job() { return *job_ / "LPT1.PRN"; }

  static inline std::unique_ptr<CupsServer> server_;
  static inline std::unique_ptr<testing_support::TempDir> job_;
  static inline std::string skip_, setupError_;
};

// What a PDF must be for a layout: its pages' size and count.
void ExpectPages(const std::string& pdf, PageSizePoints size, int count, const std::string& what) {
  std::string error;
  const auto pages = PdfPageSizes(pdf, error);
  ASSERT_TRUE(pages) << what << ": " << error;
  ASSERT_EQ(static_cast<int>(pages->size()), count) << what;
  for (std::size_t i = 0; i < pages->size(); ++i) {
    EXPECT_NEAR((*pages)[i].width, size.width, 0.5) << what << " page " << i + 1;
    EXPECT_NEAR((*pages)[i].height, size.height, 0.5) << what << " page " << i + 1;
  }
}

TEST_F(RealCups, CupsfilterLaysTheJobOutOnTheStockTheJobAsksFor) {
  struct Case {
    std::vector<std::string> options;  // cupsfilter's, before the job
    std::string stock;                 // the layout the pages must follow
    PageSizePoints page;
    int pages;
  } const cases[] = {
      {{"-o", "tessivo-stock=avery-5160"}, "avery-5160", {612, 792}, 2},
      {{"-o", "tessivo-stock=avery-l7159"}, "avery-l7159", {595.28, 841.89}, 2},
      {{"-o", "tessivo-stock=dymo-30252"}, "dymo-30252", {252, 81}, LabelCount},
      // From the page size: a roll label given portrait, as DYMO's driver
      // gives it, is turned; Letter and A4 are the common sheets.
      {{"-o", "media=oe_30252-address_1.125x3.5in"}, "", {81, 252}, LabelCount},
      {{"-o", "PageSize=w72h153"}, "", {72, 153}, LabelCount},
      {{"-o", "media=Letter"}, "", {612, 792}, 2},
      {{"-o", "media=A4"}, "", {595.28, 841.89}, 2},
  };
  const Picture flower = ReadPicture();
  for (const Case& c : cases) {
    const std::string what = c.options.back();
    std::vector<std::string> argv = {CUPSFILTER_PROGRAM, "-c", server_->FilesConf(), "-m",
                                     "application/pdf"};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    argv.push_back(Job());
    const auto run = RunProgram(argv, 60000);
    ASSERT_TRUE(run.status && run.status->code == 0) << what << ":\n" << run.err;
    const std::string pdf = server_->Folder("out/cupsfilter.pdf");
    std::ofstream(pdf, std::ios::binary) << run.out;

    ExpectPages(pdf, c.page, c.pages, what);
    const printing::LabelLayout layout =
        c.stock.empty() ? printing::LayoutForPage(c.page.width, c.page.height)
                        : printing::LayoutForStock(*printing::FindStock(c.stock));
    std::string error;
    const auto images = RenderPdf(pdf, Dpi, error);
    ASSERT_FALSE(images.empty()) << error;
    ExpectPicturesWhereTheStockPutsThem(images, PlanFor(layout, Job()), flower);
    if (HasFailure()) return;
  }
}

TEST_F(RealCups, CupsfilterTakesThePageSizeOfThePpd) {
  const std::string ppd = server_->Folder("out/dymo.ppd");
  std::ofstream(ppd) << CapturePpd("w81h252");
  const auto run = RunProgram(
      {CUPSFILTER_PROGRAM, "-c", server_->FilesConf(), "-m", "application/pdf", "-p", ppd, Job()},
      60000);
  ASSERT_TRUE(run.status && run.status->code == 0) << run.err;
  const std::string pdf = server_->Folder("out/ppd.pdf");
  std::ofstream(pdf, std::ios::binary) << run.out;
  ExpectPages(pdf, {81, 252}, LabelCount, "PPD w81h252");
  EXPECT_NE(run.err.find("INFO: tessivotopdf:"), std::string::npos) << run.err;
}

TEST_F(RealCups, OnlyATessivoJobGoesToTheFilter) {
  // The mime rule: a job that begins ESC "A" 4 is Tessivo's; near misses
  // are left to other filters (or none).
  struct Case {
    std::string bytes;
    bool tessivo;
  } const cases[] = {
      {std::string("\x1b"
                   "A\x04",
                   3) +
           "rest",
       true},
      {std::string("\x1b"
                   "A\x05",
                   3) +
           "rest",
       false},
      {std::string("\x1b"
                   "@",
                   2) +
           "reset first",
       false},
      {"plain text\n", false},
  };
  for (const Case& c : cases) {
    const std::string file = server_->Folder("out/typed.bin");
    std::ofstream(file, std::ios::binary) << c.bytes;
    const auto run = RunProgram({CUPSFILTER_PROGRAM, "-c", server_->FilesConf(), "-m",
                                 "application/pdf", "--list-filters", file});
    EXPECT_EQ(run.out.find("tessivotopdf") != std::string::npos, c.tessivo)
        << testing::PrintToString(c.bytes) << "\n"
        << run.out << run.err;
  }
}

TEST_F(RealCups, QueuesPrintOnTheirMediaOrTheStockTheJobNames) {
  struct Case {
    std::string queue, defaultPageSize;
    std::vector<std::string> lpOptions;
    std::string stock;  // "" for the layout of the page size
    PageSizePoints page;
    int pages;
  } const cases[] = {
      {"dymo", "w81h252", {}, "", {81, 252}, LabelCount},
      {"letter", "Letter", {}, "avery-5160", {612, 792}, 2},
      {"letter", "Letter", {"-o", "tessivo-stock=avery-5161"}, "avery-5161", {612, 792}, 2},
      {"letter", "Letter", {"-o", "media=A4"}, "avery-l7160", {595.28, 841.89}, 2},
  };
  const Picture flower = ReadPicture();
  for (const Case& c : cases) {
    const std::string what = c.queue + (c.lpOptions.empty() ? "" : " " + c.lpOptions.back());
    std::string error;
    ASSERT_TRUE(server_->AddQueue(c.queue, c.defaultPageSize, error)) << error;
    fs::remove(server_->Output(c.queue));
    std::vector<std::string> argv = {LP_PROGRAM, "-d", c.queue};
    argv.insert(argv.end(), c.lpOptions.begin(), c.lpOptions.end());
    argv.push_back(Job());
    const auto lp = RunProgram(argv);
    ASSERT_TRUE(lp.status && lp.status->code == 0) << what << ": " << lp.out << lp.err;
    ASSERT_TRUE(server_->WaitUntilIdle()) << what << ":\n" << server_->ErrorLog();
    ASSERT_EQ(server_->LastJobState(c.queue), 9) << what << ":\n" << server_->ErrorLog();

    ExpectPages(server_->Output(c.queue), c.page, c.pages, what);
    const printing::LabelLayout layout =
        c.stock.empty() ? printing::LayoutForPage(c.page.width, c.page.height)
                        : printing::LayoutForStock(*printing::FindStock(c.stock));
    const auto images = RenderPdf(server_->Output(c.queue), Dpi, error);
    ASSERT_FALSE(images.empty()) << error;
    ExpectPicturesWhereTheStockPutsThem(images, PlanFor(layout, Job()), flower);
    if (HasFailure()) return;
  }
}

TEST_F(RealCups, TessivoPrintsThroughLpToALabelPrinterQueue) {
  std::string error;
  ASSERT_TRUE(server_->AddQueue("labelwriter", "w81h252", error)) << error;
  // As a user types it; lp finds this scheduler through CUPS_SERVER.
  reliability::Program program({"--printer", "|lp -d labelwriter", "--quiet"});
  const std::string failed = PrintWithTessivo(program);
  ASSERT_TRUE(failed.empty()) << failed;
  ASSERT_TRUE(server_->WaitUntilIdle()) << server_->ErrorLog();
  ASSERT_EQ(server_->LastJobState("labelwriter"), 9) << server_->ErrorLog();

  const std::string pdf = server_->Output("labelwriter");
  ExpectPages(pdf, {81, 252}, LabelCount, "labelwriter");
  const auto images = RenderPdf(pdf, Dpi, error);
  ASSERT_FALSE(images.empty()) << error;
  ExpectPicturesWhereTheStockPutsThem(images, PlanFor(printing::LayoutForPage(81, 252), Job()),
                                      ReadPicture());
}

// Where a value given as `option` (NAME=VALUE) begins in the line of the
// filter that shows it, as the filter itself says; npos when no line shows it.
std::size_t WhereTheFilterShows(const std::string& option, const std::string& value,
                                const std::string& job) {
  const auto run = RunProgram({STAGED_FILTER, "1", "ann", "title", "1", option + value, job});
  std::size_t lineStart = 0;
  for (std::size_t end; (end = run.err.find('\n', lineStart)) != std::string::npos;
       lineStart = end + 1) {
    const std::size_t at = run.err.find(value.substr(0, 16), lineStart);
    if (at < end) return at - lineStart;
  }
  return std::string::npos;
}

TEST_F(RealCups, NoJobOptionCanCommandTheScheduler) {
  // What an ordinary lp user sent: a value of kilobytes laid out so that
  // cupsd, which cuts a filter's line every 2047 bytes and reads each piece
  // as a line of its own, finds lines it obeys at the cuts: an attribute of
  // the queue, the state of the queue for every user, a keyword of its PPD
  // on disk. cupsd turns newlines in options into blanks, so the cuts are
  // the way in.
  constexpr std::size_t Piece = 2047;
  std::string error;
  ASSERT_TRUE(server_->AddQueue("shared", "Letter", error)) << error;
  const std::string ppd = server_->Folder("conf/ppd/shared.ppd");
  const std::string ppdBefore = ReadAll(ppd);
  ASSERT_NE(ppdBefore.find("*DefaultPageSize: Letter"), std::string::npos) << ppd;

  for (const std::string option : {"tessivo-stock=", "PageSize=", "media="}) {
    const std::string start = "QQQQQQQQQQQQQQQQ";
    const std::size_t shownAt = WhereTheFilterShows(option, start + std::string(5000, 'x'), Job());
    std::string value = start;
    if (shownAt != std::string::npos) {
      for (const char* command :
           {"ATTR: marker-names=injected ", "STATE: paused ", "PPD: DefaultPageSize=A4 "}) {
        const std::size_t cut = (value.size() + shownAt) / Piece * Piece + Piece;
        value += std::string(cut - shownAt - value.size(), 'x') + command;
      }
    }
    value += std::string(100, 'y');
    const auto lp =
        RunProgram({LP_PROGRAM, "-d", "shared", "-o", option + "'" + value + "'", Job()});
    ASSERT_TRUE(lp.status && lp.status->code == 0) << option << ": " << lp.out << lp.err;
    ASSERT_TRUE(server_->WaitUntilIdle()) << option << ":\n" << server_->ErrorLog();

    // Idle (3), not stopped (5), and taking jobs; nothing set or changed.
    EXPECT_EQ(server_->PrinterAttribute("shared", "printer-state"), std::vector<std::string>{"3"})
        << option << ":\n"
        << server_->ErrorLog();
    EXPECT_EQ(server_->PrinterAttribute("shared", "printer-is-accepting-jobs"),
              std::vector<std::string>{"1"})
        << option;
    for (const std::string& reason : server_->PrinterAttribute("shared", "printer-state-reasons"))
      EXPECT_EQ(reason, "none") << option;
    EXPECT_TRUE(server_->PrinterAttribute("shared", "marker-names").empty()) << option;
    EXPECT_EQ(ReadAll(ppd), ppdBefore) << option;
    if (HasFailure()) return;
  }
}

TEST_F(RealCups, CupsOwnDymoDriverPrintsEachLabelOnALabelOfItsOwn) {
  // A DYMO LabelWriter queue as CUPS sets one up with its own driver: the
  // filter's PDF goes on through pdftopdf, a rasterizer and rastertolabel,
  // and the file gets the printer's commands. Two copies, as lp -n asks:
  // the queue's PDF filters make them.
  std::string error;
  ASSERT_TRUE(server_->AddDriverQueue("dymo", "drv:///sample.drv/dymo.ppd", error)) << error;
  const auto lp = RunProgram({LP_PROGRAM, "-d", "dymo", "-n", "2", Job()});
  ASSERT_TRUE(lp.status && lp.status->code == 0) << lp.out << lp.err;
  ASSERT_TRUE(server_->WaitUntilIdle(120000)) << server_->ErrorLog();
  ASSERT_EQ(server_->LastJobState("dymo"), 9) << server_->ErrorLog();
  // The queue's own PDF filters read the filter's PDF without a word (qpdf
  // in pdftopdf once logged a line for every label a page painted).
  const std::string log = server_->ErrorLog();
  EXPECT_NE(log.find("pdftopdf"), std::string::npos) << log;
  EXPECT_EQ(log.find("duplicated key"), std::string::npos) << log;

  std::vector<GreyImage> labels = ReadDymoLabels(ReadAll(server_->Output("dymo")), error);
  ASSERT_TRUE(error.empty()) << error;
  ASSERT_EQ(labels.size(), static_cast<std::size_t>(2 * LabelCount));
  // The driver's default: 300 dpi, 3.5 inches of roll a label.
  constexpr int DymoDpi = 300;
  for (const GreyImage& label : labels) ASSERT_EQ(label.height, 1050);

  // The driver keeps its own margins, so where the page's corner lies in
  // its image is found from the first label; then every label of both
  // copies must show the whole flower there, dot for dot.
  const printing::JobPlan plan = PlanFor(printing::LayoutForPage(81, 252), Job());
  const Picture flower = ReadPicture();
  const Pixel best = FindPageCorner(labels[0], plan, flower, DymoDpi);
  for (int copy = 0; copy < 2; ++copy) {
    const std::vector<GreyImage> pages(labels.begin() + copy * LabelCount,
                                       labels.begin() + (copy + 1) * LabelCount);
    ExpectPicturesWhereTheStockPutsThem(pages, plan, flower, DymoDpi, best);
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace cups_test

namespace cups_test {
namespace {

// A job through a queue of `model` to its file: what the driver sent the
// printer, or the failure.
struct DriverOutput {
  std::string bytes;
  std::optional<int> state;
  std::string failure;
};

DriverOutput PrintThrough(CupsServer& server, const std::string& queue,
                          const std::vector<std::string>& options, const std::string& job) {
  DriverOutput d;
  fs::remove(server.Output(queue));
  std::vector<std::string> argv = {LP_PROGRAM, "-d", queue};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(job);
  const auto lp = RunProgram(argv);
  if (!lp.status || lp.status->code != 0) {
    d.failure = "lp: " + lp.out + lp.err;
    return d;
  }
  if (!server.WaitUntilIdle(120000)) {
    d.failure = "the job did not end:\n" + server.ErrorLog();
    return d;
  }
  d.state = server.LastJobState(queue);
  d.bytes = ReadAll(server.Output(queue));
  return d;
}

// The queues a user of a DYMO LabelWriter 450 and a Brother QL-570 sets up
// with Debian's drivers, their default page the stock's label.
struct LabelPrinter {
  const char* queue;
  const char* model;
  const char* pageSize;  // the PPD's name of the stock's label
  const char* stock;
  double width, height;  // the page, points
  bool ql;               // the QL raster, else the LabelWriter's commands
  int reach;             // how far from the image's corner the page's may be, pixels
  int top;               // the PPD's top margin, pixels at 300 dpi: what the driver leaves out
};
const LabelPrinter LabelPrinters[] = {
    {"lw450", "dymo:0/cups/model/lw450.ppd", "w79h252", "dymo-30252", 78.96, 252, false, 120, 69},
    {"ql570", "ptouch:0/ppd/ptouch-driver/Brother-QL-570-ptouch-ql.ppd", "29x90mm",
     "brother-dk1201", 82, 255, true, 720, 35},
};
constexpr int DriverDpi = 300;

bool AddLabelPrinter(CupsServer& server, const LabelPrinter& p, std::string& error) {
  if (!server.AddDriverQueue(p.queue, p.model, error)) return false;
  const auto set =
      RunProgram({LPADMIN_PROGRAM, "-p", p.queue, "-o", std::string("PageSize=") + p.pageSize});
  if (!set.status || set.status->code != 0) {
    error = "lpadmin -o PageSize: " + set.out + set.err;
    return false;
  }
  return true;
}

std::vector<GreyImage> Decode(const LabelPrinter& p, const DriverOutput& d, std::string& error) {
  return p.ql ? ReadQlLabels(d.bytes, error) : ReadDymoLabels(d.bytes, error);
}

// The README's own example on each label printer: the stock named in the
// job prints as the queue's page size does, byte for byte at the printer,
// at 100 %, every dot of every label where the label is.
TEST_F(RealCups, DebianLabelPrintersPrintANamedRollStockAsThePageSizeDotForDot) {
  const Picture flower = ReadPicture();
  for (const LabelPrinter& p : LabelPrinters) {
    SCOPED_TRACE(p.queue);
    std::string error;
    if (::access((std::string("/usr/lib/cups/driver/") + (p.ql ? "ptouch" : "dymo")).c_str(),
                 X_OK) != 0) {
      ADD_FAILURE() << "the " << p.queue << " driver is not installed; scripts/install-deps "
                    << "installs printer-driver-dymo and printer-driver-ptouch";
      continue;
    }
    ASSERT_TRUE(AddLabelPrinter(*server_, p, error)) << error;
    const DriverOutput bySize = PrintThrough(*server_, p.queue, {}, Job());
    const DriverOutput byStock =
        PrintThrough(*server_, p.queue, {"-o", std::string("tessivo-stock=") + p.stock}, Job());
    for (const DriverOutput* d : {&bySize, &byStock}) {
      ASSERT_TRUE(d->failure.empty()) << d->failure;
      ASSERT_EQ(d->state, 9) << server_->ErrorLog();
    }
    EXPECT_TRUE(bySize.bytes == byStock.bytes) << "the stock's job is not the page size's";
    const std::vector<GreyImage> labels = Decode(p, byStock, error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_EQ(labels.size(), static_cast<std::size_t>(LabelCount));

    const printing::JobPlan plan = PlanFor(printing::LayoutForPage(p.width, p.height), Job());
    EXPECT_EQ(plan.layout.name, p.stock);
    EXPECT_EQ(plan.fit.scale, 1);
    // The driver leaves out the PPD's margins: the page's top edge lies
    // that far above the image's, to a dot.
    const Pixel corner = FindPageCorner(labels[0], plan, flower, DriverDpi, p.reach);
    EXPECT_NEAR(-corner.y, p.top, 1);
    ExpectPicturesWhereTheStockPutsThem(labels, plan, flower, DriverDpi, corner);
    // And no ink beyond the label's page.
    const int pageWidth = static_cast<int>(p.width / 72 * DriverDpi);
    for (std::size_t k = 0; k < labels.size(); ++k) {
      const GreyImage& label = labels[k];
      for (int y = 0; y < label.height; ++y)
        for (int x = 0; x < label.width; ++x)
          if (label.At(x, y) < 128 && (x < corner.x || x >= corner.x + pageWidth)) {
            ADD_FAILURE() << "label " << k + 1 << ": ink off the label at " << x << "," << y;
            return;
          }
    }
  }
}

// Jobs the queue cannot print as asked still end, with a WARNING in the
// log, and the queue goes on; copies are made where the driver makes none.
TEST_F(RealCups, ALabelPrinterQueueKeepsPrintingAndMakesItsCopies) {
  std::string error;
  for (const LabelPrinter& p : LabelPrinters)
    ASSERT_TRUE(AddLabelPrinter(*server_, p, error)) << error;
  const LabelPrinter& dymo = LabelPrinters[0];
  const std::string blank = server_->Folder("out/blank.prn");
  std::ofstream(blank, std::ios::binary) << "\x1b"
                                            "A\x04\x1b"
                                            "2";
  struct Case {
    const char* what;
    const LabelPrinter& printer;
    std::vector<std::string> options;
    std::string job;
    int labels;
    std::string logged;  // in the scheduler's log of the job
  } const cases[] = {
      // The LabelWriter's driver fails a job of no pages: it gets a blank one.
      {"nothing to print on the LabelWriter", dymo, {}, blank, 1, "one blank page, as this"},
      {"nothing to print on the QL", LabelPrinters[1], {}, blank, 0, "nothing printed"},
      {"an unknown stock",
       dymo,
       {"-o", "tessivo-stock=dymo-3025"},
       Job(),
       LabelCount,
       "the nearest are dymo-30252"},
      {"a sheet on a roll",
       dymo,
       {"-o", "tessivo-stock=avery-5160"},
       Job(),
       LabelCount,
       "is not what the queue prints on"},
      // The LabelWriter's driver makes no copies though its PPD leaves them
      // to it; the QL's PPD has the queue make them.
      {"two copies on the LabelWriter", dymo, {"-n", "2"}, Job(), 2 * LabelCount, "(2 copies)"},
      {"two copies on the QL", LabelPrinters[1], {"-n", "2"}, Job(), 2 * LabelCount, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DriverOutput d = PrintThrough(*server_, c.printer.queue, c.options, c.job);
    ASSERT_TRUE(d.failure.empty()) << d.failure;
    EXPECT_EQ(d.state, 9) << server_->ErrorLog();
    const std::vector<GreyImage> labels = Decode(c.printer, d, error);
    EXPECT_TRUE(error.empty()) << error;
    EXPECT_EQ(labels.size(), static_cast<std::size_t>(c.labels));
    if (!c.logged.empty()) {
      EXPECT_NE(server_->ErrorLog().find(c.logged), std::string::npos) << server_->ErrorLog();
    }
    const auto state = RunProgram({LPSTAT_PROGRAM, "-p", c.printer.queue});
    EXPECT_NE(state.out.find("enabled"), std::string::npos) << state.out << state.err;
  }
}

}  // namespace
}  // namespace cups_test
