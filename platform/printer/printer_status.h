// The kernel's printer status byte (LPGETSTATUS) as the BIOS printer status.
#pragma once

namespace platform {

// lpStatus: the byte of the parallel port's status register as the lp and
// usblp drivers report it. hasBusyBit is false for a USB printer, whose
// status carries no busy line (the bit reads as busy there).
int MapLpStatus(int lpStatus, bool hasBusyBit);

}  // namespace platform
