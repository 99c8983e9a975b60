// Ctrl-C is Ctrl-Break: at a key read or a console write it ends the program.
#pragma once

namespace platform {

// Takes in the input that has arrived; a Ctrl-C next in line breaks.
void CheckBreak();
// Writes "^C" and a line end, then ends the program with 255.
[[noreturn]] void BreakProgram();

}  // namespace platform
