#include "vmconf/shuffler/lists.h"

#include <cmath>

#include "common/cp437.h"
#include "common/files.h"
#include "common/text.h"

namespace vmconf::shuffler {
namespace {

// The extension must be passed in capitals, since only the name is converted. A name that consists
// of the extension alone does not match.
bool HasExtension(std::string_view name, std::string_view extension) {
  return name.size() > extension.size() &&
         vm::UpperAscii(name.substr(name.size() - extension.size())) == extension;
}

// A ".BFG" file's box name, or "" when it has none.
std::string BoxNameOf(const std::string& bfg_path) {
  std::vector<std::string> lines;
  if (!ReadTextLines(bfg_path, &lines).ok()) return {};
  for (const std::string& line : lines) {
    const std::string upper = vm::Trim(vm::UpperCp437(line));
    // The first line containing BOXNAME decides: if it has no "=", the search ends with "" even
    // when a later line has one.
    if (upper.find("BOXNAME") == std::string::npos) continue;
    const std::size_t equals = upper.find('=');
    if (equals == std::string::npos) return {};
    return vm::Trim(std::string_view(upper).substr(equals + 1));
  }
  return {};
}

}  // namespace

std::vector<Box> ScanBoxes(const std::string& xp_dir) {
  std::vector<Box> boxes;
  std::vector<std::string> names;
  if (!vm::Files().List(xp_dir, &names).ok()) return boxes;
  for (const std::string& name : names) {
    // At least eight characters are needed so that both four-character numbers below can be cut
    // out in full.
    if (!HasExtension(name, ".PP") || name.size() < 8) continue;
    const std::string_view view(name);
    if (vm::Val(view.substr(0, 4)) <= 0 || vm::Val(view.substr(4, 4)) <= 0) continue;
    const std::string base = name.substr(0, name.size() - 3);
    std::string box = BoxNameOf(vm::JoinPath(xp_dir, base + ".BFG"));
    if (box.empty()) continue;
    boxes.push_back({std::move(box), vm::JoinPath(xp_dir, name)});
  }
  return boxes;
}

std::string RecipientField(std::string_view recipient) {
  if (recipient.size() <= kRecipientWidth) return vm::PadRight(recipient, kRecipientWidth);
  // For 26 characters the tail starts at 26 - 22 = 4, so four characters give way to three dots.
  return "..." + std::string(recipient.substr(recipient.size() - (kRecipientWidth - 3)));
}

std::string ListEntry(const BufferMessage& message) {
  return RecipientField(message.recipient) + message.subject + "\t\t\t\t\t" + message.mid;
}

std::string MidOfEntry(std::string_view entry) {
  // A subject may hold TABs itself, so the search goes on until "MID:" follows one; of the five
  // TABs only the last qualifies.
  for (std::size_t tab = entry.find('\t'); tab != std::string_view::npos;
       tab = entry.find('\t', tab + 1)) {
    if (vm::UpperAscii(entry.substr(tab + 1, 4)) == "MID:") {
      return std::string(entry.substr(tab + 1));
    }
  }
  return {};
}

std::vector<std::string> SplitPickText(std::string_view pick) {
  std::vector<std::string> items;
  std::size_t start = 0;
  // The separator behind the last item adds no empty item, but two separators in a row do.
  while (start < pick.size()) {
    std::size_t end = pick.find(kPickSeparator, start);
    if (end == std::string_view::npos) end = pick.size();
    items.emplace_back(pick.substr(start, end - start));
    start = end + 1;
  }
  return items;
}

vm::Status ReadTextLines(const std::string& path, std::vector<std::string>* lines) {
  lines->clear();
  std::string data;
  vm::Status status = vm::Files().ReadAll(path, &data);
  if (!status.ok()) return status;
  for (std::string_view line : vm::SplitLines(data, vm::LoneCr::kEndsLine)) lines->emplace_back(line);
  return {};
}

vm::Status ReadPickText(const std::string& path, PickLimit limit, std::string* pick,
                        bool* too_big) {
  pick->clear();
  *too_big = false;
  std::vector<std::string> lines;
  vm::Status status = ReadTextLines(path, &lines);
  if (!status.ok()) return status;
  for (const std::string& line : lines) {
    // The 1 is the separator. With 49-character lines, 654 make 32700, and the next would reach
    // 32750, above 32726.
    if (limit == PickLimit::kOrigin && pick->size() + line.size() + 1 > kOriginPickLimit) {
      *too_big = true;
      break;
    }
    *pick += line;
    *pick += kPickSeparator;
    // Checked after appending, so the line that crosses the limit stays in. The text counts as too
    // big only if further lines follow.
    if (limit == PickLimit::kTearline && pick->size() > kTearlinePickLimit) {
      *too_big = &line != &lines.back();
      break;
    }
  }
  return {};
}

std::vector<std::string> OriginFiles(const std::string& vm_dir) {
  std::vector<std::string> names;
  std::vector<std::string> origin_files;
  if (!vm::Files().List(vm_dir, &names).ok()) return origin_files;
  for (const std::string& name : names) {
    if (HasExtension(name, ".ORG") && !vm::Files().IsDirectory(vm::JoinPath(vm_dir, name))) {
      origin_files.push_back(name);
    }
  }
  return origin_files;
}

std::size_t RandomLineNumber(double r, std::size_t n) {
  const auto k = static_cast<std::size_t>(std::floor(r * static_cast<double>(n))) + 1;
  // Keeps the result within n if r * n reaches n; for n = 0 it returns 0, which is no valid line
  // number.
  return k > n ? n : k;
}

}  // namespace vmconf::shuffler
