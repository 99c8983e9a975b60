#include "tools/merge/text_decoder.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace merge {

namespace {

constexpr char32_t ByteOrderMark = 0xFEFF;
constexpr std::size_t DecodedChunk = 16 * 1024;

}  // namespace

std::unique_ptr<TextDecoder> TextDecoder::Open(int fd, const std::string& encoding,
                                               std::string& error) {
  // Little-endian UTF-32 carries no byte order mark of its own.
  printing::IconvConversion cd("UTF-32LE", encoding.c_str());
  if (!cd.ok()) {
    error = "unknown encoding \"" + encoding + "\" (see iconv --list)";
    return nullptr;
  }
  return std::unique_ptr<TextDecoder>(new TextDecoder(fd, std::move(cd)));
}

bool TextDecoder::Decode() {
  decoded_.clear();
  decodedAt_ = 0;
  std::vector<char> out(DecodedChunk * 4);
  bool needMore = false;  // the buffer ends inside a character
  while (decoded_.empty()) {
    if (invalid_) {
      failure_ = Status::Invalid;
      return false;
    }
    if (!inputDone_ && (inputStart_ == inputEnd_ || needMore)) {
      // Keeps an incomplete character in front of the bytes read next.
      std::copy(input_.begin() + static_cast<std::ptrdiff_t>(inputStart_),
                input_.begin() + static_cast<std::ptrdiff_t>(inputEnd_), input_.begin());
      inputEnd_ -= inputStart_;
      inputStart_ = 0;
      ssize_t n;
      do {
        n = read(fd_, input_.data() + inputEnd_, input_.size() - inputEnd_);
      } while (n < 0 && errno == EINTR);
      if (n < 0) {
        failure_ = Status::ReadError;
        return false;
      }
      if (n == 0) inputDone_ = true;
      inputEnd_ += static_cast<std::size_t>(n);
      needMore = false;
    }
    if (inputStart_ == inputEnd_) {
      if (!inputDone_) continue;
      failure_ = Status::End;
      return false;
    }
    char* in = input_.data() + inputStart_;
    std::size_t inLeft = inputEnd_ - inputStart_;
    char* o = out.data();
    std::size_t outLeft = out.size();
    const std::size_t r = iconv(cd_.get(), &in, &inLeft, &o, &outLeft);
    const int err = r == static_cast<std::size_t>(-1) ? errno : 0;
    inputStart_ = static_cast<std::size_t>(in - input_.data());
    const auto* bytes = reinterpret_cast<const unsigned char*>(out.data());
    const std::size_t produced = (out.size() - outLeft) / 4;
    for (std::size_t i = 0; i < produced; ++i) {
      const unsigned char* b = bytes + 4 * i;
      decoded_.push_back(static_cast<char32_t>(b[0] | b[1] << 8 | b[2] << 16 |
                                               static_cast<std::uint32_t>(b[3]) << 24));
    }
    // The characters before bad bytes are still handed out; the failure follows them.
    if (err == EILSEQ || (err == EINVAL && inputDone_)) invalid_ = true;
    if (err == EINVAL) needMore = true;
  }
  return true;
}

TextDecoder::Status TextDecoder::Next(char32_t& c, Position& at) {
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
