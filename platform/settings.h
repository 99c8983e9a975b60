// Platform settings taken from the command line.
#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace platform {

struct Settings {
  bool mono = false;                           // --mono: report a monochrome display
  bool quiet = false;                          // --quiet: no bell, waits unchanged
  bool mouse = false;                          // --mouse: mouse driver present
  std::size_t heapBytes = 4u * 1024u * 1024u;  // --heap BYTES
  std::string printer;                 // --printer TARGET; empty: LPT1.PRN in the start directory
  std::map<char, std::string> drives;  // --drive X=DIR; empty: C: = start directory
  std::string startDir;                // the host directory Tessivo was started in
};

}  // namespace platform
