// Small libraries and images for the tests of tessivo-library.
#pragma once

#include <fcntl.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "printing/library/picture_import.h"
#include "support/temp_dir.h"
#include "tools/library/cli.h"

namespace library_fixtures {

using Bytes = std::vector<std::uint8_t>;

inline Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

inline Bytes Concat(const std::vector<Bytes>& parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// A 16-byte name, blank-padded.
inline Bytes Name(const std::string& text) {
  std::string padded = text;
  padded.resize(16, ' ');
  return Bytes(padded.begin(), padded.end());
}

// A record with the given leading bytes and last byte, dots that differ
// with `seed`.
inline Bytes Record(std::vector<std::uint8_t> head, std::uint8_t tail, int seed) {
  Bytes r(577, 0);
  for (std::size_t i = 0; i < head.size(); ++i) r[i] = head[i];
  for (std::size_t i = 4; i < 576; ++i)
    r[i] = static_cast<std::uint8_t>((i * 7 + static_cast<std::size_t>(seed) * 13) & 0xFF);
  r[576] = tail;
  return r;
}
inline Bytes GoodRecord(int seed) { return Record({0x0B, 0x34, 0x58, 0x00}, 0x00, seed); }

inline Bytes Slice(const Bytes& b, std::size_t from, std::size_t count) {
  return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from),
               b.begin() + static_cast<std::ptrdiff_t>(from + count));
}
inline Bytes RecordAt(const Bytes& shp, int number) {
  return Slice(shp, static_cast<std::size_t>(number - 1) * 577, 577);
}
inline Bytes NameAt(const Bytes& sdr, int number) {
  return Slice(sdr, static_cast<std::size_t>(number - 1) * 16, 16);
}

struct Result {
  int code = -1;
  std::string out, err;
};

inline Result Tool(const std::vector<std::string>& args, const printing::EditFault& fault = {}) {
  std::ostringstream out, err;
  Result r;
  r.code = library_tool::RunLibrary(args, out, err, fault);
  r.out = out.str();
  r.err = err.str();
  return r;
}

inline constexpr int NotPrepared = 77;

// The tool run in a child process that `prepare` sets up first (another
// user, a resource limit, a fault that kills it), so that the change ends
// with it. Its code is NotPrepared when `prepare` fails, -1 when a signal
// ended it.
inline Result ToolInChild(const std::vector<std::string>& args,
                          const std::function<bool()>& prepare,
                          const printing::EditFault& fault = {}) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t child = fork();
  if (child < 0) return {};
  if (child == 0) {
    close(fds[0]);
    if (!prepare()) _exit(NotPrepared);
    const Result r = Tool(args, fault);
    if (write(fds[1], r.err.data(), r.err.size()) < 0) _exit(NotPrepared + 1);
    _exit(r.code);
  }
  close(fds[1]);
  Result r;
  char buffer[512];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
    r.err.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  if (waitpid(child, &status, 0) == child && WIFEXITED(status)) r.code = WEXITSTATUS(status);
  return r;
}

struct Process {
  int code = -1;
  std::string err;
};

// The built tessivo-library as a process, its standard output sent to `outPath`.
inline Process RunTool(const std::vector<std::string>& args, const std::string& outPath) {
  testing_support::TempDir scratch;
  const std::string errPath = scratch / "err";
  std::vector<std::string> copies = {LIBRARY_PROGRAM};
  copies.insert(copies.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(99);
    execv(argv[0], argv.data());
    _exit(98);
  }
  int status = 0;
  waitpid(child, &status, 0);
  Process p;
  p.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  p.err = scratch.ReadFile("err");
  return p;
}

// A PNG made by libpng in one of its simple formats (PNG_FORMAT_*), from
// pixels laid out as that format says.
inline Bytes MakePng(int width, int height, png_uint_32 format, const void* pixels,
                     const void* colormap = nullptr, int colormapEntries = 0) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = format;
  image.colormap_entries = static_cast<png_uint_32>(colormapEntries);
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, colormap))
    throw std::runtime_error(std::string("libpng: ") + image.message);
  Bytes bytes(size);
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels, 0, colormap))
    throw std::runtime_error(std::string("libpng: ") + image.message);
  bytes.resize(size);
  return bytes;
}

// A grey PNG: 0 black to 255 white, row by row.
inline Bytes GreyPng(int width, int height, const std::vector<std::uint8_t>& grey) {
  return MakePng(width, height, PNG_FORMAT_GRAY, grey.data());
}

// A raw PBM of the given pixels, true black.
inline Bytes Pbm(int width, int height, const std::vector<bool>& black) {
  const std::string header = "P4\n" + std::to_string(width) + " " + std::to_string(height) + "\n";
  Bytes out(header.begin(), header.end());
  const int rowBytes = (width + 7) / 8;
  for (int y = 0; y < height; ++y) {
    Bytes row(static_cast<std::size_t>(rowBytes), 0);
    for (int x = 0; x < width; ++x) {
      if (black[static_cast<std::size_t>(y * width + x)])
        row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

// The dots of a picture as text rows, '#' for a dot, for readable failures.
inline std::string DotText(const printing::DotRows& dots) {
  std::string text;
  for (int y = 0; y < printing::PictureHeight; ++y) {
    for (int x = 0; x < printing::PictureWidth; ++x)
      text += printing::DotIn(dots, x, y) ? '#' : '.';
    text += '\n';
  }
  return text;
}

}  // namespace library_fixtures
