#include "tools/cups_filter/cups_messages.h"

#include <unistd.h>

#include <cerrno>

namespace cups_filter {

std::string MessageLine(std::string_view level, std::string_view text) {
  std::string line(level);
  line += ": tessivotopdf: ";
  line += printing::ShownText(text);
  constexpr std::string_view Cut = "...";
  if (line.size() + 1 > MessageLineBytes) {
    std::size_t end = MessageLineBytes - 1 - Cut.size();
    // Not inside a UTF-8 character: back to the byte that begins one.
    while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xc0) == 0x80) --end;
    line.resize(end);
    line += Cut;
  }
  line += '\n';
  return line;
}

void Messages::Write(std::string_view level, std::string_view text) {
  const std::string line = MessageLine(level, text);
  err.write(line.data(), static_cast<std::streamsize>(line.size()));
  err.flush();
}

LineWriteBuffer::int_type LineWriteBuffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  pending_ += traits_type::to_char_type(c);
  if (pending_.back() == '\n' && !Send()) return traits_type::eof();
  return c;
}

std::streamsize LineWriteBuffer::xsputn(const char* s, std::streamsize n) {
  const std::string_view text(s, static_cast<std::size_t>(n));
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t newline = text.find('\n', at);
    const std::size_t end = newline == std::string_view::npos ? text.size() : newline + 1;
    pending_.append(text.substr(at, end - at));
    at = end;
    if (newline != std::string_view::npos && !Send()) return static_cast<std::streamsize>(at);
  }
  return n;
}

int LineWriteBuffer::sync() { return pending_.empty() || Send() ? 0 : -1; }

// One write(2) of what is pending. A signal before anything is written is
// retried; a short write (not possible for a line below PIPE_BUF on a pipe)
// goes on with the rest.
bool LineWriteBuffer::Send() {
  std::string_view rest = pending_;
  while (!rest.empty() && !failed_) {
    const ssize_t written = ::write(fd_, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      failed_ = true;
      break;
    }
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  pending_.clear();
  return !failed_;
}

}  // namespace cups_filter
