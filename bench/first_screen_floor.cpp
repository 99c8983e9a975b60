// The least a C++ program on curses does before its first screen: the
// user's character set, curses started on the terminal with the modes the label
// program asks for (raw keys, no echo, keypad), and the screen's bytes,
// read from a file, in one write; then it waits for a key. The frame bench
// starts it beside the label program, so that what a program of this kind
// costs to start is measured in the same run as the program itself.
#include <curses.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::setlocale(LC_CTYPE, "");
  if (newterm(nullptr, stdout, stdin) == nullptr) return 1;
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  std::ifstream in(argv[1], std::ios::binary);
  const std::string screen((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::fflush(stdout);
  for (std::size_t at = 0; at < screen.size();) {
    const ssize_t n = ::write(STDOUT_FILENO, screen.data() + at, screen.size() - at);
    if (n <= 0) break;
    at += static_cast<std::size_t>(n);
  }
  wgetch(stdscr);
  endwin();
  return 0;
}
