#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "tools/library/cli.h"

int main(int argc, char** argv) {
  // Past a file size limit a write then fails with EFBIG, which the edit
  // tells and cleans up after, instead of the signal ending the program
  // with its new files left behind.
  std::signal(SIGXFSZ, SIG_IGN);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return library_tool::RunLibrary(args, std::cout, std::cerr);
}
