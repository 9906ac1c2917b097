// Fuzz target: a fuzzed Zerberus 3.8 buffer converted to ZCONNECT.
#include "konvbuf/conversion_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return konvbuf::fuzz::ConvertOnce(data, size, konvbuf::ZerberusToZconnect);
}
