#pragma once
// THREAD.VM in VmDir: fifty thread slots, each a list of message ids, which
// the filter consults for rules whose search term is "THREAD@nn".
//
// Layout (raw bytes, no header, no line ends):
//   slot n (1-50) at offset (n - 1) * 8000, 8000 bytes; 400,000 bytes in all.
//   A free slot is 8000 blanks. An occupied slot holds 80-byte entries from
//   its first byte, then blanks; an entry is 0xFE ("■") and the message id,
//   left-aligned, blank-padded (or cut) to 79 bytes. An 80-byte block of
//   blanks may stand between two entries (see AddToSlot). A slot thus holds at
//   most 100 entries.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/files.h"
#include "common/status.h"

namespace vmconf::rules {

inline constexpr int kThreadSlots = 50;
inline constexpr size_t kSlotBytes = 8000;
inline constexpr size_t kEntryBytes = 80;
inline constexpr size_t kIdBytes = kEntryBytes - 1;
inline constexpr std::uint64_t kThreadFileBytes = kThreadSlots * kSlotBytes;
inline constexpr char kEntryMark = '\xFE';

// True when the slot holds anything but blanks.
bool SlotOccupied(std::string_view slot);

// The slot of a new thread: the entry for mid, then blanks.
std::string NewThreadSlot(std::string_view mid);

// The search term that refers to slot n: "THREAD@" and n in two digits, in
// double quotes ("\"THREAD@07\"").
std::string ThreadReference(int n);

enum class AddResult {
  kFree,          // the slot is free: nothing to add to
  kAlreadyThere,  // the slot contains mid already (an empty id always counts)
  kAdded,
};

// Adds the entry for mid to an occupied slot: the slot without its trailing
// blanks is padded to the next 80-byte boundary (a whole block of blanks when
// it ends on one already: so an id of 79 characters leaves a blank block
// behind its entry), the entry is appended, and the slot is brought back to
// 8000 bytes, blanks added or the oldest bytes at the front dropped.
AddResult AddToSlot(std::string& slot, std::string_view mid);

// THREAD.VM, open for reading and writing at byte positions while the thread
// dialog is open.
//
// Other programs (the filter, a second vmconf) may write the file while the
// dialog is open. A slot is therefore written only while the file is still
// what this object last saw: every ReadSlot and WriteSlot notes the file's
// stamp, and WriteSlot opens the file afresh, takes its lock (waiting
// briefly for another program of the suite), compares the stamp under the
// lock and only then writes. A file that changed or was replaced gives a
// Conflict status and nothing is written; the next ReadSlot sees the file
// as it is now, so reading the slot again and repeating the action works.
class ThreadFile {
 public:
  // Opens an existing file. A file whose size is not 400,000 bytes is
  // refused with a German message and left as it is: it is never extended or
  // cut behind the user's back.
  vm::Status Open(const std::string& path);
  // Creates the missing file as 100 blocks of 4000 blanks and opens it. The
  // blanks go into a fresh hidden file that then claims the name without
  // replacing anything: a full disk leaves no half file behind, a file that
  // another program created meanwhile stays (a Conflict status), and a
  // symbolic link under the name is not followed (an error, nothing made).
  vm::Status Create(const std::string& path);
  bool is_open() const { return file_ != nullptr; }
  void Close();

  // Slot n, 1-50: its 8000 bytes.
  vm::Status ReadSlot(int n, std::string* slot);
  vm::Status WriteSlot(int n, std::string_view slot);

 private:
  // Opens path_ again when another program put a new file under its name.
  vm::Status FollowReplacement();

  std::string path_;
  std::unique_ptr<vm::File> file_;
  vm::FileStamp stamp_;  // the file as last read or written here
};

// The German message for a link under the name THREAD.VM that points to no
// file: nothing is created where it points.
std::string DanglingLinkMessage(const std::string& path);

// The German message for a thread file of the wrong size.
std::string WrongSizeMessage(const std::string& path, std::uint64_t size);

}  // namespace vmconf::rules
