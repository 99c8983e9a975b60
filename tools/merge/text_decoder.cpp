#include "tools/merge/text_decoder.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <tuple>

namespace merge {

namespace {

constexpr char32_t ByteOrderMark = 0xFEFF;
constexpr std::size_t DecodedChunk = 16 * 1024;

bool StartsWith(const std::vector<char>& bytes, std::size_t size, std::string_view mark) {
  return size >= mark.size() && std::memcmp(bytes.data(), mark.data(), mark.size()) == 0;
}

}  // namespace

bool TextDecoder::ReadMore() {
  ssize_t n;
  do {
    n = read(fd_, input_.data() + inputEnd_, input_.size() - inputEnd_);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return false;
  if (n == 0) inputDone_ = true;
  inputEnd_ += static_cast<std::size_t>(n);
  return true;
}

std::unique_ptr<TextDecoder> TextDecoder::Open(int fd, const std::string& encoding,
                                               std::string& error) {
  const bool assumed = encoding.empty();
  std::string name = assumed ? "UTF-8" : encoding;
  std::vector<char> head(4);
  std::size_t got = 0;
  if (assumed) {
    // The byte order mark decides; two bytes are enough for UTF-16's.
    while (got < 2) {
      const ssize_t n = read(fd, head.data() + got, head.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = std::string("cannot be read: ") + std::strerror(errno);
        return nullptr;
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    if (StartsWith(head, got, "\xFF\xFE")) name = "UTF-16LE";
    if (StartsWith(head, got, "\xFE\xFF")) name = "UTF-16BE";
  }
  // Little-endian UTF-32 carries no byte order mark of its own.
  printing::IconvConversion cd("UTF-32LE", name.c_str());
  if (!cd.ok()) {
    error = "unknown encoding \"" + name + "\" (see iconv --list)";
    return nullptr;
  }
  std::unique_ptr<TextDecoder> decoder(new TextDecoder(fd, std::move(cd), name, assumed));
  std::string upper;
  for (char c : name) upper += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  decoder->utf8_ = upper == "UTF-8" || upper == "UTF8";
  // The bytes read to look are the first ones decoded; the byte order mark
  // itself is passed over as the first character.
  std::copy(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(got), decoder->input_.begin());
  decoder->inputEnd_ = got;
  return decoder;
}

std::string TextDecoder::FailureText(Status failure) const {
  switch (failure) {
    case Status::Invalid:
      if (assumed_ && encoding_ == "UTF-8")
        return "these bytes are not UTF-8, which is read when no --encoding is given; a list "
               "saved on Windows is most often --encoding windows-1252";
      return "these bytes are not text in " + encoding_;
    case Status::Nul:
      return "a NUL byte, which no text holds: this is not a text file, or it is UTF-16 without "
             "its byte order mark (--encoding UTF-16LE reads that)";
    case Status::ReadError:
      return "the file cannot be read";
    case Status::Char:
    case Status::End:
      break;
  }
  return {};
}

bool TextDecoder::Decode() {
  decoded_.clear();
  decodedAt_ = 0;
  out_.resize(DecodedChunk * 4);
  bool needMore = false;  // the buffer ends inside a character
  while (decoded_.empty()) {
    if (invalid_) {
      if (failure_ != Status::Nul) failure_ = Status::Invalid;
      return false;
    }
    if (!inputDone_ && (inputStart_ == inputEnd_ || needMore)) {
      // Keeps an incomplete character in front of the bytes read next.
      std::copy(input_.begin() + static_cast<std::ptrdiff_t>(inputStart_),
                input_.begin() + static_cast<std::ptrdiff_t>(inputEnd_), input_.begin());
      inputEnd_ -= inputStart_;
      inputStart_ = 0;
      if (!ReadMore()) {
        failure_ = Status::ReadError;
        return false;
      }
      needMore = false;
    }
    if (inputStart_ == inputEnd_) {
      if (!inputDone_) continue;
      failure_ = Status::End;
      return false;
    }
    std::size_t inEnd = inputEnd_;
    if (utf8_) {
      // ASCII is UTF-8 as it stands: only the runs of bytes above it go
      // through iconv, each of them whole.
      const std::size_t limit = std::min(inputEnd_, inputStart_ + DecodedChunk);
      std::size_t i = inputStart_;
      while (i < limit && static_cast<unsigned char>(input_[i]) < 0x80) ++i;
      if (i > inputStart_) {
        decoded_.resize(i - inputStart_);
        for (std::size_t k = inputStart_; k < i; ++k)
          decoded_[k - inputStart_] = static_cast<unsigned char>(input_[k]);
        inputStart_ = i;
        continue;
      }
      while (i < inputEnd_ && static_cast<unsigned char>(input_[i]) >= 0x80) ++i;
      inEnd = i;
    }
    char* in = input_.data() + inputStart_;
    std::size_t inLeft = inEnd - inputStart_;
    char* o = out_.data();
    std::size_t outLeft = out_.size();
    const std::size_t r = iconv(cd_.get(), &in, &inLeft, &o, &outLeft);
    const int err = r == static_cast<std::size_t>(-1) ? errno : 0;
    inputStart_ = static_cast<std::size_t>(in - input_.data());
    const auto* bytes = reinterpret_cast<const unsigned char*>(out_.data());
    const std::size_t produced = (out_.size() - outLeft) / 4;
    decoded_.resize(produced);
    for (std::size_t i = 0; i < produced; ++i) {
      const unsigned char* b = bytes + 4 * i;
      decoded_[i] = static_cast<char32_t>(b[0] | b[1] << 8 | b[2] << 16 |
                                          static_cast<std::uint32_t>(b[3]) << 24);
    }
    // The characters before bad bytes are still handed out; the failure follows them.
    // A character cut off by ASCII is as bad as one cut off by the end.
    const bool cutOff = err == EINVAL && (inputDone_ || inEnd < inputEnd_);
    if (err == EILSEQ || cutOff) invalid_ = true;
    if (err == EINVAL && !cutOff) needMore = true;
  }
  return true;
}

void TextDecoder::Unread(std::u32string_view chars, const std::vector<Position>& at) {
  for (std::size_t i = chars.size(); i-- > 0;) unread_.emplace_back(chars[i], at[i]);
}

TextDecoder::Status TextDecoder::NextOther(char32_t& c, Position& at) {
  if (!unread_.empty()) {
    std::tie(c, at) = unread_.back();
    unread_.pop_back();
    return Status::Char;
  }
  for (;;) {
    if (decodedAt_ == decoded_.size() && !Decode()) {
      at = next_;
      return failure_;
    }
    c = decoded_[decodedAt_++];
    const bool first = first_;
    first_ = false;
    if (first && c == ByteOrderMark) continue;
    at = next_;
    if (c == 0) {
      // Nothing after it is read: a binary file would give a message a byte.
      decoded_.clear();
      decodedAt_ = 0;
      invalid_ = true;
      failure_ = Status::Nul;
      return failure_;
    }
    if (c == '\n' && afterCr_) {
      // The LF of a CR LF: the CR has ended the line already.
    } else if (c == '\n' || c == '\r') {
      ++next_.line;
      next_.column = 1;
    } else {
      ++next_.column;
    }
    afterCr_ = c == '\r';
    return Status::Char;
  }
}

}  // namespace merge
