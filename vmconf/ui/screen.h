#pragma once
// The screen model: one 80 x 25 grid of cells, each a code page 437 byte and
// a PC attribute (foreground 0-15 in the low nibble, background 0-15 in the
// high nibble; no blink bit). Windows draw into the grid; only the terminal
// backend turns it into terminal output.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vmconf::ui {

constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;

// The PC's 16 text-mode colours.
enum Color : int {
  kBlack = 0, kBlue, kGreen, kCyan, kRed, kMagenta, kBrown, kLightGray,
  kDarkGray, kLightBlue, kLightGreen, kLightCyan, kLightRed, kLightMagenta,
  kYellow, kWhite,
};

inline std::uint8_t MakeAttr(int fore, int back) {
  return std::uint8_t(((back & 15) << 4) | (fore & 15));
}
inline int AttrFore(std::uint8_t a) { return a & 15; }
inline int AttrBack(std::uint8_t a) { return a >> 4; }

// Marks of a cell that the colours alone may not show (a terminal without
// colours, a hot-key colour close to the text colour); the backend turns
// them into underline and reverse video.
enum CellMark : std::uint8_t {
  // Underlined on every terminal: hot-key letters, the focused text field.
  kMarkUnderline = 1,
  // The focused part of a control, drawn in its colours swapped. Without
  // colours it shows in the other video than its surroundings: reverse with
  // kMarkReverse, normal without.
  kMarkFocus = 2,
  kMarkReverse = 4,
  // The focused text field. Underlined where the terminal can underline in
  // colour; the Linux console cannot, so there it shows in reverse video.
  kMarkField = 8,
};

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  std::uint8_t marks = 0;  // CellMark bits
  bool operator==(const Cell&) const = default;
};

using ScreenRow = std::array<Cell, kScreenCols>;

class Screen {
 public:
  Screen() { Clear(0x07); }
  void Clear(std::uint8_t attr);
  // All writes are clipped to the grid.
  void Put(int row, int col, std::uint8_t ch, std::uint8_t attr);
  void Fill(int row, int col, int height, int width, std::uint8_t ch, std::uint8_t attr);
  // Changes only the attribute (shadows).
  void SetAttr(int row, int col, std::uint8_t attr);
  // Adds CellMark bits to a cell that is already drawn.
  void AddMarks(int row, int col, std::uint8_t marks);
  const Cell& At(int row, int col) const { return rows_[row][col]; }
  const ScreenRow& Row(int row) const { return rows_[row]; }
  // The row's bytes (80 code page 437 bytes, trailing blanks kept).
  std::string RowText(int row) const;

  // Where the terminal cursor stands after the next flush.
  int cursor_row = 0;
  int cursor_col = 0;
  bool cursor_visible = false;

 private:
  std::array<ScreenRow, kScreenRows> rows_;
};

// Draws into a rectangle of the screen: coordinates are relative to its
// origin; everything outside its clip rectangle (absolute) is dropped.
class Painter {
 public:
  Painter(Screen& screen, int origin_row, int origin_col, int clip_top, int clip_left,
          int clip_bottom, int clip_right);
  // A painter for a child rectangle (relative to this one), clipped to both.
  Painter Sub(int row, int col, int height, int width) const;
  // The same painter with its clip narrowed to an absolute rectangle
  // (bottom and right exclusive).
  Painter ClipTo(int top, int left, int bottom, int right) const;

  void Put(int row, int col, std::uint8_t ch, std::uint8_t attr) const;
  void Fill(int row, int col, int height, int width, std::uint8_t ch, std::uint8_t attr) const;
  // Bytes drawn as they are (every byte has a glyph); at most max_width cells.
  void Text(int row, int col, std::string_view text, std::uint8_t attr, int max_width) const;
  // A caption with its "&" hot-key marker: the marked letter in hot_attr
  // and underlined, "&&" as one "&". Returns the number of cells drawn.
  int Caption(int row, int col, std::string_view caption, std::uint8_t attr,
              std::uint8_t hot_attr, int max_width) const;
  void Box(int row, int col, int height, int width, std::uint8_t attr, bool double_line) const;
  // Adds CellMark bits to `width` cells of a row.
  void Mark(int row, int col, int width, std::uint8_t marks) const;
  // Shows `width` cells of a row, drawn in `attr`, as the focused part of a
  // control: in attr's colours swapped (a hot letter keeps its colour, on
  // the new background), with kMarkFocus.
  void Highlight(int row, int col, int width, std::uint8_t attr) const;
  void SetCursor(int row, int col) const;
  int origin_row() const { return origin_row_; }
  int origin_col() const { return origin_col_; }

 private:
  Screen* screen_;
  int origin_row_, origin_col_;
  int top_, left_, bottom_, right_;  // clip, absolute, bottom/right exclusive
};

// The caption's text without its "&" markers, and its hot-key byte (0: none).
std::string CaptionText(std::string_view caption);
std::uint8_t CaptionHotKey(std::string_view caption);
// Hot keys and list sorting fold case with vm::UpperAsciiAndUmlauts
// (common/cp437.h): ASCII letters and the German umlauts of code page 437.

}  // namespace vmconf::ui
