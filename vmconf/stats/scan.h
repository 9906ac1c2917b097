#pragma once
// The scan of a statistics run: every message of the chosen boards and
// period in MSGS.DB1 is read from its storage file and counted into the
// tally, the weekday and the hour counters.
//
// The scan reads MSGS.DB1 in chunks of many records and each storage file
// through windows of a few hundred kilobytes. Worker threads read the
// chunks (tests of the records, header lines, text, quote share, names)
// while the calling thread goes through the read chunks, record by record
// and in record order, and each worker counts the names of its tally shard
// of every chunk gone through: the tally, the counters and the observer's
// calls are exactly those of a scan that reads one record after the other
// (ScanOneByOne, kept as the plain reference).
// Nothing is written: CrossPoint's files are only read.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "common/worker_pool.h"
#include "vmconf/stats/stat_text.h"
#include "vmconf/stats/tally.h"
#include "vmconf/xpbase/message_base.h"

namespace vmconf::stats {

struct ScanRequest {
  StatMode mode = StatMode::kSubject;
  std::int32_t first_day = 0;
  std::int32_t last_day = 0;
  xp::BoardSet boards;
  // Worker threads reading the messages: -1 chooses by machine and base
  // size, 0 reads every message on the calling thread.
  int threads = -1;
  // Records in one chunk (0: the usual size).
  std::size_t chunk_records = 0;
};

enum class ScanOutcome {
  kDone,     // every record was read, or a stop was requested
  kMissing,  // there is no MSGS.DB1: callers say so, naming the file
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
  // The worker threads of the scan (null when it ran on the calling
  // thread), kept running for the report: no threads end and start again
  // between the two.
  std::shared_ptr<vm::WorkerPool> workers;
};

// Scans the message base of xp_dir in chunks, on worker threads as the
// request says. The observer is told the progress after every record, asked
// for a stop before every record, and may run pending window events once per
// record that passes the status, board and type tests.
ScanResult ScanMessages(const std::string& xp_dir, const ScanRequest& request,
                        xp::ScanObserver& observer);

// The same scan the plain way, which ScanMessages must agree with: one record
// after the other on the calling thread, every message read through the
// line reader and counted at once. The request's threads and chunk size are
// not used.
ScanResult ScanOneByOne(const std::string& xp_dir, const ScanRequest& request,
                        xp::ScanObserver& observer);

// A storage file read through a window of `window` bytes, re-read only when
// a read leaves it.
class WindowSource : public xp::ByteSource {
 public:
  // Opens path for reading. *missing tells a missing file from one that
  // cannot be opened.
  static vm::Status Open(const std::string& path, std::size_t window,
                         std::unique_ptr<WindowSource>* out, bool* missing = nullptr);
  // Another window of `window` bytes on the same open file, with its own
  // buffer, for another thread: the file is only read at positions, never
  // moved.
  std::unique_ptr<WindowSource> Another(std::size_t window) const;
  // Re-reads stop at `end` (0: at the window's size) unless a request
  // itself reaches further: a thread that needs only a part of the file
  // does not read what another thread will look at.
  void SetHorizon(std::uint64_t end) { horizon_ = end; }
  std::uint64_t Size() const override { return size_; }
  vm::Status ReadAt(std::uint64_t offset, std::size_t length, std::string& out) override;
  // The bytes [offset, offset + length) as far as the file has them, in
  // place: valid until the next call.
  vm::Status View(std::uint64_t offset, std::size_t length, std::string_view* out);

 private:
  WindowSource() = default;
  std::shared_ptr<vm::File> file_;
  std::uint64_t size_ = 0;
  std::size_t window_ = 0;
  std::uint64_t horizon_ = 0;
  std::uint64_t start_ = 0;
  std::size_t have_ = 0;
  std::size_t capacity_ = 0;
  std::unique_ptr<char[]> buffer_;
};

}  // namespace vmconf::stats
