// The headless backend: scripted input, a virtual clock, a record of tones
// and a readable screen dump. A script that runs dry throws ScriptExhausted.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"
#include "platform/settings.h"
#include "platform/state.h"

namespace platform {

struct ScriptExhausted : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class HeadlessBackend : public Backend {
 public:
  HeadlessBackend();

  // Script. delayMs: virtual time between the previous event being read and
  // this one becoming available.
  void PushKey(KeyCode key, int delayMs = 0);  // as GetKey returns it
  void PushKeys(std::initializer_list<KeyCode> keys);
  // Plain characters, code page 437 bytes: 128..255 are typed national
  // characters, never the mouse or extended keys of the same codes.
  void PushText(std::string_view text);
  void PushBytes(std::string_view bytes, int delayMs = 0);  // raw terminal bytes, decoded
  void PushMouse(int x, int y, bool left, bool right, int delayMs = 0);
  void PushEvent(const InputEvent& ev, int delayMs = 0);
  std::size_t PendingInput() const { return script_.size(); }

  // What the backend shows (after the last frame).
  std::string Row(int y) const;  // 1-based, 80 code page 437 bytes
  std::string Dump() const;      // every row, glyphs as UTF-8, one line each
  std::uint8_t CharAt(int x, int y) const;
  std::uint8_t AttrAt(int x, int y) const;
  int CursorX() const { return cursorCol_ + 1; }
  int CursorY() const { return cursorRow_ + 1; }
  CursorShape Shape() const { return shape_; }
  const std::vector<ToneRecord>& Tones() const { return tones_; }
  std::size_t BytesWritten() const { return cellsWritten_; }  // cells sent since start
  void AdvanceClock(std::int64_t ms) { now_ += ms; }

  // Backend.
  void WriteCells(int row, int col, std::span<const Cell> cells) override;
  void PlaceCursor(int row, int col, CursorShape shape) override;
  void Flush() override {}
  std::optional<InputEvent> ReadInput(int timeoutMs) override;
  std::int64_t NowMs() override { return now_; }
  void Sleep(int ms) override { now_ += ms; }
  void Tone(int hz, int ms) override { tones_.push_back({hz, ms}); }

 private:
  struct Scripted {
    InputEvent ev;
    int delayMs;
  };
  std::deque<Scripted> script_;
  std::int64_t now_ = 0;
  std::int64_t readyAt_ = -1;  // when the head of the script becomes available
  std::vector<Cell> cells_;
  int cursorRow_ = 0, cursorCol_ = 0;
  CursorShape shape_ = CursorShape::Line;
  std::vector<ToneRecord> tones_;
  std::size_t cellsWritten_ = 0;
  std::int64_t drySince_ = -1;  // when a read last found the script empty
};

// Sets the platform up over a headless backend for one test and shuts it
// down at the end.
class HeadlessSession {
 public:
  explicit HeadlessSession(Settings settings = {});
  ~HeadlessSession();
  HeadlessSession(const HeadlessSession&) = delete;
  HeadlessSession& operator=(const HeadlessSession&) = delete;
  HeadlessBackend& backend() { return *backend_; }

 private:
  HeadlessBackend* backend_;
};

}  // namespace platform
