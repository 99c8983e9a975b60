// Start-up of the label program and the cycle it repeats for every job.
#pragma once

namespace app {

// After the platform, the form engine and the picker are up: clears the
// screen, switches the locks off, empties the state, creates the form
// tables. Everything of start-up but the about screen.
void PrepareApplication();
// PrepareApplication, then the about screen.
void StartApplication();

// One cycle: the form, the checks, the print job. True when labels were printed.
bool RunLabelCycle();

// Cycles until the program ends: F10 in the form, or a cycle that printed
// nothing after the listing's last key was 31 (both exit 0).
[[noreturn]] void RunMainLoop();

}  // namespace app
