// The only file of the project that talks to curses.
#include "vmconf/ui/ncurses_terminal.h"

#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>
#include <cstring>
#include <cwchar>
#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

#include "common/cp437.h"
#include "common/signals.h"
#include "vmconf/ui/glyphs.h"

namespace vmconf::ui {

using namespace vm::literals;
namespace {

// PC colour number -> curses colour number (the PC's order is BGR, curses' RGB).
constexpr short kPcToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN, COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
// How long the rest of an escape sequence may take before a lone ESC counts.
constexpr int kSequencePauseMs = 50;
// Ctrl+Z as the raw terminal delivers it.
constexpr int kCtrlZ = 0x1A;

// The notice while the terminal is too small (UTF-8), after the sentence
// with both sizes; each paragraph is broken between words at the
// terminal's width.
const char* const kNotice[] = {
    "Bitte vergrößern. Esc beendet (schließt zuerst offene Dialoge).",
    "Sind Änderungen ungesichert, fragt es vorher nach: dann erst vergrößern.",
};
// While a question that Esc opened waits: only a larger terminal shows it.
const char* const kQuestionNotice[] = {
    "Eine Frage wartet auf Antwort (etwa, ob gespeichert werden soll).",
    "Bitte das Terminal vergrößern, um sie zu beantworten.",
    "Bis dahin bleibt alles, wie es ist.",
};

// Characters (not bytes) of a UTF-8 text.
std::size_t Utf8Length(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

struct TerminfoKey {
  const char* cap;
  int key;
  int shift;
};
constexpr TerminfoKey kTerminfoKeys[] = {
    {"kf1", kKeyF1, 0},     {"kf2", kKeyF2, 0},       {"kf3", kKeyF3, 0},
    {"kf4", kKeyF4, 0},     {"kf5", kKeyF5, 0},       {"kf6", kKeyF6, 0},
    {"kf7", kKeyF7, 0},     {"kf8", kKeyF8, 0},       {"kf9", kKeyF9, 0},
    {"kf10", kKeyF10, 0},   {"kf11", kKeyF11, 0},     {"kf12", kKeyF12, 0},
    {"khome", kKeyHome, 0}, {"kend", kKeyEnd, 0},     {"kich1", kKeyInsert, 0},
    {"kdch1", kKeyDelete, 0}, {"kpp", kKeyPageUp, 0}, {"knp", kKeyPageDown, 0},
    {"kcuu1", kKeyUp, 0},   {"kcud1", kKeyDown, 0},   {"kcub1", kKeyLeft, 0},
    {"kcuf1", kKeyRight, 0}, {"kcbt", kKeyTab, kShiftMask},
    {"kIC", kKeyInsert, kShiftMask}, {"kDC", kKeyDelete, kShiftMask},
};

SCREEN* Scr(void* p) { return static_cast<SCREEN*>(p); }

// What a signal that ends the program puts back, prepared while the
// terminal is taken, so that the handler only writes bytes and sets modes:
// mouse reports off, colours reset, the cursor shown, the alternate screen
// left, and the line modes the shell had.
struct SignalRestore {
  int out_fd = -1;
  int in_fd = -1;
  bool have_modes = false;
  struct termios modes;
  char bytes[256];
  std::size_t length = 0;
};
SignalRestore g_restore;

void AppendRestoreBytes(const char* text) {
  if (!text || text == reinterpret_cast<char*>(-1)) return;
  const std::size_t n = std::strlen(text);
  if (g_restore.length + n >= sizeof g_restore.bytes) return;
  std::memcpy(g_restore.bytes + g_restore.length, text, n);
  g_restore.length += n;
}

// Runs inside the signal handler: async-signal-safe calls only.
void RestoreTerminalOnSignal() {
  if (g_restore.out_fd >= 0 && g_restore.length > 0) {
    ssize_t ignored = ::write(g_restore.out_fd, g_restore.bytes, g_restore.length);
    (void)ignored;
  }
  if (g_restore.have_modes) ::tcsetattr(g_restore.in_fd, TCSANOW, &g_restore.modes);
}

// A stop (SIGTSTP: Ctrl+Z in a shell, kill -TSTP) gives the terminal back
// as a signal that ends the program does, then stops the process; the
// continue (SIGCONT) takes it again (alternate screen, mouse reports, the
// program's line modes) and asks the event loop for a redraw of everything.
// The bytes and modes are prepared while the terminal is taken.
struct SuspendTake {
  bool have_modes = false;
  struct termios modes;
  char bytes[128];
  std::size_t length = 0;
};
SuspendTake g_take;
std::atomic<bool> g_continued{false};

void OnContinue(int) {
  const int saved_errno = errno;
  if (g_restore.out_fd >= 0 && g_take.length > 0) {
    ssize_t ignored = ::write(g_restore.out_fd, g_take.bytes, g_take.length);
    (void)ignored;
  }
  if (g_take.have_modes) ::tcsetattr(g_restore.in_fd, TCSANOW, &g_take.modes);
  g_continued.store(true);
  errno = saved_errno;
}

void OnStop(int);

void InstallStopHandler() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnStop;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGTSTP, &action, nullptr);
}

// Runs inside the signal handler: async-signal-safe calls only.
void OnStop(int) {
  const int saved_errno = errno;
  RestoreTerminalOnSignal();
  // Stopped the default way, right here; the continue comes back to this
  // point (after OnContinue has run) and the handler is put back. Where the
  // system drops the stop (a process group that no shell controls), the
  // terminal is taken again at once.
  ::signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  ::pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
  ::raise(SIGTSTP);
  InstallStopHandler();
  OnContinue(SIGCONT);
  errno = saved_errno;
}

// Takes over SIGTSTP and SIGCONT (before curses starts, so that curses,
// which knows nothing of the mouse reports, leaves them to us). A stop
// that the shell ignores (no job control) stays ignored.
void InstallSuspendHandlers() {
  struct sigaction old;
  if (::sigaction(SIGTSTP, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) InstallStopHandler();
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnContinue;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGCONT, &action, nullptr);
}

// True while a stop is ours to give (the shell has job control): then
// Ctrl+Z, which the raw terminal delivers as a key, stops the program as
// the shell's Ctrl+Z stops a program in cooked mode.
bool StopsOnCtrlZ() {
  struct sigaction old;
  return ::sigaction(SIGTSTP, nullptr, &old) == 0 && old.sa_handler == OnStop;
}

void RemoveSuspendHandlers() {
  struct sigaction old;
  if (::sigaction(SIGTSTP, nullptr, &old) == 0 && old.sa_handler == OnStop) ::signal(SIGTSTP, SIG_DFL);
  ::signal(SIGCONT, SIG_DFL);
}

void AppendTakeBytes(const char* text) {
  if (!text || text == reinterpret_cast<char*>(-1)) return;
  const std::size_t n = std::strlen(text);
  if (g_take.length + n >= sizeof g_take.bytes) return;
  std::memcpy(g_take.bytes + g_take.length, text, n);
  g_take.length += n;
}

// Fills g_take: the alternate screen again, mouse reports on, and the
// program's line modes as they are now.
void PrepareSuspendTake(std::FILE* in) {
  g_take.length = 0;
  char* smcup = tigetstr(const_cast<char*>("smcup"));
  AppendTakeBytes(smcup && smcup != reinterpret_cast<char*>(-1) ? smcup : "\033[?1049h");
  AppendTakeBytes("\033[?1000h\033[?1006h");
  g_take.have_modes = ::tcgetattr(::fileno(in), &g_take.modes) == 0;
}

// Fills g_restore from the terminal's own capabilities (xterm's sequences
// where it has none) and hands it to the signal handlers.
void PrepareSignalRestore(std::FILE* out, std::FILE* in, bool have_modes, const struct termios& modes) {
  g_restore.out_fd = ::fileno(out);
  g_restore.in_fd = ::fileno(in);
  g_restore.have_modes = have_modes;
  g_restore.modes = modes;
  g_restore.length = 0;
  AppendRestoreBytes("\033[?1006l\033[?1000l");
  char* sgr0 = tigetstr(const_cast<char*>("sgr0"));
  char* cnorm = tigetstr(const_cast<char*>("cnorm"));
  char* rmcup = tigetstr(const_cast<char*>("rmcup"));
  AppendRestoreBytes(sgr0 && sgr0 != reinterpret_cast<char*>(-1) ? sgr0 : "\033[0m");
  AppendRestoreBytes(rmcup && rmcup != reinterpret_cast<char*>(-1) ? rmcup : "\033[?1049l");
  // The cursor is shown on the screen the shell gets back.
  AppendRestoreBytes(cnorm && cnorm != reinterpret_cast<char*>(-1) ? cnorm : "\033[?25h");
  AppendRestoreBytes("\r\n");
  vm::SetTerminalRestorer(RestoreTerminalOnSignal);
}

}  // namespace

std::unique_ptr<NcursesTerminal> NcursesTerminal::Open(std::string* error) {
  std::unique_ptr<NcursesTerminal> t(new NcursesTerminal());
  if (!t->Start(nullptr, stdout, stdin, error)) return nullptr;
  return t;
}

std::unique_ptr<NcursesTerminal> NcursesTerminal::OpenOn(const char* term_type, std::FILE* out,
                                                         std::FILE* in, std::string* error) {
  std::unique_ptr<NcursesTerminal> t(new NcursesTerminal());
  if (!t->Start(term_type, out, in, error)) return nullptr;
  return t;
}

bool NcursesTerminal::Start(const char* term_type, std::FILE* out, std::FILE* in,
                            std::string* error) {
  // Wide characters need a UTF-8 character type; the terminal is UTF-8.
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
  // The shell's line modes, for a signal that ends the program.
  struct termios shell_modes;
  const bool have_modes = ::tcgetattr(::fileno(in), &shell_modes) == 0;
  InstallSuspendHandlers();
  SCREEN* s = newterm(term_type, out, in);
  if (!s) {
    RemoveSuspendHandlers();
    if (error) *error = "Kein benutzbares Terminal (TERM prüfen)."_cp437;
    return false;
  }
  screen_ = s;
  out_ = out;
  set_term(s);
  raw();
  noecho();
  nonl();
  keypad(stdscr, FALSE);
  meta(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  SetupColors();
  for (const auto& k : kTerminfoKeys) {
    char* v = tigetstr(k.cap);
    if (v && v != reinterpret_cast<char*>(-1)) decoder_.AddSequence(v, k.key, k.shift);
  }
  PrepareSignalRestore(out, in, have_modes, shell_modes);
  PrepareSuspendTake(in);
  // Mouse reports: button presses, in the SGR form (no coordinate limit).
  std::fputs("\033[?1000h\033[?1006h", out_);
  std::fflush(out_);
  for (auto& r : rows_) r.fill(Cell{' ', 0x07});
  for (bool& d : row_dirty_) d = true;
  getmaxyx(stdscr, last_rows_, last_cols_);
  PlaceDesktop(last_rows_, last_cols_);
  return true;
}

NcursesTerminal::~NcursesTerminal() {
  if (!screen_) return;
  RemoveSuspendHandlers();
  vm::SetTerminalRestorer(nullptr);
  set_term(Scr(screen_));
  std::fputs("\033[?1006l\033[?1000l", out_);
  std::fflush(out_);
  endwin();
  delscreen(Scr(screen_));
}

void NcursesTerminal::SetupColors() {
  if (!has_colors()) {
    colors_ = 0;
    return;
  }
  start_color();
  colors_ = COLORS >= 16 ? 16 : 8;
  // Attributes that the terminal cannot show together with colours: bit 1
  // is underline.
  const int ncv = tigetnum(const_cast<char*>("ncv"));
  underline_in_colour_ = ncv < 0 || (ncv & 2) == 0;
  if (COLOR_PAIRS > 256) {
    pair_scheme_ = 0;
    for (int bg = 0; bg < 16; ++bg)
      for (int fg = 0; fg < 16; ++fg) {
        short cf = short(kPcToCurses[fg & 7] + (colors_ == 16 && (fg & 8) ? 8 : 0));
        short cb = short(kPcToCurses[bg & 7] + (colors_ == 16 && (bg & 8) ? 8 : 0));
        init_pair(short(1 + fg + 16 * bg), cf, cb);
      }
  } else {
    pair_scheme_ = 1;
    for (int bg = 0; bg < 8; ++bg)
      for (int fg = 0; fg < 8; ++fg)
        if (fg + 8 * bg > 0 && fg + 8 * bg < COLOR_PAIRS)
          init_pair(short(fg + 8 * bg), kPcToCurses[fg], kPcToCurses[bg]);
  }
}

short NcursesTerminal::PairOf(std::uint8_t attr, bool* bold) const {
  int fg = AttrFore(attr), bg = AttrBack(attr);
  *bold = false;
  if (colors_ == 0) return 0;
  if (pair_scheme_ == 0) {
    if (colors_ < 16) *bold = (fg & 8) != 0;
    return short(1 + fg + 16 * bg);
  }
  *bold = (fg & 8) != 0;
  int p = (fg & 7) + 8 * (bg & 7);
  return short(p < COLOR_PAIRS ? p : 0);
}

void NcursesTerminal::WriteRow(int row, const ScreenRow& cells) {
  if (row < 0 || row >= kScreenRows) return;
  rows_[row] = cells;
  row_dirty_[row] = true;
}

void NcursesTerminal::SetCursor(int row, int col, bool visible) {
  cursor_row_ = row, cursor_col_ = col, cursor_visible_ = visible;
}

void NcursesTerminal::DrawRow(int row) {
  cchar_t line[kScreenCols];
  for (int c = 0; c < kScreenCols; ++c) {
    const Cell& cell = rows_[row][c];
    wchar_t wc[2] = {wchar_t(GlyphOf(cell.ch)), 0};
    bool bold = false;
    short pair = PairOf(cell.attr, &bold);
    attr_t a = bold ? A_BOLD : A_NORMAL;
    if (cell.marks & kMarkUnderline) a |= A_UNDERLINE;
    // The Linux console shows no underline in colour: the focused field
    // stands in reverse video there, a hot letter in bold.
    if ((cell.marks & kMarkUnderline) && colors_ != 0 && !underline_in_colour_)
      a |= (cell.marks & kMarkField) ? A_REVERSE : A_BOLD;
    if (colors_ == 0) {
      // Without colours a light background shows as reverse video; the
      // focused part of a control carries the video opposite to its
      // surroundings in its marks, so it stands out whatever the colours.
      const bool reverse = (cell.marks & kMarkFocus) ? (cell.marks & kMarkReverse) != 0
                                                     : AttrBack(cell.attr) >= kLightGray;
      if (reverse) a |= A_REVERSE;
      if (cell.marks & kMarkUnderline) a |= A_BOLD;
    }
    setcchar(&line[c], wc, a, pair, nullptr);
  }
  mvadd_wchnstr(top_ + row, left_, line, kScreenCols);
}

std::vector<std::string> TooSmallNotice(int rows, int cols, bool question_waits) {
  std::vector<std::string> paragraphs;
  paragraphs.push_back("Das Terminal ist " + std::to_string(cols) + " × " + std::to_string(rows) +
                       " groß, VMConf braucht " + std::to_string(kScreenCols) + " × " +
                       std::to_string(kScreenRows) + " Zeichen.");
  if (question_waits) paragraphs.insert(paragraphs.end(), std::begin(kQuestionNotice), std::end(kQuestionNotice));
  else paragraphs.insert(paragraphs.end(), std::begin(kNotice), std::end(kNotice));
  const std::size_t width = std::size_t(std::max(cols, 10));
  std::vector<std::string> lines;
  for (const std::string& paragraph : paragraphs) {
    std::string line;
    std::size_t pos = 0;
    while (pos < paragraph.size()) {
      std::size_t end = paragraph.find(' ', pos);
      if (end == std::string::npos) end = paragraph.size();
      const std::string word = paragraph.substr(pos, end - pos);
      pos = end + 1;
      if (!line.empty() && Utf8Length(line) + 1 + Utf8Length(word) > width) {
        lines.push_back(line);
        line.clear();
      }
      // A word wider than the terminal is left whole: the terminal cuts it.
      line += (line.empty() ? "" : " ") + word;
    }
    lines.push_back(line);
  }
  return lines;
}

void NcursesTerminal::DrawNotice() {
  erase();
  int rows, cols;
  getmaxyx(stdscr, rows, cols);
  const std::vector<std::string> lines = TooSmallNotice(rows, cols, question_waits_);
  for (int i = 0; i < int(lines.size()) && i < rows; ++i) mvaddstr(i, 0, lines[i].c_str());
}

void NcursesTerminal::PlaceDesktop(int rows, int cols) {
  top_ = rows > kScreenRows ? (rows - kScreenRows) / 2 : 0;
  left_ = cols > kScreenCols ? (cols - kScreenCols) / 2 : 0;
}

void NcursesTerminal::Flush() {
  set_term(Scr(screen_));
  int rows, cols;
  getmaxyx(stdscr, rows, cols);
  bool small = rows < kScreenRows || cols < kScreenCols;
  if (small) {
    DrawNotice();
    too_small_ = true;
    curs_set(0);
    refresh();
    return;
  }
  if (too_small_) {
    too_small_ = false;
    erase();
    for (bool& d : row_dirty_) d = true;
  }
  for (int r = 0; r < kScreenRows; ++r) {
    if (!row_dirty_[r]) continue;
    DrawRow(r);
    row_dirty_[r] = false;
  }
  curs_set(cursor_visible_ ? 1 : 0);
  move(top_ + (cursor_visible_ ? cursor_row_ : kScreenRows - 1), left_ + (cursor_visible_ ? cursor_col_ : 0));
  refresh();
}

void NcursesTerminal::Beep() { beep(); }

std::pair<int, int> NcursesTerminal::Size() const {
  int rows, cols;
  getmaxyx(stdscr, rows, cols);
  return {rows, cols};
}

std::optional<InputEvent> NcursesTerminal::Next(std::chrono::milliseconds timeout) {
  set_term(Scr(screen_));
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    if (auto e = decoder_.Take()) {
      // Mouse reports count from the terminal's corner, the desktop's cells
      // from its own.
      using K = InputEvent::Kind;
      if (e->kind == K::kMouseDown || e->kind == K::kWheelUp || e->kind == K::kWheelDown)
        e->row -= top_, e->col -= left_;
      return e;
    }
    int wait_ms;
    if (decoder_.Pending()) {
      wait_ms = kSequencePauseMs;
    } else if (timeout.count() < 0) {
      wait_ms = -1;
    } else {
      auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - start);
      wait_ms = int(std::max<long long>(0, (timeout - spent).count()));
    }
    wtimeout(stdscr, wait_ms);
    int ch = wgetch(stdscr);
    if (ch == kCtrlZ && StopsOnCtrlZ()) {
      ::raise(SIGTSTP);  // returns after the continue
      ch = ERR;
    }
    if (g_continued.exchange(false)) {
      // Back from a stop: the terminal showed the shell meanwhile, so
      // everything is drawn anew; curses is told that the cursor is
      // visible, as the stop left it, so the next flush sets it right.
      clearok(curscr, TRUE);
      curs_set(1);
      for (bool& d : row_dirty_) d = true;
      if (ch >= 0 && ch <= 255) decoder_.Feed(static_cast<unsigned char>(ch));
      return InputEvent{InputEvent::Kind::kResize};
    }
    int rows, cols;
    getmaxyx(stdscr, rows, cols);
    if (ch == KEY_RESIZE || rows != last_rows_ || cols != last_cols_) {
      last_rows_ = rows, last_cols_ = cols;
      PlaceDesktop(rows, cols);
      erase();
      for (bool& d : row_dirty_) d = true;
      if (ch == KEY_RESIZE) return InputEvent{InputEvent::Kind::kResize};
      if (ch == ERR) return InputEvent{InputEvent::Kind::kResize};
    }
    if (ch == ERR) {
      if (decoder_.Pending()) {
        decoder_.Pause();
        continue;
      }
      if (timeout.count() < 0) continue;
      return std::nullopt;
    }
    if (ch < 0 || ch > 255) continue;
    decoder_.Feed(static_cast<unsigned char>(ch));
  }
}

}  // namespace vmconf::ui
