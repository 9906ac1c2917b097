// Fuzz target: the thread slots of THREAD.VM: a fuzzed slot read from a
// fuzzed file, entries added to it, the slot written back.
//
// Input: message ids, separated by LF; the slot's bytes are the input too,
// blank-padded or cut to 8000. Checked: a slot stays 8000 bytes, an id just
// added is found there, and the file keeps its 400,000 bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/fuzz_input.h"
#include "common/temp_dir.h"
#include "vmconf/rules/thread_file.h"

namespace vr = vmconf::rules;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = vm::fuzz::AsText(data, size);
  std::string slot(input.substr(0, vr::kSlotBytes));
  slot.resize(vr::kSlotBytes, ' ');

  vm::TempDir dir;
  std::string file_bytes(vr::kThreadFileBytes, ' ');
  const int n = 1 + static_cast<int>(size % vr::kThreadSlots);
  file_bytes.replace((n - 1) * vr::kSlotBytes, vr::kSlotBytes, slot);
  vm::fuzz::WriteInputFile(dir, "THREAD.VM", file_bytes);
  vr::ThreadFile file;
  if (!file.Open(dir.Path("THREAD.VM")).ok()) vm::fuzz::Fail("open");
  std::string read;
  if (!file.ReadSlot(n, &read).ok() || read != slot) vm::fuzz::Fail("read slot");

  std::string_view rest = input;
  for (int i = 0; i < 20 && !rest.empty(); ++i) {
    std::size_t at = rest.find('\n');
    std::string_view mid = rest.substr(0, at);
    rest = at == std::string_view::npos ? std::string_view() : rest.substr(at + 1);
    const bool occupied = vr::SlotOccupied(read);
    vr::AddResult result = vr::AddToSlot(read, mid);
    if (read.size() != vr::kSlotBytes) vm::fuzz::Fail("slot size changed");
    if (!occupied && result != vr::AddResult::kFree) vm::fuzz::Fail("free slot not reported");
    if (result == vr::AddResult::kAdded) {
      std::string entry = std::string(1, vr::kEntryMark) + std::string(mid.substr(0, vr::kIdBytes));
      entry.resize(vr::kEntryBytes, ' ');
      if (read.find(entry) == std::string::npos) vm::fuzz::Fail("added entry not in the slot");
    }
    std::string fresh = vr::NewThreadSlot(mid);
    if (fresh.size() != vr::kSlotBytes) vm::fuzz::Fail("new slot size");
  }
  if (!file.WriteSlot(n, read).ok()) vm::fuzz::Fail("write slot");
  file.Close();
  if (dir.Read("THREAD.VM").size() != vr::kThreadFileBytes) vm::fuzz::Fail("file size changed");
  (void)vr::ThreadReference(n);
  return 0;
}
