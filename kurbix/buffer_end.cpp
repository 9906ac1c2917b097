#include "kurbix/buffer_end.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "common/cp437.h"
#include "common/zconnect.h"

using namespace vm::literals;

namespace kurbix {
namespace {

// The body length of a LEN: value; false when it is no decimal number (or
// one too large for a file).
bool LengthOf(std::string_view value, std::uint64_t* length) {
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  if (value.empty()) return false;
  *length = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return false;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (*length > (UINT64_MAX - digit) / 10) return false;
    *length = *length * 10 + digit;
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
      std::string_view value;
      if (vm::MatchHeaderKeyword(line, "LEN:", &value)) {
        if (!LengthOf(value, &length)) return damaged("hat eine LEN:-Zeile ohne Zahl");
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
