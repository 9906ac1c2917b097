// make_zbuf zer|z38 <file> <megabytes> [seed]: writes a realistic ZCONNECT or
// Zerberus 3.8 buffer of about that size (benchmarks, large tests).

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/cp437.h"
#include "tools/zbuf_gen.h"

int main(int argc, char** argv) {
  if (argc < 4 || (std::string(argv[1]) != "zer" && std::string(argv[1]) != "z38")) {
    std::fputs("Aufruf: make_zbuf zer|z38 <Datei> <Megabytes> [Startwert]\n", stderr);
    return 1;
  }
  const zbuf::Kind kind = std::string(argv[1]) == "zer" ? zbuf::Kind::kZconnect : zbuf::Kind::kZerberus;
  const std::uint64_t bytes = std::strtoull(argv[3], nullptr, 10) * 1024 * 1024;
  const std::uint64_t seed = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 1;
  std::uint64_t count = 0;
  if (vm::Status s = zbuf::WriteBuffer(argv[2], kind, bytes, seed, &count); !s.ok()) {
    vm::PrintConsole(s.message() + "\n", stderr);
    return 3;
  }
  std::printf("%llu\n", static_cast<unsigned long long>(count));
  return 0;
}
