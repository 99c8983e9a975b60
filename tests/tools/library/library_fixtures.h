// Small libraries and images for the tests of tessivo-library.
#pragma once

#include <fcntl.h>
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
#include "support/image_fixtures.h"
#include "support/temp_dir.h"
#include "tools/library/cli.h"

namespace library_fixtures {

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
  argv.reserve(copies.size() + 1);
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

}  // namespace library_fixtures
