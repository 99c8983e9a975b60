// tessivo-preview as a user runs it: what it writes, what it says, and its
// exit status.
#include "tools/preview/cli.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "printing/library/picture_library.h"
#include "support/preview_fixtures.h"

namespace preview {
namespace {

using namespace printing;

using namespace std::string_literals;
using preview_test::Bytes;
using preview_test::ScratchDir;

std::string FileStart(const std::filesystem::path& p, std::size_t n) {
  std::ifstream in(p, std::ios::binary);
  std::string s(n, '\0');
  in.read(s.data(), static_cast<std::streamsize>(n));
  s.resize(static_cast<std::size_t>(in.gcount()));
  return s;
}

// Two named pictures; the damaged library's second record does not begin
// as a picture and a third, short one follows.
void WriteLibrary(const ScratchDir& dir, bool damaged) {
  std::vector<std::uint8_t> records(2 * PictureRecordSize + (damaged ? 100 : 0), 0);
  std::copy(PictureMark.begin(), PictureMark.end(), records.begin());
  if (damaged) {
    std::fill(records.begin() + 2 * PictureRecordSize, records.end(), std::uint8_t{0x0B});
  } else {
    std::copy(PictureMark.begin(), PictureMark.end(), records.begin() + PictureRecordSize);
  }
  dir.Write("LIB.SDR", Bytes("FIRST           SECOND          "));
  dir.Write("lib.shp", records);
}

struct RunResult {
  int status;
  std::string out;
  std::string err;
};

RunResult RunWith(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = RunPreview(args, out, err);
  return {status, out.str(), err.str()};
}

TEST(PreviewCommand, ExitStatusTellsCleanWarnedOrUnusable) {
  ScratchDir dir;
  const auto d = [&](const char* name) { return (dir.path() / name).string(); };
  // ESC "A" 4, a text line, two columns of ESC "L", a line end, ESC "2".
  dir.Write("clean.prn", Bytes("\x1b\x41\x04HELLO\r\x1bL\x02\x00\x0F\x0F\r\n\x1b\x32"s));
  dir.Write("odd.prn", Bytes("AB\x1b~CD"));
  dir.Write("cut.prn", Bytes("AB\x1bL\x10\x00\x01"s));
  dir.Write("empty.prn", {});
  WriteLibrary(dir, false);
  ScratchDir other;
  WriteLibrary(other, true);

  struct Case {
    std::vector<std::string> args;
    int status;
    std::string said;  // a part of what it says on standard error
    // The output file, checked for its format. The initializer lets a case
    // leave it out without -Wmissing-field-initializers.
    std::string writes = "";  // NOLINT(readability-redundant-string-init)
  };
  const std::vector<Case> cases = {
      {{d("clean.prn"), "-o", d("clean.png")}, 0, "", "\x89PNG"},
      {{d("clean.prn"), "-o", d("clean.PDF")}, 0, "", "%PDF"},
      {{d("odd.prn"), "-o", d("odd.png")}, 1, "offset 2: unknown command ESC 7E", "\x89PNG"},
      {{d("cut.prn"), "-o", d("cut.png")},
       1,
       "offset 2: the stream ends inside ESC \"L\" after 1 of 16 columns",
       "\x89PNG"},
      {{"--library", d("LIB.SDR"), "-o", d("sheet.png")}, 0, "", "\x89PNG"},
      {{"--library", (other.path() / "lib.sdr").string(), "-o", d("damaged.pdf")},
       1,
       "lib.shp: picture 2 does not look like a picture",
       ""},
      {{"--library", (other.path() / "LIB.SDR").string(), "-o", d("damaged.png")},
       1,
       "LIB.SDR has 2 names but lib.shp has 3 pictures",
       "\x89PNG"},
      {{d("empty.prn"), "-o", d("empty.png")}, 2, "nothing to print"},
      // A library's files given as the job (--library forgotten).
      {{d("LIB.SDR"), "-o", d("lib.png")},
       2,
       d("LIB.SDR") +
           ": not a printer job but a picture library; to draw its pictures give it "
           "as tessivo-preview --library " +
           d("LIB.SDR") + "\n"},
      {{d("lib.shp"), "-o", d("lib.png")}, 2, "not a printer job but a picture library"},
      {{d("absent.prn"), "-o", d("absent.png")}, 2, "cannot be read"},
      {{dir.path().string(), "-o", d("folder.png")}, 2, "is a folder, not a print file"},
      {{"/dev/null", "-o", d("null.png")}, 2, "nothing to print"},
      // A name is shown, not obeyed: no escape sequence reaches the terminal.
      {{d("a\x1b[2J\nb.prn"), "-o", d("x.png")}, 2, "a\\x1B[2J\\x0Ab.prn: cannot be read"},
      {{"--library", d("ABSENT.SDR"), "-o", d("absent.png")}, 2, "no such index file"},
      {{d("clean.prn"), "-o", d("clean.txt")}, 2, "must end in .png or .pdf"},
      {{d("clean.prn")}, 2, "no output file"},
      {{"-o", d("x.png")}, 2, "no print file or library"},
      {{d("clean.prn"), "-o", d("x.png"), "--dpi", "9x"},
       2,
       "--dpi needs a number from 10 to 1200, not \"9x\""},
      {{d("clean.prn"), "--frobnicate"}, 2, "unknown option --frobnicate"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    const RunResult r = RunWith(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
    if (c.said.empty()) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    }
    if (!c.writes.empty()) {
      EXPECT_EQ(FileStart(c.args[c.args.size() - 1], c.writes.size()), c.writes);
    }
  }
}

TEST(PreviewCommand, HelpNamesBothUses) {
  const RunResult r = RunWith({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("tessivo-preview PRINTFILE -o"), std::string::npos);
  EXPECT_NE(r.out.find("--library NAME.SDR"), std::string::npos);
}

}  // namespace
}  // namespace preview
