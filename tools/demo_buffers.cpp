// demo_buffers <demo-dir>: writes the demo's mail buffers: demo.z38, a small
// Zerberus 3.8 buffer, and demo.zer, a small ZCONNECT buffer (several
// recipients, CrossPoint extension lines, a binary body).

#include <cstdio>
#include <random>
#include <string>

#include "common/cp437.h"
#include "common/files.h"
#include "tools/zbuf_gen.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("Aufruf: demo_buffers <Verzeichnis>\n", stderr);
    return 1;
  }
  const std::string dir = argv[1];
  // A fixed seed, so each run draws the same numbers. Both loops share the generator: a change in
  // the first also changes the messages of the second.
  std::mt19937_64 rng(38);
  std::string z38;
  std::string zer;
  for (int i = 1; i <= 6; ++i) {
    // The fourth message is asked for with size 0, the others with 240, 330, 420, 600 and 690.
    const std::size_t size = i == 4 ? 0 : 150 + 90 * static_cast<std::size_t>(i);
    zbuf::Message m = zbuf::MakeMessage(rng, static_cast<std::uint64_t>(i), size, false);
    z38 += zbuf::ZerberusMessages(m);
  }
  for (int i = 1; i <= 4; ++i) {
    zbuf::Message m = zbuf::MakeMessage(rng, static_cast<std::uint64_t>(i), 120 + 60 * static_cast<std::size_t>(i), true);
    if (i == 1) {
      m.recipients = {"/FIDO/TEST.GER", "Heinz_Mueller@KISTE.ZER"};
      m.extra_lines = {"X-XP-FTO: Heinz Mueller", "MAILER: CrossPoint v3.1"};
    }
    // The length is given because the body starts with a NUL, where a plain C string would end.
    if (i == 3) m.binary = true, m.body = std::string("\x00\x01\xFF\r\n\r\nbin\x1A", 10);
    zer += zbuf::ZconnectMessage(m);
  }
  // The pairs hold pointers, so the buffers are not copied. The first failed write ends the run.
  for (auto [name, data] : {std::pair{"demo.z38", &z38}, std::pair{"demo.zer", &zer}}) {
    const std::string path = vm::JoinPath(dir, name);
    if (vm::Status s = vm::Files().ReplaceAll(path, *data); !s.ok()) {
      vm::PrintConsole(s.message() + "\n", stderr);
      return 3;
    }
  }
  return 0;
}
