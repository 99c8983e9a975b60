// A program built without any of the hardening, for the check to refuse:
// it has what the hardened build would protect (a buffer on the stack, a
// call _FORTIFY_SOURCE checks).
#include <cstdio>

int main(int argc, char** argv) {
  char text[64];
  std::snprintf(text, sizeof text, "%s", argv[0]);
  return text[argc % 2] == '\0';
}
