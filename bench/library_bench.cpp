// tessivo-library's edits on libraries of 1,000, 10,000 and 100,000
// pictures, beside `cp` of the same two files in the same run (the floor
// for writing them again) and `tessivo-library --version` (the program's
// own floor of memory); then the import of a photo of 50 megapixels beside
// the size of one decoded copy of it. Each runs as its own process: the
// time is the whole run, the memory its peak resident set from wait4.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_process.h"

namespace {

namespace fs = std::filesystem;

using bench::ProcessRun;

double MiB(long kib) { return static_cast<double>(kib) / 1024.0; }

// The program with both its outputs thrown away; a failure (an exit status
// over 1, which is an edit done with warnings) ends the bench.
ProcessRun Spawn(const std::vector<std::string>& args) {
  const ProcessRun run = bench::RunProcess(args, "/dev/null", "/dev/null");
  if (run.exit < 0 || run.exit > 1) {
    std::fprintf(stderr, "%s %s failed\n", args[0].c_str(), args.size() > 1 ? args[1].c_str() : "");
    std::exit(1);
  }
  return run;
}

// Median time and largest peak of `times` runs, `before` run ahead of each
// and not timed.
template <typename F, typename G>
ProcessRun Measure(int times, F before, G run) {
  return bench::Median(times, [&] {
    before();
    return run();
  });
}

void WriteLibrary(const fs::path& dir, int pictures) {
  std::ofstream sdr(dir / "BIG.SDR", std::ios::binary), shp(dir / "BIG.SHP", std::ios::binary);
  std::string record(577, '\0');
  record[0] = 0x0B, record[1] = 0x34, record[2] = 0x58;
  for (int i = 0; i < pictures; ++i) {
    std::string name = "P" + std::to_string(i + 1);
    name.resize(16, ' ');
    sdr << name;
    for (std::size_t b = 4; b < 576; ++b) record[b] = static_cast<char>((b * 7 + i) & 0xFF);
    shp << record;
  }
}

// A photo of w x h pixels with light and shade all over, as JPEG.
bool WritePhoto(const fs::path& path, int w, int h) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, false, 8, w, h);
  if (!pixbuf) return false;
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      guchar* p = pixels + static_cast<std::ptrdiff_t>(y) * stride + x * 3;
      p[0] = static_cast<guchar>((x / 37 + y / 53) * 29);
      p[1] = static_cast<guchar>(x * 255 / w);
      p[2] = static_cast<guchar>(y * 255 / h);
    }
  const bool saved =
      gdk_pixbuf_save(pixbuf, path.c_str(), "jpeg", nullptr, "quality", "85", nullptr);
  g_object_unref(pixbuf);
  return saved;
}

}  // namespace

int main() {
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base && *base ? base : "/tmp") + "/tessivo-library-bench-XXXXXX";
  if (!mkdtemp(templ.data())) return 1;
  const fs::path dir = templ;
  const std::string tool = LIBRARY_PROGRAM;
  const std::string sdr = dir / "BIG.SDR", shp = dir / "BIG.SHP";
  { std::ofstream(dir / "dot.pbm", std::ios::binary) << "P1\n2 2\n1 0\n0 1\n"; }
  const std::string image = dir / "dot.pbm";
  const ProcessRun floor = Measure(
      5, [] {},
      [&] {
        return Spawn({tool, "--version"});
      });
  std::printf("tessivo-library --version: peak %.1f MiB\n\n", MiB(floor.peakKiB));
  std::printf(
      "| pictures | files | edit | time | peak | beyond --version | cp of both | cp / edit |\n");
  std::printf("|---|---|---|---|---|---|---|---|\n");
  for (const int pictures : {1000, 10000, 100000}) {
    WriteLibrary(dir, pictures);
    const double mb = (pictures * (16.0 + 577.0)) / 1e6;
    const std::string last = std::to_string(pictures);
    fs::create_directory(dir / "copies");
    const ProcessRun cp = Measure(
        5, [] {},
        [&] {
          return Spawn({"cp", sdr, shp, (dir / "copies").string() + "/"});
        });
    const struct {
      const char* what;
      std::vector<std::string> args;
    } edits[] = {
        {"add", {tool, "add", sdr, image, "new"}},
        {"rename", {tool, "rename", sdr, "1", "other"}},
        {"move", {tool, "move", sdr, "1", last}},
        {"remove", {tool, "remove", sdr, "1"}},
    };
    for (const auto& e : edits) {
      const ProcessRun r = Measure(
          5, [&] { WriteLibrary(dir, pictures); }, [&] { return Spawn(e.args); });
      std::printf("| %d | %.1f MB | %s | %.1f ms | %.1f MiB | %.1f MiB | %.1f ms | %.2f |\n",
                  pictures, mb, e.what, r.seconds * 1e3, MiB(r.peakKiB),
                  MiB(r.peakKiB - floor.peakKiB), cp.seconds * 1e3, r.seconds / cp.seconds);
    }
  }

  // 50 megapixels: one decoded copy of it as gdk-pixbuf holds it is 3 bytes a pixel.
  constexpr int PhotoW = 8660, PhotoH = 5773;  // 49.99 megapixels
  const fs::path photo = dir / "photo.jpg";
  if (!WritePhoto(photo, PhotoW, PhotoH)) {
    std::fprintf(stderr, "cannot make the photo\n");
    return 1;
  }
  WriteLibrary(dir, 10);
  const ProcessRun add = Measure(
      3, [&] { WriteLibrary(dir, 10); },
      [&] {
        return Spawn({tool, "add", sdr, photo.string(), "photo"});
      });
  const double copy = PhotoW * 3.0 * PhotoH / (1024.0 * 1024.0);
  std::printf(
      "\nphoto %d x %d (%.1f megapixels, %.1f MB JPEG): add %.0f ms, peak %.1f MiB, "
      "beyond --version %.1f MiB; one decoded copy %.1f MiB\n",
      PhotoW, PhotoH, PhotoW * 1.0 * PhotoH / 1e6, static_cast<double>(fs::file_size(photo)) / 1e6,
      add.seconds * 1e3, MiB(add.peakKiB), MiB(add.peakKiB - floor.peakKiB), copy);
  fs::remove_all(dir);
  return 0;
}
