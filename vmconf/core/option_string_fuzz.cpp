// Fuzz target: the option file *.VMC (its last line is the option string)
// and vmconf's command line.
//
// Input: the option file's contents. Checked: from the second save on, the
// option string that vmconf writes reads back to the same values (the first
// save may drop what the writer's rules leave out, e.g. an include name of
// blanks only, written as "/I:.TXT", reads back empty).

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
  std::string saved = vmconf::BuildOptionString(values);
  for (int save = 2; save <= 3; ++save) {
    vmconf::OptionValues reread;
    vmconf::ApplyOptionString(saved, reread);
    const std::string again = vmconf::BuildOptionString(reread);
    if (save == 3 && again != saved) vm::fuzz::Fail("saved option string reads back differently");
    saved = again;
  }

  vmconf::CommandLine cmd = vmconf::ParseCommandLine(contents);
  vmconf::ConfigName name = vmconf::CutConfigName(cmd.Line);
  (void)vmconf::ChooseMode(cmd, name);
  return 0;
}
