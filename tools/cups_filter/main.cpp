#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "printing/labels/label_render.h"
#include "tools/cups_filter/filter.h"

int main(int argc, char** argv) {
  printing::ReserveStack();
  const std::vector<std::string> args(argv + 1, argv + argc);
  cups_filter::FilterEnvironment environment;
  if (const char* ppd = std::getenv("PPD"); ppd != nullptr && *ppd != '\0') environment.ppd = ppd;
  return cups_filter::RunFilter(args, environment, std::cin, std::cout, std::cerr);
}
