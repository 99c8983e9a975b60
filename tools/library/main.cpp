#include <iostream>
#include <string>
#include <vector>

#include "tools/library/cli.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return library_tool::RunLibrary(args, std::cout, std::cerr);
}
