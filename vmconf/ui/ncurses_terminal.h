#pragma once
// The real terminal, over ncursesw. This header does not include curses;
// ncurses_terminal.cpp is the only file of the project that does.
//
// Output: the 80 x 25 desktop centred in the terminal; every code page 437
// byte as its Unicode glyph; the PC's 16 colours (on terminals with 8
// colours, bright foregrounds become bold and bright backgrounds normal;
// without colours, light backgrounds become reverse video); the cell marks
// as underline (bold too without colours; the focused text field in reverse
// video where the terminal cannot underline in colour, as the Linux
// console) and, without colours, the focus as the opposite video; the alternate screen, so the user's shell screen
// is back at the end; a short notice (both sizes, how to get on, that Esc
// ends; broken between words at the terminal's width) while the terminal is
// smaller than 80 x 25.
// Input: raw bytes through KeyDecoder (xterm/VT forms, terminfo strings,
// Alt as ESC prefix, UTF-8 to code page 437), xterm mouse reports (SGR).

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "vmconf/ui/key_decoder.h"
#include "vmconf/ui/terminal.h"

namespace vmconf::ui {

// The lines of the notice that a terminal of rows x cols shows while it is
// too small (UTF-8): the terminal's size and the size needed, what to do;
// broken between words so that no line is wider than cols (a single word
// wider than that stays whole).
std::vector<std::string> TooSmallNotice(int rows, int cols, bool question_waits);

class NcursesTerminal : public ScreenSink, public InputSource {
 public:
  // Starts curses on the controlling terminal (stdin/stdout). nullptr with
  // a German message in *error when there is no usable terminal.
  static std::unique_ptr<NcursesTerminal> Open(std::string* error);
  // Starts curses on the given streams with the given terminal type (tests).
  static std::unique_ptr<NcursesTerminal> OpenOn(const char* term_type, std::FILE* out,
                                                 std::FILE* in, std::string* error);
  ~NcursesTerminal() override;

  void WriteRow(int row, const ScreenRow& cells) override;
  void SetCursor(int row, int col, bool visible) override;
  void Flush() override;
  void Beep() override;
  std::pair<int, int> Size() const override;
  void SetQuestionWaits(bool waits) override { question_waits_ = waits; }
  std::optional<InputEvent> Next(std::chrono::milliseconds timeout) override;

 private:
  NcursesTerminal() = default;
  bool Start(const char* term_type, std::FILE* out, std::FILE* in, std::string* error);
  void SetupColors();
  short PairOf(std::uint8_t attr, bool* bold) const;
  void DrawRow(int row);
  void DrawNotice();
  // Where the desktop's top left cell lies in a terminal of that size.
  void PlaceDesktop(int rows, int cols);

  void* screen_ = nullptr;  // SCREEN*
  std::FILE* out_ = nullptr;
  KeyDecoder decoder_;
  ScreenRow rows_[kScreenRows];
  bool row_dirty_[kScreenRows] = {};
  int cursor_row_ = 0, cursor_col_ = 0;
  bool cursor_visible_ = false;
  int colors_ = 8;        // 16 or 8 usable colours, 0: none
  bool underline_in_colour_ = true;  // false: terminfo's ncv forbids it
  int pair_scheme_ = 0;   // 0: 1 + fg + 16 * bg; 1: fg&7 + 8 * (bg&7)
  bool too_small_ = false;
  bool question_waits_ = false;
  int last_rows_ = 0, last_cols_ = 0;
  int top_ = 0, left_ = 0;  // the desktop's offset in the terminal
};

}  // namespace vmconf::ui
