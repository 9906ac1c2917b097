#include "kurbix/buffer_end.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/files.h"
#include "common/temp_dir.h"

namespace kurbix {
namespace {

std::string Message(const std::string& len_line, const std::string& body) {
  return "EMP: /FIDO/TEST\r\nABS: a@b\r\n" + len_line + "\r\n\r\n" + body;
}

// Buffers as peers and killed runs leave them: whole ones pass, a damaged
// tail names the message and its first byte.
TEST(BufferEnd, WholeMessagesPassADamagedTailIsNamed) {
  const std::string one = Message("LEN: 5", "Hallo");  // 42 bytes
  struct Row {
    const char* name;
    std::string bytes;
    std::string damage;  // "" when whole; else the part of the message after the path
  };
  const Row rows[] = {
      {"empty", "", ""},
      {"two whole messages", one + Message("LEN: 3", "abc"), ""},
      {"keyword in small letters, TAB after the colon", Message("len:\t5", "Hallo"), ""},
      {"a body holding a blank line and header-like lines", Message("LEN: 13", "\r\n\r\nLEN: 99\r\n"), ""},
      {"empty lines between and behind messages", one + "\r\n" + one + "\r\n\r\n", ""},
      {"body cut off", one + Message("LEN: 2000", "halb"),
       "Nachricht 2 (ab Byte 42) ist abgeschnitten: LEN: 2000, aber nur 4 Bytes Text"},
      {"cut in a header line", one + "EMP: /FIDO/T", "Nachricht 2 (ab Byte 42) endet mitten in einer Kopfzeile"},
      {"cut after a header line", one + "EMP: /FIDO/TEST\r\n", "Nachricht 2 (ab Byte 42) endet im Kopf"},
      {"no LEN: line", "EMP: /X\r\n\r\nText", "Nachricht 1 (ab Byte 0) hat keine LEN:-Zeile"},
      {"LEN: no number", Message("LEN: 0x3", "abc"), "Nachricht 1 (ab Byte 0) hat eine LEN:-Zeile ohne Zahl"},
      {"LEN: negative", Message("LEN: -1", ""), "Nachricht 1 (ab Byte 0) hat eine LEN:-Zeile ohne Zahl"},
      {"message behind empty lines", "\r\n\r\nEMP: /X\r\n", "Nachricht 1 (ab Byte 4) endet im Kopf"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    vm::TempDir dir;
    dir.Write("KRBX0000.ZER", r.bytes);
    std::unique_ptr<vm::File> file;
    ASSERT_TRUE(vm::Files().Open(dir.Path("KRBX0000.ZER"), vm::OpenMode::kRead, &file).ok());
    const vm::Status s = CheckBufferEnd(*file);
    if (r.damage.empty()) {
      EXPECT_TRUE(s.ok()) << s.message();
      continue;
    }
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.reason(), vm::Reason::kOther);
    EXPECT_EQ(s.message(), "Der ZCONNECT-Puffer " + dir.Path("KRBX0000.ZER") +
                               " endet nicht auf einer ganzen Nachricht: " + r.damage +
                               "; es wurde nichts angehaengt !");
  }
}

// The bodies are skipped, not read: a buffer of large messages costs a few
// reads of its headers.
TEST(BufferEnd, BodiesAreSkippedByTheirLength) {
  vm::TempDir dir;
  const std::string body(4 * 1024 * 1024, 'x');
  std::string bytes;
  for (int i = 0; i < 8; ++i) bytes += Message("LEN: " + std::to_string(body.size()), body);
  dir.Write("B.ZER", bytes);
  std::unique_ptr<vm::File> file;
  ASSERT_TRUE(vm::Files().Open(dir.Path("B.ZER"), vm::OpenMode::kRead, &file).ok());
  // The file, counting the bytes read from it.
  struct CountingFile : vm::File {
    explicit CountingFile(vm::File& f) : base(f) {}
    vm::Status Read(char* b, std::size_t n, std::size_t* got) override {
      vm::Status s = base.Read(b, n, got);
      read += *got;
      return s;
    }
    vm::Status ReadAt(std::uint64_t o, char* b, std::size_t n, std::size_t* got) override {
      vm::Status s = base.ReadAt(o, b, n, got);
      read += *got;
      return s;
    }
    vm::Status Write(std::string_view d) override { return base.Write(d); }
    vm::Status WriteAt(std::uint64_t o, std::string_view d) override { return base.WriteAt(o, d); }
    vm::Status Seek(std::uint64_t o) override { return base.Seek(o); }
    std::uint64_t Tell() const override { return base.Tell(); }
    vm::Status Size(std::uint64_t* s) override { return base.Size(s); }
    vm::Status Truncate(std::uint64_t s) override { return base.Truncate(s); }
    vm::Status Sync() override { return base.Sync(); }
    vm::Status Close() override { return base.Close(); }
    const std::string& path() const override { return base.path(); }
    vm::File& base;
    std::uint64_t read = 0;
  } counting(*file);
  ASSERT_TRUE(CheckBufferEnd(counting).ok());
  EXPECT_LT(counting.read, bytes.size() / 8) << "the bodies were read";
}

}  // namespace
}  // namespace kurbix
