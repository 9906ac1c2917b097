#include "vmconf/core/language.h"

#include <algorithm>

#include "common/cp437.h"
#include "common/text.h"

namespace vmconf {

Language::Language(std::string_view contents) {
  for (std::string_view line : vm::SplitLines(contents, vm::LoneCr::kBelongsToText)) {
    lines_.emplace_back(line);
  }
  for (size_t i = 0; i < lines_.size(); ++i) {
    first_line_.try_emplace(vm::UpperAscii(vm::TrimView(lines_[i])), i);
  }
}

LangText Language::Lookup(std::string_view key) const {
  const LangText corrupt{std::string(kHelpfileCorrupt), 16, 1};
  const auto found = first_line_.find(vm::UpperAscii(vm::TrimView(key)));
  if (found == first_line_.end()) return corrupt;
  LangText out;
  bool ended_by_key = false;
  for (size_t i = found->second + 1; i < lines_.size(); ++i) {
    const std::string& line = lines_[i];
    if (!line.empty() && line[0] == ';') continue;
    if (!line.empty() && line[0] == '@') {
      ended_by_key = true;
      break;
    }
    // Tests the count, not the text: an empty first line followed by "x" must give "\rx".
    if (out.lines > 0) out.text += '\r';
    out.text += line;
    out.width = std::max(out.width, static_cast<int>(line.size()));
    ++out.lines;
  }
  if (out.lines == 0 && !ended_by_key) return corrupt;
  return out;
}

std::vector<std::pair<std::string, std::string>> Language::CaptionPass(
    const std::vector<std::string_view>& keys, size_t max_entries) const {
  std::vector<std::pair<std::string, std::string>> found;
  for (size_t i = 0; i < lines_.size() && found.size() < max_entries; ++i) {
    const std::string& line = lines_[i];
    if (line.empty() || line[0] != '@' || i + 1 >= lines_.size()) continue;
    const std::string upper = vm::UpperAscii(line);
    // Stepping i here consumes the text line, even one that begins with "@".
    const std::string& text = lines_[++i];
    if (std::find(keys.begin(), keys.end(), upper) != keys.end()) {
      found.emplace_back(upper, text);
    }
  }
  return found;
}

}  // namespace vmconf
