#include "kurbix/buffer_end.h"

#include <string>
#include <string_view>

#include "common/cp437.h"
#include "common/text.h"
#include "common/zconnect.h"

using namespace vm::literals;

namespace kurbix {
namespace {

bool IsLengthLine(std::string_view line) {
  return line.size() >= 4 && vm::UpperAscii(line.substr(0, 4)) == "LEN:";
}

// The body length of a LEN: line; false when the value is no decimal number.
bool LengthOf(std::string_view line, std::uint64_t* length) {
  std::string_view value = line.substr(4);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  if (value.empty() || value.size() > 19) return false;
  *length = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return false;
    *length = *length * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return true;
}

}  // namespace

vm::Status CheckBufferEnd(vm::File& buffer) {
  if (vm::Status s = buffer.Seek(0); !s.ok()) return s;
  vm::HeaderLineReader reader(buffer, vm::HeaderLineReader::LineEnds::kDrop);
  const std::uint64_t size = reader.FileSize();
  std::uint64_t number = 0;
  std::string line;
  for (;;) {
    std::uint64_t start = reader.Position();
    const auto damaged = [&](const std::string& what) {
      return vm::Status::Error("Der ZCONNECT-Puffer "_cp437 + vm::PathText(buffer.path()) +
                               " endet nicht auf einer ganzen Nachricht: Nachricht " + std::to_string(number) +
                               " (ab Byte " + std::to_string(start) + ") " + what +
                               "; es wurde nichts angehaengt !");
    };
    bool in_header = false;
    bool have_length = false;
    std::uint64_t length = 0;
    for (;;) {
      const std::uint64_t line_start = reader.Position();
      const vm::HeaderLineReader::Result r = reader.ReadLine(&line);
      if (r == vm::HeaderLineReader::Result::kReadError) return reader.error();
      if (r == vm::HeaderLineReader::Result::kEnd && !in_header) return {};
      if (!in_header) {
        // Empty lines between messages are passed over.
        if (r == vm::HeaderLineReader::Result::kLine && line.empty()) continue;
        in_header = true;
        start = line_start;
        ++number;
      }
      if (r == vm::HeaderLineReader::Result::kEnd) return damaged("endet im Kopf");
      if (r == vm::HeaderLineReader::Result::kCutOff) return damaged("endet mitten in einer Kopfzeile");
      if (r == vm::HeaderLineReader::Result::kTooLong) return damaged("hat eine Kopfzeile ohne Zeilenende");
      if (line.empty()) break;
      if (IsLengthLine(line)) {
        if (!LengthOf(line, &length)) return damaged("hat eine LEN:-Zeile ohne Zahl");
        have_length = true;
      }
    }
    if (!have_length) return damaged("hat keine LEN:-Zeile");
    const std::uint64_t body = reader.Position();
    if (length > size - body) {
      return damaged("ist abgeschnitten: LEN: " + std::to_string(length) + ", aber nur " +
                     std::to_string(size - body) + " Bytes Text");
    }
    if (vm::Status s = reader.Seek(body + length); !s.ok()) return s;
  }
}

}  // namespace kurbix
