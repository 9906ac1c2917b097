#pragma once
// Carrying the changed messages of an outgoing buffer into CrossPoint's
// message base: each changed message is appended to the end of its storage
// file MPUFFER.n and its MSGS.DB1 record is pointed at the new copy, so that
// CrossPoint shows the text it is going to send. The old copy stays in the
// storage file.
//
// MSGS.DB1 record fields written here (offsets within the record, numbers
// 32-bit little-endian; layout in vmconf/xpbase/layout.h):
//   141  length of the message text (body)
//   150  position of the stored message in MPUFFER.n
//   154  length of the stored message (header, empty line and body)
// and read: 0 the record status (1, a deleted record, is passed over), 148
// status bits (bit 0 set, bit 4 clear: a candidate), 149 the storage number n.
//
// Order of writes: the copy is appended to the storage file and flushed to
// the disk before the record's fields are written, so that a crash between
// the two leaves a record that still points at the old copy. Only the three
// fields above are written (141-144, then 150-157), each read again right
// before its write: a field that another program (CrossPoint takes no
// lock) changed meanwhile is not written over, and what it changed in the
// other bytes of the record (its status byte) stays and is reported.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/status.h"

namespace vmconf::shuffler {

enum class UpdateOutcome {
  kDone,        // the scan ran (updated tells how many records changed)
  kNothingToDo, // no listed message of this buffer
  kDamagedDb,   // MSGS.DB1's size does not fit its header: nothing changed
  kFailed,      // a file could not be read or written: message says why
};

struct UpdateResult {
  UpdateOutcome outcome = UpdateOutcome::kNothingToDo;
  std::string message;          // kFailed: German, names the file
  std::uint64_t visited = 0;    // records looked at
  int updated = 0;              // records pointed at a new copy
  // Listed MID: lines of this buffer for which no record was found.
  std::vector<std::string> unmatched;
  // German notices of records that another program changed while they were
  // pointed at their new copy (its change kept).
  std::vector<std::string> notices;
};

// The text of the damaged-database message box (no title, an OK button).
std::string DamagedDbMessage();

// The progress text after `visited` records: "MSG..." + the count in signed
// text form ("MSG... 12").
std::string UpdateProgressText(std::uint64_t visited);

// Update database. Reads SHUFFMID.QVZ in vm_dir; only its lines whose
// message stands in buffer_path (the current box's buffer) are handled, the
// others (another box's changes) are left in the list and their records
// untouched. Records are visited from the last to the first while listed
// lines remain; progress(visited) is called after each. Afterwards the list
// keeps only the lines that were not carried into the database.
UpdateResult UpdateDatabase(const std::string& xp_dir, const std::string& vm_dir,
                            const std::string& buffer_path,
                            const std::function<void(std::uint64_t)>& progress = {});

}  // namespace vmconf::shuffler
