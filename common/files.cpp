#include "common/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "common/cp437.h"
#include "common/signals.h"

namespace vm {

// ---------------------------------------------------------------- paths

std::string ToHostPath(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

bool ContainsPath(std::string_view text) { return text.find_first_of("/\\") != std::string_view::npos; }

std::string WithTrailingSeparator(std::string_view dir) {
  std::string out = ToHostPath(dir);
  if (!out.empty() && out.back() != '/') out.push_back('/');
  return out;
}

std::string JoinPath(std::string_view dir, std::string_view name) {
  const std::string host_name = ToHostPath(name);
  if (dir.empty() || (!host_name.empty() && host_name[0] == '/')) return host_name;
  std::string out = WithTrailingSeparator(dir);
  std::size_t skip = 0;
  while (skip < host_name.size() && host_name[skip] == '/') ++skip;
  return out + host_name.substr(skip);
}

std::string BaseName(std::string_view path) {
  const std::size_t cut = path.find_last_of("/\\:");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string DirName(std::string_view path) {
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut + 1));
}

std::string DevicePath(std::string_view name) {
  std::string upper = UpperAscii(name);
  if (!upper.empty() && upper.back() == ':') upper.pop_back();
  if (upper == "NUL") return "/dev/null";
  if (upper == "CON") return "/dev/stdout";
  if (upper == "PRN" || upper == "LPT1") return "/dev/lp0";
  if (upper == "LPT2") return "/dev/lp1";
  if (upper == "COM1") return "/dev/ttyS0";
  if (upper == "COM2") return "/dev/ttyS1";
  return {};
}

// ------------------------------------------------------------- messages

std::string ErrorReason(int error_number) {
  switch (error_number) {
    case 0: return "unbekannter Fehler"_cp437;
    case ENOENT: return "nicht gefunden"_cp437;
    case ENOSPC:
    case EDQUOT: return "Datenträger voll"_cp437;
    case EACCES:
    case EPERM: return "Zugriff verweigert"_cp437;
    case EROFS: return "Datenträger schreibgeschützt"_cp437;
    case EISDIR: return "ist ein Verzeichnis"_cp437;
    case ENOTDIR: return "ein Teil des Pfades ist kein Verzeichnis"_cp437;
    case EEXIST: return "existiert bereits"_cp437;
    case EIO: return "Ein-/Ausgabefehler"_cp437;
    case EFBIG: return "Datei zu groß"_cp437;
    case ENAMETOOLONG: return "Name zu lang"_cp437;
    case EMFILE:
    case ENFILE: return "zu viele offene Dateien"_cp437;
    case EBUSY: return "Gerät oder Datei belegt"_cp437;
    case EXDEV: return "anderer Datenträger"_cp437;
    default: return Cp437("Fehler " + std::to_string(error_number) + " (" + std::strerror(error_number) + ")");
  }
}

std::string KindText(Reason kind) {
  switch (kind) {
    case Reason::kFifo: return "ist eine Pipe (FIFO), keine gewöhnliche Datei"_cp437;
    case Reason::kSocket: return "ist ein Socket, keine gewöhnliche Datei"_cp437;
    case Reason::kDevice: return "ist ein Gerät, keine gewöhnliche Datei"_cp437;
    default: return {};
  }
}

std::string ReasonText(const Status& status) {
  switch (status.reason()) {
    case Reason::kNone: return {};
    case Reason::kSystem: return ErrorReason(status.error_number());
    case Reason::kLocked: return "wird gerade von einem anderen Programm bearbeitet"_cp437;
    case Reason::kChanged: return "wurde inzwischen von einem anderen Programm geändert"_cp437;
    case Reason::kFifo:
    case Reason::kSocket:
    case Reason::kDevice: return KindText(status.reason());
    case Reason::kLink: return "unter dem Namen liegt ein symbolischer Verweis"_cp437;
    case Reason::kHardLinks: return "hat mehrere harte Verweise"_cp437;
    case Reason::kOther: break;
  }
  std::string text = status.message();
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

std::string ChangedMessage(std::string_view path) {
  return "Die Datei "_cp437 + PathText(path) +
         " wurde inzwischen von einem anderen Programm geändert. Nichts wurde geschrieben; "
               "bitte die Datei neu einlesen und die Änderungen noch einmal speichern."_cp437;
}

std::string LockedMessage(std::string_view path) {
  return "Die Datei "_cp437 + PathText(path) +
         " wird gerade von einem anderen Programm bearbeitet. Nichts wurde geschrieben; "
               "bitte später noch einmal versuchen."_cp437;
}

namespace {

std::string LinkRefusedMessage(std::string_view path) {
  return "Unter dem Namen "_cp437 + PathText(path) +
         " liegt ein symbolischer Verweis; er wird nicht beschrieben, damit keine fremde Datei "
               "überschrieben wird."_cp437;
}

std::string DanglingLinkMessage(const std::string& path) {
  std::string target(PATH_MAX, '\0');
  const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
  target.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return "Unter dem Namen "_cp437 + PathText(path) + " liegt ein symbolischer Verweis auf "_cp437 +
         PathText(target) +
         ", das es nicht gibt; durch ihn wird keine Datei angelegt, und er wird nicht ersetzt. Nichts "
         "wurde geschrieben."_cp437;
}

std::string HardLinksMessage(std::string_view path) {
  return "Die Datei "_cp437 + PathText(path) +
         " hat mehrere harte Verweise; sie wird nicht ersetzt, damit die Verweise nicht "
               "auseinanderfallen. Nichts wurde geschrieben."_cp437;
}

}  // namespace

std::string FileError(std::string_view what, std::string_view path, int error_number) {
  return "Datei "_cp437 + PathText(path) + Cp437(" kann nicht " + std::string(what) + " werden: ") +
         ErrorReason(error_number) + ".";
}

// -------------------------------------------------------------- streams

void WritebackSteps::Written(int fd, std::uint64_t bytes) {
  end_ += bytes;
  if (fd < 0 || end_ - handed_ < kStep) return;
  (void)::sync_file_range(fd, static_cast<off_t>(handed_), static_cast<off_t>(end_ - handed_),
                          SYNC_FILE_RANGE_WRITE);
  handed_ = end_;
}

BufferedSink::BufferedSink(Sink& out, std::size_t capacity, std::uint64_t start)
    : out_(out), capacity_(capacity), sent_(start) {
  buffer_.reserve(capacity_);
}

std::size_t BufferedSink::Room() const {
  return capacity_ - static_cast<std::size_t>((sent_ + buffer_.size()) % capacity_);
}

Status BufferedSink::SendFull(std::string* buffer) {
  Status s = out_.Write(*buffer);
  buffer->clear();
  return s;
}

Status BufferedSink::SendBuffer() {
  if (buffer_.empty()) return {};
  sent_ += buffer_.size();
  return SendFull(&buffer_);
}

// A write that neither starts nor ends on a block boundary of the file costs
// the host about twice as much as an aligned one, so the buffer is filled up
// to the next boundary before it goes out; whole aligned blocks of a large
// piece go out straight from the caller's bytes, uncopied.
Status BufferedSink::Write(std::string_view data) {
  written_ += data.size();
  while (!data.empty()) {
    if (buffer_.empty() && sent_ % capacity_ == 0 && data.size() >= capacity_) {
      if (Status s = Settle(); !s.ok()) return s;
      const std::size_t whole = data.size() - data.size() % capacity_;
      Status s = out_.Write(data.substr(0, whole));
      sent_ += whole;
      if (!s.ok()) return s;
      data.remove_prefix(whole);
      continue;
    }
    const std::size_t take = std::min(Room(), data.size());
    buffer_.append(data.substr(0, take));
    data.remove_prefix(take);
    if (Room() == capacity_) {
      if (Status s = SendBuffer(); !s.ok()) return s;
    }
  }
  return {};
}

Status BufferedSink::ReadIntoBuffer(File& source, std::uint64_t offset, std::uint64_t length) {
  while (length > 0) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length, Room()));
    const std::size_t old = buffer_.size();
    buffer_.resize(old + want);
    std::size_t got = 0;
    Status s = source.ReadAt(offset, buffer_.data() + old, want, &got);
    buffer_.resize(old + got);
    if (!s.ok()) return s;
    if (got == 0) {
      return Status::Error("Datei "_cp437 + PathText(source.path()) +
                           " endet mitten in einer Nachricht (Datei beschädigt)."_cp437);
    }
    offset += got;
    length -= got;
    if (Room() == capacity_) {
      if (Status w = SendBuffer(); !w.ok()) return w;
    }
  }
  return {};
}

bool BufferedSink::CopyFromFile(File& source, std::uint64_t offset, std::uint64_t length, Status* status) {
  if (source.NativeHandle() < 0) return false;
  const std::uint64_t here = sent_ + buffer_.size();
  if (offset % capacity_ != here % capacity_) return false;
  // The head up to the next boundary through the buffer, which then goes out
  // whole; the whole blocks between by the host; the tail into the buffer.
  const std::uint64_t head = std::min<std::uint64_t>(length, Room() % capacity_);
  *status = ReadIntoBuffer(source, offset, head);
  if (!status->ok()) return true;
  written_ += head;
  const std::uint64_t blocks = (length - head) / capacity_ * capacity_;
  std::uint64_t done = head;
  if (blocks > 0) {
    *status = Settle();
    if (!status->ok()) return true;
  }
  if (blocks > 0 && out_.CopyFromFile(source, offset + done, blocks, status)) {
    if (!status->ok()) return true;
    sent_ += blocks;
    written_ += blocks;
    done += blocks;
  }
  *status = ReadIntoBuffer(source, offset + done, length - done);
  if (status->ok()) written_ += length - done;
  return true;
}

Status BufferedSink::ReadFrom(File& source, std::uint64_t offset, std::uint64_t length) {
  const std::uint64_t before = sent_ + buffer_.size();
  Status s = ReadIntoBuffer(source, offset, length);
  written_ += sent_ + buffer_.size() - before;
  return s;
}

Status BufferedSink::Flush() {
  if (Status s = Settle(); !s.ok()) return s;
  if (buffer_.empty()) return {};
  Status s = out_.Write(buffer_);
  sent_ += buffer_.size();
  buffer_.clear();
  return s;
}

// The caller and the writer thread share the queue of full buffers under
// one mutex; the bytes of a buffer belong to whoever holds it.
struct ThreadedSink::Writer {
  std::mutex mutex;
  std::condition_variable work;  // the writer waits for a full buffer or the end
  std::condition_variable done;  // the caller waits for a written buffer
  std::deque<std::string> full;  // passed on, not yet taken by the writer
  std::vector<std::string> spare;  // written, ready to be filled again
  int unwritten = 0;  // passed on and not yet written (or dropped)
  bool ending = false;
  Status failure;  // the first failed write; nothing is written after it
  std::atomic<bool> failed{false};  // the same, read without the mutex
  std::thread thread;
  bool started = false;
  bool no_thread = false;  // the host would not start one: the caller writes

  void Run(Sink& out) {
    std::unique_lock lock(mutex);
    for (;;) {
      work.wait(lock, [this] { return ending || !full.empty(); });
      if (full.empty()) return;
      std::string buffer = std::move(full.front());
      full.pop_front();
      if (failure.ok()) {
        lock.unlock();
        Status s = out.Write(buffer);
        lock.lock();
        if (!s.ok()) {
          failure = s;
          failed.store(true, std::memory_order_release);
        }
      }
      buffer.clear();
      spare.push_back(std::move(buffer));
      --unwritten;
      done.notify_all();
    }
  }

  Status Failure() {
    std::lock_guard lock(mutex);
    return failure;
  }
};

ThreadedSink::ThreadedSink(Sink& out, std::size_t capacity, std::uint64_t start, int buffers)
    : BufferedSink(out, capacity, start), writer_(std::make_unique<Writer>()) {
  for (int i = 0; i < std::max(buffers, 1); ++i) {
    writer_->spare.emplace_back();
    writer_->spare.back().reserve(capacity);
  }
}

ThreadedSink::~ThreadedSink() {
  (void)Settle();
  if (!writer_->started) return;
  {
    std::lock_guard lock(writer_->mutex);
    writer_->ending = true;
  }
  writer_->work.notify_one();
  writer_->thread.join();
}

Status ThreadedSink::Write(std::string_view data) {
  if (writer_->failed.load(std::memory_order_acquire)) return writer_->Failure();
  return BufferedSink::Write(data);
}

bool ThreadedSink::CopyFromFile(File& source, std::uint64_t offset, std::uint64_t length, Status* status) {
  if (writer_->failed.load(std::memory_order_acquire)) {
    *status = writer_->Failure();
    return true;
  }
  return BufferedSink::CopyFromFile(source, offset, length, status);
}

Status ThreadedSink::SendFull(std::string* buffer) {
  Writer& w = *writer_;
  if (!w.started && !w.no_thread) {
    // The thread inherits a mask that blocks the ending signals, so they
    // keep reaching this thread, as without a writer thread.
    SignalBlock block;
    try {
      w.thread = std::thread([&w, &sink = out()] { w.Run(sink); });
      w.started = true;
    } catch (const std::system_error&) {
      w.no_thread = true;
    }
  }
  if (w.no_thread) return BufferedSink::SendFull(buffer);
  std::unique_lock lock(w.mutex);
  w.full.push_back(std::move(*buffer));
  ++w.unwritten;
  w.work.notify_one();
  w.done.wait(lock, [&w] { return !w.spare.empty(); });
  *buffer = std::move(w.spare.back());
  w.spare.pop_back();
  return w.failure;
}

Status ThreadedSink::Settle() {
  Writer& w = *writer_;
  std::unique_lock lock(w.mutex);
  w.done.wait(lock, [&w] { return w.unwritten == 0; });
  return w.failure;
}

// ------------------------------------------------------------ real files

namespace {

bool LexistsHost(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// The first entry of dir (in byte order) that equals name without regard to
// case, or "" when there is none.
std::string FindCaseVariant(const std::string& dir, std::string_view name) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  std::string best;
  while (const dirent* e = ::readdir(d)) {
    std::string_view entry(e->d_name);
    if (EqualsIgnoringCase(entry, name) && (best.empty() || entry < best)) best = entry;
  }
  ::closedir(d);
  return best;
}

Status WriteFully(int fd, std::string_view data, const std::string& path) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Status::Error(FileError("geschrieben", path, errno), errno);
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

FileStamp StampOf(const struct stat& st) {
  FileStamp stamp;
  stamp.device = static_cast<std::uint64_t>(st.st_dev);
  stamp.inode = static_cast<std::uint64_t>(st.st_ino);
  stamp.size = static_cast<std::uint64_t>(st.st_size);
  stamp.mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return stamp;
}

Status StampFd(int fd, const std::string& path, FileStamp* stamp) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return Status::Error(FileError("gelesen", path, errno), errno);
  *stamp = StampOf(st);
  return {};
}

// An exclusive open-file-description lock on the whole file; a descriptor
// open only for reading gets a shared one (the host allows no more), which
// still excludes every writer that locks.
Status LockFd(int fd, const std::string& path, LockWait wait) {
  struct flock lock;
  std::memset(&lock, 0, sizeof lock);
  const int access = ::fcntl(fd, F_GETFL) & O_ACCMODE;
  lock.l_type = access == O_RDONLY ? F_RDLCK : F_WRLCK;
  lock.l_whence = SEEK_SET;
  // Retries every 10 ms for about two seconds when asked to wait.
  int tries = wait == LockWait::kShortWait ? 200 : 1;
  for (;;) {
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return {};
    const int err = errno;
    if (err == EINTR) continue;
    if (err != EAGAIN && err != EACCES) {
      // Pipes, devices and file systems without locks: the stamp check
      // still guards the file, so the write goes on.
      if (err == EINVAL || err == ENOLCK || err == EOPNOTSUPP || err == EBADF) return {};
      return Status::Error(FileError("geöffnet", path, err), err);
    }
    if (--tries <= 0) return Status::Locked(LockedMessage(path), err);
    const struct timespec pause = {0, 10 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
}

}  // namespace

Status File::Stamp(FileStamp* stamp) {
  if (NativeHandle() < 0) {
    *stamp = FileStamp();
    return {};
  }
  return StampFd(NativeHandle(), path(), stamp);
}

Status File::Lock(LockWait wait) {
  if (NativeHandle() < 0) return {};
  return LockFd(NativeHandle(), path(), wait);
}

Status File::Append(std::string_view, std::uint64_t* landed) {
  *landed = 0;
  return Status::Error(FileError("geschrieben", path(), EBADF), EBADF);
}

Status File::CutBack(std::uint64_t, std::uint64_t) {
  return Status::Error(FileError("geschrieben", path(), EBADF), EBADF);
}

namespace {

class RealFile : public File {
 public:
  // stream: opened as a source of any kind; only a regular file has a size.
  RealFile(int fd, std::string path, bool stream = false) : fd_(fd), path_(std::move(path)), stream_(stream) {}
  ~RealFile() override {
    guard_.Stop();
    if (fd_ >= 0) ::close(fd_);
  }

  Status Read(char* buffer, std::size_t n, std::size_t* got) override {
    *got = 0;
    while (*got < n) {
      const ssize_t r = ::read(fd_, buffer + *got, n - *got);
      if (r < 0) {
        if (errno == EINTR) continue;
        return Status::Error(FileError("gelesen", path_, errno), errno);
      }
      if (r == 0) break;
      *got += static_cast<std::size_t>(r);
    }
    return {};
  }

  Status ReadAt(std::uint64_t offset, char* buffer, std::size_t n, std::size_t* got) override {
    *got = 0;
    while (*got < n) {
      const ssize_t r = ::pread(fd_, buffer + *got, n - *got, static_cast<off_t>(offset + *got));
      if (r < 0) {
        if (errno == EINTR) continue;
        return Status::Error(FileError("gelesen", path_, errno), errno);
      }
      if (r == 0) break;
      *got += static_cast<std::size_t>(r);
    }
    return {};
  }

  Status Write(std::string_view data) override { return WriteFully(fd_, data, path_); }

  Status WriteAt(std::uint64_t offset, std::string_view data) override {
    while (!data.empty()) {
      const ssize_t n = ::pwrite(fd_, data.data(), data.size(), static_cast<off_t>(offset));
      if (n < 0) {
        if (errno == EINTR) continue;
        return Status::Error(FileError("geschrieben", path_, errno), errno);
      }
      data.remove_prefix(static_cast<std::size_t>(n));
      offset += static_cast<std::uint64_t>(n);
    }
    return {};
  }

  Status Seek(std::uint64_t offset) override {
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
      return Status::Error(FileError("gelesen", path_, errno), errno);
    }
    return {};
  }

  std::uint64_t Tell() const override {
    const off_t pos = ::lseek(fd_, 0, SEEK_CUR);
    return pos < 0 ? 0 : static_cast<std::uint64_t>(pos);
  }

  Status Size(std::uint64_t* size) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return Status::Error(FileError("gelesen", path_, errno), errno);
    if (stream_ && !S_ISREG(st.st_mode)) return Status::Error(FileError("gelesen", path_, ESPIPE), ESPIPE);
    *size = static_cast<std::uint64_t>(st.st_size);
    return {};
  }

  Status Truncate(std::uint64_t size) override {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
      return Status::Error(FileError("geschrieben", path_, errno), errno);
    }
    return {};
  }

  Status Sync() override {
    // Devices and pipes cannot be synced; that is no failure.
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
      return Status::Error(FileError("geschrieben", path_, errno), errno);
    }
    return {};
  }

  Status Close() override {
    guard_.Stop();
    if (fd_ < 0) return {};
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) {
      return Status::Error(FileError("geschrieben", path_, errno), errno);
    }
    return {};
  }

  const std::string& path() const override { return path_; }
  int NativeHandle() const override { return fd_; }

  Status Append(std::string_view data, std::uint64_t* landed) override {
    // The bookkeeping of the signal handler's cut follows each write before
    // a signal can be taken.
    SignalBlock block;
    struct stat st;
    if (::fstat(fd_, &st) != 0) return Status::Error(FileError("geschrieben", path_, errno), errno);
    *landed = static_cast<std::uint64_t>(st.st_size);
    append_begin_ = append_end_ = *landed;
    has_append_ = true;
    bool first = true;
    while (!data.empty()) {
      const ssize_t n = ::write(fd_, data.data(), data.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return Status::Error(FileError("geschrieben", path_, errno), errno);
      }
      // In append mode the position is the end of what this write put down.
      const off_t end = ::lseek(fd_, 0, SEEK_CUR);
      if (end < 0) return Status::Error(FileError("geschrieben", path_, errno), errno);
      const std::uint64_t begin = static_cast<std::uint64_t>(end) - static_cast<std::uint64_t>(n);
      if (first) {
        *landed = append_begin_ = begin;
        first = false;
        if (!guard_.active()) {
          guard_.Start(fd_, begin, remove_when_empty_ && begin == 0 ? path_.c_str() : nullptr);
        } else if (begin != append_guard_end_) {
          // Another program appended behind the entry's earlier pieces: the
          // entry can no longer be cut back as one.
          guard_.Stop();
        }
      } else if (begin != append_end_) {
        // Another program appended between two pieces of ours: the entry is
        // split, which the caller must know (and must not cut back).
        has_append_ = false;
        guard_.Stop();
        return Status::Error("Datei "_cp437 + PathText(path_) +
                             ": ein anderes Programm hat mitten in einen Eintrag geschrieben."_cp437);
      }
      append_end_ = static_cast<std::uint64_t>(end);
      append_guard_end_ = append_end_;
      guard_.Reach(append_end_);
      data.remove_prefix(static_cast<std::size_t>(n));
    }
    // A single Append is whole now; an entry waits for EndEntry.
    if (!in_entry_) guard_.Stop();
    return {};
  }

  void BeginEntry(bool remove_when_empty) override {
    guard_.Stop();
    in_entry_ = true;
    remove_when_empty_ = remove_when_empty;
  }

  void EndEntry() override {
    guard_.Stop();
    in_entry_ = false;
    remove_when_empty_ = false;
  }

  Status CutBack(std::uint64_t landed, std::uint64_t length) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return Status::Error(FileError("geschrieben", path_, errno), errno);
    const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    // Where our own write ended: known exactly for this file's last append,
    // else the caller's length.
    const std::uint64_t end = has_append_ && append_begin_ == landed ? append_end_ : landed + length;
    if (size == landed) {
      if (guard_.active() && (!in_entry_ || landed <= guard_.begin())) guard_.Stop();
      return {};
    }
    if (size != end || end > landed + length) {
      return Status::Error("Datei "_cp437 + PathText(path_) +
                           " wurde inzwischen von einem anderen Programm verlängert; der "
                                 "unvollständige Eintrag ab Byte "_cp437 +
                           std::to_string(landed) + " bleibt stehen."_cp437);
    }
    {
      SignalBlock block;
      if (::ftruncate(fd_, static_cast<off_t>(landed)) != 0) {
        return Status::Error(FileError("geschrieben", path_, errno), errno);
      }
      append_end_ = landed;
      if (guard_.active()) {
        // What is left of the entry stays guarded; a failed single Append
        // is gone altogether.
        append_guard_end_ = landed;
        guard_.Reach(landed);
        if (!in_entry_ || landed <= guard_.begin()) guard_.Stop();
      }
    }
    return {};
  }

 private:
  int fd_;
  std::string path_;
  bool stream_;
  bool has_append_ = false;
  std::uint64_t append_begin_ = 0;
  std::uint64_t append_end_ = 0;
  // The entry the signal handler cuts back: from BeginEntry to EndEntry, or
  // a single Append while it writes (and after it failed, until CutBack).
  AppendGuard guard_;
  bool in_entry_ = false;
  bool remove_when_empty_ = false;
  std::uint64_t append_guard_end_ = 0;
};

// Copies length bytes of source_fd from offset to the end of target_fd in
// the kernel. False when the host cannot copy between these files (nothing
// is written then).
bool CopyInHost(int source_fd, std::uint64_t offset, int target_fd, std::uint64_t length,
                const std::string& source_path, const std::string& target_path, Status* status) {
  loff_t in = static_cast<loff_t>(offset);
  std::uint64_t done = 0;
  *status = Status();
  while (done < length) {
    const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(length - done, 1u << 30));
    const ssize_t n = ::copy_file_range(source_fd, &in, target_fd, nullptr, chunk, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (done == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
                        errno == EBADF)) {
        return false;
      }
      *status = Status::Error(FileError("geschrieben", target_path, errno), errno);
      return true;
    }
    if (n == 0) {
      *status = Status::Error("Datei "_cp437 + PathText(source_path) + " endet mitten in einer Nachricht (Datei beschädigt)."_cp437);
      return true;
    }
    done += static_cast<std::uint64_t>(n);
  }
  return true;
}

// Opens a device or a file; CON is the process's own standard output (read
// from, its standard input), /dev/stdin its standard input also where that
// is a socket or a terminal that /dev/stdin cannot open again.
int OpenHost(const std::string& path, int flags, mode_t mode) {
  if (path == "/dev/stdout") return ::dup((flags & O_ACCMODE) == O_RDONLY ? STDIN_FILENO : STDOUT_FILENO);
  if (path == "/dev/stdin" && (flags & O_ACCMODE) == O_RDONLY) return ::dup(STDIN_FILENO);
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// A device is a non-regular node below /dev/ (a printer port, the terminal,
// /dev/stdout). A regular file or directory there, as on the tmpfs
// /dev/shm, is an ordinary file and is replaced atomically like any other.
bool IsDevice(const std::string& resolved) {
  if (resolved.rfind("/dev/", 0) != 0) return false;
  struct stat st;
  if (::lstat(resolved.c_str(), &st) == 0) return !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
  // A missing name directly in /dev/ is a device that is not there (no
  // printer); deeper down it is a file yet to be made.
  return resolved.find('/', 5) == std::string::npos;
}

// A file opened for reading must be a regular file, or a device named by
// its path below /dev/ (CON, a terminal): a FIFO, socket or device found
// under an ordinary file name (VMCONF.LNG, MSGS.DB1) is refused, since
// reading it would block or never end. The descriptor was opened
// non-blocking and is switched back for what is accepted.
Status RequireReadableKind(int fd, const struct stat& st, const std::string& resolved) {
  if (!S_ISREG(st.st_mode) && !IsDevice(resolved)) {
    const Reason kind = S_ISFIFO(st.st_mode) ? Reason::kFifo : S_ISSOCK(st.st_mode) ? Reason::kSocket : Reason::kDevice;
    return Status::Error("Datei "_cp437 + PathText(resolved) + " kann nicht gelesen werden: "_cp437 +
                             KindText(kind) + "."_cp437,
                         EINVAL, kind);
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return {};
}

// Renames from to to only when to is free. Where the file system has no
// such rename, a hard link claims the name and the old one goes.
int RenameNoReplaceHost(const char* from, const char* to) {
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  if (::link(from, to) != 0) return -1;
  ::unlink(from);
  return 0;
}

// Flushes the directory that holds the host path path to the disk.
Status SyncDirectoryOf(const std::string& path) {
  const std::string dir = DirName(path);
  const int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return Status::Error(FileError("geöffnet", dir, errno), errno);
  // File systems that cannot flush a directory keep their names anyway.
  const int result = ::fsync(dfd) == 0 || errno == EINVAL || errno == EROFS ? 0 : errno;
  ::close(dfd);
  if (result != 0) return Status::Error(FileError("geschrieben", dir, result), result);
  return {};
}

class RealAtomicWriter : public AtomicWriter {
 public:
  // private_work: a work file of ours (ReplaceKind::kPrivateWork).
  RealAtomicWriter(std::string target, std::string real_target, std::string temp, int fd, bool direct,
                   bool private_work = false)
      : target_(std::move(target)), real_target_(std::move(real_target)), temp_(std::move(temp)),
        fd_(fd), direct_(direct), private_work_(private_work) {}
  ~RealAtomicWriter() override { Abandon(); }

  Status Write(std::string_view data) override {
    if (fd_ < 0) return Status::Error(FileError("geschrieben", target_, EBADF), EBADF);
    // A failure names the user's file, not the hidden temporary beside it.
    Status s = WriteFully(fd_, data, target_);
    if (s.ok()) Written(data.size());
    return s;
  }

  Status Commit() override {
    if (fd_ < 0) return Status::Error(FileError("geschrieben", target_, EBADF), EBADF);
    if (direct_) {
      const int fd = fd_;
      fd_ = -1;
      ::close(fd);
      return {};
    }
    if (sync_ && ::fsync(fd_) != 0) {
      const int err = errno;
      Abandon();
      return Status::Error(FileError("geschrieben", target_, err), err);
    }
    if (Status s = StampFd(fd_, target_, &committed_); !s.ok()) {
      Abandon();
      return s;
    }
    // Only a file that was read and is replaced by what came of it takes
    // over what was appended to it in the rename gap; the new file stays
    // open for that, under a lock of its own.
    const bool carry = has_expected_ && expected_.exists();
    if (carry) {
      if (Status s = LockFd(fd_, target_, LockWait::kNoWait); !s.ok()) {
        Abandon();
        return s;
      }
    } else if (Status s = CloseNew(); !s.ok()) {
      return s;
    }
    // The old file is locked from the check to the rename, so another
    // program of the suite cannot write it in between.
    int lock_fd = -1;
    std::uint64_t checked_size = 0;
    Status s = LockAndCheck(&lock_fd, &checked_size);
    if (s.ok()) {
      AtStage(Stage::kChecked);
      s = RenameIntoPlace();
    }
    if (!s.ok()) {
      if (lock_fd >= 0) ::close(lock_fd);
      if (fd_ >= 0) {
        Abandon();
      } else {
        RemoveTemporary();
      }
      return s;
    }
    UnregisterTemporary(temp_.c_str());
    if (carry) {
      s = lock_fd >= 0 ? CarryAppended(lock_fd, checked_size) : Status();
      if (Status closed = CloseNew(/*renamed=*/true); s.ok()) s = closed;
    }
    if (lock_fd >= 0) ::close(lock_fd);
    // The rename itself reaches the disk with the directory; the file is
    // in place already, so a directory that cannot be flushed fails nothing.
    if (sync_) (void)SyncDirectoryOf(real_target_);
    return s;
  }

  bool CopyFromFile(File& source, std::uint64_t offset, std::uint64_t length, Status* status) override {
    if (fd_ < 0 || source.NativeHandle() < 0) return false;
    // Where the disk starts on the new file meanwhile, a long copy goes in
    // its steps, each handed on as soon as it is done.
    const std::uint64_t step = sync_ && !direct_ ? WritebackSteps::kStep : length;
    std::uint64_t done = 0;
    do {
      const std::uint64_t n = std::min(step, length - done);
      if (!CopyInHost(source.NativeHandle(), offset + done, fd_, n, source.path(), target_, status)) {
        if (done == 0) return false;
        // The host stopped copying half way: what it copied cannot be
        // taken back, so the copy fails.
        *status = Status::Error(FileError("geschrieben", target_, EIO), EIO);
        return true;
      }
      if (!status->ok()) return true;
      Written(n);
      done += n;
    } while (done < length);
    return true;
  }

  void Abandon() override {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    if (!direct_) RemoveTemporary();
  }

  const std::string& path() const override { return target_; }

 private:
  // Where Commit flushes the new file, the disk starts on it meanwhile.
  void Written(std::uint64_t bytes) {
    if (sync_ && !direct_) writeback_.Written(fd_, bytes);
  }

  void RemoveTemporary() {
    ::unlink(temp_.c_str());
    UnregisterTemporary(temp_.c_str());
  }

  // Closes the new file and reports a failure of the close; before the
  // rename (still a temporary) it is then removed.
  Status CloseNew(bool renamed = false) {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
      const int err = errno;
      if (!renamed) RemoveTemporary();
      return Status::Error(FileError("geschrieben", target_, err), err);
    }
    return {};
  }

  // The new file has the name; old_fd is the old file, still open and
  // locked, which held checked_size bytes at the check. Whatever it grew by
  // since (a program without locks appending) goes to the end of the new
  // file, look after look, until a look finds it no longer growing.
  Status CarryAppended(int old_fd, std::uint64_t checked_size) {
    std::uint64_t carried = checked_size;
    const std::uint64_t new_size = committed_.size;
    std::string piece(64 * 1024, '\0');
    for (;;) {
      AtStage(Stage::kRenamed);
      struct stat st;
      if (::fstat(old_fd, &st) != 0) return CarryFailed(carried - checked_size, new_size, errno);
      const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
      if (size == carried) break;
      if (size < carried) {
        return Status::Error("Die Datei "_cp437 + PathText(target_) +
                             " ist ersetzt; währenddessen hat ein anderes Programm die alte Fassung "
                                   "gekürzt (von "_cp437 +
                             std::to_string(carried) + " auf " + std::to_string(size) +
                             " Bytes). Bitte die Datei prüfen."_cp437);
      }
      while (carried < size) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), size - carried));
        const ssize_t got = ::pread(old_fd, piece.data(), want, static_cast<off_t>(carried));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return CarryFailed(size - checked_size, new_size, got < 0 ? errno : EIO);
        if (Status w = WriteFully(fd_, std::string_view(piece.data(), static_cast<std::size_t>(got)), target_);
            !w.ok()) {
          return CarryFailed(size - checked_size, new_size, w.error_number());
        }
        carried += static_cast<std::uint64_t>(got);
      }
    }
    if (carried > checked_size && sync_ && ::fsync(fd_) != 0) {
      return CarryFailed(carried - checked_size, new_size, errno);
    }
    return {};
  }

  // The bytes another program appended in the rename gap did not all reach
  // the new file: what did goes again (so it ends on our last byte, not in
  // the middle of their message), and the user is told.
  Status CarryFailed(std::uint64_t bytes, std::uint64_t new_size, int err) {
    (void)::ftruncate(fd_, static_cast<off_t>(new_size));
    return Status::Error("Die Datei "_cp437 + PathText(target_) + " ist ersetzt, aber "_cp437 +
                             std::to_string(bytes) +
                             " Bytes, die ein anderes Programm währenddessen an die alte Fassung "
                             "angehängt hat, konnten nicht übernommen werden ("_cp437 +
                             ErrorReason(err) + "); sie fehlen in der neuen Datei."_cp437,
                         err);
  }

  // Locks the old file (when there is one), makes sure the name still
  // names the locked file, and compares it with the expected stamp;
  // *checked_size is its size at the check.
  Status LockAndCheck(int* lock_fd, std::uint64_t* checked_size) {
    struct stat st;
    const bool target_existed = ::lstat(real_target_.c_str(), &st) == 0;
    // A link planted under a work file's name meanwhile is refused too.
    if (private_work_ && target_existed && S_ISLNK(st.st_mode)) {
      return Status::Error(LinkRefusedMessage(target_), ELOOP, Reason::kLink);
    }
    FileStamp now;
    if (target_existed && S_ISREG(st.st_mode)) {
      int fd = ::open(real_target_.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
      if (fd < 0) fd = ::open(real_target_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
      if (fd >= 0) {
        *lock_fd = fd;
        if (Status s = LockFd(fd, target_, LockWait::kNoWait); !s.ok()) return s;
        struct stat locked;
        if (::fstat(fd, &locked) != 0 || ::lstat(real_target_.c_str(), &st) != 0 ||
            locked.st_ino != st.st_ino || locked.st_dev != st.st_dev) {
          return Status::Conflict(ChangedMessage(target_));
        }
        if (locked.st_nlink > 1 && !private_work_) {
          return Status::Error(HardLinksMessage(target_), EMLINK, Reason::kHardLinks);
        }
      }
      now = StampOf(st);
    } else if (target_existed) {
      now = StampOf(st);
    }
    if (has_expected_ && !(now == expected_)) return Status::Conflict(ChangedMessage(target_));
    *checked_size = now.size;
    return {};
  }

  Status RenameIntoPlace() {
    // A file that did not exist when it was read must still be missing: the
    // new name is claimed without replacing one that appeared meanwhile.
    if (has_expected_ && !expected_.exists()) {
      if (RenameNoReplaceHost(temp_.c_str(), real_target_.c_str()) == 0) return {};
      const int err = errno;
      if (err == EEXIST) return Status::Conflict(ChangedMessage(target_));
      return Status::Error(FileError("umbenannt", target_, err), err);
    }
    if (::rename(temp_.c_str(), real_target_.c_str()) != 0) {
      const int err = errno;
      return Status::Error(FileError("umbenannt", target_, err), err);
    }
    return {};
  }

  std::string target_;
  std::string real_target_;
  std::string temp_;
  int fd_;
  bool direct_;
  bool private_work_;
  WritebackSteps writeback_;
};

// Creates a fresh temporary for real (".<name>.XXXXXX" in its directory)
// exclusively, registered for removal on a signal. Signals wait meanwhile,
// so no temporary exists unregistered.
int CreateTemporary(const std::string& real, std::string* temp) {
  *temp = DirName(real) + "." + BaseName(real) + ".XXXXXX";
  SignalBlock block;
  const int fd = ::mkostemp(temp->data(), O_CLOEXEC);
  if (fd >= 0) RegisterTemporary(temp->c_str());
  return fd;
}

// Makes the name of a private work file free: a stale regular file (of a
// run that was killed) goes; a link or anything else is refused.
Status ClearPrivateName(const std::string& resolved) {
  struct stat lst;
  if (::lstat(resolved.c_str(), &lst) != 0) return {};
  if (S_ISLNK(lst.st_mode)) return Status::Error(LinkRefusedMessage(resolved), ELOOP, Reason::kLink);
  if (!S_ISREG(lst.st_mode)) return Status::Error(FileError("angelegt", resolved, EEXIST), EEXIST);
  if (::unlink(resolved.c_str()) != 0 && errno != ENOENT) {
    return Status::Error(FileError("gelöscht", resolved, errno), errno);
  }
  return {};
}

class RealFs : public FileSystem {
 public:
  std::string Resolve(std::string_view path) override {
    std::string host = ToHostPath(path);
    if (std::string device = DevicePath(host); !device.empty()) return device;
    if (host.empty() || LexistsHost(host)) return host;
    std::string out;
    std::size_t i = 0;
    if (host[0] == '/') {
      out = "/";
      i = 1;
    }
    bool missing = false;  // below a missing component nothing can exist
    while (i <= host.size()) {
      std::size_t end = host.find('/', i);
      if (end == std::string::npos) end = host.size();
      const std::string component = host.substr(i, end - i);
      const bool last = end == host.size();
      if (!component.empty()) {
        std::string name = component;
        if (!missing && component != "." && component != "..") {
          if (!LexistsHost(out + component)) {
            std::string variant = FindCaseVariant(out, component);
            if (variant.empty()) {
              missing = true;
            } else {
              name = variant;
            }
          }
        }
        out += name;
      }
      if (!last) out.push_back('/');
      i = end + 1;
    }
    return out;
  }

  bool Exists(std::string_view path) override {
    struct stat st;
    return ::stat(Resolve(path).c_str(), &st) == 0;
  }

  bool IsDirectory(std::string_view path) override {
    struct stat st;
    return ::stat(Resolve(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }

  Status Size(std::string_view path, std::uint64_t* size) override {
    const std::string resolved = Resolve(path);
    struct stat st;
    if (::stat(resolved.c_str(), &st) != 0) return Status::Error(FileError("gelesen", resolved, errno), errno);
    *size = static_cast<std::uint64_t>(st.st_size);
    return {};
  }

  Status Identity(std::string_view path, FileId* id) override {
    const std::string resolved = Resolve(path);
    struct stat st;
    if (::stat(resolved.c_str(), &st) != 0) return Status::Error(FileError("gelesen", resolved, errno), errno);
    id->device = static_cast<std::uint64_t>(st.st_dev);
    id->inode = static_cast<std::uint64_t>(st.st_ino);
    return {};
  }

  Status Stamp(std::string_view path, FileStamp* stamp) override {
    const std::string resolved = Resolve(path);
    struct stat st;
    if (::stat(resolved.c_str(), &st) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) {
        *stamp = FileStamp();
        return {};
      }
      return Status::Error(FileError("gelesen", resolved, errno), errno);
    }
    *stamp = StampOf(st);
    return {};
  }

  Status Open(std::string_view path, OpenMode mode, std::unique_ptr<File>* file) override {
    const std::string resolved = Resolve(path);
    if (mode == OpenMode::kTemporary) return OpenTemporary(resolved, file);
    int flags = 0;
    const char* what = "geöffnet";
    switch (mode) {
      // Without O_NONBLOCK, opening a FIFO would wait for a writer forever;
      // the node is refused below unless it is a regular file or a device.
      case OpenMode::kRead: flags = O_RDONLY | O_NONBLOCK; break;
      case OpenMode::kReadPrivate: flags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW; break;
      // A stream source is wanted whatever its kind: a FIFO waits for its writer.
      case OpenMode::kReadStream: flags = O_RDONLY; break;
      case OpenMode::kReadWrite: flags = O_RDWR; break;
      case OpenMode::kCreate: flags = O_RDWR | O_CREAT; what = "angelegt"; break;
      case OpenMode::kTruncate: flags = O_WRONLY | O_CREAT | O_TRUNC; what = "angelegt"; break;
      case OpenMode::kTemporary: break;
      case OpenMode::kAppend: flags = O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW; what = "angelegt"; break;
      case OpenMode::kCreateNew: flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW; what = "angelegt"; break;
      case OpenMode::kCreatePrivate:
        flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
        what = "angelegt";
        break;
    }
    const bool device = IsDevice(resolved);
    if (device) flags &= ~(O_TRUNC | O_NOFOLLOW);
    if (mode == OpenMode::kCreatePrivate) {
      if (Status s = ClearPrivateName(resolved); !s.ok()) return s;
    }
    const int fd = OpenHost(resolved, flags, mode == OpenMode::kCreatePrivate ? 0600 : 0666);
    if (fd < 0) {
      const int err = errno;
      if (err == ELOOP && (flags & O_NOFOLLOW)) return Status::Error(LinkRefusedMessage(resolved), err, Reason::kLink);
      if (err == EEXIST && mode == OpenMode::kCreatePrivate) {
        struct stat lst;
        if (::lstat(resolved.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
          return Status::Error(LinkRefusedMessage(resolved), ELOOP, Reason::kLink);
        }
      }
      return Status::Error(FileError(what, resolved, err), err);
    }
    // The umask cannot widen a private file, but it could narrow it so far
    // that its owner cannot read it back.
    if (mode == OpenMode::kCreatePrivate) ::fchmod(fd, 0600);
    struct stat st;
    const bool stated = ::fstat(fd, &st) == 0;
    if (stated && S_ISDIR(st.st_mode)) {
      ::close(fd);
      return Status::Error(FileError("geöffnet", resolved, EISDIR), EISDIR);
    }
    if (stated && (mode == OpenMode::kRead || mode == OpenMode::kReadPrivate)) {
      if (Status s = RequireReadableKind(fd, st, resolved); !s.ok()) {
        ::close(fd);
        return s;
      }
    }
    *file = std::make_unique<RealFile>(fd, resolved, mode == OpenMode::kReadStream);
    return {};
  }

  // A file without a name in dir; where the file system cannot make one,
  // a file of a new random name that is removed at once.
  static Status OpenTemporary(const std::string& dir, std::unique_ptr<File>* file) {
    const std::string where = dir.empty() ? "." : dir;
    int fd = ::open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
      std::string name = WithTrailingSeparator(where) + ".vmspool.XXXXXX";
      fd = ::mkstemp(name.data());
      if (fd >= 0) {
        ::unlink(name.c_str());
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
      }
    }
    if (fd < 0) {
      const int err = errno;
      return Status::Error(FileError("angelegt", WithTrailingSeparator(where), err), err);
    }
    *file = std::make_unique<RealFile>(fd, WithTrailingSeparator(where));
    return {};
  }

  Status CreateAtomic(std::string_view path, std::unique_ptr<AtomicWriter>* writer,
                      ReplaceKind kind) override {
    const std::string resolved = Resolve(path);
    if (kind == ReplaceKind::kPrivateWork) return CreatePrivateAtomic(resolved, writer);
    if (IsDevice(resolved)) {
      const int fd = OpenHost(resolved, O_WRONLY, 0666);
      if (fd < 0) return Status::Error(FileError("geöffnet", resolved, errno), errno);
      *writer = std::make_unique<RealAtomicWriter>(resolved, resolved, std::string(), fd, true);
      return {};
    }
    // A link is replaced where it points, so the link stays a link. A link
    // that points nowhere is refused: a file is never made where a link
    // sends it, and the link is not replaced by a file either.
    std::string real = resolved;
    struct stat lst;
    if (::lstat(resolved.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
      char* r = ::realpath(resolved.c_str(), nullptr);
      if (!r) return Status::Error(DanglingLinkMessage(resolved), ELOOP, Reason::kLink);
      real = r;
      std::free(r);
    }
    struct stat st;
    const bool exists = ::stat(real.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
      return Status::Error(FileError("geschrieben", resolved, EISDIR), EISDIR);
    }
    if (exists && S_ISREG(st.st_mode) && st.st_nlink > 1) {
      return Status::Error(HardLinksMessage(resolved), EMLINK, Reason::kHardLinks);
    }
    std::string temp;
    const int fd = CreateTemporary(real, &temp);
    if (fd < 0) return Status::Error(FileError("angelegt", resolved, errno), errno);
    if (exists) {
      // Owner and group as far as this process may set them (only root can
      // give a file away; a member of the group keeps the group), then the
      // mode, which a change of owner may have cut.
      if (::fchown(fd, st.st_uid, st.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
      ::fchmod(fd, st.st_mode & 07777);
    } else {
      const mode_t mask = ::umask(0);
      ::umask(mask);
      ::fchmod(fd, 0666 & ~mask);
    }
    *writer = std::make_unique<RealAtomicWriter>(resolved, real, temp, fd, false);
    return {};
  }

  // A work file of ours: never through a link, fresh and private.
  static Status CreatePrivateAtomic(const std::string& resolved, std::unique_ptr<AtomicWriter>* writer) {
    struct stat lst;
    const bool exists = ::lstat(resolved.c_str(), &lst) == 0;
    if (exists && S_ISLNK(lst.st_mode)) return Status::Error(LinkRefusedMessage(resolved), ELOOP, Reason::kLink);
    if (exists && !S_ISREG(lst.st_mode)) {
      const int err = S_ISDIR(lst.st_mode) ? EISDIR : EEXIST;
      return Status::Error(FileError("geschrieben", resolved, err), err);
    }
    std::string temp;
    const int fd = CreateTemporary(resolved, &temp);
    if (fd < 0) return Status::Error(FileError("angelegt", resolved, errno), errno);
    ::fchmod(fd, 0600);
    *writer = std::make_unique<RealAtomicWriter>(resolved, resolved, temp, fd, false, true);
    return {};
  }

  Status List(std::string_view dir, std::vector<std::string>* names) override {
    const std::string resolved = Resolve(dir);
    names->clear();
    DIR* d = ::opendir(resolved.empty() ? "." : resolved.c_str());
    if (!d) return Status::Error(FileError("gelesen", resolved, errno), errno);
    while (const dirent* e = ::readdir(d)) {
      const std::string_view name(e->d_name);
      if (name != "." && name != "..") names->emplace_back(name);
    }
    ::closedir(d);
    std::sort(names->begin(), names->end());
    return {};
  }

  Status Remove(std::string_view path) override {
    const std::string resolved = Resolve(path);
    if (::unlink(resolved.c_str()) != 0) return Status::Error(FileError("gelöscht", resolved, errno), errno);
    return {};
  }

  Status Rename(std::string_view from, std::string_view to) override {
    const std::string source = Resolve(from);
    const std::string target = Resolve(to);
    if (::rename(source.c_str(), target.c_str()) != 0) {
      return Status::Error(FileError("umbenannt", source, errno), errno);
    }
    return {};
  }

  Status RenameNoReplace(std::string_view from, std::string_view to) override {
    const std::string source = Resolve(from);
    const std::string target = Resolve(to);
    if (RenameNoReplaceHost(source.c_str(), target.c_str()) != 0) {
      return Status::Error(FileError("umbenannt", target, errno), errno);
    }
    return {};
  }

  Status Link(std::string_view from, std::string_view to) override {
    const std::string source = Resolve(from);
    const std::string target = Resolve(to);
    if (::link(source.c_str(), target.c_str()) != 0) {
      return Status::Error(FileError("angelegt", target, errno), errno);
    }
    return {};
  }

  Status SyncDirectory(std::string_view path) override { return SyncDirectoryOf(Resolve(path)); }

  Status MakeDirectory(std::string_view path) override {
    const std::string resolved = Resolve(path);
    std::string partial;
    for (std::size_t i = 0; i <= resolved.size(); ++i) {
      if (i == resolved.size() || resolved[i] == '/') {
        if (!partial.empty() && partial != "/" && ::mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST) {
          return Status::Error(FileError("angelegt", resolved, errno), errno);
        }
      }
      if (i < resolved.size()) partial.push_back(resolved[i]);
    }
    struct stat st;
    if (::stat(resolved.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      return Status::Error(FileError("angelegt", resolved, ENOTDIR), ENOTDIR);
    }
    return {};
  }
};

FileSystem* g_current = nullptr;

}  // namespace

// -------------------------------------------------------------- helpers

Status FileSystem::ReadAll(std::string_view path, std::string* data, std::uint64_t limit,
                           OpenMode mode) {
  std::unique_ptr<File> file;
  if (Status s = Open(path, mode, &file); !s.ok()) return s;
  data->clear();
  char buffer[16384];
  for (;;) {
    std::size_t got = 0;
    if (Status s = file->Read(buffer, sizeof buffer, &got); !s.ok()) return s;
    if (got == 0) break;
    if (data->size() + got > limit) {
      return Status::Error(FileError("gelesen", file->path(), EFBIG), EFBIG);
    }
    data->append(buffer, got);
  }
  return file->Close();
}

Status FileSystem::ReplaceAll(std::string_view path, std::string_view data, const FileStamp* expected,
                              FileStamp* committed, ReplaceKind kind) {
  std::unique_ptr<AtomicWriter> writer;
  if (Status s = CreateAtomic(path, &writer, kind); !s.ok()) return s;
  if (expected) writer->set_expected(*expected);
  if (Status s = writer->Write(data); !s.ok()) return s;
  Status s = writer->Commit();
  if (committed) *committed = writer->committed();
  return s;
}

Status FileSystem::Append(std::string_view path, std::string_view data) {
  std::unique_ptr<File> file;
  if (Status s = Open(path, OpenMode::kAppend, &file); !s.ok()) return s;
  if (Status s = file->Lock(LockWait::kShortWait); !s.ok()) return s;
  std::uint64_t landed = 0;
  if (Status s = file->Append(data, &landed); !s.ok()) {
    (void)file->CutBack(landed, data.size());
    return s;
  }
  return file->Close();
}

Status FileSystem::ReadAt(std::string_view path, std::uint64_t offset, std::size_t n, std::string* data) {
  std::unique_ptr<File> file;
  if (Status s = Open(path, OpenMode::kRead, &file); !s.ok()) return s;
  data->assign(n, '\0');
  std::size_t got = 0;
  if (Status s = file->ReadAt(offset, data->data(), n, &got); !s.ok()) return s;
  data->resize(got);
  return file->Close();
}

Status FileSystem::WriteAt(std::string_view path, std::uint64_t offset, std::string_view data) {
  std::unique_ptr<File> file;
  if (Status s = Open(path, OpenMode::kReadWrite, &file); !s.ok()) return s;
  if (Status s = file->WriteAt(offset, data); !s.ok()) return s;
  return file->Close();
}

Status FileSystem::Copy(std::string_view source, std::string_view target, std::size_t block_size) {
  std::unique_ptr<File> in;
  if (Status s = Open(source, OpenMode::kRead, &in); !s.ok()) return s;
  std::unique_ptr<AtomicWriter> out;
  if (Status s = CreateAtomic(target, &out); !s.ok()) return s;
  std::string buffer(std::max<std::size_t>(block_size, 1), '\0');
  for (;;) {
    std::size_t got = 0;
    if (Status s = in->Read(buffer.data(), buffer.size(), &got); !s.ok()) return s;
    if (got == 0) break;
    if (Status s = out->Write(std::string_view(buffer.data(), got)); !s.ok()) return s;
  }
  return out->Commit();
}

FileSystem& RealFileSystem() {
  static RealFs* fs = new RealFs();
  return *fs;
}

FileSystem& Files() { return g_current ? *g_current : RealFileSystem(); }

ScopedFileSystem::ScopedFileSystem(FileSystem& fs) : previous_(g_current) { g_current = &fs; }
ScopedFileSystem::~ScopedFileSystem() { g_current = previous_; }

}  // namespace vm
