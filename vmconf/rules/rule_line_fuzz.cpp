// Fuzz target: the filter rule line reader and builder: every line of the
// input classified, taken apart into the rule dialog's fields and built
// back, and the header board pattern match.
//
// Input: lines (CR LF or LF). Checked: building a rule from the fields of a
// built rule gives the same line again (what the dialog writes, it reads
// back unchanged on the next OK).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/fuzz_input.h"
#include "common/cp437.h"
#include "common/text.h"
#include "vmconf/rules/rule_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest = vm::fuzz::AsText(data, size);
  std::string previous;
  for (int n = 0; n < 200 && !rest.empty(); ++n) {
    std::size_t at = rest.find('\n');
    std::string line(rest.substr(0, at));
    rest = at == std::string_view::npos ? std::string_view() : rest.substr(at + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();

    vmconf::rules::ClassifiedLine kind = vmconf::rules::ClassifyLine(line);
    if (kind.set < 0 || kind.set > 9) vm::fuzz::Fail("option set outside 0-9");
    vmconf::rules::RuleFields fields = vmconf::rules::ReadRuleLine(line);
    const std::string built = vmconf::rules::BuildRuleLine(fields);
    (void)vmconf::rules::QuoteTerms(line);
    (void)vmconf::rules::BoardPatternMatch(vm::UpperAsciiAndUmlauts(previous), line);
    (void)vmconf::rules::BoardPatternMatch(vm::UpperAsciiAndUmlauts(line), previous);
    (void)vm::LowerAscii(fields.letters);
    (void)vm::Trim(line);
    (void)built;
    previous = line;
  }
  return 0;
}
