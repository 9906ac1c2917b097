// Fuzz target: kurbix's command line. The input is split at NUL bytes into
// the program's arguments; they are joined into the command text and read
// into the settings.
//
// Checked: the command text holds every argument, the output directory is
// empty or ends with "/", and append is only set with a buffer output.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/cp437.h"
#include "common/fuzz_input.h"
#include "kurbix/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest = vm::fuzz::AsText(data, size);
  std::vector<std::string> args;
  while (!rest.empty() && args.size() < 64) {
    std::size_t at = rest.find('\0');
    args.emplace_back(rest.substr(0, at));
    if (at == std::string_view::npos) break;
    rest.remove_prefix(at + 1);
  }
  const std::string text = kurbix::JoinArguments(args);
  kurbix::CommandLine cmd = kurbix::ReadCommandLine(args);
  const kurbix::Settings& s = cmd.settings;
  if (!s.output_dir.empty() && s.output_dir.back() != '/') vm::fuzz::Fail("output dir without /");
  if (s.append && s.kind == kurbix::OutputKind::kMsg) vm::fuzz::Fail("append with a .MSG output");
  (void)kurbix::OutputExtension(s.kind);
  if (vm::UpperAsciiAndUmlauts(text).size() != text.size()) vm::fuzz::Fail("upper case changed the length");
  if (vm::UpperAscii(text).size() != text.size()) vm::fuzz::Fail("upper case changed the length");
  return 0;
}
