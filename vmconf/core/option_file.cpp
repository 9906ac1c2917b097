#include "vmconf/core/option_file.h"

#include <optional>

#include "common/cp437.h"
#include "common/text.h"
#include "vmconf/core/language.h"

namespace vmconf {
namespace {

void ReplaceAll(std::string& s, char from, char to) {
  for (char& c : s) {
    if (c == from) c = to;
  }
}

// The name of a ZeZivi list as the field shows it: in capitals, cut before
// the "." of its extension. A hand-written value without "." is taken whole,
// trimmed.
std::string ListName(std::string_view value) {
  const std::string upper = vm::UpperAscii(value);
  const size_t dot = upper.find('.');
  if (dot == std::string::npos) return vm::Trim(upper);
  return upper.substr(0, dot);
}

// --- the switches ---
//
// Each switch is one row of kSwitches: its code, the check box and/or text
// field it stands for, how its value is read into them, what the writer puts
// behind the code (nothing at all leaves the switch out), and where the
// switch depends on another field, the condition for writing it. A plain
// check box is ticked by its switch and written bare when ticked; a plain
// text field reads its value trimmed and is written as typed when not empty.

struct Switch;
using ReadValue = void (*)(const Switch& row, std::string_view value, OptionValues& v);
using WriteValue = std::optional<std::string> (*)(const Switch& row, const OptionValues& v);
using Condition = bool (*)(const OptionValues& v);

struct Switch {
  std::string_view code;
  bool OptionValues::*box = nullptr;
  std::string OptionValues::*text = nullptr;
  ReadValue read = nullptr;
  WriteValue write = nullptr;
  Condition written_when = nullptr;  // none: only the row's own fields decide
};

void ReadTick(const Switch& row, std::string_view, OptionValues& v) { v.*row.box = true; }

std::optional<std::string> WriteTicked(const Switch& row, const OptionValues& v) {
  if (!(v.*row.box)) return std::nullopt;
  return std::string();
}

void ReadTrimmed(const Switch& row, std::string_view value, OptionValues& v) {
  v.*row.text = vm::Trim(value);
}

std::optional<std::string> WriteIfNotEmpty(const Switch& row, const OptionValues& v) {
  if ((v.*row.text).empty()) return std::nullopt;
  return v.*row.text;
}

// The name opens every option string, even when empty.
std::optional<std::string> WriteAlways(const Switch& row, const OptionValues& v) { return v.*row.text; }

void ReadListName(const Switch& row, std::string_view value, OptionValues& v) {
  v.*row.text = ListName(value);
}

// The ".TXT" behind the filter file goes once the whole string is read.
void ReadFilterFile(const Switch& row, std::string_view value, OptionValues& v) {
  v.*row.text = vm::UpperAscii(vm::Trim(value));
}

// The lists and the filter file are named without their extension ".TXT".
std::optional<std::string> WriteTxtFile(const Switch& row, const OptionValues& v) {
  if ((v.*row.text).empty()) return std::nullopt;
  return vm::TrimRight(v.*row.text) + ".TXT";
}

// Only one list is ever written: the include list wins.
bool NoInclude(const OptionValues& v) { return v.TInclude.empty(); }

// An area of blanks only leaves the field's area as it was.
void ReadArea(const Switch& row, std::string_view value, OptionValues& v) {
  v.*row.box = true;
  std::string area = vm::TrimLeft(value);
  if (!area.empty()) v.*row.text = area;
}

std::optional<std::string> WriteArea(const Switch& row, const OptionValues& v) {
  if (!(v.*row.box)) return std::nullopt;
  return vm::TrimRight(v.*row.text);
}

std::optional<std::string> WriteAddress(const Switch& row, const OptionValues& v) {
  if ((v.*row.text).empty()) return std::nullopt;
  return AddressAsWritten(v.*row.text);
}

// The rest of the reply frame is written only behind an address.
bool HasAddress(const OptionValues& v) { return !v.TAdresse.empty(); }

// Trailing blanks only decide whether the switch is written; the value goes
// out as typed, like the name or the box name.
std::optional<std::string> WriteAlsPuffer(const Switch& row, const OptionValues& v) {
  if (vm::TrimRight(v.*row.text).empty()) return std::nullopt;
  return v.*row.text;
}

void ReadMask(const Switch& row, std::string_view value, OptionValues& v) {
  v.*row.box = true;
  v.*row.text = vm::UpperAscii(vm::Trim(value));
}

std::optional<std::string> WriteMask(const Switch& row, const OptionValues& v) {
  if (!(v.*row.box)) return std::nullopt;
  return vm::Trim(v.*row.text);
}

// The buffer size is always written; an empty field stands for 7500 bytes.
std::optional<std::string> WriteBufferSize(const Switch& row, const OptionValues& v) {
  if ((v.*row.text).empty()) return "7500";
  return vm::TrimLeft(v.*row.text);
}

// The board is stored with "\" for "/", since a value cannot hold "/".
void ReadBoard(const Switch& row, std::string_view value, OptionValues& v) {
  v.*row.text = vm::Trim(value);
  ReplaceAll(v.*row.text, '\\', '/');
}

// The filter's own board is left out.
std::optional<std::string> WriteBoard(const Switch& row, const OptionValues& v) {
  std::string board = v.*row.text;
  ReplaceAll(board, '/', '\\');
  if (board.empty() || board == "\\\xAFVelmoranthicus") return std::nullopt;
  return vm::TrimLeft(board);
}

// The rows of a plain check box, of a text field (plain unless it names its
// own read and write), and of a check box with its text field.
constexpr Switch Box(std::string_view code, bool OptionValues::*box, Condition when = nullptr) {
  return {code, box, nullptr, ReadTick, WriteTicked, when};
}

constexpr Switch Text(std::string_view code, std::string OptionValues::*text,
                      ReadValue read = ReadTrimmed, WriteValue write = WriteIfNotEmpty,
                      Condition when = nullptr) {
  return {code, nullptr, text, read, write, when};
}

constexpr Switch BoxAndText(std::string_view code, bool OptionValues::*box,
                            std::string OptionValues::*text, ReadValue read, WriteValue write) {
  return {code, box, text, read, write, nullptr};
}

// In the order the writer emits them; the reader takes them in any order.
constexpr Switch kSwitches[] = {
    Text("/U:", &OptionValues::TName, ReadTrimmed, WriteAlways),
    Text("/I:", &OptionValues::TInclude, ReadListName, WriteTxtFile),
    Text("/X:", &OptionValues::TExclude, ReadListName, WriteTxtFile, NoInclude),
    Text("/B:", &OptionValues::TFilterDatei, ReadFilterFile, WriteTxtFile),
    BoxAndText("/MM", &OptionValues::KZeZivi, &OptionValues::TZeZivi, ReadArea, WriteArea),
    Box("/RE", &OptionValues::KREsEntfernen),
    Text("/R:", &OptionValues::TAdresse, ReadTrimmed, WriteAddress),
    Box("/EM", &OptionValues::KEchoMail, HasAddress),
    Text("/RP", &OptionValues::TAlsPuffer, ReadTrimmed, WriteAlsPuffer, HasAddress),
    Box("/RL", &OptionValues::KReplyLog, HasAddress),
    BoxAndText("/H:", &OptionValues::KTop5, &OptionValues::TTop5, ReadMask, WriteMask),
    Box("/ZN", &OptionValues::KandereNetze),
    Text("/P:", &OptionValues::TPuffer, ReadTrimmed, WriteBufferSize),
    Box("/SK", &OptionValues::KKleineStatistik),
    Box("/IZ", &OptionValues::KInfoZeile),
    Text("/N:", &OptionValues::TBoxname),
    Box("/BS", &OptionValues::KBrettStatistik),
    Text("/K:", &OptionValues::TMinAnzMSGs),
    Box("/TK", &OptionValues::KTerminkalender),
    Box("/XP", &OptionValues::KXPost),
    Box("/DB", &OptionValues::KDebug),
    Text("/CB", &OptionValues::TVMBrett, ReadBoard, WriteBoard),
};

// Codes not in the table are ignored.
void ApplySwitch(std::string_view code, std::string_view value, OptionValues& v) {
  for (const Switch& row : kSwitches) {
    if (row.code == code) {
      row.read(row, value, v);
      return;
    }
  }
}

}  // namespace

void ApplyOptionString(std::string_view s, OptionValues& v) {
  while (!s.empty()) {
    // The token runs up to the "/" after the first one, so text in front of
    // the first "/" belongs to the first token and spoils its code.
    const size_t first = s.find('/');
    const size_t next = first == std::string_view::npos ? first : s.find('/', first + 1);
    std::string_view token = s;
    if (next == std::string_view::npos) {
      s = {};
    } else {
      token = s.substr(0, next);
      s.remove_prefix(next);
    }
    if (token.size() >= 3) ApplySwitch(token.substr(0, 3), token.substr(3), v);
  }
  if (v.TZeZivi.empty()) v.TZeZivi = kDefaultZeZivi;
  if (v.TVMBrett.empty()) v.TVMBrett = kDefaultVmBrett;
  // The writer puts ".TXT" behind the filter file. A hand-written value of
  // fewer than four characters has no extension to remove and stays.
  if (v.TFilterDatei.size() >= 4) v.TFilterDatei.resize(v.TFilterDatei.size() - 4);
}

std::string AddressAsWritten(std::string_view address) {
  std::string written(address);
  ReplaceAll(written, '/', '*');
  return written;
}

std::string BuildOptionString(const OptionValues& v) {
  std::string s;
  for (const Switch& row : kSwitches) {
    if (row.written_when != nullptr && !row.written_when(v)) continue;
    const std::optional<std::string> value = row.write(row, v);
    if (!value) continue;
    if (!s.empty()) s += ' ';
    s += row.code;
    s += *value;
  }
  return s;
}

std::string LastLine(std::string_view contents) {
  // A line ends at CR LF, at LF, or at a CR alone (as editors of old Macs
  // write it): no CR can stay inside the option string and so in a value.
  std::string_view last;
  size_t pos = 0;
  while (pos < contents.size()) {
    const size_t end = contents.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) {
      last = contents.substr(pos);
      break;
    }
    last = contents.substr(pos, end - pos);
    pos = end + 1;
    if (contents[end] == '\r' && pos < contents.size() && contents[pos] == '\n') ++pos;
  }
  return std::string(last);
}

}  // namespace vmconf
