#include "vmconf/stats/scan.h"

#include <algorithm>
#include <bitset>
#include <condition_variable>
#include <mutex>
#include <cstring>
#include <memory>

#include "common/files.h"
#include "common/worker_pool.h"
#include "vmconf/stats/byte_scan.h"
#include "vmconf/stats/day_number.h"

namespace vmconf::stats {

namespace {

constexpr std::size_t kStoreWindow = 256 * 1024;
// A worker's window on a storage file: small enough that what one read
// brings stays in the processor's cache until its messages are looked at.
constexpr std::size_t kWorkerWindow = 32 * 1024;

// A header never ends by itself on garbage; this many lines end it anyway.
constexpr int kMaxHeaderLines = 100000;

// Records in one chunk of the pipeline, chunks held at once, and the bases
// too small to be worth threads.
constexpr std::size_t kChunkRecords = 2048;
constexpr std::size_t kInFlight = 24;
constexpr std::uint64_t kThreadsFromRecords = 20000;
constexpr int kMostThreads = 12;
constexpr std::uint64_t kExpectedNames = 32768;
// A worker reads the records of MSGS.DB1 in pieces of this size.
constexpr std::size_t kWorkerRecordPiece = 32 * 1024;

constexpr std::size_t kStores = xp::kLastStorage - xp::kFirstStorage + 1;

struct Store {
  std::unique_ptr<WindowSource> window;
  std::unique_ptr<xp::MessageLineReader> reader;
};

// What the tests of a record found, in the order the scan makes them.
enum class Seen : std::uint8_t {
  kOtherRecord,       // deleted, another board or not a board message
  kOtherDay,          // outside the period (or no date)
  kStorageOutOfRange,  // storage number outside 10-19
  kStorageMissing,    // its storage file cannot be read
  kPositionOutside,   // position behind the end of its storage file
  kReady,             // a message, prepared: weekday, hour, tally entry
  kLineReader,        // a message that needs the line reader's exact rules
  kFailed,            // reading the message failed: the scan ends with its message
  kDbFailed,          // reading this record failed: the scan ends with its message
};

// What the tests found for a record and, for a message, where it is stored,
// its weekday and its hour.
struct RecordNote {
  Seen seen = Seen::kOtherRecord;
  std::int8_t hour = -1;  // of the first EDA: line with an hour in 0-23
  // The hours of further such lines: `more_hours` of them in the chunk's
  // list Chunk::more_hours from index `more_at`.
  std::uint32_t more_hours = 0;
  std::uint32_t more_at = 0;
  std::uint8_t weekday = 0;
  std::uint8_t store = 0;
  std::uint32_t position = 0;
};

// A run of records that one worker reads.
struct Chunk {
  std::uint64_t first = 0;  // record number of the first record
  std::size_t count = 0;
  std::vector<RecordNote> notes;  // per record
  // Per tally shard: the tally items of the chunk's messages whose names the
  // shard holds, in record order. `late` holds per shard the items of the
  // messages the calling thread read itself (with the line reader), in
  // record order.
  std::vector<std::vector<Tally::Item>> items;
  std::vector<std::vector<Tally::Item>> late;
  // Why its first failed record failed.
  vm::Status failure;
  // The hours of the second and later EDA: lines of its messages.
  std::vector<std::int8_t> more_hours;
};

// Notes the hours of a message's EDA: lines: the first in the note, the
// others (rare) in `more`.
void NoteHours(const MessageHeader& header, RecordNote& note, std::vector<std::int8_t>& more) {
  note.hour = header.hours.empty() ? -1 : header.hours[0];
  note.more_hours = 0;
  note.more_at = static_cast<std::uint32_t>(more.size());
  if (header.hours.size() < 2) return;
  more.insert(more.end(), header.hours.begin() + 1, header.hours.end());
  note.more_hours = static_cast<std::uint32_t>(header.hours.size() - 1);
}

// The fixed facts of one scan that every worker reads.
struct ScanShape {
  StatMode mode = StatMode::kUser;
  std::int32_t first_day = 0;
  std::int32_t last_day = 0;
  std::uint64_t header_length = 0;
  std::size_t record_length = 0;
  std::bitset<65536> chosen;                  // board numbers
  std::array<std::uint64_t, kStores> sizes{};  // storage file sizes, 0 when unreadable
  std::array<bool, kStores> readable{};
  std::size_t shards = 1;  // of the tally
};

// Puts the message's tally items into the lists of their shards.
void AddItems(const Tally::Pending& pending, std::uint64_t record,
              std::vector<std::vector<Tally::Item>>& lists) {
  Tally::Item items[2];
  const int n = Tally::Split(pending, static_cast<std::uint32_t>(record), items);
  for (int k = 0; k < n; ++k) lists[Tally::ShardOf(items[k].hash, lists.size())].push_back(items[k]);
}

// What one worker thread reads with: its own windows on MSGS.DB1 and the
// storage files.
struct alignas(128) Reader {
  MessageHeader header;
  std::unique_ptr<WindowSource> db;
  std::array<std::unique_ptr<WindowSource>, kStores> stores;
  std::vector<std::size_t> messages;  // of the chunk being read
  // Messages of one day follow each other: the day of the last date is kept.
  std::uint32_t last_date = UINT32_MAX;
  std::int32_t last_day = 0;
};

// Three bytes from `offset`, the first the lowest.
std::uint32_t Get24(std::string_view bytes, std::size_t offset) {
  return static_cast<unsigned char>(bytes[offset]) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + 2])) << 16;
}

// The tests of one record, as far as its own bytes answer them.
Seen TestRecord(std::string_view record, const ScanShape& shape, Reader& reader,
                RecordNote& out) {
  if (static_cast<unsigned char>(record[xp::kMsgStatusOffset]) != 0) return Seen::kOtherRecord;
  // Byte 9 is the board record's byte 2, byte 10 its byte 1.
  const xp::BoardNumber board = xp::BoardNumber::FromBoardBytes(
      static_cast<unsigned char>(record[xp::kMsgBoardNumberOffset + 1]),
      static_cast<unsigned char>(record[xp::kMsgBoardNumberOffset]));
  if (!shape.chosen[board.value]) return Seen::kOtherRecord;
  if (record[xp::kMsgBoardTypeOffset] != 'A') return Seen::kOtherRecord;
  // Bit 7 of the first date byte and the next two bytes hold the date.
  const std::uint32_t date = Get24(record, xp::kMsgDateOffset) & 0xFFFF80u;
  if (date != reader.last_date) {
    reader.last_date = date;
    reader.last_day = xp::DecodePackedDate(static_cast<unsigned char>(date),
                                           static_cast<unsigned char>(date >> 8),
                                           static_cast<unsigned char>(date >> 16))
                          .DayNumber();
  }
  const std::int32_t day = reader.last_day;
  if (day == 0 || day < shape.first_day || day > shape.last_day) return Seen::kOtherDay;
  const auto storage = static_cast<unsigned char>(record[xp::kMsgStorageOffset]);
  if (storage < xp::kFirstStorage || storage > xp::kLastStorage) return Seen::kStorageOutOfRange;
  const auto store = static_cast<std::size_t>(storage - xp::kFirstStorage);
  if (!shape.readable[store]) return Seen::kStorageMissing;
  const std::uint32_t position = xp::Get32(record, xp::kMsgPositionOffset);
  if (position >= shape.sizes[store]) return Seen::kPositionOutside;
  out.position = position;
  out.store = static_cast<std::uint8_t>(store);
  out.weekday = static_cast<std::uint8_t>(WeekdayOf(day));
  return Seen::kReady;
}

// Reads the message at `position` straight from the window, without copying
// lines. kLineReader, having prepared nothing, when the message needs the
// line reader's exact rules for what it cannot see at once: a header longer
// than the window or a line of more than 32000 bytes.
Seen PrepareInWindow(WindowSource& store, std::uint64_t position, StatMode mode,
                     MessageHeader& header, Tally::Pending& pending, RecordNote& note,
                     std::vector<std::int8_t>& more_hours, vm::Status* status) {
  constexpr std::size_t kFirstView = 4 * 1024;
  constexpr std::size_t kHeaderView = 64 * 1024;
  constexpr std::size_t kLongLine = 32000;
  const std::uint64_t size = store.Size();
  std::string_view view;
  size_t at = 0;
  // Most headers end within a few kilobytes: asking for no more keeps the
  // window's re-reads small; the rest is looked at again in a larger view.
  for (const std::size_t want : {kFirstView, kHeaderView}) {
    *status = store.View(position, want, &view);
    if (!status->ok()) return Seen::kFailed;
    const bool reaches_end = position + view.size() >= size;
    header.Clear();
    at = 0;
    bool ended = false;
    bool too_long = false;
    ForEachByte(view, '\n', [&](size_t lf) {
      const size_t length = lf + 1 - at;
      if (length > kLongLine) {
        too_long = true;
        return false;
      }
      const std::string_view line(view.data() + at, length);
      at = lf + 1;
      if (IsHeaderEnd(line)) {
        ended = true;
        return false;
      }
      TakeHeaderLine(line, mode, header);
      return true;
    });
    if (too_long) return Seen::kLineReader;
    if (ended) break;
    if (reaches_end) {
      // The file ends with the header, perhaps with a last line cut off.
      if (view.size() - at > kLongLine) return Seen::kLineReader;
      at = view.size();
      break;
    }
    if (want == kHeaderView) return Seen::kLineReader;
  }
  NoteHours(header, note, more_hours);
  int quote = 0;
  const int64_t length = header.text_length;
  if (length > 0 && length <= static_cast<int64_t>(xp::kMaxTextLength)) {
    std::string_view text;
    if (at + static_cast<size_t>(length) <= view.size()) {
      text = view.substr(at, static_cast<size_t>(length));
    } else {
      // The header lines are copied into `header`: the window may move.
      *status = store.View(position + at, static_cast<size_t>(length), &text);
      if (!status->ok()) return Seen::kFailed;
    }
    quote = QuoteShare(text);
  }
  Tally::Prepare(NameOf(header, mode), RecipientOf(header, mode), quote, length, pending);
  return Seen::kReady;
}

// Tests the records of the chunk and prepares their messages, in their
// order. A failed read ends the chunk.
void ReadRecords(Chunk& chunk, const ScanShape& shape, Reader& reader) {
  const std::size_t per_piece = std::max<std::size_t>(1, kWorkerRecordPiece / shape.record_length);
  chunk.failure = vm::Status();
  chunk.more_hours.clear();
  chunk.items.resize(shape.shards);
  for (std::vector<Tally::Item>& list : chunk.items) list.clear();
  chunk.late.resize(shape.shards);
  for (std::vector<Tally::Item>& list : chunk.late) list.clear();
  reader.messages.clear();
  std::array<std::uint64_t, kStores> horizon{};
  for (std::size_t piece = 0; piece < chunk.count; piece += per_piece) {
    const std::size_t n = std::min(per_piece, chunk.count - piece);
    std::string_view records;
    vm::Status read = reader.db->View(
        shape.header_length + (chunk.first + piece) * shape.record_length,
        n * shape.record_length, &records);
    if (read.ok() && records.size() != n * shape.record_length) {
      read = vm::Status::Error(
          xp::DescribeDbShape(xp::DbShape::kRecordLongerThanFile, xp::kMessageDbName));
    }
    if (!read.ok()) {
      // The messages before it are still counted first.
      chunk.notes[piece].seen = Seen::kDbFailed;
      chunk.failure = std::move(read);
      break;
    }
    for (std::size_t i = 0; i < n; ++i) {
      const std::string_view record = records.substr(i * shape.record_length, shape.record_length);
      RecordNote& note = chunk.notes[piece + i];
      note.seen = TestRecord(record, shape, reader, note);
      if (note.seen != Seen::kReady) continue;
      reader.messages.push_back(piece + i);
      // Each window reads no further than the last message of this chunk
      // needs at first sight; the texts behind are fetched as they come.
      horizon[note.store] = std::max<std::uint64_t>(horizon[note.store], note.position + 4 * 1024);
    }
  }
  for (std::size_t s = 0; s < kStores; ++s) {
    if (reader.stores[s]) reader.stores[s]->SetHorizon(horizon[s]);
  }
  // In record order: the windows of all storage files together stay small
  // enough for the processor's cache.
  Tally::Pending pending;
  for (const std::size_t i : reader.messages) {
    RecordNote& note = chunk.notes[i];
    vm::Status status;
    note.seen = PrepareInWindow(*reader.stores[note.store], note.position, shape.mode,
                                reader.header, pending, note, chunk.more_hours, &status);
    if (note.seen == Seen::kReady) AddItems(pending, chunk.first + i, chunk.items);
    if (note.seen == Seen::kFailed) {
      // The chunk ends at its first failed record.
      chunk.failure = std::move(status);
      break;
    }
  }
}

// Counts the tally items of the first `end` records of the chunk that
// belong to tally shard `shard`, in record order.
void CountShard(const Chunk& chunk, std::size_t end, std::size_t shard, Tally& tally) {
  const std::uint64_t limit = chunk.first + end;
  const std::vector<Tally::Item>& late = chunk.late[shard];
  std::size_t next_late = 0;
  // The slots are asked for a few items ahead; the items themselves are
  // read in order, which the processor fetches ahead by itself.
  constexpr std::size_t kAhead = 8;
  auto count_late_before = [&](std::uint64_t place) {
    for (; next_late < late.size() && late[next_late].place < place; ++next_late) {
      tally.CountItem(late[next_late]);
    }
  };
  const std::vector<Tally::Item>& items = chunk.items[shard];
  for (std::size_t k = 0; k < items.size(); ++k) {
    if (items[k].place >= limit) break;
    if (k + kAhead < items.size()) tally.Prefetch(items[k + kAhead].hash);
    count_late_before(items[k].place);
    tally.CountItem(items[k]);
  }
  count_late_before(limit);
}

// Reads a message through the line reader, with its exact rules.
void PrepareWithLineReader(xp::MessageLineReader& reader, std::uint64_t position, StatMode mode,
                           Tally::Pending& pending, std::vector<std::int8_t>* hours) {
  reader.Start(position);
  MessageHeader header;
  for (int i = 0; i < kMaxHeaderLines; ++i) {
    const xp::MessageLine line = reader.ReadLine();
    if (IsHeaderEnd(line.text)) break;
    TakeHeaderLine(line.text, mode, header);
    if (line.end_of_file) break;
  }
  *hours = header.hours;
  const xp::MessageText text = reader.ReadText(header.text_length);
  const int quote = text.outcome == xp::TextOutcome::kRead || text.outcome == xp::TextOutcome::kCutOff
                        ? QuoteShare(text.text)
                        : 0;
  Tally::Prepare(NameOf(header, mode), RecipientOf(header, mode), quote, header.text_length,
                 pending);
}

int WorkerThreads(const ScanRequest& request, std::uint64_t records) {
  if (request.threads >= 0) return request.threads;
  return records < kThreadsFromRecords ? 0 : vm::WorkerPool::Suggested(kMostThreads);
}

// One scan of the message base. Its steps, in their order: OpenBase (the
// header of MSGS.DB1), OpenStores (the storage files), then one of the two
// ways to read the records, and Take for the result.
//
// ReadInChunks runs the pipeline: worker threads read chunks of records
// and count them into their tally shards (WorkOnChunks), while Walk goes
// through each read chunk on the calling thread, record by record, with the
// observer's calls and the counters. ReadOneByOne is the plain way: one
// record after the other on the calling thread, every message through the
// line reader. Both give the same result; the tests hold the first against
// the second.
class Scan {
 public:
  Scan(const ScanRequest& request, xp::ScanObserver& observer)
      : request_(request), observer_(observer) {}

  // Opens MSGS.DB1 and checks its header. False when the scan cannot go on:
  // the result then says why.
  bool OpenBase(const std::string& xp_dir) {
    bool missing = false;
    // The records are looked at in place, piece by piece: no copy, no filling.
    vm::Status opened = WindowSource::Open(vm::JoinPath(xp_dir, xp::kMessageDbName),
                                           kWorkerRecordPiece, &db_, &missing);
    if (!opened.ok()) {
      result_.outcome = missing ? ScanOutcome::kMissing : ScanOutcome::kDamaged;
      result_.message = opened.message();
      return false;
    }
    std::string piece;
    if (vm::Status read = db_->ReadAt(0, xp::kMinHeaderBytes, piece); !read.ok()) {
      Fail(read);
      return false;
    }
    const xp::DbHeader header = xp::DecodeDbHeader(piece);
    const xp::DbShape db_shape = xp::CheckDbShape(header, db_->Size(), xp::kMinMessageRecord);
    if (db_shape != xp::DbShape::kSound && db_shape != xp::DbShape::kTrailingPartial) {
      result_.outcome = ScanOutcome::kDamaged;
      result_.message = xp::DescribeDbShape(db_shape, xp::kMessageDbName);
      return false;
    }
    if (db_shape == xp::DbShape::kTrailingPartial) {
      result_.message = xp::DescribeTrailingPartial(xp::kMessageDbName);
    }
    records_ = xp::WholeRecords(header, db_->Size());
    shape_.mode = request_.mode;
    shape_.first_day = request_.first_day;
    shape_.last_day = request_.last_day;
    shape_.header_length = header.header_length;
    shape_.record_length = header.record_length;
    for (const std::uint16_t board : request_.boards) shape_.chosen[board] = true;
    return true;
  }

  // Opens the storage files MPUFFER.10 .. 19. One that cannot be opened
  // counts as empty; it is never created.
  void OpenStores(const std::string& xp_dir) {
    for (int nn = xp::kFirstStorage; nn <= xp::kLastStorage; ++nn) {
      const auto s = static_cast<size_t>(nn - xp::kFirstStorage);
      Store& store = stores_[s];
      if (!WindowSource::Open(vm::JoinPath(xp_dir, xp::StorageFileName(nn)), kStoreWindow,
                              &store.window)
               .ok()) {
        continue;
      }
      store.reader = std::make_unique<xp::MessageLineReader>(store.window.get());
      shape_.readable[s] = true;
      shape_.sizes[s] = store.window->Size();
    }
  }

  // Reads the records as a pipeline of chunks (see Pipeline below): the
  // workers read chunks and count the walked ones into their tally shards,
  // the calling thread walks the read chunks in record order.
  void ReadInChunks() {
    const int threads = WorkerThreads(request_, records_);
    const int workers = std::max(threads, 1);
    readers_.resize(static_cast<size_t>(workers));
    for (Reader& reader : readers_) {
      reader.db = db_->Another(kWorkerRecordPiece);
      for (std::size_t s = 0; s < kStores; ++s) {
        if (stores_[s].window) reader.stores[s] = stores_[s].window->Another(kWorkerWindow);
      }
    }
    chunk_records_ = request_.chunk_records > 0 ? request_.chunk_records : kChunkRecords;
    chunks_ = static_cast<std::size_t>((records_ + chunk_records_ - 1) / chunk_records_);
    shape_.shards = static_cast<std::size_t>(workers);
    // Room for a name per record, up to a size that costs little memory.
    result_.tally = Tally(workers, ExpectedNames());
    MakeRoom(threads == 0 ? 1 : kInFlight);
    if (threads == 0) {
      // One thread: each chunk read, walked and counted in turn.
      Chunk& chunk = ring_[0];
      for (std::size_t c = 0; c < chunks_; ++c) {
        ReadChunk(chunk, c, readers_[0]);
        bool ended = false;
        const std::size_t end = Walk(chunk, &ended);
        CountShard(chunk, end, 0, result_.tally);
        if (ended) break;
      }
      return;
    }
    counted_.assign(static_cast<size_t>(workers), 0);
    result_.workers = std::make_shared<vm::WorkerPool>(threads);
    vm::WorkerPool& pool = *result_.workers;
    pool.Start([this](int part) { WorkOnChunks(static_cast<std::size_t>(part)); });
    for (std::size_t c = 0; c < chunks_; ++c) {
      Chunk& chunk = ring_[c % kInFlight];
      {
        std::unique_lock<std::mutex> lock(mutex_);
        chunk_read_.wait(lock, [&] { return read_[c % kInFlight] == c + 1; });
      }
      bool ended = false;
      const std::size_t end = Walk(chunk, &ended);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        ends_[c % kInFlight] = end;
        walked_ = c + 1;
        if (ended) finished_ = true;
      }
      work_.notify_all();
      if (ended) break;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      finished_ = true;
    }
    work_.notify_all();
    pool.Wait();
  }

  // Gives the lists of the first `chunks` places of the ring and of the
  // readers their room before the workers start, on this thread: grown by
  // the workers, each list would be moved several times, and every time a
  // worker's memory grows, every thread of the process waits for it.
  void MakeRoom(std::size_t chunks) {
    const std::size_t records = static_cast<std::size_t>(std::min<std::uint64_t>(chunk_records_, records_));
    // Two names per message, dealt to the shards by their hashes: a quarter
    // more than the even share leaves room for the uneven chunks.
    const std::size_t per_shard = 2 * records / shape_.shards + records / (2 * shape_.shards) + 16;
    for (std::size_t c = 0; c < chunks; ++c) {
      Chunk& chunk = ring_[c];
      chunk.notes.reserve(records);
      chunk.items.resize(shape_.shards);
      for (std::vector<Tally::Item>& list : chunk.items) list.reserve(per_shard);
    }
    for (Reader& reader : readers_) reader.messages.reserve(records);
  }

  // Reads one record after the other and every message with the line
  // reader, counting it at once.
  void ReadOneByOne() {
    result_.tally = Tally(1, ExpectedNames());
    Reader reader;
    reader.db = db_->Another(kWorkerRecordPiece);
    std::vector<std::int8_t> hours;
    for (std::uint64_t r = 0; r < records_; ++r) {
      if (observer_.StopRequested()) {
        result_.stopped = true;
        return;
      }
      std::string_view record;
      vm::Status read = reader.db->View(shape_.header_length + r * shape_.record_length,
                                        shape_.record_length, &record);
      if (read.ok() && record.size() != shape_.record_length) read = RecordLongerThanFile();
      if (!read.ok()) {
        Fail(read);
        return;
      }
      ++result_.records_read;
      observer_.Progress(result_.records_read, result_.counted);
      RecordNote note;
      const Seen seen = TestRecord(record, shape_, reader, note);
      if (seen == Seen::kOtherRecord) continue;
      observer_.PumpEvents();
      if (seen != Seen::kReady) {
        NoteSkip(seen);
        continue;
      }
      xp::MessageLineReader& lines = *stores_[note.store].reader;
      Tally::Pending pending;
      PrepareWithLineReader(lines, note.position, request_.mode, pending, &hours);
      if (!lines.status().ok()) {
        Fail(lines.status());
        return;
      }
      result_.tally.Count(pending);
      for (const std::int8_t hour : hours) ++result_.hours[static_cast<size_t>(hour)];
      ++result_.weekdays[note.weekday];
      ++result_.counted;
      observer_.Progress(result_.records_read, result_.counted);
    }
  }

  ScanResult Take() { return std::move(result_); }

 private:
  static vm::Status RecordLongerThanFile() {
    return vm::Status::Error(
        xp::DescribeDbShape(xp::DbShape::kRecordLongerThanFile, xp::kMessageDbName));
  }

  std::size_t ExpectedNames() const {
    return static_cast<size_t>(std::min<std::uint64_t>(records_, kExpectedNames));
  }

  void Fail(const vm::Status& status) {
    result_.outcome = ScanOutcome::kDamaged;
    result_.message = status.message();
  }

  // Counts a record that passed the status, board and type tests but is
  // not counted as a message.
  void NoteSkip(Seen seen) {
    if (seen == Seen::kStorageOutOfRange) ++result_.skips.storage_out_of_range;
    if (seen == Seen::kStorageMissing) ++result_.skips.storage_missing;
    if (seen == Seen::kPositionOutside) ++result_.skips.position_outside;
  }

  // Reads chunk c (chunk_records_ records, fewer at the end).
  void ReadChunk(Chunk& chunk, std::size_t c, Reader& reader) {
    chunk.first = static_cast<std::uint64_t>(c) * chunk_records_;
    chunk.count =
        static_cast<std::size_t>(std::min<std::uint64_t>(chunk_records_, records_ - chunk.first));
    chunk.notes.resize(chunk.count);
    ReadRecords(chunk, shape_, reader);
  }

  // The pipeline, one worker's side. Worker `shard` counts its tally shard
  // of every walked chunk, in chunk order, and in between reads the next
  // chunk nobody has taken yet, as long as fewer than kInFlight chunks are
  // read but not counted by every shard. Nobody waits for a whole batch: a
  // worker waits only when there is nothing to count and nothing to read,
  // the calling thread only for the chunk it walks next.
  void WorkOnChunks(std::size_t shard) {
    Reader& reader = readers_[shard];
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
      if (counted_[shard] < walked_) {
        const std::size_t c = counted_[shard];
        const std::size_t end = ends_[c % kInFlight];
        lock.unlock();
        CountShard(ring_[c % kInFlight], end, shard, result_.tally);
        lock.lock();
        ++counted_[shard];
        // The last shard to count a chunk frees its place for reading.
        if (*std::min_element(counted_.begin(), counted_.end()) == c + 1) work_.notify_all();
        continue;
      }
      const std::size_t slowest = *std::min_element(counted_.begin(), counted_.end());
      if (!finished_ && next_chunk_ < chunks_ && next_chunk_ < slowest + kInFlight) {
        const std::size_t c = next_chunk_++;
        lock.unlock();
        ReadChunk(ring_[c % kInFlight], c, reader);
        lock.lock();
        read_[c % kInFlight] = c + 1;
        chunk_read_.notify_one();
        continue;
      }
      if (finished_) return;
      work_.wait(lock);
    }
  }

  // Goes through a read chunk record by record, with the observer's calls
  // and the counters of a scan that reads one record after the other; the
  // names are counted afterwards by the workers. Answers how many records
  // of the chunk count; *ended when the scan ends with them.
  std::size_t Walk(Chunk& chunk, bool* ended) {
    for (std::size_t i = 0; i < chunk.count; ++i) {
      if (observer_.StopRequested()) {
        result_.stopped = true;
        *ended = true;
        return i;
      }
      const RecordNote& note = chunk.notes[i];
      const Seen seen = note.seen;
      // A failed record or message: why is the chunk's failure.
      if (seen == Seen::kDbFailed) {
        Fail(chunk.failure);
        *ended = true;
        return i;
      }
      ++result_.records_read;
      observer_.Progress(result_.records_read, result_.counted);
      if (seen == Seen::kOtherRecord) continue;
      observer_.PumpEvents();
      if (seen == Seen::kFailed) {
        Fail(chunk.failure);
        *ended = true;
        return i;
      }
      if (seen == Seen::kLineReader) {
        xp::MessageLineReader& reader = *stores_[note.store].reader;
        Tally::Pending pending;
        PrepareWithLineReader(reader, note.position, request_.mode, pending, &line_reader_hours_);
        if (!reader.status().ok()) {
          Fail(reader.status());
          *ended = true;
          return i;
        }
        AddItems(pending, chunk.first + i, chunk.late);
        for (const std::int8_t hour : line_reader_hours_) ++result_.hours[static_cast<size_t>(hour)];
      } else if (seen == Seen::kReady) {
        if (note.hour >= 0) ++result_.hours[static_cast<size_t>(note.hour)];
        const std::vector<std::int8_t>& more = chunk.more_hours;
        for (std::uint32_t k = 0; k < note.more_hours; ++k) {
          ++result_.hours[static_cast<size_t>(more[note.more_at + k])];
        }
      } else {
        NoteSkip(seen);
        continue;
      }
      ++result_.weekdays[note.weekday];
      ++result_.counted;
      observer_.Progress(result_.records_read, result_.counted);
    }
    return chunk.count;
  }

  const ScanRequest& request_;
  xp::ScanObserver& observer_;
  ScanResult result_;
  ScanShape shape_;
  // This thread reads only the header through it; the workers read the
  // records through windows of their own.
  std::unique_ptr<WindowSource> db_;
  std::uint64_t records_ = 0;
  std::array<Store, kStores> stores_;
  std::vector<Reader> readers_;
  std::uint64_t chunk_records_ = kChunkRecords;
  std::size_t chunks_ = 0;
  std::vector<std::int8_t> line_reader_hours_;
  // The pipeline: chunk c is held in ring_[c % kInFlight]; the rest is
  // guarded by mutex_. The calling thread waits on chunk_read_ for the next
  // chunk, the workers on work_ for a walked chunk or a free place.
  std::array<Chunk, kInFlight> ring_;
  std::mutex mutex_;
  std::condition_variable chunk_read_;
  std::condition_variable work_;
  std::size_t next_chunk_ = 0;                 // the next chunk to be read
  std::array<std::size_t, kInFlight> read_{};  // c + 1 once chunk c is read
  std::array<std::size_t, kInFlight> ends_{};  // records of chunk c that count
  std::size_t walked_ = 0;                     // chunks walked
  std::vector<std::size_t> counted_;           // chunks counted, per shard
  bool finished_ = false;                      // no more chunks are walked
};

}  // namespace

vm::Status WindowSource::Open(const std::string& path, std::size_t window,
                              std::unique_ptr<WindowSource>* out, bool* missing) {
  if (missing) *missing = false;
  std::unique_ptr<WindowSource> source(new WindowSource());
  std::unique_ptr<vm::File> file;
  if (vm::Status s = vm::Files().Open(path, vm::OpenMode::kRead, &file); !s.ok()) {
    if (missing) *missing = !vm::Files().Exists(path);
    return s;
  }
  source->file_ = std::move(file);
  if (vm::Status s = source->file_->Size(&source->size_); !s.ok()) return s;
  source->window_ = window;
  *out = std::move(source);
  return {};
}

std::unique_ptr<WindowSource> WindowSource::Another(std::size_t window) const {
  std::unique_ptr<WindowSource> other(new WindowSource());
  other->file_ = file_;
  other->size_ = size_;
  other->window_ = window;
  return other;
}

vm::Status WindowSource::View(std::uint64_t offset, std::size_t length, std::string_view* out) {
  *out = {};
  if (offset >= size_) return {};
  const std::uint64_t end = std::min<std::uint64_t>(size_, offset + length);
  if (offset < start_ || end > start_ + have_) {
    std::uint64_t reach = std::max(window_, length);
    if (horizon_ > offset) reach = std::min<std::uint64_t>(reach, std::max<std::uint64_t>(length, horizon_ - offset));
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(reach, size_ - offset));
    if (capacity_ < want) {
      // Not zero-filled: every byte handed out has been read into it first.
      buffer_.reset(new char[want]);
      capacity_ = want;
    }
    have_ = 0;
    start_ = offset;
    while (have_ < want) {
      std::size_t got = 0;
      vm::Status read = file_->ReadAt(offset + have_, buffer_.get() + have_, want - have_, &got);
      if (!read.ok()) {
        have_ = 0;
        return read;
      }
      if (got == 0) break;
      have_ += got;
    }
  }
  const std::size_t from = static_cast<std::size_t>(offset - start_);
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(end - offset, have_ - from));
  *out = std::string_view(buffer_.get() + from, n);
  return {};
}

vm::Status WindowSource::ReadAt(std::uint64_t offset, std::size_t length, std::string& out) {
  std::string_view view;
  vm::Status status = View(offset, length, &view);
  out.assign(view);
  return status;
}

ScanResult ScanMessages(const std::string& xp_dir, const ScanRequest& request,
                        xp::ScanObserver& observer) {
  Scan scan(request, observer);
  if (scan.OpenBase(xp_dir)) {
    scan.OpenStores(xp_dir);
    scan.ReadInChunks();
  }
  return scan.Take();
}

ScanResult ScanOneByOne(const std::string& xp_dir, const ScanRequest& request,
                        xp::ScanObserver& observer) {
  Scan scan(request, observer);
  if (scan.OpenBase(xp_dir)) {
    scan.OpenStores(xp_dir);
    scan.ReadOneByOne();
  }
  return scan.Take();
}

}  // namespace vmconf::stats
