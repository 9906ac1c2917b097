#pragma once
// Reading CrossPoint's message base in XpDir: the board list of BRETTER.DB1,
// the record scan of MSGS.DB1 with its storage files MPUFFER.10 .. 19, and
// the default box of XPOINT2.CFG. Everything is read through vm::Files() and
// only read: nothing here writes into CrossPoint's directory.
//
// Damaged files never crash a reader or make it read garbage as data: a
// database whose header does not fit its size is refused with a German
// message; single records that cannot be used are skipped and counted.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/status.h"
#include "vmconf/xpbase/layout.h"
#include "vmconf/xpbase/message_reader.h"

namespace vmconf::xp {

inline constexpr std::string_view kBoardDbName = "BRETTER.DB1";
inline constexpr std::string_view kMessageDbName = "MSGS.DB1";
inline constexpr std::string_view kConfig2Name = "XPOINT2.CFG";
inline constexpr std::string_view kTallyFileName = "USRMAIL.QVZ";

// A file opened through the file layer, read at offsets. Its size is taken
// at opening. Small reads are served from a read-ahead window of
// kReadAheadBytes, so that record-by-record and 200-byte-block reading does
// not cost one system call per piece; what a reader sees is the same.
inline constexpr std::size_t kReadAheadBytes = 64 * 1024;

class FileSource : public ByteSource {
 public:
  // Opens path for reading. *missing tells a file that does not exist from
  // one that cannot be opened (a failed status in both cases).
  static vm::Status Open(const std::string& path, std::unique_ptr<FileSource>* out,
                         bool* missing = nullptr);
  std::uint64_t Size() const override { return size_; }
  vm::Status ReadAt(std::uint64_t offset, std::size_t length, std::string& out) override;

 private:
  vm::Status ReadDirect(std::uint64_t offset, std::size_t length, std::string& out);

  std::unique_ptr<vm::File> file_;
  std::uint64_t size_ = 0;
  std::uint64_t window_offset_ = 0;
  std::string window_;
};

// ---------------------------------------------------------------------------
// Boards

struct Board {
  std::string name;  // display name, e.g. "/Z-NETZ/ALT/TEST"
  BoardNumber number;
  char type = 'A';
};

enum class DbOutcome {
  kRead,        // the file was read (warning may say records were skipped)
  kMissing,     // the file does not exist: callers show "@NOBRETTERDB1"
  kDamaged,     // header unusable or a read failed: message says why
};

struct BoardList {
  DbOutcome outcome = DbOutcome::kMissing;
  std::vector<Board> boards;  // the listed boards, in file order
  // kDamaged: why the file was not read. kRead: empty, or a German warning
  // about skipped records (a trailing piece, fields running past a record).
  std::string message;
  std::uint64_t skipped = 0;
};

// Load board list: every listed board of xp_dir + BRETTER.DB1 (status not 1,
// field not "$/T...", a name of at least one character).
BoardList LoadBoardList(const std::string& xp_dir);

// The list lines: display names alone (board picker), or board entries with
// the five TABs, character 254 and the number bytes (statistics dialog).
std::vector<std::string> BoardListLines(const BoardList& list, bool with_number);

enum class LookupOutcome { kFound, kNotFound, kMissing, kDamaged };

struct BoardLookup {
  LookupOutcome outcome = LookupOutcome::kMissing;
  std::string message;  // kDamaged: why
};

// Looks name (with its leading "/") up among the board names of the records
// of xp_dir + BRETTER.DB1, listed or not ("$/T" boards too), but for deleted
// records (status 1: CrossPoint keeps the old name in them, with a free-list
// link over the board number): both sides in capitals (a-z), trailing blanks
// removed. Stops at the first match.
BoardLookup LookUpBoard(const std::string& xp_dir, std::string_view name);

// ---------------------------------------------------------------------------
// Message scan

// A board set: the numbers (BoardNumber::value) whose messages count.
using BoardSet = std::set<std::uint16_t>;

// What the scan tells its window and asks it, so that the scan itself knows
// nothing about windows.
class ScanObserver {
 public:
  virtual ~ScanObserver() = default;
  // Asked before every record; true ends the scan ("end").
  virtual bool StopRequested() { return false; }
  // After every record read and after every message found.
  virtual void Progress(std::uint64_t records_read, std::uint64_t counted) {
    (void)records_read;
    (void)counted;
  }
  // Once per record that passes the status, board and type tests: lets the
  // window system process pending events (the stop button).
  virtual void PumpEvents() {}
};

// "Durchsuche Nachrichten..." + records read + " /" + counted, each number in
// the signed text form with its leading blank.
std::string ScanStatusText(std::uint64_t records_read, std::uint64_t counted);

struct FoundMessage {
  MessageRecord record;
  std::uint64_t record_offset = 0;  // where the record starts in MSGS.DB1
  std::int32_t day_number = 0;
};

// Why records were left out although they passed the status, board, type
// and date tests: they point at nothing that can be read.
struct ScanSkips {
  std::uint64_t storage_out_of_range = 0;  // storage number not 10..19
  std::uint64_t storage_missing = 0;       // its MPUFFER.nn does not exist
  std::uint64_t position_outside = 0;      // position at or past the file's end
};

class MessageBase {
 public:
  MessageBase() = default;
  MessageBase(const MessageBase&) = delete;
  MessageBase& operator=(const MessageBase&) = delete;

  // Open message base: MSGS.DB1 and the storage files MPUFFER.10 .. 19 of
  // xp_dir, all for reading. kMissing: there is no MSGS.DB1 (callers show
  // "@NOBRETTERDB1"). kDamaged: message() says why; nothing can be scanned.
  // A missing storage file counts as empty. A trailing partial record is
  // left out and reported in warning().
  DbOutcome Open(const std::string& xp_dir);
  const std::string& message() const { return message_; }
  const std::string& warning() const { return warning_; }

  // Next message record: the next record that counts (status 0, board in
  // `boards`, type "A", day number within [first_day, last_day]), or nothing
  // at the end or when the observer asks to stop. A read error also ends the
  // scan; message() then says why.
  std::optional<FoundMessage> Next(const BoardSet& boards, std::int32_t first_day,
                                   std::int32_t last_day, ScanObserver& observer);

  // The line reader of a storage file (nullptr when its file is missing or
  // the number is outside 10..19). One reader per file; Start() it on the
  // message's position before reading its lines.
  MessageLineReader* Reader(int storage);

  std::uint64_t records_read() const { return records_read_; }
  std::uint64_t counted() const { return counted_; }
  const ScanSkips& skips() const { return skips_; }
  // A German summary of skipped records ("3 Nachrichten übergangen: ...") or
  // "" when none were skipped.
  std::string SkipSummary() const;

  // Closes every file.
  void Close();

 private:
  std::unique_ptr<FileSource> db_;
  DbHeader header_;
  std::uint64_t records_ = 0;
  std::uint64_t next_record_ = 0;
  std::array<std::unique_ptr<FileSource>, 10> stores_;
  std::array<std::unique_ptr<MessageLineReader>, 10> readers_;
  std::uint64_t records_read_ = 0;
  std::uint64_t counted_ = 0;
  ScanSkips skips_;
  std::string message_;
  std::string warning_;
};

// ---------------------------------------------------------------------------
// XPOINT2.CFG

// CrossPoint's default box from xp_dir + XPOINT2.CFG, in capitals; "" when
// the file or the line is missing.
std::string ReadDefaultBox(const std::string& xp_dir);

}  // namespace vmconf::xp
