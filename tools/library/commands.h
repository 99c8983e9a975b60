// The commands of tessivo-library, each on a library given by its index file.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "printing/library/library_guard.h"
#include "printing/library/picture_import.h"

namespace library_tool {

struct Request {
  std::string command;
  std::string library;
  std::vector<std::string> args;  // after the library, as the command takes them
  bool force = false;
  bool noWait = false;  // an edit fails at once while another one runs
  printing::ImportOptions import;
  int scale = 1;
  bool pixelPerDot = false;  // export one pixel a dot instead of the printed shape
};

struct Io {
  std::ostream& out;
  std::ostream& err;
  const printing::EditFault& fault;
};

// Each returns an exit code; the arguments have been counted already.
int List(const Request& r, Io io);
int Export(const Request& r, Io io);
int Add(const Request& r, Io io);
int Replace(const Request& r, Io io);
int Rename(const Request& r, Io io);
int Remove(const Request& r, Io io);
int Move(const Request& r, Io io);
int New(const Request& r, Io io);

}  // namespace library_tool
