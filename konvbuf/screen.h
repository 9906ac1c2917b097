#pragma once
// The converter's text screen: 80 columns, rows counted from 1. The screen
// is kept as rows of code page 437 text. On a terminal every change is also
// drawn at once (cursor addressing, the counter at most every 50 ms, so a
// buffer of many thousand messages does not wait for the terminal);
// otherwise (output to a file or a pipe) the final screen is printed as
// lines when the program ends.

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace konvbuf {

class Screen {
 public:
  // out: where the screen goes; live: draw on a terminal as it changes.
  Screen(std::FILE* out, bool live);

  void Clear();
  // Moves the cursor (row 1-25, column 1-80).
  void MoveTo(int row, int column);
  // Writes code page 437 text at the cursor; "\n" goes to the start of the
  // next row. `urgent` false allows a terminal update to be skipped when the
  // last one is less than 50 ms ago (the final state is drawn by Finish).
  void Write(std::string_view text, bool urgent = true);
  // Draws the final state (terminal) or prints the rows (otherwise).
  void Finish();

  // The text of row (1-based), without trailing blanks.
  std::string Row(int row) const;
  // All rows up to the last non-empty one, each followed by "\n".
  std::string Text() const;

 private:
  void Draw();

  std::FILE* out_;
  bool live_;
  std::vector<std::string> rows_;
  int row_ = 0;
  int column_ = 0;
  bool dirty_ = false;
  std::chrono::steady_clock::time_point last_draw_{};
};

}  // namespace konvbuf
