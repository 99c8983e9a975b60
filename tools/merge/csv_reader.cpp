#include "tools/merge/csv_reader.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace merge {

namespace {

// Looking further for the separator would hold an unbounded first line.
constexpr std::size_t DetectLimit = 64 * 1024;
constexpr std::size_t DetectRows = 10;

[[gnu::always_inline]] inline void Keep(Field& field, char32_t c, Position at) {
  ++field.length;
  if (field.text.size() < MaxFieldChars) {
    field.text += c;
    field.at.push_back(at);
  }
}

}  // namespace

CsvReader::CsvReader(TextDecoder& decoder, char32_t separator)
    : decoder_(decoder), separator_(separator) {
  if (separator_ == 0) DetectSeparator();
}

bool CsvReader::GetAhead(char32_t& c, Position& at) {
  if (!ahead_.empty()) {
    std::tie(c, at) = ahead_.front();
    ahead_.pop_front();
    return true;
  }
  return false;
}

void CsvReader::DetectSeparator() {
  // For each candidate, how often each of the first rows holds it.
  static constexpr char32_t Candidates[] = {U',', U';', U'\t'};
  constexpr std::size_t N = std::size(Candidates);
  std::vector<std::array<std::size_t, N>> rows(1);
  bool quoted = false;
  char32_t c;
  Position at;
  std::deque<std::pair<char32_t, Position>> seen;
  while (seen.size() < DetectLimit && rows.size() <= DetectRows && Get(c, at)) {
    seen.emplace_back(c, at);
    if (c == '"') quoted = !quoted;  // a doubled quote toggles twice
    if (quoted) continue;
    if (c == '\n' || c == '\r') {
      if (rows.back() != std::array<std::size_t, N>{}) rows.emplace_back();
      continue;
    }
    for (std::size_t k = 0; k < N; ++k)
      if (c == Candidates[k]) ++rows.back()[k];
  }
  ahead_ = std::move(seen);
  if (rows.size() > 1 && rows.back() == std::array<std::size_t, N>{}) rows.pop_back();
  // A separator splits every row alike: the candidate that most rows hold
  // as often as the first row does, then the one the first row holds most.
  separator_ = U',';
  std::size_t bestRows = 0, bestFirst = 0;
  for (std::size_t k = 0; k < N; ++k) {
    const std::size_t first = rows.front()[k];
    if (first == 0) continue;
    const auto alike = static_cast<std::size_t>(
        std::count_if(rows.begin(), rows.end(), [&](const auto& r) { return r[k] == first; }));
    if (alike > bestRows || (alike == bestRows && first > bestFirst)) {
      bestRows = alike;
      bestFirst = first;
      separator_ = Candidates[k];
    }
  }
}

CsvReader::Status CsvReader::Fail(std::string message, Position at) {
  error_ = std::move(message);
  errorAt_ = at;
  ahead_.clear();
  finished_ = true;
  return Status::Error;
}

CsvReader::Status CsvReader::InputFailure() {
  return Fail(decoder_.FailureText(decoderEnd_), endAt_);
}

Field CsvReader::FreshField() {
  if (spare_.empty()) return Field{};
  Field f = std::move(spare_.back());
  spare_.pop_back();
  f.text.clear();
  f.at.clear();
  f.length = 0;
  return f;
}

void CsvReader::SkipLfAfterCr() {
  char32_t after;
  Position afterAt;
  if (Get(after, afterAt) && after != '\n') Unget(after, afterAt);
}

CsvReader::Status CsvReader::Next(Record& record) {
  for (Field& f : record.fields) spare_.push_back(std::move(f));
  record.fields.clear();
  if (!error_.empty()) return Status::Error;
  char32_t c;
  Position at;
  if (!Get(c, at)) return decoderEnd_ == TextDecoder::Status::End ? Status::End : InputFailure();
  record.line = at.line;

  enum class State { FieldStart, Unquoted, Quoted, QuoteInQuoted } state = State::FieldStart;
  Field field = FreshField();
  Position opening;
  std::size_t fieldCount = 0;
  const auto endField = [&] {
    if (++fieldCount <= MaxFields) {
      record.fields.push_back(std::move(field));
      field = FreshField();
    } else {
      field.text.clear();
      field.at.clear();
      field.length = 0;
    }
    state = State::FieldStart;
  };
  for (;;) {
    bool recordEnds = false;
    bool atEnd = false;  // the input ended inside a plain field
    switch (state) {
      case State::FieldStart:
        field.start = at;
        if (c == '"') {
          opening = at;
          state = State::Quoted;
          break;
        }
        state = State::Unquoted;
        [[fallthrough]];
      case State::Unquoted:
        // A quote inside an unquoted field is kept as it stands.
        if (c == separator_) {
          endField();
        } else if (c == '\r' || c == '\n') {
          if (c == '\r') SkipLfAfterCr();
          recordEnds = true;
        } else {
          // The rest of a plain field in one go: most of a file is that.
          Keep(field, c, at);
          bool more;
          while ((more = Get(c, at)) && c != separator_ && c != '\r' && c != '\n')
            Keep(field, c, at);
          if (!more) {
            atEnd = true;
            break;
          }
          continue;  // the separator or line end just read, still in this field
        }
        break;
      case State::Quoted:
        if (c == '"') {
          state = State::QuoteInQuoted;
        } else if (c == '\r') {
          SkipLfAfterCr();
          Keep(field, '\n', at);
        } else {
          Keep(field, c, at);
        }
        break;
      case State::QuoteInQuoted:
        if (c == '"') {
          Keep(field, '"', at);
          state = State::Quoted;
        } else if (c == separator_) {
          endField();
        } else if (c == '\r' || c == '\n') {
          if (c == '\r') SkipLfAfterCr();
          recordEnds = true;
        } else {
          return Fail("a quote inside a quoted field must be doubled", at);
        }
        break;
    }
    if (recordEnds) break;
    if (atEnd || !Get(c, at)) {
      if (decoderEnd_ != TextDecoder::Status::End) return InputFailure();
      if (state == State::Quoted)
        return Fail("the quoted field that starts here has no closing quote", opening);
      break;
    }
  }
  endField();
  // The field made ready for a next one keeps its room for the next record.
  spare_.push_back(std::move(field));
  return Status::Record;
}

}  // namespace merge
