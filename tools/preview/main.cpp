/*
 * Passes the arguments after the program name and the standard streams to RunPreview, whose result
 * is the exit status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "printing/labels/label_render.h"
#include "tools/preview/cli.h"

int main(int argc, char** argv) {
  printing::ReserveStack();
  printing::KeepDrawingMemory();
  const std::vector<std::string> args(argv + 1, argv + argc);
  return preview::RunPreview(args, std::cin, std::cout, std::cerr);
}
