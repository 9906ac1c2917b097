#include "vmconf/rules/filter_file.h"

#include "common/cp437.h"
#include "common/text.h"
#include "vmconf/rules/rule_line.h"

namespace vmconf::rules {

FilterFile ParseFilterFile(std::string_view bytes) {
  FilterFile out;
  for (std::string_view line : vm::SplitLines(bytes, vm::LoneCr::kBelongsToText)) {
    ClassifiedLine kind = ClassifyLine(line);
    switch (kind.kind) {
      case LineKind::kEmpty:
        break;
      case LineKind::kStandardTarget:
        out.standard_target = kind.value;
        break;
      case LineKind::kStandardOptions:
        out.option_sets[kind.set] = kind.value;
        break;
      case LineKind::kStandardDate:
        out.standard_date = kind.value;
        break;
      default:
        out.lines.emplace_back(line);
        break;
    }
  }
  return out;
}

std::string CutHeaderOptions(std::string_view line) {
  if (line.substr(0, 3) != "---") return std::string(line);
  return std::string(line.substr(0, line.find(kOmega)));
}

std::string SerializeFilterFile(const FilterFile& file) {
  std::string out;
  auto put = [&out](std::string_view a, std::string_view b) {
    out += a;
    out += b;
    out += "\r\n";
  };
  // A value of blanks alone counts as unset. Otherwise only the leading blanks go: "  /ZIEL  " is
  // written as "+++/ZIEL  ".
  if (!vm::TrimRight(file.standard_target).empty()) put("+++", vm::TrimLeft(file.standard_target));
  if (!file.option_sets[0].empty()) put("\xEA\xEA\xEA", file.option_sets[0]);
  for (int n = 1; n <= 9; ++n) {
    if (!file.option_sets[n].empty()) {
      put(std::string("\xEA\xEA\xEA") + static_cast<char>('0' + n), file.option_sets[n]);
    }
  }
  if (!vm::TrimRight(file.standard_date).empty()) put("\xFE\xFE\xFE", vm::TrimLeft(file.standard_date));
  for (const std::string& line : file.lines) {
    if (!line.empty()) put(CutHeaderOptions(line), "");
  }
  return out;
}

size_t InsertThreadRule(std::vector<std::string>& lines, std::string_view board,
                        std::string_view rule) {
  std::string name(board);
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string upper = vm::UpperAsciiAndUmlauts(lines[i]);
    if (upper.substr(0, 3) != "---" || upper.substr(0, 7) == "---ALLE") continue;
    // Done here and not before the loop, so the name keeps its case if no header is compared;
    // repeating it changes nothing.
    name = vm::UpperAsciiAndUmlauts(name);
    if (BoardPatternMatch(std::string_view(upper).substr(3), name)) {
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::string(rule));
      return i + 1;
    }
  }
  lines.push_back("---" + name);
  lines.emplace_back(rule);
  return lines.size() - 1;
}

std::optional<size_t> SearchLines(const std::vector<std::string>& lines, size_t selected,
                                  std::string_view text) {
  if (lines.empty()) return std::nullopt;
  const std::string wanted = vm::UpperAsciiAndUmlauts(text);
  if (selected >= lines.size()) selected = lines.size() - 1;
  // Counting up to the size itself brings the selected line in last: with 4 lines and selected 2
  // the order is 3, 0, 1, 2.
  for (size_t step = 1; step <= lines.size(); ++step) {
    size_t i = (selected + step) % lines.size();
    if (vm::UpperAsciiAndUmlauts(lines[i]).find(wanted) != std::string::npos) return i;
  }
  return std::nullopt;
}

namespace {

// The option word of a line for board creation: from its last "Ω" up to the
// next blank, in small letters, with the "Ω" and any other fields.
std::string OptionWord(std::string_view line) {
  size_t omega = line.rfind(kOmega);
  if (omega == std::string_view::npos) return {};
  size_t blank = line.find(' ', omega);
  return vm::LowerAscii(line.substr(omega, blank == std::string_view::npos ? std::string_view::npos
                                                                       : blank - omega));
}

// Expects a target mark in the line, which the caller checks first. The two cuts work whichever
// mark comes first, and a missing one cuts nothing: "/MITΩsm" gives "/MIT".
std::string BoardTarget(std::string_view line) {
  size_t mark = line.find(kTargetMark);
  std::string_view target = line.substr(mark + 1);
  target = target.substr(0, target.find(kOmega));
  target = target.substr(0, target.find(kDateMark));
  return vm::Trim(target);
}

}  // namespace

bool CreateBoards(const std::vector<std::string>& lines, std::string_view standard_target,
                  const BoardServices& services) {
  bool placeholder_shown = false;
  // Returns false only if find_board gives -1, which ends the whole run. A line with nothing to
  // create returns true, so the next one is still handled.
  auto handle = [&](std::string_view line) -> bool {
    if (line.find(kTargetMark) == std::string_view::npos) return true;
    const std::string options = OptionWord(line);
    std::string target = BoardTarget(line);
    const std::string upper = vm::UpperAsciiAndUmlauts(target);
    if (target.empty() || upper == "GELESEN" || upper == "NONE") return true;
    // Comes before the option test, so a placeholder is reported even if its option letters would
    // rule the board out.
    if (upper.find("$B") != std::string::npos || upper.find("$E") != std::string::npos) {
      if (!placeholder_shown) services.show_text("@KEINE$ANLEGEN");
      placeholder_shown = true;
      return true;
    }
    if (options.find_first_of("er+-") != std::string::npos) return true;
    // Without its leading "/" the target has one form: "NEU" and "/NEU" are both looked up as
    // "/NEU" and queued as "NEU".
    if (target[0] == '/') target.erase(0, 1);
    int found = services.find_board("/" + target);
    if (found == 0) services.queue_creation(target);
    return found != -1;
  };
  for (const std::string& line : lines) {
    if (!handle(line)) return false;
  }
  // With a target mark in front, the standard target passes the same checks as a rule's target,
  // and an empty one is skipped there.
  std::string standard(1, kTargetMark);
  standard.append(standard_target);
  if (!handle(standard)) return false;
  services.show_text("@BRETTERANGELEGT");
  return true;
}

}  // namespace vmconf::rules
