/*
 * Stores each address as two 16-bit numbers and three length-prefixed texts, and reads them back
 * in the same order. Add comes first for the whole list, then Rewind, then Next until it returns
 * false.
 */
#include "tools/merge/spool.h"

#include <algorithm>
#include <cstdint>

namespace merge {

namespace {

void PutText(std::FILE* f, const std::string& s) {
  // The length has to fit in one byte, so a longer text is cut.
  const std::size_t n = std::min<std::size_t>(s.size(), 255);
  std::fputc(static_cast<int>(n), f);
  std::fwrite(s.data(), 1, n, f);
}

bool GetText(std::FILE* f, std::string& s) {
  const int n = std::fgetc(f);
  if (n == EOF) return false;
  s.resize(static_cast<std::size_t>(n));
  return std::fread(s.data(), 1, s.size(), f) == s.size();
}

void PutNumber(std::FILE* f, int v) {
  std::fputc(v & 0xFF, f);
  std::fputc((v >> 8) & 0xFF, f);
}

bool GetNumber(std::FILE* f, int& v) {
  const int lo = std::fgetc(f), hi = std::fgetc(f);
  if (lo == EOF || hi == EOF) return false;
  // Low byte first, as PutNumber wrote it: 300 is stored as 44 and 1.
  v = lo | hi << 8;
  return true;
}

}  // namespace

Spool::Spool() : file_(std::tmpfile()) {}

Spool::~Spool() {
  if (file_) std::fclose(file_);
}

void Spool::Add(const SpooledAddress& a) {
  if (!ok()) return;
  PutNumber(file_, a.picture);
  PutNumber(file_, a.count);
  PutText(file_, a.name);
  PutText(file_, a.street);
  PutText(file_, a.city);
  if (std::ferror(file_)) failed_ = true;
}

bool Spool::Rewind() {
  // Flushing shows a full disk that the buffered writes of Add have not met yet.
  if (!ok() || std::fflush(file_) != 0) return false;
  std::rewind(file_);
  return true;
}

bool Spool::Next(SpooledAddress& a) {
  return GetNumber(file_, a.picture) && GetNumber(file_, a.count) && GetText(file_, a.name) &&
         GetText(file_, a.street) && GetText(file_, a.city);
}

}  // namespace merge
