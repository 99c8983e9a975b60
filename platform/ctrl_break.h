// Ctrl-C is Ctrl-Break: at a key read or a console write it ends the program.
#pragma once

#include <string_view>

namespace platform {

// Takes in the input that has arrived; a Ctrl-C next in line breaks.
void CheckBreak();
// Takes in the input that has arrived; true when a Ctrl-C is among the keys
// waiting (the others stay for the next reads).
bool BreakPending();
// Writes "^C" and a line end, then ends the program with 255.
[[noreturn]] void BreakProgram();
// EndProgram, then text on the user's terminal once it is restored (the
// screen buffer is not shown after the end).
[[noreturn]] void EndProgramWithMessage(int code, std::string_view text);

}  // namespace platform
