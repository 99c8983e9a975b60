// The checked addresses between reading and printing, kept in a temporary
// file so that a list of any length takes the same memory, and nothing is
// printed before every row has been checked.
#pragma once

#include <cstdio>
#include <string>

namespace merge {

struct SpooledAddress {
  int picture = 0;
  int count = 0;
  std::string name, street, city;  // at most 255 bytes each
};

class Spool {
 public:
  Spool();
  ~Spool();
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;

  // false when the temporary file could not be made or written.
  bool ok() const { return file_ != nullptr && !failed_; }
  void Add(const SpooledAddress& a);
  // From the first address again.
  bool Rewind();
  bool Next(SpooledAddress& a);

 private:
  std::FILE* file_;
  bool failed_ = false;
};

}  // namespace merge
