#pragma once
// Turns the bytes a terminal sends into key and mouse events: UTF-8
// characters (to code page 437; refused when there is no byte), Alt as an
// ESC prefix, the xterm/VT sequences with their modifier parameter, the
// common alternative forms of Home/End/F1-F4, Shift+Tab, SGR and X10 mouse
// reports, and any further sequences added from terminfo.
// Pure: no terminal, no time; the caller says when a pause has ended a
// pending sequence (a lone ESC is the Esc key only after such a pause).

#include <deque>
#include <map>
#include <string>

#include "vmconf/ui/terminal.h"

namespace vmconf::ui {

class KeyDecoder {
 public:
  KeyDecoder();
  // Adds or replaces a sequence (for example a terminfo string).
  void AddSequence(const std::string& bytes, int key, int shift = 0);
  void Feed(unsigned char byte);
  void Feed(std::string_view bytes) {
    for (unsigned char b : bytes) Feed(b);
  }
  // No further byte came within the pause: what is pending is taken as is.
  void Pause();
  // True while bytes wait for the rest of a sequence.
  bool Pending() const { return !pending_.empty(); }
  std::optional<InputEvent> Take();

 private:
  // What the terminfo table makes of the pending bytes.
  enum class TableMatch { kNone, kTaken, kWait };

  void Decode(bool paused);
  TableMatch TryTable(bool paused);
  bool TakePlain(bool paused);
  bool TakeSs3(bool paused);
  bool TakeAlt(bool paused);
  bool TryCsi(bool paused, size_t& used);
  bool TrySgrMouse(bool paused, size_t& used);
  bool TryX10Mouse(bool paused, size_t& used);
  bool TryConsoleF(bool paused, size_t& used);
  bool TryUtf8(size_t start, size_t& used, int& byte, bool& valid) const;
  void Emit(InputEvent e) { out_.push_back(e); }

  std::string pending_;
  std::map<std::string, std::pair<int, int>> table_;  // bytes -> key, shift
  std::deque<InputEvent> out_;
};

}  // namespace vmconf::ui
