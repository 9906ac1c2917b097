#pragma once
// The two small interfaces behind which the terminal lives, the clock, and
// the key codes that handlers see.
//
// Key codes (the `key` of KeyDown/KeyUp, and of InputEvent):
//   - a character key: its code page 437 byte as typed ('a' and 'A' differ;
//     the shift state tells about Shift/Ctrl/Alt);
//   - Backspace 8, Tab 9, Enter 13, Esc 27, Del 127 (the PC's codes);
//   - other keys: the kKey... constants below (all >= 0x100).
// KeyPress sees only bytes (1-255): characters, Backspace 8, Enter 13,
// Esc 27 and Del 127; never Tab, never an Alt combination.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "vmconf/ui/screen.h"

namespace vmconf::ui {

enum Key : int {
  kKeyBack = 8,
  kKeyTab = 9,
  kKeyReturn = 13,
  kKeyEscape = 27,
  kKeySpace = 32,
  kKeyDelete = 127,
  kKeyF1 = 0x101, kKeyF2, kKeyF3, kKeyF4, kKeyF5, kKeyF6,
  kKeyF7, kKeyF8, kKeyF9, kKeyF10, kKeyF11, kKeyF12,
  kKeyUp = 0x120, kKeyDown, kKeyLeft, kKeyRight,
  kKeyHome, kKeyEnd, kKeyPageUp, kKeyPageDown, kKeyInsert,
};

// Shift state bits, as the PC's forms had them.
enum ShiftMask : int { kShiftMask = 1, kCtrlMask = 2, kAltMask = 4 };

struct InputEvent {
  enum class Kind {
    kKey,        // key, shift
    kMouseDown,  // row, col (screen cells, from 0); left button
    kWheelUp,    // row, col
    kWheelDown,  // row, col
    kResize,     // the terminal changed its size: redraw everything
    kRefused,    // a typed character without a code page 437 byte: beep
  };
  Kind kind = Kind::kKey;
  int key = 0;
  int shift = 0;
  int row = 0;
  int col = 0;

  static InputEvent KeyOf(int key, int shift = 0) { return {Kind::kKey, key, shift, 0, 0}; }
  static InputEvent Mouse(int row, int col) { return {Kind::kMouseDown, 0, 0, row, col}; }
  bool operator==(const InputEvent&) const = default;
};

// Where the screen goes.
class ScreenSink {
 public:
  virtual ~ScreenSink() = default;
  // Replaces one row of the terminal's picture (takes effect at Flush).
  virtual void WriteRow(int row, const ScreenRow& cells) = 0;
  virtual void SetCursor(int row, int col, bool visible) = 0;
  // Makes all written rows and the cursor visible.
  virtual void Flush() = 0;
  virtual void Beep() = 0;
  // The terminal's size in cells (rows, cols).
  virtual std::pair<int, int> Size() const { return {kScreenRows, kScreenCols}; }
  // True while the terminal is smaller than the desktop: it shows a notice
  // instead of the windows.
  bool TooSmall() const {
    const auto [rows, cols] = Size();
    return rows < kScreenRows || cols < kScreenCols;
  }
  // A question (a dialog opened by Esc while the terminal was too small)
  // waits for its answer: the notice asks to enlarge the terminal instead of
  // offering Esc.
  virtual void SetQuestionWaits(bool waits) { (void)waits; }
};

// Where keys and clicks come from.
class InputSource {
 public:
  virtual ~InputSource() = default;
  // The next event, waiting at most `timeout` (0: do not wait; a negative
  // value: wait until there is one). nullopt when none came in time.
  virtual std::optional<InputEvent> Next(std::chrono::milliseconds timeout) = 0;
  // True when the input has ended for good (a test script used up): the
  // event loops then stop instead of waiting forever.
  virtual bool Exhausted() const { return false; }
};

// Milliseconds on a monotonic clock.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::chrono::milliseconds Now() const = 0;
};

class SteadyClock : public Clock {
 public:
  std::chrono::milliseconds Now() const override;
};

class VirtualClock : public Clock {
 public:
  std::chrono::milliseconds Now() const override { return now_; }
  void Advance(std::chrono::milliseconds d) { now_ += d; }

 private:
  std::chrono::milliseconds now_{1000};
};

}  // namespace vmconf::ui
