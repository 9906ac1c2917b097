#include "vmconf/rules/rule_line.h"

#include <vector>

#include "common/cp437.h"
#include "common/text.h"

namespace vmconf::rules {

namespace {

constexpr std::string_view kStandardTargetMark = "+++";
constexpr std::string_view kStandardOptionsMark = "\xEA\xEA\xEA";
constexpr std::string_view kStandardDateMark = "\xFE\xFE\xFE";

}  // namespace

ClassifiedLine ClassifyLine(std::string_view line) {
  ClassifiedLine out;
  if (line.empty()) return out;
  if (vm::StartsWith(line, kStandardTargetMark)) {
    out.kind = LineKind::kStandardTarget;
    out.value = line.substr(3);
  } else if (vm::StartsWith(line, kStandardOptionsMark)) {
    out.kind = LineKind::kStandardOptions;
    if (line.size() > 3 && line[3] >= '1' && line[3] <= '9') {
      out.set = line[3] - '0';
      out.value = line.substr(4);
    } else {
      out.value = line.substr(3);
    }
  } else if (vm::StartsWith(line, kStandardDateMark)) {
    out.kind = LineKind::kStandardDate;
    out.value = line.substr(3);
  } else if (vm::StartsWith(line, "---")) {
    out.kind = LineKind::kHeader;
  } else if (line[0] == '\'') {
    out.kind = LineKind::kComment;
  } else {
    out.kind = LineKind::kRule;
  }
  return out;
}

RuleFields ReadRuleLine(std::string_view line) {
  RuleFields out;
  // The appended blank ends an option word or date that closes the line.
  std::string s(line);
  s += ' ';

  size_t omega = s.rfind(kOmega);
  if (omega != std::string::npos && s.find(';', omega) == std::string::npos) {
    size_t end = s.find(' ', omega);  // always found: the appended blank
    std::string word = s.substr(omega + 1, end - omega - 1);
    s.erase(omega, end - omega);
    // Double-quoted pieces are the other fields; an unpaired quote takes the
    // rest of the word and is closed here.
    for (;;) {
      size_t open = word.find('"');
      if (open == std::string::npos) break;
      size_t close = word.find('"', open + 1);
      if (close == std::string::npos) {
        out.others += word.substr(open) + '"';
        word.erase(open);
        break;
      }
      out.others += word.substr(open, close - open + 1);
      word.erase(open, close - open + 1);
    }
    out.letters = word;
  }

  size_t date = s.find(kDateMark);
  if (date != std::string::npos) {
    size_t end = s.find(' ', date);  // always found: the appended blank
    out.date = s.substr(date + 1, end - date - 1);
    s.erase(date, end - date);
  }

  size_t target = s.find(kTargetMark);
  if (target != std::string::npos) {
    out.target = vm::TrimRight(std::string_view(s).substr(target + 1));
    s.erase(target);
  }

  out.terms = vm::TrimRight(s);
  return out;
}

std::string QuoteTerms(std::string_view line) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  for (;;) {
    size_t semi = line.find(';', start);
    pieces.push_back(line.substr(start, semi == std::string_view::npos ? std::string_view::npos
                                                                        : semi - start));
    if (semi == std::string_view::npos) break;
    start = semi + 1;
  }
  std::string out;
  for (size_t i = 0; i < pieces.size(); ++i) {
    std::string_view piece = pieces[i];
    size_t mark = piece.find_first_of("\xEA\xAF\xFE");
    std::string_view term = piece.substr(0, mark);
    std::string_view tail = mark == std::string_view::npos ? std::string_view() : piece.substr(mark);
    if (i > 0) out += "; ";
    out += '"';
    out += vm::TrimRight(term);  // leading blanks of a term stay
    out += "\" ";
    out += tail;
  }
  return out;
}

std::string BuildRuleLine(const RuleFields& fields) {
  std::string line = vm::Trim(fields.terms);
  const bool header = vm::StartsWith(line, "---");
  const bool comment = !line.empty() && line[0] == '\'';
  if (!header) {
    if (!fields.letters.empty()) {
      line += " \xEA";
      line += fields.letters;
      line += fields.others;
    } else if (!fields.others.empty()) {
      line += " \xEA";
      line += fields.others;
    } else if (!comment) {
      size_t omega = line.rfind(kOmega);
      size_t semi = line.rfind(';');
      // Defaults unless an option word stands behind the last ";". A term
      // text without any ";" counts as having none behind its "Ω" as well.
      if (omega == std::string::npos || semi == std::string::npos || omega < semi) {
        size_t target = line.find(kTargetMark);
        if (target != std::string::npos) {
          line.insert(target, " \xEAsm ");
        } else if (line != "KILLALL") {
          line += kDefaultOptions;
        }
      }
    }
    if (!fields.target.empty()) {
      line += " \xAF";
      line += fields.target;
    }
  }
  if (!fields.date.empty()) {
    line += " \xFE";
    line += fields.date;
  }
  if (line.find('"') == std::string::npos && !header && !comment) line = QuoteTerms(line);
  return line;
}

bool BoardPatternMatch(std::string_view pattern, std::string_view board_name) {
  const std::string board = vm::UpperAsciiAndUmlauts(board_name);
  size_t p = 0;  // position in board
  bool star = false;
  size_t i = 0;
  while (i < pattern.size()) {
    char c = pattern[i];
    if (star) {
      // c is neither "*" nor "?" here: a star is only set before another
      // character. Only the first occurrence of the run is tried.
      size_t run_end = pattern.find_first_of("*?", i);
      std::string_view run = pattern.substr(i, run_end == std::string_view::npos
                                                   ? std::string_view::npos
                                                   : run_end - i);
      size_t found = p <= board.size() ? board.find(run, p) : std::string::npos;
      if (found == std::string::npos) return false;
      p = found + run.size();
      star = false;
      i += run.size();
      continue;
    }
    if (c == '*') {
      if (i + 1 == pattern.size() || (pattern[i + 1] != '*' && pattern[i + 1] != '?')) {
        star = true;
        ++i;
        continue;
      }
      // "*" before "*" or "?": the next character is taken on its own, a
      // "*" then literally.
      ++i;
      c = pattern[i];
      if (c == '?') {
        ++p;
        ++i;
        continue;
      }
    } else if (c == '?') {
      ++p;  // also past the end of the board name
      ++i;
      continue;
    }
    if (p >= board.size() || board[p] != c) return false;
    ++p;
    ++i;
  }
  return p == board.size() || star;
}

}  // namespace vmconf::rules
