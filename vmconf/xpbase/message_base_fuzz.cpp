// Fuzz target: CrossPoint's message base as vmconf reads it: the board list
// and board lookup of BRETTER.DB1, the record scan of MSGS.DB1, the stored
// messages in MPUFFER.10 and .11 read line by line with their text, and the
// default box of XPOINT2.CFG.
//
// Input: the files BRETTER.DB1, MSGS.DB1, MPUFFER.10, MPUFFER.11 and
// XPOINT2.CFG, separated by vm::fuzz::kPartSeparator. Checked: the readers
// end, refuse with a message, and never write into the directory.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/fuzz_input.h"
#include "common/temp_dir.h"
#include "vmconf/xpbase/message_base.h"

namespace xp = vmconf::xp;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const char* const kNames[] = {"BRETTER.DB1", "MSGS.DB1", "MPUFFER.10", "MPUFFER.11",
                                       "XPOINT2.CFG"};
  std::vector<std::string> parts = vm::fuzz::SplitInput(data, size, 5);
  vm::TempDir dir;
  for (int i = 0; i < 5; ++i) {
    if (!parts[i].empty()) vm::fuzz::WriteInputFile(dir, kNames[i], parts[i]);
  }
  const std::string xp_dir = dir.path() + "/";

  xp::BoardList list = xp::LoadBoardList(xp_dir);
  if (list.outcome == xp::DbOutcome::kDamaged && list.message.empty()) {
    vm::fuzz::Fail("damaged board list without a message");
  }
  (void)xp::BoardListLines(list, false);
  (void)xp::BoardListLines(list, true);
  xp::BoardSet boards = {0, 1, 2, 3};
  for (const xp::Board& b : list.boards) {
    boards.insert(b.number.value);
    (void)xp::LookUpBoard(xp_dir, b.name);
  }
  (void)xp::LookUpBoard(xp_dir, "/TEST");
  (void)xp::ReadDefaultBox(xp_dir);

  xp::MessageBase base;
  xp::DbOutcome opened = base.Open(xp_dir);
  if (opened == xp::DbOutcome::kDamaged && base.message().empty()) {
    vm::fuzz::Fail("damaged base without a message");
  }
  if (opened == xp::DbOutcome::kRead) {
    xp::ScanObserver observer;
    for (int found = 0; found < 200; ++found) {
      auto message = base.Next(boards, INT32_MIN, INT32_MAX, observer);
      if (!message) break;
      xp::MessageLineReader* reader = base.Reader(message->record.storage);
      if (!reader) vm::fuzz::Fail("message counted without its storage file");
      reader->Start(message->record.position);
      std::int64_t length = 0;
      for (int n = 0; n < 1000; ++n) {
        xp::MessageLine line = reader->ReadLine();
        if (line.end_of_file) break;
        if (line.text.rfind("LEN:", 0) == 0) length = xp::ParseLenValue(line.text.substr(4));
        if (line.text == "\r\n") {
          (void)reader->ReadText(length);
          break;
        }
      }
    }
    (void)base.SkipSummary();
  }
  base.Close();
  for (int i = 0; i < 5; ++i) {
    if (dir.Read(kNames[i]) != parts[i]) vm::fuzz::Fail("a reader changed a file");
  }
  return 0;
}
