// Fuzz target: the filter file as the filter-file editor reads and writes
// it, with the thread-rule insertion and the search.
//
// Input: the file. Checked: what the editor writes reads back to the same
// model, and writing that again gives the same bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/fuzz_input.h"
#include "vmconf/rules/filter_file.h"
#include "vmconf/rules/rule_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = vm::fuzz::AsText(data, size);
  vmconf::rules::FilterFile file = vmconf::rules::ParseFilterFile(bytes);
  const std::string written = vmconf::rules::SerializeFilterFile(file);
  vmconf::rules::FilterFile reread = vmconf::rules::ParseFilterFile(written);
  if (vmconf::rules::SerializeFilterFile(reread) != written) {
    vm::fuzz::Fail("written filter file reads back differently");
  }
  if (!file.lines.empty()) {
    const std::string& some = file.lines[size % file.lines.size()];
    const std::string needle = some.substr(0, std::min<std::size_t>(some.size(), 5));
    auto found = vmconf::rules::SearchLines(file.lines, size % file.lines.size(), needle);
    if (!needle.empty() && !found) vm::fuzz::Fail("search misses a line's own text");
    if (found && *found >= file.lines.size()) vm::fuzz::Fail("search beyond the list");
  }
  auto lines = file.lines;
  const std::string board = lines.empty() ? std::string("/TEST") : lines.front();
  std::size_t at = vmconf::rules::InsertThreadRule(lines, board, "\"THREAD@01\" \xAFGELESEN");
  if (at >= lines.size() || lines[at] != "\"THREAD@01\" \xAFGELESEN") {
    vm::fuzz::Fail("inserted rule not where its index says");
  }
  if (lines.size() > file.lines.size() + 2) vm::fuzz::Fail("insertion added more than two lines");
  return 0;
}
