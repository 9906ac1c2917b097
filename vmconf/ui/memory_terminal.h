#pragma once
// The terminal in memory, for tests (and for runs without a terminal): a
// screen that keeps what was flushed, and a script of keys, clicks, clock
// steps and callbacks that the event pump reads one by one.
//
//   ui::HeadlessTerminal term;                 // screen + script + clock
//   ui::Application app(term.screen, term.input, term.clock);
//   MyForm form;  form.Show();
//   term.input.Type("Grüße").Press(ui::kKeyTab).Alt('s');
//   term.input.Advance(100);                   // virtual clock, in ms
//   term.input.Then([&] { EXPECT_TRUE(form.Visible()); });
//   app.Run();                                 // until the script is used up
//   EXPECT_EQ(term.screen.RowUtf8(3).substr(0, 10), "╔═ Hallo ═");
//
// When the script runs out inside a modal loop, the application ends (every
// loop returns), so a test never hangs; ScriptInput::RanOutInModal() tells.

#include <deque>
#include <functional>
#include <string>
#include <variant>

#include "vmconf/ui/screen.h"
#include "vmconf/ui/terminal.h"

namespace vmconf::ui {

class MemoryScreen : public ScreenSink {
 public:
  void WriteRow(int row, const ScreenRow& cells) override;
  void SetCursor(int row, int col, bool visible) override;
  void Flush() override { ++flushes_; }
  void Beep() override { ++beeps_; }
  std::pair<int, int> Size() const override { return {rows_shown_, cols_shown_}; }
  void SetQuestionWaits(bool waits) override { question_waits_ = waits; }
  // The terminal's size as the program sees it (a test shrinks it).
  void SetSize(int rows, int cols) { rows_shown_ = rows, cols_shown_ = cols; }
  bool question_waits() const { return question_waits_; }

  // Row as code page 437 bytes (80 of them) and as UTF-8.
  std::string Row(int row) const;
  std::string RowUtf8(int row) const;
  // All rows, '\n' after each, UTF-8: for failure messages.
  std::string Dump() const;
  const Cell& At(int row, int col) const { return rows_[row][col]; }
  // Where the cursor is; whether it shows.
  int cursor_row() const { return cursor_row_; }
  int cursor_col() const { return cursor_col_; }
  bool cursor_visible() const { return cursor_visible_; }
  int beeps() const { return beeps_; }
  int flushes() const { return flushes_; }
  // Rows written since the last call (redraw accounting).
  int TakeRowsWritten() {
    int n = rows_written_;
    rows_written_ = 0;
    return n;
  }
  // The first row whose text contains `needle` (UTF-8), or -1.
  int FindRow(const std::string& needle_utf8) const;

 private:
  std::array<ScreenRow, kScreenRows> rows_{};
  int cursor_row_ = 0, cursor_col_ = 0;
  bool cursor_visible_ = false;
  int beeps_ = 0, flushes_ = 0, rows_written_ = 0;
  int rows_shown_ = kScreenRows, cols_shown_ = kScreenCols;
  bool question_waits_ = false;
};

class ScriptInput : public InputSource {
 public:
  explicit ScriptInput(VirtualClock* clock = nullptr) : clock_(clock) {}

  ScriptInput& Press(int key, int shift = 0);
  // Each UTF-8 character as its code page 437 key; one without a byte is a
  // refused character (the application beeps).
  ScriptInput& Type(std::string_view utf8);
  // Code page 437 bytes as keys.
  ScriptInput& TypeBytes(std::string_view cp437);
  ScriptInput& Alt(char letter) { return Press(static_cast<unsigned char>(letter), kAltMask); }
  ScriptInput& Click(int row, int col);
  ScriptInput& DoubleClick(int row, int col) { return Click(row, col).Click(row, col); }
  ScriptInput& Wheel(int row, int col, int delta);
  ScriptInput& Event(const InputEvent& e);
  // Moves the virtual clock on (the pump then fires the timers due).
  ScriptInput& Advance(int ms);
  // Runs fn when the pump reaches this point of the script.
  ScriptInput& Then(std::function<void()> fn);

  std::optional<InputEvent> Next(std::chrono::milliseconds timeout) override;
  bool Exhausted() const override { return steps_.empty(); }
  size_t Remaining() const { return steps_.size(); }
  bool RanOutInModal() const { return ran_out_in_modal_; }
  void NoteRanOutInModal() { ran_out_in_modal_ = true; }

 private:
  struct AdvanceStep {
    int ms;
  };
  using Step = std::variant<InputEvent, AdvanceStep, std::function<void()>>;
  std::deque<Step> steps_;
  VirtualClock* clock_;
  bool ran_out_in_modal_ = false;
};

// Screen, script and virtual clock together.
struct HeadlessTerminal {
  VirtualClock clock;
  MemoryScreen screen;
  ScriptInput input{&clock};
};

// Input that never comes: the pump sleeps until the next timer (runs without
// a terminal, such as the unattended statistics).
class NoInput : public InputSource {
 public:
  std::optional<InputEvent> Next(std::chrono::milliseconds timeout) override;
};

}  // namespace vmconf::ui
