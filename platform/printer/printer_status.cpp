#include "platform/printer/printer_status.h"

#include <linux/lp.h>

#include "platform/printer/printer.h"

namespace platform {

int MapLpStatus(int lpStatus, bool hasBusyBit) {
  // The order the lp driver itself checks them in: paper first, then
  // selection, then the error line; busy only when all else is well.
  if (lpStatus & LP_POUTPA) return printer_status::OutOfPaper;
  if (!(lpStatus & LP_PSELECD)) return printer_status::OffLine;
  if (!(lpStatus & LP_PERRORP)) return printer_status::IoError;  // the error line is active low
  if (hasBusyBit && !(lpStatus & LP_PBUSY)) return printer_status::Busy;  // the bit is inverted
  return printer_status::Ready;
}

}  // namespace platform
