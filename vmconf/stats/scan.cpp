#include "vmconf/stats/scan.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "common/files.h"
#include "common/worker_pool.h"
#include "vmconf/stats/byte_scan.h"
#include "vmconf/stats/day_number.h"

namespace vmconf::stats {

namespace {

constexpr std::size_t kStoreWindow = 256 * 1024;
constexpr std::size_t kRecordPiece = 256 * 1024;

// A header never ends by itself on garbage; this many lines end it anyway.
constexpr int kMaxHeaderLines = 100000;

// Messages in one batch, and the bases too small to be worth threads.
constexpr std::size_t kBatchMessages = 8192;
constexpr std::uint64_t kThreadsFromRecords = 20000;
constexpr int kMostThreads = 8;

constexpr std::size_t kStores = xp::kLastStorage - xp::kFirstStorage + 1;

struct Store {
  std::unique_ptr<WindowSource> window;
  std::unique_ptr<xp::MessageLineReader> reader;
};

// A message picked for counting: where it is stored, and the records read
// when it was picked (for the progress told when it is counted).
struct Pick {
  std::uint64_t position = 0;
  std::uint64_t records_read = 0;
  std::uint32_t store = 0;
};

enum class Reading : std::uint8_t {
  kReady,       // prepared: hour and tally entry
  kLineReader,  // needs the line reader's exact rules: counted on the calling thread
  kFailed,      // a read failed: the scan ends with its message
};

struct PreparedMessage {
  Tally::Pending pending;
  int hour = -1;
  Reading reading = Reading::kReady;
};

struct Batch {
  std::vector<Pick> picks;
  std::vector<PreparedMessage> prepared;
  // Per part: the first failed pick of the part and why.
  std::vector<std::size_t> failed_at;
  std::vector<vm::Status> failures;
};

// What one worker thread reads with: its own windows on the storage files.
struct Reader {
  MessageHeader header;
  std::array<std::unique_ptr<WindowSource>, kStores> stores;
};

// Reads the message at `position` straight from the window, without copying
// lines. kLineReader, having prepared nothing, when the message needs the
// line reader's exact rules for what it cannot see at once: a header longer
// than the window or a line of more than 32000 bytes.
Reading PrepareInWindow(WindowSource& store, std::uint64_t position, StatMode mode,
                        MessageHeader& header, PreparedMessage& out, vm::Status* status) {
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
    if (!status->ok()) return Reading::kFailed;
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
    if (too_long) return Reading::kLineReader;
    if (ended) break;
    if (reaches_end) {
      // The file ends with the header, perhaps with a last line cut off.
      if (view.size() - at > kLongLine) return Reading::kLineReader;
      at = view.size();
      break;
    }
    if (want == kHeaderView) return Reading::kLineReader;
  }
  out.hour = header.hour;
  int quote = 0;
  const int64_t length = header.text_length;
  if (length > 0 && length <= static_cast<int64_t>(xp::kMaxTextLength)) {
    std::string_view text;
    if (at + static_cast<size_t>(length) <= view.size()) {
      text = view.substr(at, static_cast<size_t>(length));
    } else {
      // The header lines are copied into `header`: the window may move.
      *status = store.View(position + at, static_cast<size_t>(length), &text);
      if (!status->ok()) return Reading::kFailed;
    }
    quote = QuoteShare(text);
  }
  Tally::Prepare(NameOf(header, mode), RecipientOf(header, mode), quote, length, out.pending);
  return Reading::kReady;
}

// Prepares part `part` of `parts` of the batch's messages, in their order.
void PreparePart(Batch& batch, int part, int parts, Reader& reader, StatMode mode) {
  const std::size_t n = batch.picks.size();
  const std::size_t from = n * static_cast<std::size_t>(part) / static_cast<std::size_t>(parts);
  const std::size_t to = n * static_cast<std::size_t>(part + 1) / static_cast<std::size_t>(parts);
  // Each window reads no further than the last message of this part needs
  // at first sight; the texts behind are fetched as they come.
  std::array<std::uint64_t, kStores> horizon{};
  for (std::size_t i = from; i < to; ++i) {
    const Pick& pick = batch.picks[i];
    horizon[pick.store] = std::max(horizon[pick.store], pick.position + 4 * 1024);
  }
  for (std::size_t s = 0; s < kStores; ++s) {
    if (reader.stores[s]) reader.stores[s]->SetHorizon(horizon[s]);
  }
  for (std::size_t i = from; i < to; ++i) {
    const Pick& pick = batch.picks[i];
    PreparedMessage& out = batch.prepared[i];
    vm::Status status;
    out.reading = PrepareInWindow(*reader.stores[pick.store], pick.position, mode, reader.header,
                                  out, &status);
    if (out.reading == Reading::kFailed) {
      batch.failed_at[static_cast<size_t>(part)] = i;
      batch.failures[static_cast<size_t>(part)] = std::move(status);
      return;
    }
  }
}

int WorkerThreads(const ScanRequest& request, std::uint64_t records) {
  if (request.threads >= 0) return request.threads;
  return records < kThreadsFromRecords ? 0 : vm::WorkerPool::Suggested(kMostThreads);
}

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

std::unique_ptr<WindowSource> WindowSource::Another() const {
  std::unique_ptr<WindowSource> other(new WindowSource());
  other->file_ = file_;
  other->size_ = size_;
  other->window_ = window_;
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

void CountMessage(xp::MessageLineReader& reader, StatMode mode, ScanResult& result) {
  MessageHeader header;
  for (int i = 0; i < kMaxHeaderLines; ++i) {
    const xp::MessageLine line = reader.ReadLine();
    if (IsHeaderEnd(line.text)) break;
    TakeHeaderLine(line.text, mode, header);
    if (line.end_of_file) break;
  }
  if (header.hour >= 0) ++result.hours[static_cast<size_t>(header.hour)];
  const xp::MessageText text = reader.ReadText(header.text_length);
  const int quote = text.outcome == xp::TextOutcome::kRead || text.outcome == xp::TextOutcome::kCutOff
                        ? QuoteShare(text.text)
                        : 0;
  result.tally.Count(NameOf(header, mode), RecipientOf(header, mode), quote, header.text_length);
  ++result.counted;
}

ScanResult ScanMessages(const std::string& xp_dir, const ScanRequest& request,
                        xp::ScanObserver& observer) {
  ScanResult result;
  // The records are looked at in place, piece by piece: no copy, no filling.
  std::unique_ptr<WindowSource> db;
  bool missing = false;
  vm::Status opened = WindowSource::Open(vm::JoinPath(xp_dir, xp::kMessageDbName), kRecordPiece,
                                         &db, &missing);
  if (!opened.ok()) {
    result.outcome = missing ? ScanOutcome::kMissing : ScanOutcome::kDamaged;
    result.message = opened.message();
    return result;
  }
  std::string piece;
  vm::Status read = db->ReadAt(0, xp::kMinHeaderBytes, piece);
  if (!read.ok()) {
    result.outcome = ScanOutcome::kDamaged;
    result.message = read.message();
    return result;
  }
  const xp::DbHeader header = xp::DecodeDbHeader(piece);
  const xp::DbShape shape = xp::CheckDbShape(header, db->Size(), xp::kMinMessageRecord);
  if (shape != xp::DbShape::kSound && shape != xp::DbShape::kTrailingPartial) {
    result.outcome = ScanOutcome::kDamaged;
    result.message = xp::DescribeDbShape(shape, xp::kMessageDbName);
    return result;
  }
  if (shape == xp::DbShape::kTrailingPartial) {
    result.message = xp::DescribeTrailingPartial(xp::kMessageDbName);
  }
  const std::uint64_t records = xp::WholeRecords(header, db->Size());

  std::array<Store, kStores> stores;
  for (int nn = xp::kFirstStorage; nn <= xp::kLastStorage; ++nn) {
    Store& store = stores[static_cast<size_t>(nn - xp::kFirstStorage)];
    // A storage file that cannot be opened counts as empty; it is never created.
    if (!WindowSource::Open(vm::JoinPath(xp_dir, xp::StorageFileName(nn)), kStoreWindow,
                            &store.window)
             .ok()) {
      continue;
    }
    store.reader = std::make_unique<xp::MessageLineReader>(store.window.get());
  }

  const std::size_t length = header.record_length;
  const std::uint64_t per_piece = std::max<std::uint64_t>(1, kRecordPiece / length);
  const std::size_t batch_size =
      request.batch_messages > 0 ? request.batch_messages : kBatchMessages;
  std::uint64_t next_record = 0;
  std::uint64_t piece_first = 0;
  std::uint64_t piece_count = 0;
  std::string_view records_piece;
  bool picking_ended = false;
  std::string picking_failure;  // a read of MSGS.DB1 failed: told once the batches are counted

  // Picks the next batch of messages from the records: every test but the
  // message's own lines, the weekday, the observer's calls per record.
  auto pick_batch = [&](Batch& batch) {
    batch.picks.clear();
    while (!picking_ended && batch.picks.size() < batch_size) {
      if (next_record >= records) {
        picking_ended = true;
        break;
      }
      if (observer.StopRequested()) {
        result.stopped = true;
        picking_ended = true;
        break;
      }
      const std::uint64_t i = next_record++;
      if (i >= piece_first + piece_count) {
        piece_first = i;
        piece_count = std::min(per_piece, records - i);
        read = db->View(header.header_length + i * length,
                        static_cast<std::size_t>(piece_count * length), &records_piece);
        if (!read.ok() || records_piece.size() != piece_count * length) {
          picking_failure = read.ok() ? xp::DescribeDbShape(xp::DbShape::kRecordLongerThanFile,
                                                            xp::kMessageDbName)
                                      : read.message();
          picking_ended = true;
          break;
        }
      }
      const std::string_view record(records_piece.data() + (i - piece_first) * length, length);
      ++result.records_read;
      observer.Progress(result.records_read, result.counted);
      if (static_cast<unsigned char>(record[xp::kMsgStatusOffset]) != 0) continue;
      // Byte 9 is the board record's byte 2, byte 10 its byte 1.
      const xp::BoardNumber board = xp::BoardNumber::FromBoardBytes(
          static_cast<unsigned char>(record[xp::kMsgBoardNumberOffset + 1]),
          static_cast<unsigned char>(record[xp::kMsgBoardNumberOffset]));
      if (request.boards.count(board.value) == 0) continue;
      if (record[xp::kMsgBoardTypeOffset] != 'A') continue;
      observer.PumpEvents();
      const xp::MessageRecord message = xp::DecodeMessageRecord(record);
      const std::int32_t day = message.date.DayNumber();
      if (day == 0 || day < request.first_day || day > request.last_day) continue;
      if (message.storage < xp::kFirstStorage || message.storage > xp::kLastStorage) {
        ++result.skips.storage_out_of_range;
        continue;
      }
      const auto store = static_cast<std::uint32_t>(message.storage - xp::kFirstStorage);
      if (!stores[store].reader) {
        ++result.skips.storage_missing;
        continue;
      }
      if (message.position >= stores[store].window->Size()) {
        ++result.skips.position_outside;
        continue;
      }
      ++result.weekdays[static_cast<size_t>(WeekdayOf(day))];
      batch.picks.push_back({message.position, result.records_read, store});
    }
  };

  auto fail = [&result](const vm::Status& status) {
    result.outcome = ScanOutcome::kDamaged;
    result.message = status.message();
  };

  // Counts a prepared batch in record order. False when the scan must end.
  auto count = [&](Batch& batch) {
    const std::size_t n = batch.picks.size();
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < n; ++i) {
      if (i + kAhead < n) result.tally.Prefetch(batch.prepared[i + kAhead].pending);
      const Pick& pick = batch.picks[i];
      const PreparedMessage& message = batch.prepared[i];
      switch (message.reading) {
        case Reading::kReady:
          if (message.hour >= 0) ++result.hours[static_cast<size_t>(message.hour)];
          result.tally.Count(message.pending);
          ++result.counted;
          break;
        case Reading::kLineReader: {
          xp::MessageLineReader& reader = *stores[pick.store].reader;
          reader.Start(pick.position);
          CountMessage(reader, request.mode, result);
          if (!reader.status().ok()) {
            fail(reader.status());
            return false;
          }
          break;
        }
        case Reading::kFailed:
          for (std::size_t part = 0; part < batch.failed_at.size(); ++part) {
            if (batch.failed_at[part] == i) fail(batch.failures[part]);
          }
          return false;
      }
      observer.Progress(pick.records_read, result.counted);
    }
    return true;
  };

  // The workers' windows and batches outlive the pool's threads.
  const int threads = WorkerThreads(request, records);
  std::vector<Reader> readers(static_cast<size_t>(std::max(threads, 1)));
  for (Reader& reader : readers) {
    for (std::size_t s = 0; s < kStores; ++s) {
      if (stores[s].window) reader.stores[s] = stores[s].window->Another();
    }
  }
  std::array<Batch, 2> batches;
  vm::WorkerPool pool(threads);
  const int parts = pool.parts();
  const StatMode mode = request.mode;
  auto start = [&](Batch& batch) {
    batch.prepared.resize(batch.picks.size());
    batch.failed_at.assign(static_cast<size_t>(parts), SIZE_MAX);
    batch.failures.assign(static_cast<size_t>(parts), vm::Status());
    pool.Start([&batch, &readers, parts, mode](int part) {
      PreparePart(batch, part, parts, readers[static_cast<size_t>(part)], mode);
    });
  };

  std::size_t current = 0;
  pick_batch(batches[0]);
  if (!batches[0].picks.empty()) start(batches[0]);
  while (!batches[current].picks.empty()) {
    Batch& ready = batches[current];
    Batch& next = batches[1 - current];
    pick_batch(next);  // while the workers read `ready`
    pool.Wait();
    if (!next.picks.empty()) start(next);
    if (!count(ready)) break;
    current = 1 - current;
  }
  pool.Wait();
  if (result.outcome == ScanOutcome::kDone && !picking_failure.empty()) {
    result.outcome = ScanOutcome::kDamaged;
    result.message = picking_failure;
  }
  return result;
}

}  // namespace vmconf::stats
