// Fuzz target: the check kurbix makes before it appends to a ZCONNECT
// buffer (-zer -a).
//
// Input: the buffer. Checked: a buffer that passes still passes with a
// whole message behind it (what kurbix then appends); a refusal names a
// byte inside the buffer.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "common/files.h"
#include "common/fuzz_input.h"
#include "common/temp_dir.h"
#include "kurbix/buffer_end.h"

namespace {

vm::Status Check(const vm::TempDir& dir, const std::string& bytes) {
  vm::fuzz::WriteInputFile(dir, "KRBX0000.ZER", bytes);
  std::unique_ptr<vm::File> file;
  if (!vm::Files().Open(dir.Path("KRBX0000.ZER"), vm::OpenMode::kRead, &file).ok()) {
    vm::fuzz::Fail("the buffer cannot be opened");
  }
  return kurbix::CheckBufferEnd(*file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(vm::fuzz::AsText(data, size));
  vm::TempDir dir;
  const vm::Status s = Check(dir, bytes);
  if (s.ok()) {
    if (!Check(dir, bytes + "EMP: /FIDO/TEST\r\nLEN: 5\r\n\r\nHallo").ok()) {
      vm::fuzz::Fail("a whole message behind a whole buffer is refused");
    }
    return 0;
  }
  if (s.reason() != vm::Reason::kOther) vm::fuzz::Fail("a refusal that is no damage");
  const std::size_t at = s.message().find("(ab Byte ");
  if (at == std::string::npos) vm::fuzz::Fail("a refusal names no byte");
  if (std::stoull(s.message().substr(at + 9)) >= size) vm::fuzz::Fail("the byte named lies behind the buffer");
  return 0;
}
