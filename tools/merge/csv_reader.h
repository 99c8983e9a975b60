// Records of a CSV file as spreadsheets and address books write them:
// quoted fields, doubled quotes, line breaks inside quotes, CRLF or LF.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "tools/merge/text_decoder.h"

namespace merge {

// A field keeps at most this many characters (and records this many
// fields), so that one enormous line cannot fill memory; `length` still
// counts every character.
inline constexpr std::size_t MaxFieldChars = 1024;
inline constexpr std::size_t MaxFields = 1024;

struct Field {
  std::u32string text;       // a line break inside quotes is one '\n'
  std::vector<Position> at;  // where each kept character stands in the file
  std::size_t length = 0;    // characters in all
  Position start;
};

struct Record {
  std::vector<Field> fields;
  int line = 0;  // where the record starts
};

class CsvReader {
 public:
  enum class Status { Record, End, Error };

  // separator 0: the one of ',', ';' and tab that the first rows use
  // alike and the first row most (',' when none stands out); quoted
  // characters do not count.
  CsvReader(TextDecoder& decoder, char32_t separator);

  // Error: `error` and `errorAt` say what is wrong; the reader is finished.
  // The fields of `record` are reused from the call before, so that passing
  // the same record each time reads without allocating.
  Status Next(Record& record);
  const std::string& error() const { return error_; }
  Position errorAt() const { return errorAt_; }
  char32_t separator() const { return separator_; }

 private:
  // The next character, from what the separator detection read ahead first.
  bool Get(char32_t& c, Position& at) {
    if (ahead_.empty() && !finished_) {
      const TextDecoder::Status s = decoder_.Next(c, at);
      if (s == TextDecoder::Status::Char) return true;
      decoderEnd_ = s;
      endAt_ = at;
      finished_ = true;
      return false;
    }
    return GetAhead(c, at);
  }
  bool GetAhead(char32_t& c, Position& at);
  void Unget(char32_t c, Position at) { ahead_.emplace_front(c, at); }
  void DetectSeparator();
  Status Fail(std::string message, Position at);
  Status InputFailure();
  void SkipLfAfterCr();
  // An empty field, from those the record held before where it can.
  Field FreshField();

  TextDecoder& decoder_;
  char32_t separator_;
  std::deque<std::pair<char32_t, Position>> ahead_;
  TextDecoder::Status decoderEnd_ = TextDecoder::Status::End;
  Position endAt_;
  bool finished_ = false;
  std::string error_;
  Position errorAt_;
  std::vector<Field> spare_;
};

}  // namespace merge
