// Reads a text file as Unicode characters, each with its line and column,
// whatever the file's encoding (iconv does the decoding).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "printing/text/cp437_text.h"

namespace merge {

// 1-based, in characters; a line ends at LF, CR or CR LF.
struct Position {
  int line = 1;
  int column = 1;
};

class TextDecoder {
 public:
  enum class Status { Char, End, Invalid, ReadError };

  // fd stays open and owned by the caller. Fails on an encoding iconv does
  // not know (error says so).
  static std::unique_ptr<TextDecoder> Open(int fd, const std::string& encoding, std::string& error);
  TextDecoder(const TextDecoder&) = delete;
  TextDecoder& operator=(const TextDecoder&) = delete;

  // The next character and where it stands. Invalid: the bytes at `at` are
  // not text in the encoding (or the file ends inside a character); the
  // decoder is then finished.
  Status Next(char32_t& c, Position& at);

 private:
  TextDecoder(int fd, printing::IconvConversion cd) : fd_(fd), cd_(std::move(cd)) {}
  // Fills decoded_ from more input; false when nothing more can come.
  bool Decode();

  int fd_;
  printing::IconvConversion cd_;
  std::vector<char> input_ = std::vector<char>(64 * 1024);
  std::size_t inputStart_ = 0, inputEnd_ = 0;
  bool inputDone_ = false;
  bool invalid_ = false;  // iconv met bytes that are no character
  std::vector<char32_t> decoded_;
  std::size_t decodedAt_ = 0;
  Status failure_ = Status::End;  // what Decode found when it returned false
  Position next_;
  bool afterCr_ = false;
  bool first_ = true;
};

}  // namespace merge
