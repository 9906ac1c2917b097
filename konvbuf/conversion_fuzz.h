#pragma once
// The body of both konvbuf fuzz targets: a fuzzed buffer is written to a file
// and converted in one direction, read from that file as the program reads its
// source. Checked: the conversion ends (done or a German message), never
// counts messages it did not write, and says why when it did not finish.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/files.h"
#include "common/fuzz_input.h"
#include "common/temp_dir.h"
#include "common/zconnect.h"
#include "konvbuf/konvbuf.h"

namespace konvbuf::fuzz {

using Direction = Outcome (*)(vm::HeaderLineReader&, vm::Sink&, Progress&);

class NoProgress : public Progress {
 public:
  void Counter(std::uint64_t next_message) override { last = next_message; }
  std::uint64_t last = 0;
};

inline int ConvertOnce(const std::uint8_t* data, std::size_t size, Direction convert) {
  vm::TempDir dir;
  vm::fuzz::WriteInputFile(dir, "QUELLE.BUF", vm::fuzz::AsText(data, size));
  std::unique_ptr<vm::File> file;
  if (!vm::Files().Open(dir.Path("QUELLE.BUF"), vm::OpenMode::kRead, &file).ok()) {
    vm::fuzz::Fail("open");
  }
  vm::HeaderLineReader reader(*file, vm::HeaderLineReader::LineEnds::kKeep);
  vm::StringSink sink;
  NoProgress progress;
  const Outcome outcome = convert(reader, sink, progress);
  if (outcome.kind != Outcome::Kind::kDone && outcome.message.empty()) {
    vm::fuzz::Fail("failure without a message");
  }
  if (outcome.written > 0 && sink.data().empty()) vm::fuzz::Fail("messages counted, none written");
  // Each message written carries at most the whole source as its body (a
  // ZCONNECT message for n recipients gives n copies) plus its header lines.
  if (sink.data().size() > (outcome.written + 1) * (size + 200)) {
    vm::fuzz::Fail("output far larger than the source");
  }
  return 0;
}

}  // namespace konvbuf::fuzz
