#pragma once

namespace app {

// The title screen, shown once at start-up for up to about 25 seconds.
void ShowAboutScreen();

}  // namespace app
