#include "konvbuf/screen.h"

#include <algorithm>

#include "common/cp437.h"
#include "common/text.h"

namespace konvbuf {

namespace {
constexpr int kRows = 25;
}

Screen::Screen(std::FILE* out, std::FILE* err, bool live)
    : out_(out), err_(err), live_(live), rows_(kRows), reported_(kRows, false) {}

void Screen::Clear() {
  rows_.assign(kRows, std::string());
  reported_.assign(kRows, false);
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

void Screen::Put(std::string_view text, bool report) {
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
    if (row_ >= static_cast<int>(rows_.size())) {
      rows_.resize(static_cast<std::size_t>(row_) + 1);
      reported_.resize(rows_.size(), false);
    }
    std::string& r = rows_[static_cast<std::size_t>(row_)];
    if (static_cast<int>(r.size()) <= column_) r.resize(static_cast<std::size_t>(column_) + 1, ' ');
    r[static_cast<std::size_t>(column_)] = c;
    if (report) reported_[static_cast<std::size_t>(row_)] = true;
    ++column_;
  }
}

void Screen::Write(std::string_view text, bool urgent) {
  Put(text, false);
  dirty_ = true;
  if (!live_) return;
  const auto now = std::chrono::steady_clock::now();
  if (urgent || now - last_draw_ >= std::chrono::milliseconds(50)) {
    Draw();
    last_draw_ = now;
  }
}

void Screen::Report(std::string_view text) {
  if (text.empty()) return;
  if (live_) {
    // The report is printed where the cursor stands on the screen.
    Draw();
    const std::string at = "\x1b[" + std::to_string(row_ + 1) + ";" + std::to_string(column_ + 1) + "H";
    std::fputs(at.c_str(), out_);
    std::fflush(out_);
  }
  reports_ += text;
  // Every byte is shown, none sent as a control; the line ends are the
  // screen's own.
  std::string shown;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t lf = std::min(text.find('\n', start), text.size());
    shown += vm::ToConsoleShown(text.substr(start, lf - start));
    if (lf < text.size()) shown += '\n';
    start = lf + 1;
  }
  std::fwrite(shown.data(), 1, shown.size(), err_);
  std::fflush(err_);
  Put(text, true);
}

void Screen::Draw() {
  if (!dirty_) return;
  // Each row is addressed on its own, so the terminal never scrolls. The
  // rows of reports are the error stream's: left as they are.
  std::string frame;
  for (std::size_t i = 0; i < rows_.size() && i < 25; ++i) {
    if (reported_[i]) continue;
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
  const std::string rows = ScreenText();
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

std::string Screen::ScreenText() const {
  std::size_t last = 0;
  std::size_t first_report = rows_.size();
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (reported_[i]) {
      first_report = std::min(first_report, i);
    } else if (!vm::TrimRight(rows_[i]).empty()) {
      last = i + 1;
    }
  }
  // The empty rows up to the cursor, or up to the first report, count too.
  last = std::max(last, std::min({rows_.size(), static_cast<std::size_t>(row_), first_report}));
  std::string text;
  for (std::size_t i = 0; i < last; ++i) {
    if (!reported_[i]) text += vm::TrimRight(rows_[i]) + "\n";
  }
  return text;
}

}  // namespace konvbuf
