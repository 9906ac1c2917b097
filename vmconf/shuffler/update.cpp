#include "vmconf/shuffler/update.h"

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <set>

#include "common/cp437.h"
#include "common/files.h"
#include "common/text.h"
#include "common/zconnect.h"
#include "vmconf/shuffler/buffer_scan.h"
#include "vmconf/shuffler/shuffle.h"
#include "vmconf/xpbase/layout.h"
#include "vmconf/xpbase/message_base.h"

namespace vmconf::shuffler {
namespace {

// A changed message as it stands in the buffer.
struct BufferCopy {
  std::vector<std::string> lines;
  std::uint64_t body_offset = 0;
  std::uint64_t length = 0;
};

constexpr std::uint8_t kCandidateBit = 0x01;
constexpr std::uint8_t kExcludedBit = 0x10;
// Stored header lines are read in small blocks; a header longer than this
// is not a header (a record pointing into the middle of a text).
constexpr std::size_t kStoredLineBlock = 50;
constexpr std::size_t kMaxStoredHeader = 64 * 1024;

UpdateResult Failed(vm::Status status) {
  UpdateResult result;
  result.outcome = UpdateOutcome::kFailed;
  result.message = status.message();
  return result;
}

// The buffer's messages whose MID: line is listed, by that line.
vm::Status IndexBuffer(const std::string& buffer_path, const std::set<std::string>& listed,
                       std::map<std::string, BufferCopy>* copies) {
  std::unique_ptr<BufferScanner> scanner;
  vm::Status status = BufferScanner::Open(buffer_path, &scanner);
  if (!status.ok()) return status;
  while (true) {
    BufferMessage message;
    bool end = false;
    status = scanner->Next(&message, &end);
    if (!status.ok() || end) return status;
    if (listed.count(message.mid) != 0 && copies->count(message.mid) == 0) {
      (*copies)[message.mid] = BufferCopy{message.lines, message.body_offset, message.length};
    }
    status = scanner->SkipBody(message);
    if (!status.ok()) return status;
  }
}

// Reads the header lines of the stored message at `position` (each up to
// CR LF, trailing blanks removed) until one decides: a "MID:" line is
// answered in *mid; an "EMP:" line with "@" (personal mail) first, the end of
// the header or of the file leave *mid empty.
vm::Status StoredMid(vm::File& store, std::uint64_t position, std::uint64_t size,
                     std::string* mid) {
  mid->clear();
  std::string carry;
  std::uint64_t next = position;
  std::size_t line_start = 0;
  while (true) {
    const std::size_t crlf = carry.find("\r\n", line_start);
    if (crlf == std::string::npos) {
      if (next >= size || carry.size() > kMaxStoredHeader) return {};
      char block[kStoredLineBlock];
      std::size_t got = 0;
      vm::Status status = store.ReadAt(next, block, sizeof block, &got);
      if (!status.ok()) return status;
      if (got == 0) return {};
      next += got;
      carry.append(block, got);
      continue;
    }
    const std::string line =
        vm::TrimRight(std::string_view(carry).substr(line_start, crlf - line_start));
    line_start = crlf + 2;
    if (line.empty()) return {};
    if (vm::StartsWith(line, "MID:")) {
      *mid = vm::Trim(line);
      return {};
    }
    if (vm::StartsWith(line, "EMP:") && line.find('@') != std::string::npos) return {};
  }
}

// Appends the message to the end of the storage file and flushes it; answers
// where it begins and how long the stored message (header, empty line, body)
// is. A failed append is cut off again, so the file keeps its old end.
vm::Status AppendCopy(vm::File& store, vm::File& buffer, const BufferCopy& copy,
                      std::uint64_t* position, std::uint64_t* stored_length) {
  std::uint64_t size = 0;
  vm::Status status = store.Size(&size);
  if (!status.ok()) return status;
  std::string header;
  for (const std::string& line : copy.lines) {
    header += line;
    header += "\r\n";
  }
  header += "\r\n";
  const std::uint64_t total = header.size() + copy.length;
  if (size + total > std::numeric_limits<std::uint32_t>::max()) {
    return vm::Status::Error(vm::Cp437("Die Datei ") + store.path() +
                             vm::Cp437(" würde größer als 4 GB; MSGS.DB1 kann nicht auf die "
                                       "neue Kopie zeigen."));
  }
  status = store.WriteAt(size, header);
  std::uint64_t done = 0;
  std::string piece;
  while (status.ok() && done < copy.length) {
    piece.resize(static_cast<std::size_t>(std::min<std::uint64_t>(vm::kBodyPiece, copy.length - done)));
    std::size_t got = 0;
    status = buffer.ReadAt(copy.body_offset + done, piece.data(), piece.size(), &got);
    if (status.ok() && got != piece.size()) {
      status = vm::Status::Error(vm::Cp437("Der Puffer ") + buffer.path() +
                                 vm::Cp437(" ist kürzer geworden."));
    }
    if (status.ok()) status = store.WriteAt(size + header.size() + done, piece);
    done += piece.size();
  }
  if (status.ok()) status = store.Sync();
  if (!status.ok()) {
    (void)store.Truncate(size);
    return status;
  }
  *position = size;
  *stored_length = total;
  return {};
}

class StoreFiles {
 public:
  explicit StoreFiles(std::string xp_dir) : xp_dir_(std::move(xp_dir)) {}

  // The storage file of number n, or nullptr when it does not exist (a
  // record that points at nothing is left alone; no file is created).
  vm::Status Get(int n, vm::File** file) {
    auto it = files_.find(n);
    if (it == files_.end()) {
      std::unique_ptr<vm::File> opened;
      const std::string path = vm::JoinPath(xp_dir_, "MPUFFER." + std::to_string(n));
      if (vm::Files().Exists(path)) {
        vm::Status status = vm::Files().Open(path, vm::OpenMode::kReadWrite, &opened);
        if (!status.ok()) return status;
      }
      it = files_.emplace(n, std::move(opened)).first;
    }
    *file = it->second.get();
    return {};
  }

 private:
  std::string xp_dir_;
  std::map<int, std::unique_ptr<vm::File>> files_;
};

}  // namespace

std::string DamagedDbMessage() {
  return vm::Cp437("MSGS.DB1 beschädigt?! Keine Veränderungen vorgenommen!");
}

std::string UpdateProgressText(std::uint64_t visited) {
  return "MSG..." + vm::SignedText(static_cast<long long>(visited));
}

UpdateResult UpdateDatabase(const std::string& xp_dir, const std::string& vm_dir,
                            const std::string& buffer_path,
                            const std::function<void(std::uint64_t)>& progress) {
  std::vector<std::string> list;
  vm::Status status = ReadChangedList(vm_dir, &list);
  if (!status.ok()) return Failed(status);
  UpdateResult result;
  if (list.empty()) return result;

  std::map<std::string, BufferCopy> pending;
  status = IndexBuffer(buffer_path, std::set<std::string>(list.begin(), list.end()), &pending);
  if (!status.ok()) return Failed(status);
  if (pending.empty()) return result;

  const std::string db_path = vm::JoinPath(xp_dir, xp::kMessageDbName);
  if (!vm::Files().Exists(db_path)) {
    return Failed(vm::Status::Error(vm::Cp437("Die Datenbank ") + db_path +
                                    vm::Cp437(" fehlt. Keine Veränderungen vorgenommen.")));
  }
  std::unique_ptr<vm::File> db;
  status = vm::Files().Open(db_path, vm::OpenMode::kReadWrite, &db);
  std::uint64_t db_size = 0;
  if (status.ok()) status = db->Size(&db_size);
  if (!status.ok()) return Failed(status);
  std::string head(xp::kMinHeaderBytes, '\0');
  std::size_t got = 0;
  if (db_size >= xp::kMinHeaderBytes) {
    status = db->ReadAt(0, head.data(), head.size(), &got);
    if (!status.ok()) return Failed(status);
  }
  const xp::DbHeader header = xp::DecodeDbHeader(head);
  if (got != head.size() ||
      xp::CheckDbShape(header, db_size, xp::kMinMessageRecord) != xp::DbShape::kSound) {
    result.outcome = UpdateOutcome::kDamagedDb;
    result.message = DamagedDbMessage();
    return result;
  }

  std::unique_ptr<vm::File> buffer;
  status = vm::Files().Open(buffer_path, vm::OpenMode::kRead, &buffer);
  if (!status.ok()) return Failed(status);

  result.outcome = UpdateOutcome::kDone;
  StoreFiles stores(xp_dir);
  std::set<std::string> handled;
  std::string record(header.record_length, '\0');
  for (std::uint64_t i = xp::WholeRecords(header, db_size); i-- > 0 && !pending.empty();) {
    ++result.visited;
    if (progress) progress(result.visited);
    const std::uint64_t offset = header.header_length + i * header.record_length;
    status = db->ReadAt(offset, record.data(), record.size(), &got);
    if (status.ok() && got != record.size()) {
      status = vm::Status::Error(vm::Cp437("MSGS.DB1 ist während der Änderung kürzer geworden."));
    }
    if (!status.ok()) break;
    const auto flags = static_cast<std::uint8_t>(record[xp::kMsgFlagsOffset]);
    if ((flags & kCandidateBit) == 0 || (flags & kExcludedBit) != 0) continue;
    vm::File* store = nullptr;
    status = stores.Get(static_cast<std::uint8_t>(record[xp::kMsgStorageOffset]), &store);
    if (!status.ok()) break;
    if (store == nullptr) continue;
    std::uint64_t store_size = 0;
    status = store->Size(&store_size);
    if (!status.ok()) break;
    std::string mid;
    status = StoredMid(*store, xp::Get32(record, xp::kMsgPositionOffset), store_size, &mid);
    if (!status.ok()) break;
    const auto listed = pending.find(mid);
    if (mid.empty() || listed == pending.end()) continue;

    std::uint64_t position = 0;
    std::uint64_t stored_length = 0;
    status = AppendCopy(*store, *buffer, listed->second, &position, &stored_length);
    if (!status.ok()) break;
    xp::Put32(record, xp::kMsgTextLengthOffset, static_cast<std::uint32_t>(listed->second.length));
    xp::Put32(record, xp::kMsgStoredLengthOffset, static_cast<std::uint32_t>(stored_length));
    xp::Put32(record, xp::kMsgPositionOffset, static_cast<std::uint32_t>(position));
    status = db->WriteAt(offset, record);
    if (!status.ok()) break;
    handled.insert(mid);
    pending.erase(listed);
    ++result.updated;
  }
  if (status.ok()) status = db->Sync();
  if (status.ok()) status = db->Close();
  for (const auto& [mid, copy] : pending) result.unmatched.push_back(mid);

  // The list keeps what has not been carried into the database yet.
  std::vector<std::string> rest;
  for (const std::string& mid : list) {
    if (handled.count(mid) == 0) rest.push_back(mid);
  }
  vm::Status list_status = rest.size() == list.size() ? vm::Status{} : WriteChangedList(vm_dir, rest);
  if (status.ok()) status = list_status;
  if (!status.ok()) {
    UpdateResult failed = Failed(status);
    failed.visited = result.visited;
    failed.updated = result.updated;
    failed.unmatched = result.unmatched;
    return failed;
  }
  return result;
}

}  // namespace vmconf::shuffler
