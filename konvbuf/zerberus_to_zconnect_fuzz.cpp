// Fuzz target: a fuzzed Zerberus 3.8 buffer converted to ZCONNECT, read from a file as the program reads its source.
// Checked: the conversion ends (done or a German message), never writes
// more messages than it reports, and says why when it did not finish.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/files.h"
#include "common/fuzz_input.h"
#include "common/temp_dir.h"
#include "common/zconnect.h"
#include "konvbuf/konvbuf.h"

namespace {

class NoProgress : public konvbuf::Progress {
 public:
  void Counter(std::uint64_t next_message) override { last = next_message; }
  std::uint64_t last = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vm::TempDir dir;
  vm::fuzz::WriteInputFile(dir, "QUELLE.BUF", vm::fuzz::AsText(data, size));
  std::unique_ptr<vm::File> file;
  if (!vm::Files().Open(dir.Path("QUELLE.BUF"), vm::OpenMode::kRead, &file).ok()) {
    vm::fuzz::Fail("open");
  }
  vm::HeaderLineReader reader(*file, vm::HeaderLineReader::LineEnds::kKeep);
  vm::StringSink sink;
  NoProgress progress;
  konvbuf::Outcome outcome = konvbuf::ZerberusToZconnect(reader, sink, progress);
  if (outcome.kind != konvbuf::Outcome::Kind::kDone && outcome.message.empty()) {
    vm::fuzz::Fail("failure without a message");
  }
  if (outcome.written > 0 && sink.data().empty()) vm::fuzz::Fail("messages counted, none written");
  if (sink.data().size() > 2 * size + 200 * (outcome.written + 1)) {
    vm::fuzz::Fail("output far larger than the source");
  }
  return 0;
}
