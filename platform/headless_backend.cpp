/*
 * Plays back a script of input events against a virtual clock and keeps the screen as an array of
 * cells, so a program can run without a terminal. The Push methods end in PushEvent, which queues
 * an event with its delay; ReadInput hands events out and moves the clock forward instead of
 * waiting. WriteCells fills the cells that CharAt, AttrAt, Row and Dump read back. HeadlessSession
 * installs such a backend and shuts the platform down when destroyed.
 */
#include "platform/headless_backend.h"

#include <filesystem>

#include "platform/cp437.h"
#include "platform/screen/screen.h"
#include "platform/utf8.h"

namespace platform {

namespace {

// Virtual time a program may spend polling with nothing left in the script
// before it counts as waiting for a key the script does not have.
constexpr std::int64_t DryLimitMs = 10 * 60 * 1000;

}  // namespace

HeadlessBackend::HeadlessBackend() : cells_(static_cast<std::size_t>(MaxScreenRows * ScreenCols)) {}

void HeadlessBackend::PushEvent(const InputEvent& ev, int delayMs) {
  // The first event of an empty script waits from now.
  if (script_.empty()) readyAt_ = now_ + delayMs;
  // New input ends the dry spell, so ReadInput measures the next one from its own start.
  drySince_ = -1;
  script_.push_back({ev, delayMs});
}

void HeadlessBackend::PushKey(KeyCode key, int delayMs) {
  if (key >= keys::MouseUp && key <= keys::MouseLeftButton)
    throw std::invalid_argument("PushKey: mouse codes are pushed with PushMouse");
  InputEvent ev;
  ev.kind = InputEvent::Kind::Key;
  // Plain characters keep their code. Extended keys are offset by 128, so 200 gives scan code 72,
  // but 134..142 are offset by 6: 139 gives 133, where subtracting 128 would give 11.
  if (key < 128) {
    ev.key = DosKey{false, key};
  } else if (key >= 134 && key <= 142) {
    ev.key = DosKey{true, static_cast<std::uint8_t>(key - 6)};  // scan codes 128..136
  } else {
    ev.key = DosKey{true, static_cast<std::uint8_t>(key - 128)};
  }
  PushEvent(ev, delayMs);
}

void HeadlessBackend::PushKeys(std::initializer_list<KeyCode> keys) {
  for (const KeyCode k : keys) PushKey(k);
}

void HeadlessBackend::PushText(std::string_view text) {
  for (const char c : text) {
    InputEvent ev;
    ev.kind = InputEvent::Kind::Key;
    ev.key = DosKey{false, static_cast<std::uint8_t>(c)};
    PushEvent(ev);
  }
}

void HeadlessBackend::PushBytes(std::string_view bytes, int delayMs) {
  for (const char c : bytes) {
    InputEvent ev;
    ev.kind = InputEvent::Kind::Byte;
    ev.byte = static_cast<std::uint8_t>(c);
    PushEvent(ev, delayMs);
    delayMs = 0;  // the bytes of one sequence arrive together
  }
}

void HeadlessBackend::PushMouse(int x, int y, bool left, bool right, int delayMs) {
  InputEvent ev;
  ev.kind = InputEvent::Kind::Mouse;
  ev.mouseX = x;
  ev.mouseY = y;
  ev.leftDown = left;
  ev.rightDown = right;
  PushEvent(ev, delayMs);
}

std::string HeadlessBackend::Row(int y) const {
  std::string row;
  for (int x = 1; x <= ScreenCols; ++x) row += static_cast<char>(CharAt(x, y));
  return row;
}

std::string HeadlessBackend::Dump() const {
  std::string out;
  for (int y = 1; y <= MaxScreenRows; ++y) {
    for (int x = 1; x <= ScreenCols; ++x) AppendUtf8(out, Cp437ToUnicode(CharAt(x, y)));
    out += '\n';
  }
  return out;
}

// Coordinates are 1-based and a position off the screen reads as 0. With 80 columns, x = 1, y = 2
// is cell 80.
std::uint8_t HeadlessBackend::CharAt(int x, int y) const {
  if (x < 1 || x > ScreenCols || y < 1 || y > MaxScreenRows) return 0;
  return cells_[static_cast<std::size_t>((y - 1) * ScreenCols + (x - 1))].ch;
}

std::uint8_t HeadlessBackend::AttrAt(int x, int y) const {
  if (x < 1 || x > ScreenCols || y < 1 || y > MaxScreenRows) return 0;
  return cells_[static_cast<std::size_t>((y - 1) * ScreenCols + (x - 1))].attr;
}

void HeadlessBackend::WriteCells(int row, int col, std::span<const Cell> cells) {
  // Row and column are 0-based here, unlike in CharAt, and a run may not wrap into the next row.
  if (row < 0 || row >= MaxScreenRows || col < 0 ||
      col + static_cast<long>(cells.size()) > ScreenCols)
    throw std::logic_error("WriteCells: a run outside the screen");
  std::copy(cells.begin(), cells.end(), cells_.begin() + row * ScreenCols + col);
  cellsWritten_ += cells.size();
}

void HeadlessBackend::PlaceCursor(int row, int col, CursorShape shape) {
  cursorRow_ = row;
  cursorCol_ = col;
  shape_ = shape;
}

std::optional<InputEvent> HeadlessBackend::ReadInput(int timeoutMs) {
  if (script_.empty()) {
    if (drySince_ < 0) drySince_ = now_;
    // A negative timeout waits without limit, which could never end on an empty script, so it
    // throws at once; polling throws after ten virtual minutes.
    if (timeoutMs < 0 || now_ - drySince_ >= DryLimitMs)
      throw ScriptExhausted(
          "script ran dry: the program waits for input and none is left; "
          "the screen:\n" +
          Dump());
    now_ += timeoutMs;
    return std::nullopt;
  }
  if (readyAt_ > now_) {
    // With now_ at 100 and the event due at 150, a timeout of 20 moves the clock to 120 and
    // returns nothing; 50 or more, or a negative one, moves it to 150 and delivers.
    if (timeoutMs >= 0 && now_ + timeoutMs < readyAt_) {
      now_ += timeoutMs;
      return std::nullopt;
    }
    now_ = readyAt_;
  }
  const InputEvent ev = script_.front().ev;
  script_.pop_front();
  // The next event's delay counts from this read, not from when it was pushed.
  readyAt_ = script_.empty() ? -1 : now_ + script_.front().delayMs;
  return ev;
}

HeadlessSession::HeadlessSession(Settings settings) {
  if (settings.startDir.empty()) settings.startDir = std::filesystem::current_path().string();
  auto backend = std::make_unique<HeadlessBackend>();
  // The raw pointer is taken first, because the move leaves the unique_ptr empty.
  backend_ = backend.get();
  InitPlatform(settings, std::move(backend), true);
}

HeadlessSession::~HeadlessSession() { ShutdownPlatform(); }

}  // namespace platform
