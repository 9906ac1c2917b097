/*
 * Screen and input without a real terminal: MemoryScreen keeps the rows written to it and gives
 * them back as text, and ScriptInput plays a queue of steps. Its building calls only append to
 * steps_ and return the script for chaining; nothing takes effect until Next, which uses up one
 * step per call. NoInput has no events and just waits.
 */
#include "vmconf/ui/memory_terminal.h"

#include <thread>

#include "vmconf/ui/application.h"
#include "vmconf/ui/glyphs.h"

namespace vmconf::ui {

void MemoryScreen::WriteRow(int row, const ScreenRow& cells) {
  // Rows off the screen are ignored and don't count in rows_written_.
  if (row < 0 || row >= kScreenRows) return;
  rows_[row] = cells;
  ++rows_written_;
}

void MemoryScreen::SetCursor(int row, int col, bool visible) {
  cursor_row_ = row, cursor_col_ = col, cursor_visible_ = visible;
}

std::string MemoryScreen::Row(int row) const {
  std::string s(kScreenCols, ' ');
  for (int c = 0; c < kScreenCols; ++c) s[c] = char(rows_[row][c].ch);
  return s;
}

std::string MemoryScreen::RowUtf8(int row) const { return ToUtf8(Row(row)); }

std::string MemoryScreen::Dump() const {
  std::string s;
  for (int r = 0; r < kScreenRows; ++r) s += RowUtf8(r) + "\n";
  return s;
}

// Gives the topmost match; text that runs over a row's end isn't found.
int MemoryScreen::FindRow(const std::string& needle_utf8) const {
  for (int r = 0; r < kScreenRows; ++r)
    if (RowUtf8(r).find(needle_utf8) != std::string::npos) return r;
  return -1;
}

ScriptInput& ScriptInput::Press(int key, int shift) { return Event(InputEvent::KeyOf(key, shift)); }

ScriptInput& ScriptInput::Type(std::string_view utf8) {
  size_t i = 0;
  while (i < utf8.size()) {
    unsigned char b = utf8[i];
    size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : 4;
    bool lost = false;
    // Converted one character at a time, so that lost speaks for this one alone: "a€" gives the
    // key a, then a refused event.
    std::string one = FromUtf8(utf8.substr(i, len), &lost);
    if (lost || one.empty()) Event({InputEvent::Kind::kRefused});
    else if (one[0] == '\n' || one[0] == '\r') Press(kKeyReturn);
    else Press(static_cast<unsigned char>(one[0]));
    i += len;
  }
  return *this;
}

ScriptInput& ScriptInput::TypeBytes(std::string_view cp437) {
  for (unsigned char b : cp437) Press(b);
  return *this;
}

ScriptInput& ScriptInput::Click(int row, int col) { return Event(InputEvent::Mouse(row, col)); }

ScriptInput& ScriptInput::Wheel(int row, int col, int delta) {
  // Only the sign of delta matters, and 0 counts as down.
  return Event({delta < 0 ? InputEvent::Kind::kWheelUp : InputEvent::Kind::kWheelDown, 0, 0, row, col});
}

ScriptInput& ScriptInput::Event(const InputEvent& e) {
  steps_.push_back(e);
  return *this;
}

ScriptInput& ScriptInput::Advance(int ms) {
  steps_.push_back(AdvanceStep{ms});
  return *this;
}

ScriptInput& ScriptInput::Then(std::function<void()> fn) {
  steps_.push_back(std::move(fn));
  return *this;
}

std::optional<InputEvent> ScriptInput::Next(std::chrono::milliseconds) {
  if (steps_.empty()) return std::nullopt;
  // Taken off the queue before it runs, so a callback can append further steps.
  Step step = std::move(steps_.front());
  steps_.pop_front();
  if (auto* e = std::get_if<InputEvent>(&step)) return *e;
  if (auto* a = std::get_if<AdvanceStep>(&step)) {
    // The caller sees no event, just as after a timeout, but the clock has moved on.
    if (clock_) clock_->Advance(std::chrono::milliseconds(a->ms));
    return std::nullopt;
  }
  // A check of the test: it sees the screen as it is now.
  if (auto* app = Application::Current()) app->Refresh();
  std::get<std::function<void()>>(step)();
  return std::nullopt;
}

std::optional<InputEvent> NoInput::Next(std::chrono::milliseconds timeout) {
  // A negative timeout becomes one second, so the call still returns; zero doesn't sleep at all.
  auto t = timeout.count() < 0 ? std::chrono::milliseconds(1000) : timeout;
  if (t.count() > 0) std::this_thread::sleep_for(t);
  return std::nullopt;
}

}  // namespace vmconf::ui
