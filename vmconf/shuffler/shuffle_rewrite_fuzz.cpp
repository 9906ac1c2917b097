// Fuzz target: the Shuffler's buffer rewrite over a fuzzed outgoing buffer,
// with the message list's scan, the dialog's tail read and the tearline and
// origin replacement on every body.
//
// Input: the buffer, the chosen MID: line (empty: the buffer's first one),
// the new tearline and the new origin, separated by
// vm::fuzz::kPartSeparator. Checked: the replacement planned from lines
// found in pieces gives the bytes of the replacement on the whole body; a rewrite that fails leaves the buffer
// and SHUFFMID.QVZ as they were; one that succeeds leaves a buffer that
// scans with as many messages as before; the rewrite gives the bytes of the
// plain one that writes every message anew.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/fuzz_input.h"
#include "common/temp_dir.h"
#include "vmconf/shuffler/buffer_scan.h"
#include "vmconf/shuffler/fido_lines.h"
#include "vmconf/shuffler/shuffle.h"

namespace sh = vmconf::shuffler;

namespace {

// Messages of a buffer and the MID: line of the first one that has one;
// false when the scan fails.
bool CountMessages(const std::string& path, std::uint64_t* count, std::string* first_mid) {
  std::unique_ptr<sh::BufferScanner> scanner;
  if (!sh::BufferScanner::Open(path, &scanner).ok()) return false;
  *count = 0;
  for (int n = 0; n < 100000; ++n) {
    sh::BufferMessage message;
    bool end = false;
    if (!scanner->Next(&message, &end).ok()) return false;
    if (end) return true;
    ++*count;
    if (first_mid && first_mid->empty()) *first_mid = message.mid;
    std::string body;
    if (message.length <= 64 * 1024) {
      if (!scanner->ReadBody(message, &body).ok()) return false;
      sh::FindFidoLines(body);
      (void)sh::ShownFidoLines(body);
      const std::string address = sh::FidoAddressOf(message.sender);
      const std::string replaced = sh::ReplaceFidoLines(body, "Neu", "Herkunft", address);
      // The plan for large bodies, from the lines found in pieces, must give
      // the same bytes.
      sh::FidoLineFinder finder;
      for (std::size_t at = 0; at < body.size(); at += 7) {
        finder.Feed(std::string_view(body).substr(at, 7));
      }
      std::vector<sh::FidoEditPiece> pieces;
      if (!sh::PlanFidoReplacement(finder.Finish(), finder.size(), finder.EndsWithCrLf(), "Neu",
                                   "Herkunft", address, &pieces)) {
        vm::fuzz::Fail("no plan for texts without line ends");
      }
      std::string planned;
      for (const sh::FidoEditPiece& piece : pieces) {
        planned += piece.copy ? body.substr(piece.from, piece.to - piece.from) : piece.text;
      }
      if (planned != replaced) vm::fuzz::Fail("planned replacement differs");
    } else if (!scanner->SkipBody(message).ok()) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> parts = vm::fuzz::SplitInput(data, size, 4);
  vm::TempDir dir;
  vm::fuzz::WriteInputFile(dir, "xp/2_2_3.PP", parts[0]);
  dir.MakeDirectory("vm");
  const std::string buffer = dir.Path("xp/2_2_3.PP");

  std::uint64_t before = 0;
  std::string first_mid;
  const bool sound = CountMessages(buffer, &before, &first_mid);
  std::vector<sh::BufferMessage> board_messages;
  (void)sh::ScanBoardMessages(buffer, &board_messages);

  sh::RewriteRequest request;
  request.buffer_path = buffer;
  request.vm_dir = dir.Path("vm");
  request.mid = parts[1].empty() ? first_mid : parts[1];
  request.tearline = parts[2];
  request.origin = parts[3];
  {
    sh::BufferMessage message;
    std::string tail;
    bool found = false;
    (void)sh::ReadMessageTail(buffer, request.mid, 32000, &message, &tail, &found);
  }
  // The plain rewrite, message by message, on a copy first: the rewrite
  // that copies unchanged messages as they are must give its bytes.
  vm::fuzz::WriteInputFile(dir, "plain/2_2_3.PP", parts[0]);
  dir.MakeDirectory("plain/vm");
  sh::RewriteRequest plain_request = request;
  plain_request.buffer_path = dir.Path("plain/2_2_3.PP");
  plain_request.vm_dir = dir.Path("plain/vm");
  sh::RewriteResult plain_result;
  const vm::Status plain_status =
      sh::RewriteBuffer(plain_request, &plain_result, sh::RewriteWay::kPlain);
  sh::RewriteResult result;
  vm::Status status = sh::RewriteBuffer(request, &result);
  if (status.ok() != plain_status.ok() || result.changed != plain_result.changed ||
      dir.Read("xp/2_2_3.PP") != dir.Read("plain/2_2_3.PP")) {
    vm::fuzz::Fail("the rewrite differs from the plain one");
  }
  if (!status.ok()) {
    if (status.message().empty()) vm::fuzz::Fail("failure without a message");
    if (dir.Read("xp/2_2_3.PP") != parts[0]) vm::fuzz::Fail("failed rewrite changed the buffer");
    if (dir.Exists("vm/SHUFFMID.QVZ")) vm::fuzz::Fail("failed rewrite wrote the changed list");
    return 0;
  }
  if (!sound) vm::fuzz::Fail("a buffer that does not scan was rewritten");
  if (result.changed < 1) vm::fuzz::Fail("rewrite succeeded without a change");
  std::uint64_t after = 0;
  if (!CountMessages(buffer, &after, nullptr)) vm::fuzz::Fail("rewritten buffer does not scan");
  if (after != before || result.messages != before) vm::fuzz::Fail("rewrite changed the message count");
  std::vector<std::string> mids;
  if (!sh::ReadChangedList(request.vm_dir, &mids).ok() || mids.empty()) {
    vm::fuzz::Fail("changed list missing after a rewrite");
  }
  return 0;
}
