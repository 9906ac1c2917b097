// Fuzz target: CrossPoint's colour file XPOINT.COL as vmconf reads it.
// Checked: every colour is one of the 16 text-mode colours.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/fuzz_input.h"
#include "vmconf/core/colours.h"

namespace {

void CheckPair(const vmconf::ColourPair& p) {
  if (p.fg < 0 || p.fg > 15 || p.bg < 0 || p.bg > 15) vm::fuzz::Fail("colour outside 0-15");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view contents = vm::fuzz::AsText(data, size);
  for (bool bt : {false, true}) {
    vmconf::ColourSet set = vmconf::MakeColourSet(&contents, bt);
    for (const auto& p : set.mbox) CheckPair(p);
    CheckPair(set.button1);
    CheckPair(set.button2);
  }
  return 0;
}
