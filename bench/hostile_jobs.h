// Jobs no label program sends but any print client can: the costs they
// once had (1 MB of overstruck text 10 s and 722 MB, 16 MB 144 s and
// 11.4 GB, 4 MB of dense graphics 128 s and 833 MB) are what the benches
// of the preview and the filter measure again.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// One line of text struck again and again in the same place.
inline std::string OverstruckText(std::size_t bytes) {
  const std::string line = "HELLO WORLD OVERSTRUCK TEXT 0123456789\r";
  std::string job;
  job.reserve(bytes);
  while (job.size() + line.size() <= bytes) job += line;
  return job;
}

// Full-width bit images at 240 dots per inch, every needle, one under the
// other: every dot a new one.
inline std::string DenseGraphics(std::size_t bytes) {
  std::string row = "\x1b*\x03";
  row += static_cast<char>(1920 % 256);
  row += static_cast<char>(1920 / 256);
  row += std::string(1920, '\xFF');
  row += "\r\x1bJ\x18";
  std::string job;
  job.reserve(bytes);
  while (job.size() + row.size() <= bytes) job += row;
  return job;
}

// Every row of the paper struck across its width, after `start`: bands of
// 1,920 columns at 240 dots per inch, each struck three times a row lower
// (needles are three rows apart), `byte` giving the needles of each column.
template <typename Byte>
std::string EveryRow(std::size_t bytes, const std::string& start, Byte byte) {
  std::string job = start;
  job.reserve(bytes);
  const std::size_t band = 3 * (5 + 1920 + 4) + 3;
  while (job.size() + band <= bytes) {
    for (int pass = 0; pass < 3; ++pass) {  // the three rows of a needle
      job += "\x1b*\x03";
      job += static_cast<char>(1920 % 256);
      job += static_cast<char>(1920 / 256);
      for (int i = 0; i < 1920; ++i) job += byte();
      job += "\r\x1bJ\x01";
    }
    job += "\x1bJ\x15";
  }
  return job;
}

// Every row struck, the bands within their labels (one of an inch is nine
// bands): every label alike, 414,720 dots.
inline std::string DenseRows(std::size_t bytes) {
  return EveryRow(bytes, "", [] { return '\xFF'; });
}

// Every row struck, each band of needles across the edge between two
// labels: the marks go back and forth between them at every column.
inline std::string DenseAcrossLabels(std::size_t bytes) {
  // 20/216 inch down: bands from 212 to 236 cross 216.
  return EveryRow(bytes, "\x1bJ\x14", [] { return '\xFF'; });
}

// Every row struck with bytes of no pattern: every label a different set
// of some 200,000 dots, which packs to no less than a few bits a dot.
inline std::string DenseDistinct(std::size_t bytes) {
  std::uint32_t seed = 1;
  return EveryRow(bytes, "", [&] {
    seed = seed * 1103515245u + 12345u;  // the same bytes every run
    return static_cast<char>(seed >> 23);
  });
}

// A letter and then unknown ESC commands, two bytes each.
inline std::string UnknownCommands(std::size_t bytes) {
  std::string job = "A";
  job.reserve(bytes);
  while (job.size() + 2 <= bytes) job += "\x1b\x99";
  return job;
}

// The jobs by name, as the benches print them.
inline std::vector<std::pair<std::string, std::string>> HostileJobs() {
  return {
      {"1 MB overstruck text", OverstruckText(1 << 20)},
      {"16 MB overstruck text", OverstruckText(16 << 20)},
      {"4 MB dense graphics", DenseGraphics(4 << 20)},
      {"4 MB dense graphics, every row", DenseRows(4 << 20)},
      {"4 MB dense graphics across labels", DenseAcrossLabels(4 << 20)},
      {"4 MB dense graphics, labels unalike", DenseDistinct(4 << 20)},
      {"1 MB unknown ESC commands", UnknownCommands(1 << 20)},
  };
}

}  // namespace bench
