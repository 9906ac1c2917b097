/*
 * Keeps a grid of character cells in memory and draws text, captions, boxes and highlights into
 * it. A Painter holds no cells: it adds its origin to the caller's coordinates, cuts the result to
 * its clip rectangle and writes into the Screen it points to, which must outlive it. Clip edges
 * are absolute, with bottom and right exclusive. Order matters, because writing a character
 * replaces the whole cell, so marks and highlights have to follow the text they belong to.
 */
#include "vmconf/ui/screen.h"

#include <algorithm>

#include "common/cp437.h"

namespace vmconf::ui {

void Screen::Clear(std::uint8_t attr) {
  for (auto& r : rows_) r.fill(Cell{' ', attr});
}

void Screen::Put(int row, int col, std::uint8_t ch, std::uint8_t attr) {
  if (row < 0 || row >= kScreenRows || col < 0 || col >= kScreenCols) return;
  // The new Cell also resets the marks of the old one.
  rows_[row][col] = Cell{ch, attr};
}

// A part outside the grid is cut off, not moved: row -2 with height 5 fills rows 0 to 2.
void Screen::Fill(int row, int col, int height, int width, std::uint8_t ch, std::uint8_t attr) {
  for (int r = std::max(row, 0); r < std::min(row + height, kScreenRows); ++r)
    for (int c = std::max(col, 0); c < std::min(col + width, kScreenCols); ++c)
      rows_[r][c] = Cell{ch, attr};
}

void Screen::SetAttr(int row, int col, std::uint8_t attr) {
  if (row < 0 || row >= kScreenRows || col < 0 || col >= kScreenCols) return;
  rows_[row][col].attr = attr;
}

void Screen::AddMarks(int row, int col, std::uint8_t marks) {
  if (row < 0 || row >= kScreenRows || col < 0 || col >= kScreenCols) return;
  // Marks accumulate, so an underlined hot letter stays underlined when focus marks are added.
  rows_[row][col].marks |= marks;
}

// The row is not checked here; callers must pass 0 to kScreenRows - 1.
std::string Screen::RowText(int row) const {
  std::string s(kScreenCols, ' ');
  for (int c = 0; c < kScreenCols; ++c) s[c] = char(rows_[row][c].ch);
  return s;
}

Painter::Painter(Screen& screen, int origin_row, int origin_col, int clip_top, int clip_left,
                 int clip_bottom, int clip_right)
    : screen_(&screen),
      origin_row_(origin_row),
      origin_col_(origin_col),
      top_(std::max(clip_top, 0)),
      left_(std::max(clip_left, 0)),
      bottom_(std::min(clip_bottom, kScreenRows)),
      right_(std::min(clip_right, kScreenCols)) {}

// The new clip is the overlap of both areas, so a child never draws outside its parent. With
// origin row 2 and clip rows 2 to 10, Sub at row 3 with height 10 starts at row 5 and still ends
// at 10.
Painter Painter::Sub(int row, int col, int height, int width) const {
  int r = origin_row_ + row, c = origin_col_ + col;
  return Painter(*screen_, r, c, std::max(top_, r), std::max(left_, c),
                 std::min(bottom_, r + height), std::min(right_, c + width));
}

// Takes absolute screen coordinates, unlike Sub, and leaves the origin where it was.
Painter Painter::ClipTo(int top, int left, int bottom, int right) const {
  return Painter(*screen_, origin_row_, origin_col_, std::max(top_, top), std::max(left_, left),
                 std::min(bottom_, bottom), std::min(right_, right));
}

void Painter::Put(int row, int col, std::uint8_t ch, std::uint8_t attr) const {
  int r = origin_row_ + row, c = origin_col_ + col;
  if (r < top_ || r >= bottom_ || c < left_ || c >= right_) return;
  screen_->Put(r, c, ch, attr);
}

void Painter::Fill(int row, int col, int height, int width, std::uint8_t ch,
                   std::uint8_t attr) const {
  int r0 = std::max(origin_row_ + row, top_), r1 = std::min(origin_row_ + row + height, bottom_);
  int c0 = std::max(origin_col_ + col, left_), c1 = std::min(origin_col_ + col + width, right_);
  if (r0 >= r1 || c0 >= c1) return;
  screen_->Fill(r0, c0, r1 - r0, c1 - c0, ch, attr);
}

void Painter::Text(int row, int col, std::string_view text, std::uint8_t attr,
                   int max_width) const {
  int n = std::min<int>(int(text.size()), max_width);
  // Characters left of the clip are dropped without shifting the rest; '&' has no special meaning
  // here.
  for (int i = 0; i < n; ++i) Put(row, col + i, std::uint8_t(text[i]), attr);
}

// Returns the columns used, counting clipped ones too. "&Datei" gives 5 with a hot D, "A&&B" gives
// 3, and a '&' at the very end is drawn as it is. Only the first marked letter gets hot_attr;
// later ones just lose their '&'.
int Painter::Caption(int row, int col, std::string_view caption, std::uint8_t attr,
                     std::uint8_t hot_attr, int max_width) const {
  int x = 0;
  bool hot_done = false;
  for (size_t i = 0; i < caption.size() && x < max_width; ++i) {
    std::uint8_t b = std::uint8_t(caption[i]);
    if (b == '&' && i + 1 < caption.size()) {
      ++i;
      b = std::uint8_t(caption[i]);
      if (b != '&' && !hot_done) {
        hot_done = true;
        Put(row, col + x, b, hot_attr);
        Mark(row, col + x++, 1, kMarkUnderline);
        continue;
      }
    }
    Put(row, col + x++, b, attr);
  }
  return x;
}

void Painter::Box(int row, int col, int height, int width, std::uint8_t attr,
                  bool double_line) const {
  // A smaller box would have its corners overwrite each other. The inside is never filled.
  if (height < 2 || width < 2) return;
  std::uint8_t h = double_line ? 0xCD : 0xC4, v = double_line ? 0xBA : 0xB3;
  std::uint8_t tl = double_line ? 0xC9 : 0xDA, tr = double_line ? 0xBB : 0xBF;
  std::uint8_t bl = double_line ? 0xC8 : 0xC0, br = double_line ? 0xBC : 0xD9;
  for (int c = 1; c < width - 1; ++c) {
    Put(row, col + c, h, attr);
    Put(row + height - 1, col + c, h, attr);
  }
  for (int r = 1; r < height - 1; ++r) {
    Put(row + r, col, v, attr);
    Put(row + r, col + width - 1, v, attr);
  }
  Put(row, col, tl, attr);
  Put(row, col + width - 1, tr, attr);
  Put(row + height - 1, col, bl, attr);
  Put(row + height - 1, col + width - 1, br, attr);
}

void Painter::Mark(int row, int col, int width, std::uint8_t marks) const {
  int r = origin_row_ + row;
  if (r < top_ || r >= bottom_) return;
  for (int c = std::max(origin_col_ + col, left_); c < std::min(origin_col_ + col + width, right_); ++c)
    screen_->AddMarks(r, c, marks);
}

void Painter::Highlight(int row, int col, int width, std::uint8_t attr) const {
  int r = origin_row_ + row;
  if (r < top_ || r >= bottom_) return;
  const int fore = AttrFore(attr), back = AttrBack(attr);
  // Without colours a light background shows as reverse video (see the
  // terminal backend); the focused part takes the other one.
  const std::uint8_t marks = back >= kLightGray ? kMarkFocus : kMarkFocus | kMarkReverse;
  for (int c = std::max(origin_col_ + col, left_); c < std::min(origin_col_ + col + width, right_); ++c) {
    // A cell in another colour than the text (the hot letter) keeps it.
    const int cell_fore = AttrFore(screen_->At(r, c).attr);
    // Black text on light grey becomes light grey on black, while a white hot letter stays white
    // on black. A second call with the same attr changes nothing more.
    screen_->SetAttr(r, c, MakeAttr(cell_fore == fore ? back : cell_fore, fore));
    screen_->AddMarks(r, c, marks);
  }
}

void Painter::SetCursor(int row, int col) const {
  int r = origin_row_ + row, c = origin_col_ + col;
  // A position outside the clip leaves the previous cursor as it was, rather than hiding it.
  if (r < top_ || r >= bottom_ || c < left_ || c >= right_) return;
  screen_->cursor_row = r;
  screen_->cursor_col = c;
  screen_->cursor_visible = true;
}

// Follows the '&' rules of Painter::Caption, so the length equals the columns drawn there without
// a width limit.
std::string CaptionText(std::string_view caption) {
  std::string s;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) ++i;
    s += caption[i];
  }
  return s;
}

std::uint8_t CaptionHotKey(std::string_view caption) {
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] != '&') return std::uint8_t(vm::UpperAsciiAndUmlauts(caption[i + 1]));
    // Skips the second '&' of a pair; otherwise "&&x" would yield X as its hot key instead of 0.
    ++i;
  }
  return 0;
}

}  // namespace vmconf::ui
