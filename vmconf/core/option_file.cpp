#include "vmconf/core/option_file.h"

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

void ApplySwitch(std::string_view code, std::string_view value, OptionValues& v) {
  if (code == "/U:") v.TName = vm::Trim(value);
  else if (code == "/I:") v.TInclude = ListName(value);
  else if (code == "/X:") v.TExclude = ListName(value);
  else if (code == "/B:") v.TFilterDatei = vm::UpperAscii(vm::Trim(value));
  else if (code == "/MM") {
    v.KZeZivi = true;
    std::string area = vm::TrimLeft(value);
    if (!area.empty()) v.TZeZivi = area;
  } else if (code == "/RE") v.KREsEntfernen = true;
  else if (code == "/R:") v.TAdresse = vm::Trim(value);
  else if (code == "/EM") v.KEchoMail = true;
  else if (code == "/RP") v.TAlsPuffer = vm::Trim(value);
  else if (code == "/RL") v.KReplyLog = true;
  else if (code == "/H:") {
    v.KTop5 = true;
    v.TTop5 = vm::UpperAscii(vm::Trim(value));
  } else if (code == "/ZN") v.KandereNetze = true;
  else if (code == "/P:") v.TPuffer = vm::Trim(value);
  else if (code == "/SK") v.KKleineStatistik = true;
  else if (code == "/IZ") v.KInfoZeile = true;
  else if (code == "/N:") v.TBoxname = vm::Trim(value);
  else if (code == "/BS") v.KBrettStatistik = true;
  else if (code == "/K:") v.TMinAnzMSGs = vm::Trim(value);
  else if (code == "/TK") v.KTerminkalender = true;
  else if (code == "/XP") v.KXPost = true;
  else if (code == "/DB") v.KDebug = true;
  else if (code == "/CB") {
    // The board is stored with "\" for "/", since a value cannot hold "/".
    v.TVMBrett = vm::Trim(value);
    ReplaceAll(v.TVMBrett, '\\', '/');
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

std::string BuildOptionString(OptionValues& v) {
  std::string s = "/U:" + v.TName;
  if (!v.TInclude.empty()) {
    s += " /I:" + vm::TrimRight(v.TInclude) + ".TXT";
  } else if (!v.TExclude.empty()) {
    s += " /X:" + vm::TrimRight(v.TExclude) + ".TXT";
  }
  if (!v.TFilterDatei.empty()) s += " /B:" + vm::TrimRight(v.TFilterDatei) + ".TXT";
  if (v.KZeZivi) s += " /MM" + vm::TrimRight(v.TZeZivi);
  if (v.KREsEntfernen) s += " /RE";
  if (!v.TAdresse.empty()) {
    ReplaceAll(v.TAdresse, '/', '*');
    s += " /R:" + v.TAdresse;
    if (v.KEchoMail) s += " /EM";
    // Trailing blanks only decide whether the switch is written; the value
    // goes out as typed, like the name or the box name.
    if (!vm::TrimRight(v.TAlsPuffer).empty()) s += " /RP" + v.TAlsPuffer;
    if (v.KReplyLog) s += " /RL";
  }
  if (v.KTop5) s += " /H:" + vm::Trim(v.TTop5);
  if (v.KandereNetze) s += " /ZN";
  s += v.TPuffer.empty() ? std::string(" /P:7500") : " /P:" + vm::TrimLeft(v.TPuffer);
  if (v.KKleineStatistik) s += " /SK";
  if (v.KInfoZeile) s += " /IZ";
  if (!v.TBoxname.empty()) s += " /N:" + v.TBoxname;
  if (v.KBrettStatistik) s += " /BS";
  if (!v.TMinAnzMSGs.empty()) s += " /K:" + v.TMinAnzMSGs;
  if (v.KTerminkalender) s += " /TK";
  if (v.KXPost) s += " /XP";
  if (v.KDebug) s += " /DB";
  std::string board = v.TVMBrett;
  ReplaceAll(board, '/', '\\');
  if (!board.empty() && board != "\\\xAFVelmoranthicus") s += " /CB" + vm::TrimLeft(board);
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
