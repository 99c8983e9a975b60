#include "platform/printer/printer_report.h"

#include <unistd.h>

#include <array>
#include <csignal>
#include <cstring>

#include "printing/host/write_all.h"

namespace platform {

namespace {

// The length is set only once the text is in place, so a handler that
// runs in between writes nothing rather than half a text.
template <std::size_t Size>
struct SignalSafeText {
  std::array<char, Size> text;
  volatile std::sig_atomic_t length = 0;

  void Set(std::string value) {
    if (value.size() > text.size()) value = value.substr(0, text.size() - 4) + "...\n";
    length = 0;
    std::memcpy(text.data(), value.data(), value.size());
    length = static_cast<std::sig_atomic_t>(value.size());
  }
  std::string_view View() const { return {text.data(), static_cast<std::size_t>(length)}; }
  void WriteNow() const {
    printing::WriteAll(STDERR_FILENO, text.data(), static_cast<std::size_t>(length));
  }
};

SignalSafeText<8192> report;
SignalSafeText<1024> interruptLine;

}  // namespace

std::string_view PrinterCommandReport() { return report.View(); }

void SetPrinterCommandReport(const std::string& text) { report.Set(text); }

void ClearPrinterCommandReport() { report.length = 0; }

void SetPrinterInterruptLine(const std::string& text) { interruptLine.Set(text); }

std::string_view PrinterInterruptLine() { return interruptLine.View(); }

void WritePrinterCommandReportNow() {
  interruptLine.WriteNow();
  report.WriteNow();
}

}  // namespace platform
