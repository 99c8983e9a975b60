#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "printing/labels/label_render.h"
#include "tools/cups_filter/cups_messages.h"
#include "tools/cups_filter/filter.h"

int main(int argc, char** argv) {
  printing::ReserveStack();
  // Every line on standard error reaches cupsd in one write, whole, however
  // the other filters of the job write theirs.
  cups_filter::LineWriteBuffer errBuffer(STDERR_FILENO);
  std::ostream err(&errBuffer);
  cups_filter::Messages messages{err};
  try {
    const std::vector<std::string> args(argv + 1, argv + argc);
    cups_filter::FilterEnvironment environment;
    if (const char* ppd = std::getenv("PPD"); ppd != nullptr && *ppd != '\0') environment.ppd = ppd;
    return cups_filter::RunFilter(args, environment, std::cin, std::cout, err);
  } catch (const std::bad_alloc&) {
    messages.Error("out of memory");
  } catch (const std::exception& e) {
    messages.Error(std::string("cannot convert the job: ") + e.what());
  }
  return cups_filter::exit_code::Failed;
}
