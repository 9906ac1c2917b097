// Fuzz target: a fuzzed ZCONNECT buffer converted to Zerberus 3.8.
#include "konvbuf/conversion_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return konvbuf::fuzz::ConvertOnce(data, size, konvbuf::ZconnectToZerberus);
}
