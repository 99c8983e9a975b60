#include <unistd.h>

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#if TESSIVO_MERGE_DRAWING
#include "printing/labels/label_render.h"
#endif
#include "tools/merge/drawing_program.h"
#include "tools/merge/merge.h"

int main(int argc, char** argv) {
  // A reader that goes away (a closed pipe on standard output or error)
  // gives a write error, not a silent end.
  std::signal(SIGPIPE, SIG_IGN);
  const std::vector<std::string> args(argv + 1, argv + argc);
#if TESSIVO_MERGE_DRAWING
  printing::KeepDrawingMemory();  // --preview may draw PNG pages
#else
  if (merge::WantsPreview(args)) return merge::RunDrawingProgram(argv, std::cerr);
#endif
  return merge::RunMerge(args, std::cout, std::cerr, isatty(STDERR_FILENO) == 1);
}
