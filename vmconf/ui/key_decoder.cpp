#include "vmconf/ui/key_decoder.h"

#include <cctype>
#include <vector>

#include "vmconf/ui/glyphs.h"

namespace vmconf::ui {
namespace {

constexpr unsigned char kEsc = 0x1B;

// xterm's modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4).
int ShiftFromModifier(int mod) {
  // Modifier 5 gives m = 4, Ctrl alone; 0 and 1 both mean no modifier.
  if (mod < 2) return 0;
  int m = mod - 1, s = 0;
  if (m & 1) s |= kShiftMask;
  if (m & 2) s |= kAltMask;
  if (m & 4) s |= kCtrlMask;
  return s;
}

// The number in ESC [ n ~ as a key, 0 if unknown. The numbering skips 16 and 22, so the function
// keys can't be computed from an offset.
int KeyOfTilde(int n) {
  switch (n) {
    case 1: case 7: return kKeyHome;
    case 2: return kKeyInsert;
    case 3: return kKeyDelete;
    case 4: case 8: return kKeyEnd;
    case 5: return kKeyPageUp;
    case 6: return kKeyPageDown;
    case 11: return kKeyF1;
    case 12: return kKeyF2;
    case 13: return kKeyF3;
    case 14: return kKeyF4;
    case 15: return kKeyF5;
    case 17: return kKeyF6;
    case 18: return kKeyF7;
    case 19: return kKeyF8;
    case 20: return kKeyF9;
    case 21: return kKeyF10;
    case 23: return kKeyF11;
    case 24: return kKeyF12;
    default: return 0;
  }
}

// The last letter of an ESC [ or ESC O sequence as a key, 0 if unknown. TryCsi leaves out M, which
// counts as Enter only after ESC O.
int KeyOfFinal(unsigned char f) {
  switch (f) {
    case 'A': return kKeyUp;
    case 'B': return kKeyDown;
    case 'C': return kKeyRight;
    case 'D': return kKeyLeft;
    case 'H': return kKeyHome;
    case 'F': return kKeyEnd;
    case 'P': return kKeyF1;
    case 'Q': return kKeyF2;
    case 'R': return kKeyF3;
    case 'S': return kKeyF4;
    case 'M': return kKeyReturn;  // keypad Enter in application mode
    default: return 0;
  }
}

// A plain byte below 0x80 as a key.
InputEvent KeyOfAscii(unsigned char b, int shift) {
  switch (b) {
    case 0x7F: case 0x08: return InputEvent::KeyOf(kKeyBack, shift);
    case '\r': case '\n': return InputEvent::KeyOf(kKeyReturn, shift);
    case '\t': return InputEvent::KeyOf(kKeyTab, shift);
    case kEsc: return InputEvent::KeyOf(kKeyEscape, shift);
    default:
      // Control codes keep their value and gain Ctrl: 0x01 is key 1 with kCtrlMask, not the letter
      // A.
      if (b < 0x20) return InputEvent::KeyOf(b, shift | kCtrlMask);
      return InputEvent::KeyOf(b, shift);
  }
}

}  // namespace

KeyDecoder::KeyDecoder() = default;

void KeyDecoder::AddSequence(const std::string& bytes, int key, int shift) {
  // Decode consults the table only when pending_ starts with ESC, and an entry of ESC alone would
  // match at once and cut off every longer sequence.
  if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != kEsc) return;
  table_[bytes] = {key, shift};
}

void KeyDecoder::Feed(unsigned char byte) {
  pending_ += char(byte);
  Decode(false);
}

void KeyDecoder::Pause() { Decode(true); }

std::optional<InputEvent> KeyDecoder::Take() {
  if (out_.empty()) return std::nullopt;
  InputEvent e = out_.front();
  out_.pop_front();
  return e;
}

bool KeyDecoder::TryUtf8(size_t start, size_t& used, int& byte, bool& valid) const {
  unsigned char b = pending_[start];
  // The top bits of the lead byte give the length: 0xC3 >> 5 is 6, so two bytes; 0xE2 >> 4 is 14,
  // so three.
  size_t len = (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  valid = false;
  used = 1;
  if (len == 0) return true;  // a stray continuation byte: refused
  for (size_t k = 1; k < len; ++k) {
    if (start + k >= pending_.size()) return false;  // wait for the rest
    // Here used is still 1, so only the lead byte is lost and the byte that broke the sequence is
    // decoded afresh.
    if ((static_cast<unsigned char>(pending_[start + k]) & 0xC0) != 0x80) return true;
  }
  char32_t c = len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  // For 0xC3 0xA4, 3 << 6 is 0xC0, and the low six bits 0x24 make it 0xE4.
  for (size_t k = 1; k < len; ++k) c = (c << 6) | (pending_[start + k] & 0x3F);
  used = len;
  byte = Cp437Of(c);
  valid = byte > 0;
  return true;
}

// pending_ starts with ESC [ <: an SGR mouse report ESC [ < b ; x ; y M|m.
bool KeyDecoder::TrySgrMouse(bool paused, size_t& used) {
  const std::string& p = pending_;
  size_t j = 3;
  while (j < p.size() && (std::isdigit(static_cast<unsigned char>(p[j])) || p[j] == ';')) ++j;
  if (j >= p.size()) {
    if (!paused && j < 40) return false;
    used = j;
    return true;  // broken report: dropped
  }
  used = j + 1;
  std::vector<int> v{0};
  for (size_t k = 3; k < j; ++k) {
    if (p[k] == ';') v.push_back(0);
    else v.back() = v.back() * 10 + (p[k] - '0');
  }
  if (v.size() < 3 || p[j] != 'M') return true;
  int b = v[0], col = v[1] - 1, row = v[2] - 1;
  if (b & 32) return true;  // motion
  int button = b & ~(4 | 8 | 16);
  if (button == 0) Emit(InputEvent::Mouse(row, col));
  if (button == 64) Emit({InputEvent::Kind::kWheelUp, 0, 0, row, col});
  if (button == 65) Emit({InputEvent::Kind::kWheelDown, 0, 0, row, col});
  return true;
}

// pending_ starts with ESC [ M: an X10 mouse report ESC [ M b x y.
bool KeyDecoder::TryX10Mouse(bool paused, size_t& used) {
  const std::string& p = pending_;
  if (p.size() < 6) {
    if (!paused) return false;
    used = p.size();
    return true;
  }
  used = 6;
  int b = static_cast<unsigned char>(p[3]) - 32;
  int col = static_cast<unsigned char>(p[4]) - 33, row = static_cast<unsigned char>(p[5]) - 33;
  if ((b & 3) == 0 && !(b & 32) && !(b & 64)) Emit(InputEvent::Mouse(row, col));
  if ((b & 64) && (b & 3) == 0) Emit({InputEvent::Kind::kWheelUp, 0, 0, row, col});
  if ((b & 64) && (b & 3) == 1) Emit({InputEvent::Kind::kWheelDown, 0, 0, row, col});
  return true;
}

// pending_ starts with ESC [ [: the Linux console's ESC [ [ A..E = F1..F5.
bool KeyDecoder::TryConsoleF(bool paused, size_t& used) {
  const std::string& p = pending_;
  if (p.size() < 4) {
    if (!paused) return false;
    used = p.size();
    return true;
  }
  used = 4;
  if (p[3] >= 'A' && p[3] <= 'E') Emit(InputEvent::KeyOf(kKeyF1 + (p[3] - 'A')));
  return true;
}

// pending_ starts with ESC '['. Returns false when more bytes are needed.
bool KeyDecoder::TryCsi(bool paused, size_t& used) {
  const std::string& p = pending_;
  size_t i = 2;
  if (i < p.size() && p[i] == '<') return TrySgrMouse(paused, used);
  if (i < p.size() && p[i] == 'M') return TryX10Mouse(paused, used);
  if (i < p.size() && p[i] == '[') return TryConsoleF(paused, used);
  size_t j = i;
  while (j < p.size() && static_cast<unsigned char>(p[j]) >= 0x30 &&
         static_cast<unsigned char>(p[j]) <= 0x3F)
    ++j;
  while (j < p.size() && static_cast<unsigned char>(p[j]) >= 0x20 &&
         static_cast<unsigned char>(p[j]) <= 0x2F)
    ++j;
  if (j >= p.size()) {
    if (!paused && j < 40) return false;
    if (j == 2) {  // ESC [ alone: Alt+[
      Emit(InputEvent::KeyOf('[', kAltMask));
    }
    used = j;
    return true;
  }
  unsigned char final_byte = p[j];
  used = j + 1;
  if (final_byte < 0x40 || final_byte > 0x7E) {
    used = 1;  // not a sequence after all: the ESC alone is dropped
    return true;
  }
  std::vector<int> v;
  if (j > i) {
    v.push_back(0);
    for (size_t k = i; k < j; ++k) {
      if (p[k] == ';') v.push_back(0);
      else if (std::isdigit(static_cast<unsigned char>(p[k]))) v.back() = v.back() * 10 + (p[k] - '0');
    }
  }
  int mod = v.size() >= 2 ? v[1] : 1;
  int shift = ShiftFromModifier(mod);
  if (final_byte == '~') {
    int key = KeyOfTilde(v.empty() ? 0 : v[0]);
    if (key) Emit(InputEvent::KeyOf(key, shift));
  } else if (final_byte == 'Z') {
    Emit(InputEvent::KeyOf(kKeyTab, kShiftMask | shift));
  } else if (int key = KeyOfFinal(final_byte); key && final_byte != 'M') {
    Emit(InputEvent::KeyOf(key, shift));
  }
  return true;
}

// pending_ starts with ESC: a sequence of the terminfo table, exact, or the
// start of a longer one that may still come.
KeyDecoder::TableMatch KeyDecoder::TryTable(bool paused) {
  bool prefix = false;
  for (auto it = table_.lower_bound(pending_.substr(0, 1)); it != table_.end(); ++it) {
    const std::string& k = it->first;
    if (k[0] != pending_[0]) break;
    if (pending_.compare(0, k.size(), k) == 0) {
      Emit(InputEvent::KeyOf(it->second.first, it->second.second));
      pending_.erase(0, k.size());
      return TableMatch::kTaken;
    }
    if (k.size() > pending_.size() && k.compare(0, pending_.size(), pending_) == 0) prefix = true;
  }
  return prefix && !paused ? TableMatch::kWait : TableMatch::kNone;
}

// pending_ starts with a byte that is not ESC: ASCII, or a UTF-8 character
// that code page 437 has. False when more bytes are needed.
bool KeyDecoder::TakePlain(bool paused) {
  const unsigned char b = pending_[0];
  if (b < 0x80) {
    Emit(KeyOfAscii(b, 0));
    pending_.erase(0, 1);
    return true;
  }
  size_t used;
  int byte = 0;
  bool valid;
  if (!TryUtf8(0, used, byte, valid)) {
    if (!paused) return false;
    used = pending_.size();
    valid = false;
  }
  Emit(valid ? InputEvent::KeyOf(byte) : InputEvent{InputEvent::Kind::kRefused});
  pending_.erase(0, used);
  return true;
}

// pending_ starts with ESC O: SS3, a key with an optional modifier number.
// False when more bytes are needed.
bool KeyDecoder::TakeSs3(bool paused) {
  if (pending_.size() < 3) {
    if (!paused) return false;
    Emit(InputEvent::KeyOf('O', kAltMask));
    pending_.clear();
    return true;
  }
  size_t j = 2;
  int mod = 0;
  while (j < pending_.size() && std::isdigit(static_cast<unsigned char>(pending_[j])))
    mod = mod * 10 + (pending_[j++] - '0');
  if (j >= pending_.size()) {
    if (!paused) return false;
    pending_.clear();
    return true;
  }
  int key = KeyOfFinal(pending_[j]);
  if (key) Emit(InputEvent::KeyOf(key, ShiftFromModifier(mod)));
  pending_.erase(0, j + 1);
  return true;
}

// pending_ starts with ESC and a character that is no sequence: Alt with
// that character. False when more bytes are needed.
bool KeyDecoder::TakeAlt(bool paused) {
  const unsigned char s = pending_[1];
  if (s < 0x80) {
    Emit(KeyOfAscii(s, kAltMask));
    pending_.erase(0, 2);
    return true;
  }
  size_t used;
  int byte = 0;
  bool valid;
  if (!TryUtf8(1, used, byte, valid)) {
    if (!paused) return false;
    used = pending_.size() - 1;
    valid = false;
  }
  Emit(valid ? InputEvent::KeyOf(byte, kAltMask) : InputEvent{InputEvent::Kind::kRefused});
  pending_.erase(0, 1 + used);
  return true;
}

void KeyDecoder::Decode(bool paused) {
  while (!pending_.empty()) {
    // Sequences from terminfo first: exact, or wait while a longer one may come.
    if (!table_.empty() && static_cast<unsigned char>(pending_[0]) == kEsc) {
      const TableMatch match = TryTable(paused);
      if (match == TableMatch::kTaken) continue;
      if (match == TableMatch::kWait) return;
    }
    if (static_cast<unsigned char>(pending_[0]) != kEsc) {
      if (!TakePlain(paused)) return;
      continue;
    }
    if (pending_.size() == 1) {
      if (!paused) return;
      Emit(InputEvent::KeyOf(kKeyEscape));
      pending_.clear();
      return;
    }
    const unsigned char s = pending_[1];
    if (s == '[') {
      size_t used = 0;
      if (!TryCsi(paused, used)) return;
      pending_.erase(0, used);
    } else if (s == 'O') {
      if (!TakeSs3(paused)) return;
    } else if (s == kEsc) {  // Esc pressed twice, or Alt with a sequence behind
      Emit(InputEvent::KeyOf(kKeyEscape));
      pending_.erase(0, 1);
    } else if (!TakeAlt(paused)) {
      return;
    }
  }
}

}  // namespace vmconf::ui
