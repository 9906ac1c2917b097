// Fuzz target: the line reader of a storage file MPUFFER.nn and Read
// message text, over fuzzed bytes held in memory.
//
// Input: two bytes that give the first message's position, then the file.
// Each message's header is read line by line up to its empty line, then its
// text with the length of its LEN: line; the next message begins behind it.
// Checked: the lines are the file's bytes, the text is at most its length,
// and the reader always moves on.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/fuzz_input.h"
#include "vmconf/xpbase/message_reader.h"

namespace xp = vmconf::xp;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint64_t first = data[0] | (data[1] << 8);
  const std::string bytes(vm::fuzz::AsText(data + 2, size - 2));
  xp::MemorySource source(bytes);
  xp::MessageLineReader reader(&source);
  std::uint64_t position = first;
  for (int message = 0; message < 50 && position < bytes.size(); ++message) {
    reader.Start(position);
    std::int64_t length = 0;
    bool ended = false;
    for (int n = 0; n < 10000; ++n) {
      const std::uint64_t at = reader.NextPosition();
      xp::MessageLine line = reader.ReadLine();
      if (line.end_of_file) {
        if (line.text != "" && line.text != xp::kCutLineMarker) vm::fuzz::Fail("end without marker");
        ended = true;
        break;
      }
      // A line longer than the carry limit loses its front part: what is
      // handed out are the bytes in front of the next position.
      const std::uint64_t after = reader.NextPosition();
      if (after <= at) vm::fuzz::Fail("reader did not move");
      if (line.text.size() > after - at ||
          bytes.compare(after - line.text.size(), line.text.size(), line.text) != 0) {
        vm::fuzz::Fail("line is not the file's bytes");
      }
      if (line.text.rfind("LEN:", 0) == 0) length = xp::ParseLenValue(line.text.substr(4));
      if (line.text == "\r\n" || line.text == "\n") break;
    }
    if (ended) break;
    const std::uint64_t text_at = reader.NextPosition();
    xp::MessageText text = reader.ReadText(length);
    if (text.outcome == xp::TextOutcome::kRead || text.outcome == xp::TextOutcome::kCutOff) {
      if (text.text.size() > static_cast<std::uint64_t>(length)) vm::fuzz::Fail("text longer than LEN:");
      if (bytes.compare(text_at, text.text.size(), text.text) != 0) vm::fuzz::Fail("text is not the file's bytes");
    }
    if (text.outcome == xp::TextOutcome::kOverflow && text.text != xp::kOverflowMarker) {
      vm::fuzz::Fail("overflow without its marker");
    }
    const std::uint64_t next = reader.NextPosition();
    position = next > position ? next : position + 1;
  }
  return 0;
}
