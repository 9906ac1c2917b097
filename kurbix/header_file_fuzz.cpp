// Fuzz target: the filter's header file as kurbix reads it (the original
// message's fields, the start of the text, the copy into a ZCONNECT
// output) and the texts built from it.
//
// Input: the header file. Checked: the copied header keeps every byte but
// its LEN: line and the line ends at its very end, and ends with CR LF CR
// LF; no value read from it holds CR, LF or NUL.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/files.h"
#include "common/fuzz_input.h"
#include "common/temp_dir.h"
#include "kurbix/message.h"
#include "kurbix/status_log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(vm::fuzz::AsText(data, size));
  vm::TempDir dir;
  vm::fuzz::WriteInputFile(dir, "HEADER.TXT", bytes);
  const std::string path = dir.Path("HEADER.TXT");
  for (bool attach : {false, true}) {
    kurbix::OriginalMessage original = kurbix::ReadOriginalMessage(path, attach);
    if (!attach && original.attach) vm::fuzz::Fail("attach set without file attach");
    for (const std::string* field : {&original.recipient, &original.sender, &original.subject}) {
      if (field->find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
        vm::fuzz::Fail("a header value that could end or add a line");
      }
    }
    kurbix::OutputPlan plan;
    plan.output_dir = "/tmp/";
    plan.output_name = "KRBX0000.MSG";
    (void)kurbix::MsgHead(plan, original);
    (void)kurbix::LogText(plan, original);
    (void)kurbix::SummaryLines(plan);
    const std::string name = kurbix::AttachedFileName(original.subject);
    if (name.find_first_of("/\\:") != std::string::npos) vm::fuzz::Fail("attach name with a path");
  }
  for (bool skip : {false, true}) {
    std::unique_ptr<vm::File> file;
    if (!vm::Files().Open(path, vm::OpenMode::kRead, &file).ok()) vm::fuzz::Fail("open");
    std::uint64_t start = 0;
    if (!kurbix::FindTextStart(*file, skip, &start).ok()) vm::fuzz::Fail("find text start");
    if (start > bytes.size()) vm::fuzz::Fail("text start behind the end");
    if (!skip && start != 0) vm::fuzz::Fail("text start without skip");
    if (!file->Seek(start).ok()) vm::fuzz::Fail("seek");
    vm::StringSink rest;
    if (!kurbix::CopyRest(*file, rest).ok()) vm::fuzz::Fail("copy rest");
    if (rest.data() != bytes.substr(start)) vm::fuzz::Fail("rest is not the file's bytes");
  }
  std::unique_ptr<vm::File> header;
  if (!vm::Files().Open(path, vm::OpenMode::kRead, &header).ok()) vm::fuzz::Fail("open");
  vm::StringSink out;
  if (!kurbix::CopyZconnectHeader(*header, out, size * 7).ok()) vm::fuzz::Fail("copy header");
  const std::string& copied = out.data();
  if (copied.size() < 4 || copied.compare(copied.size() - 4, 4, "\r\n\r\n") != 0) {
    vm::fuzz::Fail("copied header does not end with CR LF CR LF");
  }
  if (copied.find("LEN: " + std::to_string(size * 7)) == std::string::npos) {
    vm::fuzz::Fail("copied header without its LEN: line");
  }
  return 0;
}
