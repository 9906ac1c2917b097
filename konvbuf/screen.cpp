#include "konvbuf/screen.h"

#include "common/cp437.h"
#include "common/text.h"

namespace konvbuf {

namespace {
constexpr int kRows = 25;
}

Screen::Screen(std::FILE* out, bool live) : out_(out), live_(live), rows_(kRows) {}

void Screen::Clear() {
  rows_.assign(kRows, std::string());
  row_ = column_ = 0;
  if (live_) {
    std::fputs("\x1b[H\x1b[2J", out_);
    std::fflush(out_);
  }
}

void Screen::MoveTo(int row, int column) {
  row_ = row - 1;
  column_ = column - 1;
}

void Screen::Write(std::string_view text, bool urgent) {
  for (char c : text) {
    if (c == '\n') {
      ++row_;
      column_ = 0;
      continue;
    }
    // On the terminal a long message goes on in the next row, as on the
    // text screen; printed as lines it stays one line.
    if (live_ && column_ >= 80) {
      ++row_;
      column_ = 0;
    }
    if (row_ >= static_cast<int>(rows_.size())) rows_.resize(static_cast<std::size_t>(row_) + 1);
    std::string& r = rows_[static_cast<std::size_t>(row_)];
    if (static_cast<int>(r.size()) <= column_) r.resize(static_cast<std::size_t>(column_) + 1, ' ');
    r[static_cast<std::size_t>(column_)] = c;
    ++column_;
  }
  dirty_ = true;
  if (!live_) return;
  const auto now = std::chrono::steady_clock::now();
  if (urgent || now - last_draw_ >= std::chrono::milliseconds(50)) {
    Draw();
    last_draw_ = now;
  }
}

void Screen::Draw() {
  if (!dirty_) return;
  // Each row is addressed on its own, so the terminal never scrolls.
  std::string frame;
  for (std::size_t i = 0; i < rows_.size() && i < 25; ++i) {
    if (rows_[i].empty() && static_cast<int>(i) > row_) continue;
    frame += "\x1b[" + std::to_string(i + 1) + ";1H";
    frame += vm::ToConsoleShown(rows_[i]);
    frame += "\x1b[K";
  }
  frame += "\x1b[" + std::to_string(row_ + 1) + ";" + std::to_string(column_ + 1) + "H";
  std::fwrite(frame.data(), 1, frame.size(), out_);
  std::fflush(out_);
  dirty_ = false;
}

void Screen::Finish() {
  if (live_) {
    dirty_ = true;
    Draw();
    return;
  }
  // Every byte of a row is shown, none sent as a control; the line ends
  // are the screen's own.
  std::string text;
  const std::string rows = Text();
  std::size_t start = 0;
  for (std::size_t lf = rows.find('\n'); lf != std::string::npos; lf = rows.find('\n', start)) {
    text += vm::ToConsoleShown(std::string_view(rows).substr(start, lf - start)) + "\n";
    start = lf + 1;
  }
  std::fwrite(text.data(), 1, text.size(), out_);
  std::fflush(out_);
}

std::string Screen::Row(int row) const {
  if (row < 1 || row > static_cast<int>(rows_.size())) return {};
  return vm::TrimRight(rows_[static_cast<std::size_t>(row - 1)]);
}

std::string Screen::Text() const {
  std::size_t last = 0;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (!vm::TrimRight(rows_[i]).empty()) last = i + 1;
  }
  // The cursor row counts too: a message ends with an empty line.
  last = std::max(last, std::min(rows_.size(), static_cast<std::size_t>(row_)));
  std::string text;
  for (std::size_t i = 0; i < last; ++i) text += vm::TrimRight(rows_[i]) + "\n";
  return text;
}

}  // namespace konvbuf
