#include "vmconf/shuffler/update.h"

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <set>

#include "common/cp437.h"
#include "common/files.h"
#include "common/signals.h"
#include "common/text.h"
#include "common/zconnect.h"
#include "vmconf/shuffler/buffer_scan.h"
#include "vmconf/shuffler/shuffle.h"
#include "vmconf/xpbase/layout.h"
#include "vmconf/xpbase/message_base.h"

using namespace vm::literals;

namespace vmconf::shuffler {
namespace {

// A changed message as it stands in the buffer.
struct BufferCopy {
  std::vector<std::string> lines;
  std::uint64_t body_offset = 0;
  std::uint64_t length = 0;
};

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
// *stamp tells which file was indexed.
vm::Status IndexBuffer(const std::string& buffer_path, const std::set<std::string>& listed,
                       std::map<std::string, BufferCopy>* copies, vm::FileStamp* stamp) {
  std::unique_ptr<BufferScanner> scanner;
  vm::Status status = BufferScanner::Open(buffer_path, &scanner);
  if (status.ok()) status = scanner->Stamp(stamp);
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
    if (vm::MatchHeaderKeyword(line, "MID:")) {
      *mid = vm::Trim(line);
      return {};
    }
    if (vm::MatchHeaderKeyword(line, "EMP:") && line.find('@') != std::string::npos) return {};
  }
}

// Attempts at a copy that another program's append split; the split copies
// stay in the storage file unused, as old copies do.
constexpr int kCopyAttempts = 3;

// The storage file's name for messages.
vm::Status StoreError(const vm::File& store, std::string_view what) {
  return vm::Status::Error("Die Datei "_cp437 + vm::PathText(store.path()) + vm::Cp437(what));
}

// One attempt at appending the copy. *first is where its first byte landed,
// *written how many bytes of it are in the file; *split tells that another
// program's bytes came between two of its pieces.
vm::Status AppendCopyOnce(vm::File& store, vm::File& buffer, const BufferCopy& copy,
                          const std::string& header, std::uint64_t* first,
                          std::uint64_t* written, bool* split) {
  *written = 0;
  *split = false;
  // The copy's pieces are one entry: a signal cuts them all back.
  store.BeginEntry();
  std::uint64_t landed = 0;
  vm::Status status = store.Append(header, &landed);
  *first = landed;
  if (!status.ok()) {
    (void)store.CutBack(landed, header.size());
    return status;
  }
  *written = header.size();
  std::uint64_t done = 0;
  std::string piece;
  while (done < copy.length) {
    piece.resize(static_cast<std::size_t>(std::min<std::uint64_t>(vm::kBodyPiece, copy.length - done)));
    std::size_t got = 0;
    status = buffer.ReadAt(copy.body_offset + done, piece.data(), piece.size(), &got);
    if (status.ok() && got != piece.size()) {
      status = vm::Status::Error("Der Puffer "_cp437 + buffer.path() +
                                 " ist kürzer geworden."_cp437);
    }
    if (!status.ok()) return status;
    status = store.Append(piece, &landed);
    if (!status.ok()) {
      // The failed piece first (it may have landed in part), then the rest.
      (void)store.CutBack(landed, piece.size());
      return status;
    }
    if (landed != *first + *written) {
      // The piece that landed behind the other program's bytes goes again
      // where it is the last thing in the file.
      (void)store.CutBack(landed, piece.size());
      *split = true;
      return {};
    }
    *written += piece.size();
    done += piece.size();
  }
  return {};
}

// Appends the message to the end of the storage file (opened for appending,
// so every byte lands behind what CrossPoint may have appended meanwhile)
// and flushes it; answers where the copy really begins and how long the
// stored message (header, empty line, body) is. A failed append is cut off
// again where nothing has been appended behind it. A copy split by another
// program's append is written once more.
vm::Status AppendCopy(vm::File& store, vm::File& buffer, const BufferCopy& copy,
                      std::uint64_t* position, std::uint64_t* stored_length) {
  std::string header;
  for (const std::string& line : copy.lines) {
    header += line;
    header += "\r\n";
  }
  header += "\r\n";
  const std::uint64_t total = header.size() + copy.length;
  const vm::Status too_large = StoreError(
      store, " würde größer als 4 GB; MSGS.DB1 kann nicht auf die neue Kopie zeigen.");
  std::uint64_t size = 0;
  vm::Status status = store.Size(&size);
  if (!status.ok()) return status;
  if (size + total > std::numeric_limits<std::uint32_t>::max()) return too_large;
  for (int attempt = 0; attempt < kCopyAttempts; ++attempt) {
    std::uint64_t first = 0;
    std::uint64_t written = 0;
    bool split = false;
    status = AppendCopyOnce(store, buffer, copy, header, &first, &written, &split);
    if (status.ok() && split) continue;
    if (status.ok() && first + total > std::numeric_limits<std::uint32_t>::max()) {
      status = too_large;
    }
    if (status.ok()) status = store.Sync();
    if (!status.ok()) {
      (void)store.CutBack(first, written);
      store.EndEntry();
      return status;
    }
    // Whole and on the disk before a record points at it.
    store.EndEntry();
    *position = first;
    *stored_length = total;
    return {};
  }
  store.EndEntry();
  return StoreError(store, " wird gerade von einem anderen Programm verlängert; die Kopie der "
                           "Nachricht konnte nicht an einem Stück angehängt werden.");
}

// A storage file: read where records point, appended to for new copies.
struct StoreFile {
  std::unique_ptr<vm::File> read;
  std::unique_ptr<vm::File> append;  // opened and locked at the first copy
};

class StoreFiles {
 public:
  explicit StoreFiles(std::string xp_dir) : xp_dir_(std::move(xp_dir)) {}

  // The storage file of number n, or nullptr when it does not exist (a
  // record that points at nothing is left alone; no file is created).
  vm::Status Get(int n, StoreFile** file) {
    auto it = files_.find(n);
    if (it == files_.end()) {
      StoreFile opened;
      const std::string path = vm::JoinPath(xp_dir_, xp::StorageFileName(n));
      if (vm::Files().Exists(path)) {
        vm::Status status = vm::Files().Open(path, vm::OpenMode::kRead, &opened.read);
        if (!status.ok()) return status;
      }
      it = files_.emplace(n, std::move(opened)).first;
    }
    *file = it->second.read ? &it->second : nullptr;
    return {};
  }

  // The file opened for appending, under a lock that keeps the suite's
  // other programs out (CrossPoint takes none; appending copes with it).
  static vm::Status ForAppending(StoreFile& file, vm::File** append) {
    if (!file.append) {
      std::unique_ptr<vm::File> opened;
      vm::Status status = vm::Files().Open(file.read->path(), vm::OpenMode::kAppend, &opened);
      if (status.ok()) status = opened->Lock(vm::LockWait::kShortWait);
      if (!status.ok()) return status;
      file.append = std::move(opened);
    }
    *append = file.append.get();
    return {};
  }

 private:
  std::string xp_dir_;
  std::map<int, StoreFile> files_;
};

// MSGS.DB1 under its lock, still as it was read: a record may be written.
// *stamp is what the file was after its last read or write by us.
vm::Status CheckDatabase(vm::File& db, const vm::FileStamp& stamp) {
  vm::Status status = db.Lock(vm::LockWait::kShortWait);
  if (!status.ok()) return status;
  vm::FileStamp now;
  status = db.Stamp(&now);
  if (!status.ok()) return status;
  if (!(now == stamp)) return vm::Status::Conflict(vm::ChangedMessage(db.path()));
  return {};
}

// Reads `n` bytes of MSGS.DB1 at `offset`; a file that ends before them has
// been cut by another program.
vm::Status ReadDbBytes(vm::File& db, std::uint64_t offset, std::size_t n, std::string* bytes) {
  bytes->assign(n, '\0');
  std::size_t got = 0;
  vm::Status status = db.ReadAt(offset, bytes->data(), n, &got);
  if (status.ok() && got != n) {
    status = vm::Status::Error("MSGS.DB1 ist während der Änderung kürzer geworden."_cp437);
  }
  return status;
}

// Points the record at `offset` (read as `record`) at its new copy by
// writing only the fields that change. Each field is read again right
// before its write and must still hold what was read: a field another
// program has changed meanwhile is not written over (Conflict, and a field
// already written is put back as it was). *foreign tells whether another
// program changed other bytes of the record between the check and the
// writes; its change stays, as only our fields were written.
vm::Status WriteCopyFields(vm::File& db, std::uint64_t offset, const std::string& record,
                           const std::vector<xp::FieldWrite>& writes, const std::string& mid,
                           bool* foreign) {
  *foreign = false;
  // The fields go down together: a signal waits until the record points
  // wholly at the new copy, or wholly again at the old one.
  vm::SignalBlock block;
  vm::Status status;
  std::size_t written = 0;
  for (; written < writes.size(); ++written) {
    const xp::FieldWrite& field = writes[written];
    std::string now;
    status = ReadDbBytes(db, offset + field.offset, field.bytes.size(), &now);
    if (status.ok() && now != record.substr(field.offset, field.bytes.size())) {
      status = vm::Status::Conflict(
          "Der Eintrag der Nachricht "_cp437 + mid + " in "_cp437 + vm::PathText(db.path()) +
          " wurde inzwischen von einem anderen Programm geändert. Er wurde nicht umgestellt und "
          "zeigt weiter auf die alte Kopie."_cp437);
    }
    if (status.ok()) status = db.WriteAt(offset + field.offset, field.bytes);
    if (!status.ok()) break;
  }
  if (!status.ok()) {
    // Our fields back as they were, where they still hold what we wrote.
    while (written-- > 0) {
      const xp::FieldWrite& field = writes[written];
      std::string now;
      if (ReadDbBytes(db, offset + field.offset, field.bytes.size(), &now).ok() &&
          now == field.bytes) {
        (void)db.WriteAt(offset + field.offset, record.substr(field.offset, field.bytes.size()));
      }
    }
    return status;
  }
  std::string after;
  status = ReadDbBytes(db, offset, record.size(), &after);
  if (!status.ok()) return status;
  std::string expected = record;
  xp::ApplyFieldWrites(writes, expected);
  *foreign = after != expected;
  return {};
}

// What the user is told about a record that another program changed while
// it was pointed at its new copy.
std::string ForeignChangeNotice(const std::string& mid, const vm::File& db, const vm::File& store) {
  return "Der Eintrag der Nachricht "_cp437 + mid + " in "_cp437 + vm::PathText(db.path()) +
         " wurde während der Änderung von einem anderen Programm geändert; diese Änderung bleibt "
         "erhalten. Der Eintrag zeigt nun auf die neue Kopie in "_cp437 +
         vm::PathText(store.path()) + "."_cp437;
}

// MSGS.DB1 as the update holds it: open for writing under the suite's
// lock, its stamp (when a program that takes no lock, CrossPoint, has
// written), its size and its header.
struct MessageDb {
  std::unique_ptr<vm::File> file;
  vm::FileStamp stamp;
  std::uint64_t size = 0;
  xp::DbHeader header;
};

// Opens the database; *damaged when its header or shape is not sound (the
// status is ok then, and nothing is to be written).
vm::Status OpenMessageDb(const std::string& db_path, MessageDb* db, bool* damaged) {
  vm::Status status = vm::Files().Open(db_path, vm::OpenMode::kReadWrite, &db->file);
  // The lock keeps the suite's other programs out for the whole update; the
  // stamp tells when a program that takes no lock (CrossPoint) has written.
  if (status.ok()) status = db->file->Lock(vm::LockWait::kShortWait);
  if (status.ok()) status = db->file->Stamp(&db->stamp);
  if (status.ok()) status = db->file->Size(&db->size);
  if (!status.ok()) return status;
  std::string head(xp::kMinHeaderBytes, '\0');
  std::size_t got = 0;
  if (db->size >= xp::kMinHeaderBytes) {
    status = db->file->ReadAt(0, head.data(), head.size(), &got);
    if (!status.ok()) return status;
  }
  db->header = xp::DecodeDbHeader(head);
  *damaged = got != head.size() ||
             xp::CheckDbShape(db->header, db->size, xp::kMinMessageRecord) != xp::DbShape::kSound;
  return {};
}

// Opens the buffer for reading the copies where the index found them: only
// the file that was indexed (CrossPoint may have put a new buffer in its
// place; what it appends behind the indexed bytes does no harm).
vm::Status OpenIndexedBuffer(const std::string& buffer_path, const vm::FileStamp& indexed,
                             std::unique_ptr<vm::File>* buffer) {
  vm::Status status = vm::Files().Open(buffer_path, vm::OpenMode::kRead, buffer);
  vm::FileStamp opened;
  if (status.ok()) status = (*buffer)->Stamp(&opened);
  if (status.ok() && (opened.device != indexed.device || opened.inode != indexed.inode ||
                      opened.size < indexed.size)) {
    status = vm::Status::Conflict(vm::ChangedMessage((*buffer)->path()));
  }
  return status;
}

// The MID of the stored copy a record points at, with its storage file;
// empty (and ok) for a record the update leaves alone: deleted, no
// candidate, or pointing at no storage file.
vm::Status CandidateMid(StoreFiles& stores, const xp::MessageRecord& message, StoreFile** store,
                        std::string* mid) {
  mid->clear();
  // A deleted record still holds the fields of the message it was: its
  // storage fields may point at a listed copy that a live record holds now.
  if (message.status == xp::kMsgStatusDeleted) return {};
  if (!xp::IsShufflerCandidate(message.flags)) return {};
  if (vm::Status status = stores.Get(message.storage, store); !status.ok() || *store == nullptr) return status;
  std::uint64_t store_size = 0;
  if (vm::Status status = (*store)->read->Size(&store_size); !status.ok()) return status;
  return StoredMid(*(*store)->read, message.position, store_size, mid);
}

// Carries one listed copy: appends it to the record's storage file and
// writes the record's storage fields to point at it. The record as read
// must still be the record: checked before the copy (no copy for nothing)
// and again right before the record is written. *append: the storage file
// written to; *foreign: another program changed the record's other bytes.
vm::Status CarryCopy(MessageDb& db, std::uint64_t offset, const std::string& record,
                     const std::string& mid, StoreFile& store, vm::File& buffer,
                     const BufferCopy& copy, vm::File** append, bool* foreign) {
  vm::Status status = CheckDatabase(*db.file, db.stamp);
  if (status.ok()) status = StoreFiles::ForAppending(store, append);
  std::uint64_t position = 0;
  std::uint64_t stored_length = 0;
  if (status.ok()) status = AppendCopy(**append, buffer, copy, &position, &stored_length);
  if (status.ok()) status = CheckDatabase(*db.file, db.stamp);
  if (!status.ok()) return status;
  const std::vector<xp::FieldWrite> writes =
      xp::StoredCopyWrites({.text_length = static_cast<std::uint32_t>(copy.length),
                            .position = static_cast<std::uint32_t>(position),
                            .stored_length = static_cast<std::uint32_t>(stored_length)});
  status = WriteCopyFields(*db.file, offset, record, writes, mid, foreign);
  if (status.ok()) status = db.file->Stamp(&db.stamp);
  return status;
}

// The changed list keeps what has not been carried into the database yet
// (left as it is when nothing was).
vm::Status KeepUnhandled(const std::string& vm_dir, const std::vector<std::string>& list,
                         const std::set<std::string>& handled, vm::FileStamp* list_stamp) {
  std::vector<std::string> rest;
  for (const std::string& mid : list) {
    if (handled.count(mid) == 0) rest.push_back(mid);
  }
  return rest.size() == list.size() ? vm::Status{} : WriteChangedList(vm_dir, rest, list_stamp);
}

}  // namespace

std::string DamagedDbMessage() {
  return "MSGS.DB1 beschädigt?! Keine Veränderungen vorgenommen!"_cp437;
}

std::string UpdateProgressText(std::uint64_t visited) {
  return "MSG..." + vm::SignedText(static_cast<long long>(visited));
}

UpdateResult UpdateDatabase(const std::string& xp_dir, const std::string& vm_dir,
                            const std::string& buffer_path,
                            const std::function<void(std::uint64_t)>& progress) {
  std::vector<std::string> list;
  vm::FileStamp list_stamp;
  vm::Status status = ReadChangedList(vm_dir, &list, &list_stamp);
  if (!status.ok()) return Failed(status);
  UpdateResult result;
  if (list.empty()) return result;

  std::map<std::string, BufferCopy> pending;
  vm::FileStamp indexed;
  status = IndexBuffer(buffer_path, std::set<std::string>(list.begin(), list.end()), &pending,
                       &indexed);
  if (!status.ok()) return Failed(status);
  if (pending.empty()) return result;

  const std::string db_path = vm::JoinPath(xp_dir, xp::kMessageDbName);
  if (!vm::Files().Exists(db_path)) {
    return Failed(vm::Status::Error("Die Datenbank "_cp437 + db_path +
                                    " fehlt. Keine Veränderungen vorgenommen."_cp437));
  }
  MessageDb db;
  bool damaged = false;
  status = OpenMessageDb(db_path, &db, &damaged);
  if (!status.ok()) return Failed(status);
  if (damaged) {
    result.outcome = UpdateOutcome::kDamagedDb;
    result.message = DamagedDbMessage();
    return result;
  }
  std::unique_ptr<vm::File> buffer;
  status = OpenIndexedBuffer(buffer_path, indexed, &buffer);
  if (!status.ok()) return Failed(status);
  const xp::DbHeader& header = db.header;

  result.outcome = UpdateOutcome::kDone;
  StoreFiles stores(xp_dir);
  std::set<std::string> handled;
  std::string record;
  for (std::uint64_t i = xp::WholeRecords(header, db.size); i-- > 0 && !pending.empty();) {
    ++result.visited;
    if (progress) progress(result.visited);
    const std::uint64_t offset = header.header_length + i * header.record_length;
    status = ReadDbBytes(*db.file, offset, header.record_length, &record);
    StoreFile* store = nullptr;
    std::string mid;
    if (status.ok()) status = CandidateMid(stores, xp::DecodeMessageRecord(record), &store, &mid);
    if (!status.ok()) break;
    const auto listed = pending.find(mid);
    if (mid.empty() || listed == pending.end()) continue;

    vm::File* append = nullptr;
    bool foreign = false;
    status = CarryCopy(db, offset, record, mid, *store, *buffer, listed->second, &append, &foreign);
    if (!status.ok()) break;
    if (foreign) result.notices.push_back(ForeignChangeNotice(mid, *db.file, *append));
    handled.insert(mid);
    pending.erase(listed);
    ++result.updated;
  }
  if (status.ok()) status = db.file->Sync();
  if (status.ok()) status = db.file->Close();
  for (const auto& [mid, copy] : pending) result.unmatched.push_back(mid);

  const vm::Status list_status = KeepUnhandled(vm_dir, list, handled, &list_stamp);
  if (status.ok()) status = list_status;
  if (!status.ok()) {
    // What was carried before the failure stays told.
    UpdateResult failed = Failed(status);
    failed.visited = result.visited;
    failed.updated = result.updated;
    failed.unmatched = result.unmatched;
    failed.notices = result.notices;
    return failed;
  }
  return result;
}

}  // namespace vmconf::shuffler
