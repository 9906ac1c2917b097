#pragma once
// The scan of a statistics run: every message of the chosen boards and
// period in MSGS.DB1 is read from its storage file and counted into the
// tally, the weekday and the hour counters.
//
// The scan reads MSGS.DB1 in pieces of many records and each storage file
// through a window of a few hundred kilobytes, so that a base of hundreds of
// thousands of messages costs about as much as reading its files once.
// Nothing is written: CrossPoint's files are only read.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "vmconf/stats/stat_text.h"
#include "vmconf/stats/tally.h"
#include "vmconf/xpbase/message_base.h"

namespace vmconf::stats {

struct ScanRequest {
  StatMode mode = StatMode::kSubject;
  std::int32_t first_day = 0;
  std::int32_t last_day = 0;
  xp::BoardSet boards;
};

enum class ScanOutcome {
  kDone,     // every record was read, or a stop was requested
  kMissing,  // there is no MSGS.DB1: callers show "@NOBRETTERDB1"
  kDamaged,  // MSGS.DB1 cannot be used or a read failed: message says why
};

struct ScanResult {
  ScanOutcome outcome = ScanOutcome::kDone;
  std::string message;  // kDamaged: why; kDone: a warning or ""
  Tally tally;
  std::uint64_t counted = 0;
  std::uint64_t records_read = 0;
  bool stopped = false;
  // Index 1 = Sunday ... 7 = Saturday; index 0 unused.
  std::array<std::uint32_t, 8> weekdays{};
  std::array<std::uint32_t, 24> hours{};
  xp::ScanSkips skips;
};

// Scans the message base of xp_dir. The observer is told the progress after
// every record, asked for a stop before every record, and may run pending
// window events once per record that passes the status, board and type tests.
ScanResult ScanMessages(const std::string& xp_dir, const ScanRequest& request,
                        xp::ScanObserver& observer);

// Counts one stored message (its bytes from the line reader's position) into
// the result: header lines, text, quote share, tally, hour.
void CountMessage(xp::MessageLineReader& reader, StatMode mode, ScanResult& result);

class WindowSource;

// The same for the message at `position`, read straight from the window
// without copying lines. Answers false, having counted nothing, when the
// message needs the line reader's exact rules for what it cannot see at once:
// a header longer than the window or a line of more than 32000 bytes.
// The message is counted one message late: `pending` holds the one before
// (when *has_pending), which is counted once this one is prepared, so that
// the memory it needs has been fetched meanwhile. FlushPending counts it.
bool CountMessageInWindow(WindowSource& store, std::uint64_t position, StatMode mode,
                          MessageHeader& header, ScanResult& result, Tally::Pending& pending,
                          bool* has_pending, vm::Status* status);
void FlushPending(ScanResult& result, Tally::Pending& pending, bool* has_pending);

// A storage file read through a window of `window` bytes, re-read only when
// a read leaves it.
class WindowSource : public xp::ByteSource {
 public:
  // Opens path for reading. *missing tells a missing file from one that
  // cannot be opened.
  static vm::Status Open(const std::string& path, std::size_t window,
                         std::unique_ptr<WindowSource>* out, bool* missing = nullptr);
  std::uint64_t Size() const override { return size_; }
  vm::Status ReadAt(std::uint64_t offset, std::size_t length, std::string& out) override;
  // The bytes [offset, offset + length) as far as the file has them, in
  // place: valid until the next call.
  vm::Status View(std::uint64_t offset, std::size_t length, std::string_view* out);

 private:
  WindowSource() = default;
  std::unique_ptr<vm::File> file_;
  std::uint64_t size_ = 0;
  std::size_t window_ = 0;
  std::uint64_t start_ = 0;
  std::size_t have_ = 0;
  std::size_t capacity_ = 0;
  std::unique_ptr<char[]> buffer_;
};

}  // namespace vmconf::stats
