// Reads a text file as Unicode characters, each with its line and column,
// whatever the file's encoding (iconv does the decoding).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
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
  // Nul: a U+0000, which no text holds: the bytes are no text, or UTF-16
  // without its byte order mark. The decoder is finished after it.
  enum class Status { Char, End, Invalid, Nul, ReadError };

  // fd stays open and owned by the caller. An empty `encoding` is found
  // from the file: UTF-16 LE or BE by its byte order mark, else UTF-8 (with
  // or without one). Fails on an encoding iconv does not know, or a file
  // that cannot be read (error says so).
  static std::unique_ptr<TextDecoder> Open(int fd, const std::string& encoding, std::string& error);
  TextDecoder(const TextDecoder&) = delete;
  TextDecoder& operator=(const TextDecoder&) = delete;

  // The next character and where it stands. Invalid: the bytes at `at` are
  // not text in the encoding (or the file ends inside a character); the
  // decoder is then finished.
  Status Next(char32_t& c, Position& at) {
    // Most characters are neither a line end nor the first nor a NUL.
    if (decodedAt_ < decoded_.size() && unread_.empty() && !first_) {
      const char32_t d = decoded_[decodedAt_];
      if (d > '\r') {
        ++decodedAt_;
        c = d;
        at = next_;
        ++next_.column;
        afterCr_ = false;
        return Status::Char;
      }
    }
    return NextOther(c, at);
  }
  // Characters Next gave, handed out by it again (in the order given) before
  // anything more is decoded: a look at the start of a file.
  void Unread(std::u32string_view chars, const std::vector<Position>& at);

  // The encoding read, as iconv names it.
  const std::string& encoding() const { return encoding_; }
  // For a failure Next returned: what is wrong, and what to do about it.
  std::string FailureText(Status failure) const;

 private:
  TextDecoder(int fd, printing::IconvConversion cd, std::string encoding, bool assumed)
      : fd_(fd), cd_(std::move(cd)), encoding_(std::move(encoding)), assumed_(assumed) {}
  // Next for every other character, and when decoded_ is used up.
  Status NextOther(char32_t& c, Position& at);
  // Fills decoded_ from more input; false when nothing more can come.
  bool Decode();
  // More bytes after inputEnd_; false on a read error.
  bool ReadMore();

  int fd_;
  printing::IconvConversion cd_;
  std::string encoding_;
  bool assumed_;  // no --encoding: UTF-8 unless a byte order mark said otherwise
  bool utf8_ = false;
  std::vector<char> input_ = std::vector<char>(64 * 1024);
  std::size_t inputStart_ = 0, inputEnd_ = 0;
  bool inputDone_ = false;
  bool invalid_ = false;  // iconv met bytes that are no character
  std::vector<char> out_;
  std::vector<std::pair<char32_t, Position>> unread_;  // last first
  std::vector<char32_t> decoded_;
  std::size_t decodedAt_ = 0;
  Status failure_ = Status::End;  // what Decode found when it returned false
  Position next_;
  bool afterCr_ = false;
  bool first_ = true;
};

}  // namespace merge
