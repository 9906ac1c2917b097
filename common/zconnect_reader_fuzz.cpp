// Fuzz target: the ZCONNECT header line reader over a fuzzed buffer file,
// both line-end variants, with body reads in between, and the header line
// split of every line read.
//
// Input: one control byte, then the file. The control byte picks the
// variant, the block size, a small line cap and how bodies are read.
// Checked: with line ends kept, the lines and bodies handed out are the
// file's bytes in order, and Position() always tells where the next one
// begins.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "common/files.h"
#include "common/fuzz_input.h"
#include "common/temp_dir.h"
#include "common/zconnect.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t control = data[0];
  const std::string bytes(vm::fuzz::AsText(data + 1, size - 1));
  vm::TempDir dir;
  vm::fuzz::WriteInputFile(dir, "PUFFER.ZC", bytes);
  std::unique_ptr<vm::File> file;
  if (!vm::Files().Open(dir.Path("PUFFER.ZC"), vm::OpenMode::kRead, &file).ok()) {
    vm::fuzz::Fail("open");
  }
  const bool keep = (control & 1) == 0;
  const std::size_t block = (control & 2) ? vm::kShufflerBlock : vm::kConverterBlock;
  const std::size_t max_line = (control & 4) ? 64 : vm::kMaxHeaderLine;
  const int body_mode = (control >> 3) & 3;
  vm::HeaderLineReader reader(*file, keep ? vm::HeaderLineReader::LineEnds::kKeep
                                          : vm::HeaderLineReader::LineEnds::kDrop,
                              block, max_line);
  std::string seen;  // what was handed out, in order (variant kKeep)
  std::string line;
  for (int round = 0; round < 10000; ++round) {
    const std::uint64_t before = reader.Position();
    if (before != seen.size() && keep) vm::fuzz::Fail("position before line");
    auto result = reader.ReadLine(&line);
    if (result == vm::HeaderLineReader::Result::kTooLong ||
        result == vm::HeaderLineReader::Result::kReadError) {
      if (reader.ReadLine(&line) != result) vm::fuzz::Fail("failure not sticky");
      break;
    }
    if (result == vm::HeaderLineReader::Result::kEnd) {
      if (before != bytes.size()) vm::fuzz::Fail("end before the end of the file");
      break;
    }
    if (line.size() > max_line + 2) vm::fuzz::Fail("line over the cap");
    for (std::string_view keyword : {"EMP:", "LEN:", "X-XP-FTO:"}) {
      std::string_view value, untrimmed;
      if (vm::MatchHeaderKeyword(line, keyword, &value) != vm::MatchHeaderKeywordUntrimmed(line, keyword, &untrimmed)) {
        vm::fuzz::Fail("the two matchers disagree");
      }
      if (value.size() > untrimmed.size() || untrimmed.size() > line.size()) vm::fuzz::Fail("value longer than line");
    }
    (void)vm::StripCrLf(line);
    if (keep) {
      seen += line;
      if (bytes.compare(0, seen.size(), seen) != 0) vm::fuzz::Fail("line is not the file's bytes");
      if (reader.Position() != seen.size()) vm::fuzz::Fail("position after line");
    }
    if (result == vm::HeaderLineReader::Result::kCutOff) break;
    if (!vm::IsEndOfHeader(line)) continue;
    // A body: its length from the next byte of the file, read in one of the
    // ways the programs read bodies.
    const std::uint64_t at = reader.Position();
    const std::size_t length = at < bytes.size() ? static_cast<unsigned char>(bytes[at]) * 3 : 7;
    std::string body;
    switch (body_mode) {
      case 0: {
        body.resize(length);
        std::size_t got = 0;
        if (!reader.ReadBytes(body.data(), length, &got).ok()) vm::fuzz::Fail("read bytes");
        body.resize(got);
        break;
      }
      case 1: {
        std::string_view piece;
        if (!reader.ReadPiece(length, &piece).ok()) vm::fuzz::Fail("read piece");
        body.assign(piece);
        break;
      }
      case 2: {
        body.assign(reader.TakeHeld(length));
        break;
      }
      default: {
        vm::StringSink sink;
        std::uint64_t copied = 0;
        vm::Status status = vm::CopyBody(reader, sink, length, &copied);
        if (status.ok() != (copied == length)) vm::fuzz::Fail("copy status and count differ");
        if (copied != sink.data().size()) vm::fuzz::Fail("copied count");
        body = sink.data();
        break;
      }
    }
    if (body.size() > length) vm::fuzz::Fail("body longer than asked");
    if (bytes.compare(at, body.size(), body) != 0) vm::fuzz::Fail("body is not the file's bytes");
    if (reader.Position() != at + body.size()) vm::fuzz::Fail("position after body");
    if (keep) seen += body;
  }
  return 0;
}
