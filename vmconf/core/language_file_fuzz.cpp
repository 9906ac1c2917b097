// Fuzz target: the language file VMCONF.LNG: the index, the lookup and the
// caption pass.
//
// Input: the file. Checked: the indexed lookup gives what a scan from the
// first line gives, for the keys the file holds and for a few others.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/fuzz_input.h"
#include "vmconf/core/language.h"
#include "common/cp437.h"
#include "common/text.h"

namespace {

// The lookup as a scan from the first line (the documented rule).
vmconf::LangText ScanLookup(const std::vector<std::string>& lines, std::string_view key) {
  auto trimmed_upper = [](const std::string& s) { return vm::UpperAscii(vm::TrimView(s)); };
  const std::string wanted = trimmed_upper(std::string(key));
  const vmconf::LangText corrupt{std::string(vmconf::kHelpfileCorrupt), 16, 1};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (trimmed_upper(lines[i]) != wanted) continue;
    if (i + 1 == lines.size()) return corrupt;
    vmconf::LangText out;
    std::size_t j = i + 1;
    for (; j < lines.size() && (lines[j].empty() || lines[j][0] != '@'); ++j) {
      if (!lines[j].empty() && lines[j][0] == ';') continue;
      if (out.lines > 0) out.text += '\r';
      out.text += lines[j];
      out.width = std::max<int>(out.width, static_cast<int>(lines[j].size()));
      ++out.lines;
    }
    if (j == lines.size() && out.lines == 0) return corrupt;
    return out;
  }
  return corrupt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view contents = vm::fuzz::AsText(data, size);
  vmconf::Language language(contents);
  const std::vector<std::string>& lines = language.lines();
  std::vector<std::string> keys = {"@TITEL", "@", "", "@HILFE"};
  for (std::size_t i = 0; i < lines.size() && keys.size() < 40; ++i) {
    if (!lines[i].empty() && lines[i][0] == '@') keys.push_back(lines[i]);
  }
  for (const std::string& key : keys) {
    if (language.Lookup(key) != ScanLookup(lines, key)) vm::fuzz::Fail("lookup differs from a scan");
  }
  std::vector<std::string_view> caption_keys(keys.begin(), keys.end());
  auto pass = language.CaptionPass(caption_keys, 8);
  if (pass.size() > 8) vm::fuzz::Fail("caption pass over its limit");
  return 0;
}
