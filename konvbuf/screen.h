#pragma once
// The converter's text screen: 80 columns, rows counted from 1. The screen
// is kept as rows of code page 437 text. On a terminal every change is also
// drawn at once (cursor addressing, the counter at most every 50 ms, so a
// buffer of many thousand messages does not wait for the terminal);
// otherwise (output to a file or a pipe) the final screen is printed as
// lines when the program ends.
//
// Errors and warnings are reports: they take their rows of the screen as
// well, but go to the error stream at once (so that "2>>log" catches them),
// never to the screen's own stream.

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace konvbuf {

class Screen {
 public:
  // out: where the screen goes; err: where reports go; live: draw on a
  // terminal as it changes.
  Screen(std::FILE* out, std::FILE* err, bool live);

  void Clear();
  // Moves the cursor (row 1-25, column 1-80).
  void MoveTo(int row, int column);
  // Writes code page 437 text at the cursor; "\n" goes to the start of the
  // next row. `urgent` false allows a terminal update to be skipped when the
  // last one is less than 50 ms ago (the final state is drawn by Finish).
  void Write(std::string_view text, bool urgent = true);
  // Writes an error or a warning (code page 437, "\n" ends a line) at the
  // cursor, as Write does, and prints it on the error stream at once.
  void Report(std::string_view text);
  // Draws the final state (terminal) or prints the rows (otherwise); the
  // rows of reports are left out, they were printed already.
  void Finish();

  // The text of row (1-based), without trailing blanks.
  std::string Row(int row) const;
  // All rows up to the last non-empty one, each followed by "\n": what a
  // terminal shows, reports included.
  std::string Text() const;
  // Everything given to Report, in order.
  const std::string& Reports() const { return reports_; }

 private:
  void Put(std::string_view text, bool report);
  void Draw();
  // The rows that go to the screen's own stream when it is no terminal.
  std::string ScreenText() const;

  std::FILE* out_;
  std::FILE* err_;
  bool live_;
  std::vector<std::string> rows_;
  std::vector<bool> reported_;  // per row: it holds a report
  int row_ = 0;
  int column_ = 0;
  bool dirty_ = false;
  std::string reports_;
  std::chrono::steady_clock::time_point last_draw_{};
};

}  // namespace konvbuf
