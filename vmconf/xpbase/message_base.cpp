#include "vmconf/xpbase/message_base.h"

#include <algorithm>
#include <cerrno>

#include "common/cp437.h"
#include "common/text.h"

using namespace vm::literals;

namespace vmconf::xp {

namespace {

std::string DbPath(const std::string& xp_dir, std::string_view name) {
  return vm::JoinPath(xp_dir, name);
}

// Both sides of a board name comparison pass through here, so a stored "/ZEZIVI  " and a typed
// "/zezivi   " both become "/ZEZIVI".
std::string Capitals(std::string_view text) { return vm::TrimRight(vm::UpperAscii(text)); }

// An opened and checked database: its header and the number of whole
// records. outcome is kRead only when records can be read.
struct OpenedDb {
  DbOutcome outcome = DbOutcome::kMissing;
  std::unique_ptr<FileSource> file;
  DbHeader header;
  std::uint64_t records = 0;
  std::string message;  // kDamaged: why
  std::string warning;  // kRead: a trailing piece was left out
  std::string name;
};

// Returns at the first failure with outcome and message set, so callers test outcome before they
// use header or records. min_record goes into the shape check, which refuses a database whose
// records are too short for the caller's fields.
OpenedDb OpenDb(const std::string& xp_dir, std::string_view name, std::size_t min_record) {
  OpenedDb db;
  db.name = std::string(name);
  bool missing = false;
  vm::Status opened = FileSource::Open(DbPath(xp_dir, name), &db.file, &missing);
  if (!opened.ok()) {
    db.outcome = missing ? DbOutcome::kMissing : DbOutcome::kDamaged;
    db.message = opened.message();
    return db;
  }
  std::string head;
  vm::Status read = db.file->ReadAt(0, kMinHeaderBytes, head);
  // A file shorter than the header is no read error: head just comes back short. Such a file is
  // refused further down, by the shape check on its size.
  if (!read.ok()) {
    db.outcome = DbOutcome::kDamaged;
    db.message = read.message();
    return db;
  }
  db.header = DecodeDbHeader(head);
  const DbShape shape = CheckDbShape(db.header, db.file->Size(), min_record);
  // A partial record at the end is tolerated because the whole records before it stay usable; it
  // becomes a warning, and WholeRecords leaves it out of the count.
  if (shape != DbShape::kSound && shape != DbShape::kTrailingPartial) {
    db.outcome = DbOutcome::kDamaged;
    db.message = DescribeDbShape(shape, name);
    return db;
  }
  if (shape == DbShape::kTrailingPartial) db.warning = DescribeTrailingPartial(name);
  db.records = WholeRecords(db.header, db.file->Size());
  db.outcome = DbOutcome::kRead;
  return db;
}

// Reads record i (0-based) of an opened database into `record`.
vm::Status ReadRecord(OpenedDb& db, std::uint64_t i, std::string& record) {
  const std::uint64_t offset = db.header.header_length + i * db.header.record_length;
  vm::Status read = db.file->ReadAt(offset, db.header.record_length, record);
  // ReadAt reports success even when the file ends early, so the length has to be compared here.
  // This catches a file that became shorter after its size was taken, before a decoder sees half a
  // record.
  if (read.ok() && record.size() != db.header.record_length) {
    return vm::Status::Error(db.name + " ist beschädigt: ein Satz kann nicht vollständig "
                             "gelesen werden."_cp437);
  }
  return read;
}

}  // namespace

// --- FileSource ---------------------------------------------------------------

vm::Status FileSource::Open(const std::string& path, std::unique_ptr<FileSource>* out,
                            bool* missing) {
  // Cleared first, so that a failure to get the size of an existing file is not reported as a
  // missing one. On each failure path *out stays as it was.
  if (missing) *missing = false;
  auto source = std::unique_ptr<FileSource>(new FileSource());
  vm::Status opened = vm::Files().Open(path, vm::OpenMode::kRead, &source->file_);
  if (!opened.ok()) {
    if (missing) *missing = !vm::Files().Exists(path);
    return opened;
  }
  vm::Status sized = source->file_->Size(&source->size_);
  if (!sized.ok()) return sized;
  *out = std::move(source);
  return {};
}

vm::Status FileSource::ReadAt(std::uint64_t offset, std::size_t length, std::string& out) {
  // A request at least as large as the window gains nothing from it and goes directly into out,
  // leaving the window as it is for later small reads.
  if (length >= kReadAheadBytes) return ReadDirect(offset, length, out);
  // The request must lie completely within the window. With a window of 65536 bytes from offset 0,
  // reading 200 bytes at 65436 would end at 65636, so the window is loaded again starting at
  // 65436.
  const bool inside = offset >= window_offset_ &&
                      offset + length <= window_offset_ + window_.size();
  if (!inside) {
    // At or past the end there is nothing to load; the answer is an empty string with an ok
    // status, and the present window is kept.
    if (offset >= size_) {
      out.clear();
      return {};
    }
    vm::Status read = ReadDirect(offset, kReadAheadBytes, window_);
    if (!read.ok()) {
      // The failed read may have left the window without the bytes that belong to window_offset_,
      // so it is emptied and the next read with a length has to load it again.
      window_.clear();
      out.clear();
      return read;
    }
    window_offset_ = offset;
  }
  const std::size_t from = static_cast<std::size_t>(offset - window_offset_);
  // Near the end of the file the window is shorter than kReadAheadBytes. With 50 bytes left, a
  // request for 200 returns 50, and callers learn this from the size of out.
  out.assign(window_, from, std::min(length, window_.size() - from));
  return {};
}

vm::Status FileSource::ReadDirect(std::uint64_t offset, std::size_t length, std::string& out) {
  out.assign(length, '\0');
  std::size_t got = 0;
  std::size_t total = 0;
  // One call may deliver less than was asked for, so reading goes on until the length is reached
  // or a call delivers nothing, which counts as the end of the file.
  while (total < length) {
    vm::Status read = file_->ReadAt(offset + total, out.data() + total, length - total, &got);
    if (!read.ok()) {
      out.clear();
      return read;
    }
    if (got == 0) break;
    total += got;
  }
  out.resize(total);
  return {};
}

// --- boards ---------------------------------------------------------------------

BoardList LoadBoardList(const std::string& xp_dir) {
  BoardList list;
  OpenedDb db = OpenDb(xp_dir, kBoardDbName, kMinBoardRecord);
  list.outcome = db.outcome;
  if (db.outcome != DbOutcome::kRead) {
    list.message = db.message;
    return list;
  }
  std::string record;
  BoardRecord board;
  for (std::uint64_t i = 0; i < db.records; ++i) {
    vm::Status read = ReadRecord(db, i, record);
    if (!read.ok()) {
      list.outcome = DbOutcome::kDamaged;
      list.message = read.message();
      // A read error discards the boards collected so far, so kDamaged never comes with a partial
      // list. A record that merely fails to decode is counted and passed over instead.
      list.boards.clear();
      return list;
    }
    if (DecodeBoardRecord(record, board) != RecordCheck::kOk) {
      ++list.skipped;
      continue;
    }
    // Unlisted boards are left out without being counted: skipped stands for records that failed
    // to decode.
    if (!board.IsListed()) continue;
    list.boards.push_back(Board{board.DisplayName(), board.number, board.type()});
  }
  list.message = db.warning;
  if (list.skipped > 0) {
    if (!list.message.empty()) list.message += " ";
    // SignedText brings its own leading blank, so the colon needs none: one skipped record gives
    // "BRETTER.DB1: 1 beschädigte Sätze übergangen."
    list.message += std::string(kBoardDbName) + ":" + vm::SignedText(static_cast<long long>(list.skipped)) +
                    " beschädigte Sätze übergangen."_cp437;
  }
  return list;
}

std::vector<std::string> BoardListLines(const BoardList& list, bool with_number) {
  std::vector<std::string> lines;
  lines.reserve(list.boards.size());
  for (const Board& board : list.boards) {
    lines.push_back(with_number ? MakeBoardEntry(board.name, board.number) : board.name);
  }
  return lines;
}

BoardLookup LookUpBoard(const std::string& xp_dir, std::string_view name) {
  BoardLookup lookup;
  OpenedDb db = OpenDb(xp_dir, kBoardDbName, kMinBoardRecord);
  if (db.outcome == DbOutcome::kMissing) return lookup;
  if (db.outcome == DbOutcome::kDamaged) {
    lookup.outcome = LookupOutcome::kDamaged;
    lookup.message = db.message;
    return lookup;
  }
  const std::string wanted = Capitals(name);
  std::string record;
  BoardRecord board;
  for (std::uint64_t i = 0; i < db.records; ++i) {
    vm::Status read = ReadRecord(db, i, record);
    if (!read.ok()) {
      lookup.outcome = LookupOutcome::kDamaged;
      lookup.message = read.message();
      return lookup;
    }
    if (DecodeBoardRecord(record, board) != RecordCheck::kOk) continue;
    // A deleted record keeps the name of the board that is gone.
    if (board.status == kBoardStatusHidden) continue;
    if (Capitals(board.DisplayName()) == wanted) {
      lookup.outcome = LookupOutcome::kFound;
      return lookup;
    }
  }
  lookup.outcome = LookupOutcome::kNotFound;
  return lookup;
}

// --- message scan ---------------------------------------------------------------

std::string ScanStatusText(std::uint64_t records_read, std::uint64_t counted) {
  return "Durchsuche Nachrichten..." + vm::SignedText(static_cast<long long>(records_read)) +
         " /" + vm::SignedText(static_cast<long long>(counted));
}

DbOutcome MessageBase::Open(const std::string& xp_dir) {
  // Resets position, counters and skips, so the object can be opened again for a new scan. Reader
  // pointers handed out before become invalid.
  Close();
  OpenedDb db = OpenDb(xp_dir, kMessageDbName, kMinMessageRecord);
  // Stored before the outcome is tested, so message() explains a refusal and texts from an earlier
  // Open are replaced.
  message_ = db.message;
  warning_ = db.warning;
  if (db.outcome != DbOutcome::kRead) return db.outcome;
  db_ = std::move(db.file);
  header_ = db.header;
  records_ = db.records;
  for (int nn = kFirstStorage; nn <= kLastStorage; ++nn) {
    std::unique_ptr<FileSource> store;
    // A storage file that cannot be opened counts as empty; it is never created.
    if (FileSource::Open(DbPath(xp_dir, StorageFileName(nn)), &store).ok()) {
      stores_[nn - kFirstStorage] = std::move(store);
      // The reader keeps a plain pointer, so it is built from the stored object, not from the
      // local pointer that was just moved away. Index 0 belongs to storage 10, index 2 to storage
      // 12.
      readers_[nn - kFirstStorage] =
          std::make_unique<MessageLineReader>(stores_[nn - kFirstStorage].get());
    }
  }
  return DbOutcome::kRead;
}

std::optional<FoundMessage> MessageBase::Next(const BoardSet& boards, std::int32_t first_day,
                                              std::int32_t last_day, ScanObserver& observer) {
  if (!db_) return std::nullopt;
  std::string record;
  while (true) {
    if (observer.StopRequested()) return std::nullopt;
    if (next_record_ >= records_) return std::nullopt;
    const std::uint64_t offset = header_.header_length + next_record_ * header_.record_length;
    vm::Status read = db_->ReadAt(offset, header_.record_length, record);
    if (!read.ok() || record.size() != header_.record_length) {
      message_ = read.ok() ? std::string(kMessageDbName) +
                                 " ist beschädigt: ein Satz kann nicht vollständig gelesen werden."_cp437
                           : read.message();
      // Moves the position to the end, so further calls return nothing instead of running into the
      // same error again.
      next_record_ = records_;
      return std::nullopt;
    }
    // Advanced before the filters, since each continue below must lead to the following record.
    ++next_record_;
    ++records_read_;
    observer.Progress(records_read_, counted_);
    const MessageRecord message = DecodeMessageRecord(record);
    if (message.status != 0) continue;
    if (boards.count(message.board.value) == 0) continue;
    if (message.board_type != 'A') continue;
    // Comes before the date test, so the window stays responsive through long runs of messages
    // outside the period.
    observer.PumpEvents();
    const std::int32_t day = message.date.DayNumber();
    // Day number 0 is refused even when the period includes it, as a first_day of 0 would.
    if (day == 0 || day < first_day || day > last_day) continue;
    // This must precede the array access: storage 9 or 20 would index outside stores_.
    if (message.storage < kFirstStorage || message.storage > kLastStorage) {
      ++skips_.storage_out_of_range;
      continue;
    }
    const FileSource* store = stores_[message.storage - kFirstStorage].get();
    if (store == nullptr) {
      ++skips_.storage_missing;
      continue;
    }
    if (message.position >= store->Size()) {
      ++skips_.position_outside;
      continue;
    }
    ++counted_;
    observer.Progress(records_read_, counted_);
    return FoundMessage{message, offset, day};
  }
}

MessageLineReader* MessageBase::Reader(int storage) {
  if (storage < kFirstStorage || storage > kLastStorage) return nullptr;
  return readers_[storage - kFirstStorage].get();
}

// Kinds with a count of zero are left out. With 3, 1 and 1 skips the text starts "5 Nachrichten
// übergangen (3 mit Speichernummer" and joins the three parts with commas.
std::string MessageBase::SkipSummary() const {
  const std::uint64_t total =
      skips_.storage_out_of_range + skips_.storage_missing + skips_.position_outside;
  if (total == 0) return {};
  std::string text = vm::TrimLeft(vm::SignedText(static_cast<long long>(total))) +
                     " Nachrichten übergangen ("_cp437;
  bool first = true;
  auto part = [&](std::uint64_t n, std::string_view what) {
    if (n == 0) return;
    if (!first) text += ", ";
    first = false;
    text += vm::TrimLeft(vm::SignedText(static_cast<long long>(n)));
    text += ' ';
    text += what;
  };
  part(skips_.storage_out_of_range, "mit Speichernummer außerhalb 10-19"_cp437);
  part(skips_.storage_missing, "in fehlenden MPUFFER-Dateien");
  part(skips_.position_outside, "mit Position hinter dem Dateiende");
  text += ").";
  return text;
}

void MessageBase::Close() {
  // Readers go before the stores they point into. message_ and warning_ are kept, so the reason
  // for a failed scan can still be read after closing.
  for (auto& reader : readers_) reader.reset();
  for (auto& store : stores_) store.reset();
  db_.reset();
  records_ = 0;
  next_record_ = 0;
  records_read_ = 0;
  counted_ = 0;
  skips_ = ScanSkips{};
}

// --- XPOINT2.CFG ------------------------------------------------------------------

std::string ReadDefaultBox(const std::string& xp_dir) {
  std::string config;
  // A configuration file is small; a huge one is not CrossPoint's.
  if (!vm::Files().ReadAll(DbPath(xp_dir, kConfig2Name), &config, 4 * 1024 * 1024).ok()) {
    return {};
  }
  return DefaultBoxFromConfig(config);
}

}  // namespace vmconf::xp
