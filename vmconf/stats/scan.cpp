#include "vmconf/stats/scan.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "common/files.h"
#include "vmconf/stats/byte_scan.h"
#include "vmconf/stats/day_number.h"

namespace vmconf::stats {

namespace {

constexpr std::size_t kStoreWindow = 256 * 1024;
constexpr std::size_t kRecordPiece = 256 * 1024;

// A header never ends by itself on garbage; this many lines end it anyway.
constexpr int kMaxHeaderLines = 100000;

struct Store {
  std::unique_ptr<WindowSource> window;
  std::unique_ptr<xp::MessageLineReader> reader;
};

}  // namespace

vm::Status WindowSource::Open(const std::string& path, std::size_t window,
                              std::unique_ptr<WindowSource>* out, bool* missing) {
  if (missing) *missing = false;
  std::unique_ptr<WindowSource> source(new WindowSource());
  if (vm::Status s = vm::Files().Open(path, vm::OpenMode::kRead, &source->file_); !s.ok()) {
    if (missing) *missing = !vm::Files().Exists(path);
    return s;
  }
  if (vm::Status s = source->file_->Size(&source->size_); !s.ok()) return s;
  source->window_ = window;
  *out = std::move(source);
  return {};
}

vm::Status WindowSource::View(std::uint64_t offset, std::size_t length, std::string_view* out) {
  *out = {};
  if (offset >= size_) return {};
  const std::uint64_t end = std::min<std::uint64_t>(size_, offset + length);
  if (offset < start_ || end > start_ + have_) {
    const std::size_t want = static_cast<std::size_t>(
        std::min<std::uint64_t>(std::max(window_, length), size_ - offset));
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

void FlushPending(ScanResult& result, Tally::Pending& pending, bool* has_pending) {
  if (*has_pending) result.tally.Count(pending);
  *has_pending = false;
}

bool CountMessageInWindow(WindowSource& store, std::uint64_t position, StatMode mode,
                          MessageHeader& header, ScanResult& result, Tally::Pending& pending,
                          bool* has_pending, vm::Status* status) {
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
    if (!status->ok()) return true;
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
    if (too_long) return false;
    if (ended) break;
    if (reaches_end) {
      // The file ends with the header, perhaps with a last line cut off.
      if (view.size() - at > kLongLine) return false;
      at = view.size();
      break;
    }
    if (want == kHeaderView) return false;
  }
  if (header.hour >= 0) ++result.hours[static_cast<size_t>(header.hour)];
  int quote = 0;
  const int64_t length = header.text_length;
  if (length > 0 && length <= static_cast<int64_t>(xp::kMaxTextLength)) {
    std::string_view text;
    if (at + static_cast<size_t>(length) <= view.size()) {
      text = view.substr(at, static_cast<size_t>(length));
    } else {
      // The header lines are copied into `header`: the window may move.
      *status = store.View(position + at, static_cast<size_t>(length), &text);
      if (!status->ok()) return true;
    }
    quote = QuoteShare(text);
  }
  Tally::Pending next;
  result.tally.Prepare(NameOf(header, mode), RecipientOf(header, mode), quote, length, next);
  FlushPending(result, pending, has_pending);
  pending = next;
  *has_pending = true;
  ++result.counted;
  return true;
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

  std::array<Store, 10> stores;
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
  MessageHeader message_header;
  Tally::Pending pending;
  bool has_pending = false;
  std::uint64_t piece_first = 0;
  std::uint64_t piece_count = 0;
  std::string_view records_piece;
  for (std::uint64_t i = 0; i < records; ++i) {
    if (observer.StopRequested()) {
      result.stopped = true;
      break;
    }
    if (i >= piece_first + piece_count) {
      piece_first = i;
      piece_count = std::min(per_piece, records - i);
      read = db->View(header.header_length + i * length,
                      static_cast<std::size_t>(piece_count * length), &records_piece);
      if (!read.ok() || records_piece.size() != piece_count * length) {
        result.outcome = ScanOutcome::kDamaged;
        result.message = read.ok() ? xp::DescribeDbShape(xp::DbShape::kRecordLongerThanFile,
                                                          xp::kMessageDbName)
                                   : read.message();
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
    Store& store = stores[static_cast<size_t>(message.storage - xp::kFirstStorage)];
    if (!store.reader) {
      ++result.skips.storage_missing;
      continue;
    }
    if (message.position >= store.window->Size()) {
      ++result.skips.position_outside;
      continue;
    }
    ++result.weekdays[static_cast<size_t>(WeekdayOf(day))];
    vm::Status status;
    if (!CountMessageInWindow(*store.window, message.position, request.mode, message_header, result,
                              pending, &has_pending, &status)) {
      FlushPending(result, pending, &has_pending);
      store.reader->Start(message.position);
      CountMessage(*store.reader, request.mode, result);
      status = store.reader->status();
    }
    if (!status.ok()) {
      result.outcome = ScanOutcome::kDamaged;
      result.message = status.message();
      break;
    }
    observer.Progress(result.records_read, result.counted);
  }
  FlushPending(result, pending, &has_pending);
  return result;
}

}  // namespace vmconf::stats
