// Fuzz target: the Shuffler's database update over a fuzzed MSGS.DB1,
// storage file MPUFFER.10, outgoing buffer and changed-message list.
//
// Input: MSGS.DB1, MPUFFER.10, the buffer and SHUFFMID.QVZ (empty: the MID:
// lines of the buffer), separated by vm::fuzz::kPartSeparator. Checked: the
// buffer is never written; MSGS.DB1 keeps its size and is untouched unless
// the update ran; a storage file only grows at its end.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/fuzz_input.h"
#include "common/temp_dir.h"
#include "vmconf/shuffler/buffer_scan.h"
#include "vmconf/shuffler/shuffle.h"
#include "vmconf/shuffler/update.h"

namespace sh = vmconf::shuffler;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> parts = vm::fuzz::SplitInput(data, size, 4);
  vm::TempDir dir;
  dir.MakeDirectory("xp");
  dir.MakeDirectory("vm");
  if (!parts[0].empty()) vm::fuzz::WriteInputFile(dir, "xp/MSGS.DB1", parts[0]);
  if (!parts[1].empty()) vm::fuzz::WriteInputFile(dir, "xp/MPUFFER.10", parts[1]);
  vm::fuzz::WriteInputFile(dir, "xp/2_2_3.PP", parts[2]);
  const std::string buffer = dir.Path("xp/2_2_3.PP");
  std::string list = parts[3];
  if (list.empty()) {
    std::vector<sh::BufferMessage> messages;
    (void)sh::ScanBoardMessages(buffer, &messages);
    for (const sh::BufferMessage& m : messages) list += m.mid + "\r\n";
  }
  if (!list.empty()) vm::fuzz::WriteInputFile(dir, "vm/SHUFFMID.QVZ", list);

  sh::UpdateResult result = sh::UpdateDatabase(dir.Path("xp"), dir.Path("vm"), buffer);
  if (result.outcome == sh::UpdateOutcome::kFailed && result.message.empty()) {
    vm::fuzz::Fail("failure without a message");
  }
  if (dir.Read("xp/2_2_3.PP") != parts[2]) vm::fuzz::Fail("the update changed the buffer");
  const std::string db = dir.Read("xp/MSGS.DB1");
  if (db.size() != parts[0].size()) vm::fuzz::Fail("MSGS.DB1 changed its size");
  if (result.outcome != sh::UpdateOutcome::kDone && result.outcome != sh::UpdateOutcome::kFailed) {
    if (db != parts[0]) vm::fuzz::Fail("MSGS.DB1 changed although nothing was done");
    if (dir.Read("vm/SHUFFMID.QVZ") != list) vm::fuzz::Fail("list changed although nothing was done");
  }
  if (result.updated == 0 && db != parts[0]) vm::fuzz::Fail("MSGS.DB1 changed without an update");
  const std::string store = dir.Read("xp/MPUFFER.10");
  if (store.compare(0, parts[1].size(), parts[1]) != 0) vm::fuzz::Fail("storage file changed in place");
  return 0;
}
