// The kernel's printer status bits as the BIOS status the program reads.
#include <gtest/gtest.h>
#include <linux/lp.h>

#include "printing/host/printer_target.h"

namespace printing {
namespace {

TEST(PrinterStatusBits, MapToTheBiosStatus) {
  constexpr int Fine = LP_PBUSY | LP_PSELECD | LP_PERRORP;  // not busy, selected, no error
  struct Case {
    const char* what;
    int bits;
    bool hasBusyBit;
    int status;
  };
  const Case cases[] = {
      {"ready", Fine, true, printer_status::Ready},
      {"ready, acknowledge line up", Fine | LP_PACK, true, printer_status::Ready},
      {"busy", Fine & ~LP_PBUSY, true, printer_status::Busy},
      {"paper out", Fine | LP_POUTPA, true, printer_status::OutOfPaper},
      {"paper out wins over off line", (Fine | LP_POUTPA) & ~LP_PSELECD, true,
       printer_status::OutOfPaper},
      {"off line", Fine & ~LP_PSELECD, true, printer_status::OffLine},
      {"off line wins over busy", LP_PERRORP, true, printer_status::OffLine},
      {"error line active", Fine & ~LP_PERRORP, true, printer_status::IoError},
      {"error wins over busy", LP_PSELECD, true, printer_status::IoError},
      {"nothing connected", 0, true, printer_status::OffLine},
      // A USB printer reports no busy line; the bit reads as 0 there.
      {"usb ready", LP_PSELECD | LP_PERRORP, false, printer_status::Ready},
      {"usb paper out", LP_PSELECD | LP_PERRORP | LP_POUTPA, false, printer_status::OutOfPaper},
      {"usb off line", LP_PERRORP, false, printer_status::OffLine},
      {"usb error", LP_PSELECD, false, printer_status::IoError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(MapLpStatus(c.bits, c.hasBusyBit), c.status);
  }
}

}  // namespace
}  // namespace printing
