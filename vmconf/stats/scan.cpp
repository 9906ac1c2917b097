#include "vmconf/stats/scan.h"

#include <algorithm>
#include <memory>

#include "common/files.h"
#include "vmconf/stats/day_number.h"

namespace vmconf::stats {

namespace {

constexpr std::size_t kStoreWindow = 256 * 1024;
constexpr std::size_t kRecordPiece = 256 * 1024;

// A header never ends by itself on garbage; this many lines end it anyway.
constexpr int kMaxHeaderLines = 100000;

struct Store {
  std::unique_ptr<xp::FileSource> file;
  std::unique_ptr<WindowSource> window;
  std::unique_ptr<xp::MessageLineReader> reader;
};

}  // namespace

WindowSource::WindowSource(xp::ByteSource& base, std::size_t window)
    : base_(base), window_(window) {}

vm::Status WindowSource::ReadAt(std::uint64_t offset, std::size_t length, std::string& out) {
  if (offset < start_ || offset + length > start_ + bytes_.size()) {
    const std::uint64_t size = base_.Size();
    if (offset >= size) {
      out.clear();
      return {};
    }
    // Reads past the end of the file come back short, as from the file.
    const std::size_t want = std::max(window_, length);
    vm::Status read = base_.ReadAt(offset, want, bytes_);
    if (!read.ok()) {
      bytes_.clear();
      start_ = 0;
      out.clear();
      return read;
    }
    start_ = offset;
  }
  const std::size_t from = static_cast<std::size_t>(offset - start_);
  out.assign(bytes_, from, std::min(length, bytes_.size() - from));
  return {};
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
  std::unique_ptr<xp::FileSource> db;
  bool missing = false;
  vm::Status opened =
      xp::FileSource::Open(vm::JoinPath(xp_dir, xp::kMessageDbName), &db, &missing);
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
    if (!xp::FileSource::Open(vm::JoinPath(xp_dir, xp::StorageFileName(nn)), &store.file).ok()) {
      continue;
    }
    store.window = std::make_unique<WindowSource>(*store.file, kStoreWindow);
    store.reader = std::make_unique<xp::MessageLineReader>(store.window.get());
  }

  const std::size_t length = header.record_length;
  const std::uint64_t per_piece = std::max<std::uint64_t>(1, kRecordPiece / length);
  std::uint64_t piece_first = 0;
  std::uint64_t piece_count = 0;
  for (std::uint64_t i = 0; i < records; ++i) {
    if (observer.StopRequested()) {
      result.stopped = true;
      break;
    }
    if (i >= piece_first + piece_count) {
      piece_first = i;
      piece_count = std::min(per_piece, records - i);
      read = db->ReadAt(header.header_length + i * length,
                        static_cast<std::size_t>(piece_count * length), piece);
      if (!read.ok() || piece.size() != piece_count * length) {
        result.outcome = ScanOutcome::kDamaged;
        result.message = read.ok() ? xp::DescribeDbShape(xp::DbShape::kRecordLongerThanFile,
                                                          xp::kMessageDbName)
                                   : read.message();
        break;
      }
    }
    const std::string_view record(piece.data() + (i - piece_first) * length, length);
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
    if (message.position >= store.file->Size()) {
      ++result.skips.position_outside;
      continue;
    }
    ++result.weekdays[static_cast<size_t>(WeekdayOf(day))];
    store.reader->Start(message.position);
    CountMessage(*store.reader, request.mode, result);
    if (!store.reader->status().ok()) {
      result.outcome = ScanOutcome::kDamaged;
      result.message = store.reader->status().message();
      break;
    }
    observer.Progress(result.records_read, result.counted);
  }
  return result;
}

}  // namespace vmconf::stats
