// Fuzz target: the option file *.VMC (its last line is the option string)
// and vmconf's command line.
//
// Input: the option file's contents. Checked: the string the writer builds
// from the values read gives the same values when read again (what vmconf
// saves, it reads back unchanged).

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/fuzz_input.h"
#include "vmconf/core/command_line.h"
#include "vmconf/core/option_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string contents(vm::fuzz::AsText(data, size));
  const std::string line = vmconf::LastLine(contents);
  vmconf::OptionValues values;
  vmconf::ApplyOptionString(line, values);
  const std::string built = vmconf::BuildOptionString(values);
  vmconf::OptionValues again;
  vmconf::ApplyOptionString(built, again);
  const std::string rebuilt = vmconf::BuildOptionString(again);
  if (rebuilt != built) vm::fuzz::Fail("saved option string reads back differently");

  vmconf::CommandLine cmd = vmconf::ParseCommandLine(contents);
  vmconf::ConfigName name = vmconf::CutConfigName(cmd.Line);
  (void)vmconf::ChooseMode(cmd, name);
  return 0;
}
