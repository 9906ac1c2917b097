#pragma once
// The file layer: every file access of the three programs goes through
// vm::Files(), so that tests can swap in a file system that fails on demand
// (a full disk, a failed rename) and prove that nothing is lost.
//
// Paths: "/" is the separator, "\" is accepted as one in every path that
// comes in. Every operation resolves its path first (see Resolve): where the
// exact spelling does not exist, each component is matched without regard to
// letter case. A file that is created gets the spelling it was asked for,
// unless a case variant exists already, which is then used. The device names
// NUL, CON, PRN, LPT1, LPT2, COM1 and COM2 (any case, an optional trailing
// ":") name devices, as output targets.
//
// Failures come back as a Status whose message is German (code page 437)
// and names the file, e.g. "Datei XP/MSGS.DB1 kann nicht gelesen werden:
// Datenträger voll."

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"

namespace vm {

// ---------------------------------------------------------------- paths

// "\" -> "/"; nothing else changes.
std::string ToHostPath(std::string_view path);
// True when the text contains "/" or "\".
bool ContainsPath(std::string_view text);
// Joins a directory and a name with one "/" (either may use "\"); an empty
// directory gives the name alone; an absolute name is returned as it is.
std::string JoinPath(std::string_view dir, std::string_view name);
// The directory with a trailing "/" (added when missing; "" stays "").
std::string WithTrailingSeparator(std::string_view dir);
// The part behind the last "/", "\" or ":".
std::string BaseName(std::string_view path);
// The part up to and including the last "/" or "\" ("" when there is none).
std::string DirName(std::string_view path);

// The host path of a device name, or "" when name is not one: NUL ->
// /dev/null, CON -> /dev/stdout, PRN and LPT1 -> /dev/lp0, LPT2 -> /dev/lp1,
// COM1 -> /dev/ttyS0, COM2 -> /dev/ttyS1. Only the whole name counts ("NUL",
// "nul:"), not a file NUL inside a directory.
std::string DevicePath(std::string_view name);

// -------------------------------------------------------------- streams

// Something that takes bytes in order.
class File;

class Sink {
 public:
  virtual ~Sink() = default;
  // Writes all of data or fails.
  virtual Status Write(std::string_view data) = 0;
  // Appends length bytes of source, from byte offset on, without passing
  // them through memory where the host can copy between the files itself
  // (large message bodies). Returns false, having written nothing, when
  // this sink cannot; the caller then copies the bytes itself. *status
  // tells how a copy that was tried ended (a source that ends early is an
  // error).
  virtual bool CopyFromFile(File& source, std::uint64_t offset, std::uint64_t length, Status* status) {
    (void)source, (void)offset, (void)length, (void)status;
    return false;
  }
};

// Collects writes into a buffer of `capacity` bytes and passes them on as
// whole buffers at offsets of the target that are multiples of `capacity`
// (only the last piece, at Flush, is shorter). `start` is the target offset
// where the first byte lands (the size of a file appended to). Flush() must
// be called at the end; the destructor drops what is left unflushed (it
// cannot report a failure).
class BufferedSink : public Sink {
 public:
  explicit BufferedSink(Sink& out, std::size_t capacity = 64 * 1024, std::uint64_t start = 0);
  ~BufferedSink() override = default;
  Status Write(std::string_view data) override;
  // Copies by the host only where the source offset and the target offset
  // agree modulo the capacity: then the host's copy, too, covers whole
  // aligned blocks, and the ends go through the buffer. Otherwise false:
  // the caller copies through Write.
  bool CopyFromFile(File& source, std::uint64_t offset, std::uint64_t length, Status* status) override;
  // Appends length bytes of source from offset on, read straight into the
  // buffer (no copy in between); a source that ends early is an error.
  Status ReadFrom(File& source, std::uint64_t offset, std::uint64_t length);
  // Writes what is left (after Settle) and tells the first failure.
  Status Flush();
  // Returns once every buffer passed on has been written, with the first
  // failure among those writes. Here each buffer is written as it is
  // passed on, so there is never anything to wait for.
  virtual Status Settle() { return {}; }
  // Bytes taken so far (flushed or not).
  std::uint64_t written() const { return written_; }

 protected:
  // Passes on a buffer that ends at an aligned offset: written to out at
  // once here. *buffer comes back empty, with room for `capacity` bytes
  // (it may be another buffer than the one passed).
  virtual Status SendFull(std::string* buffer);
  Sink& out() { return out_; }

 private:
  // Bytes from the end of the buffer to the next aligned offset.
  std::size_t Room() const;
  Status SendBuffer();
  // Reads length bytes of source at offset into the buffer, sending every
  // buffer that fills.
  Status ReadIntoBuffer(File& source, std::uint64_t offset, std::uint64_t length);

  Sink& out_;
  std::string buffer_;
  std::size_t capacity_;
  std::uint64_t sent_;  // target offset of buffer_[0]
  std::uint64_t written_ = 0;
};

// A BufferedSink whose full buffers are written by a thread of its own
// while the caller fills the next ones, so that the caller's work and the
// host's work on the writes overlap instead of adding up. What reaches out
// is exactly what a BufferedSink of the same capacity and start passes on:
// the same bytes in the same pieces at the same offsets, in order; all of
// it through this thread or the writer thread, never both at once.
//
// A failed write of the writer thread ends the writing: no later buffer
// reaches out, and the failure (the very status out gave) is returned by
// the next Write or CopyFromFile, by the next full buffer passed on (also
// inside ReadFrom), and by Settle and Flush. At most `buffers` full buffers
// wait for the writer thread; a caller that gets ahead waits for one to be
// written. The writer thread starts with the first full buffer (a short
// output never starts it) and takes none of the ending signals (SIGINT,
// SIGTERM, SIGHUP), which reach the calling thread as before; where the
// host starts no thread, the caller writes each buffer itself. The
// destructor waits for the buffers passed on, like a BufferedSink that
// wrote them, drops the unflushed rest and ends the thread; before out is
// closed or given up, call Settle or Flush.
class ThreadedSink : public BufferedSink {
 public:
  explicit ThreadedSink(Sink& out, std::size_t capacity = 64 * 1024, std::uint64_t start = 0, int buffers = 2);
  ~ThreadedSink() override;
  ThreadedSink(const ThreadedSink&) = delete;
  ThreadedSink& operator=(const ThreadedSink&) = delete;
  Status Write(std::string_view data) override;
  bool CopyFromFile(File& source, std::uint64_t offset, std::uint64_t length, Status* status) override;
  Status Settle() override;

 protected:
  Status SendFull(std::string* buffer) override;

 private:
  struct Writer;  // the thread and what it shares with the caller
  std::unique_ptr<Writer> writer_;
};

// For a file that is flushed to the disk when it is complete: what is
// written is handed to the disk every few megabytes (a start, not a wait),
// so that the disk writes while the rest is written and the flush at the
// end waits only for the last part instead of for all of a large file.
class WritebackSteps {
 public:
  static constexpr std::uint64_t kStep = 8 * 1024 * 1024;
  // `start`: the file offset where the writes begin (the size of a file
  // appended to).
  explicit WritebackSteps(std::uint64_t start = 0) : handed_(start), end_(start) {}
  // `bytes` more were written at the end of the file of descriptor fd
  // (-1: no host file, nothing to hand on).
  void Written(int fd, std::uint64_t bytes);

 private:
  std::uint64_t handed_;  // end of what was handed to the disk
  std::uint64_t end_;     // end of what was written
};

// A sink that keeps everything in a string (tests, small texts).
class StringSink : public Sink {
 public:
  Status Write(std::string_view data) override {
    data_.append(data);
    return {};
  }
  const std::string& data() const { return data_; }

 private:
  std::string data_;
};

// ----------------------------------------------------------------- files

enum class OpenMode {
  kRead,       // reading; the file must exist
  kReadWrite,  // reading and writing in place; the file must exist
  kCreate,     // reading and writing; created empty when missing, never emptied
  kTruncate,   // writing; created when missing, emptied when present
  // Reading a source of any readable kind: a regular file, a pipe, a FIFO
  // (which waits for its writer), a terminal, /dev/stdin. Only a regular
  // file has a size and can be read at an offset; for any other kind Size
  // fails (ESPIPE) and the bytes come through Read, in order, to the end.
  kReadStream,
  // Reading and writing a new file without a name in the directory path:
  // nothing else can open it, and it vanishes when it is closed (a spool).
  kTemporary,
  // Writing at the end (O_APPEND: every write lands at the end as it is at
  // that moment, also when another program appended meanwhile); created
  // when missing. A symbolic link under the name is refused with a message
  // (ELOOP), so an append never reaches a file someone else planted.
  kAppend,
  // Reading and writing a file that must not exist yet (O_EXCL): an existing
  // name, a symbolic link included, fails with EEXIST and is left alone.
  kCreateNew,
  // Reading a work file of the program's own (like kRead): a symbolic link
  // under the name is refused with a message (ELOOP), so nothing another
  // user planted there is taken for the program's own data.
  kReadPrivate,
  // A private work file: created fresh with mode 0600 like kCreateNew. A
  // stale regular file of that name (left by a run that was killed) is
  // removed first; a symbolic link under the name is refused with a message
  // (ELOOP) and its target is not touched.
  kCreatePrivate,
};

// How File::Lock waits for a lock another program holds.
enum class LockWait {
  kNoWait,     // fail at once
  kShortWait,  // retry for about two seconds (appends, short record writes)
};

// What a file was when it was read: a file is "still the file that was
// read" when all four are equal. A default stamp (all 0) means the file did
// not exist.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t mtime_ns = 0;  // modification time, nanoseconds since 1970
  bool operator==(const FileStamp&) const = default;
  bool exists() const { return inode != 0 || device != 0; }
};

// The German message for a file that changed since it was read (code page
// 437): "Die Datei <path> wurde inzwischen von einem anderen Programm
// geändert. Nichts wurde geschrieben; ..."
std::string ChangedMessage(std::string_view path);
// The German message for a file whose lock another program holds: "Die
// Datei <path> wird gerade von einem anderen Programm bearbeitet. ..."
std::string LockedMessage(std::string_view path);

// An open file with a current position. Read/Write work at the position and
// advance it; ReadAt/WriteAt leave it alone. In kAppend mode every write
// goes to the end.
class File : public Sink {
 public:
  ~File() override = default;
  // Reads up to n bytes; *got is the number read, 0 only at the end of the
  // file.
  virtual Status Read(char* buffer, std::size_t n, std::size_t* got) = 0;
  virtual Status ReadAt(std::uint64_t offset, char* buffer, std::size_t n, std::size_t* got) = 0;
  Status Write(std::string_view data) override = 0;
  virtual Status WriteAt(std::uint64_t offset, std::string_view data) = 0;
  virtual Status Seek(std::uint64_t offset) = 0;
  virtual std::uint64_t Tell() const = 0;
  virtual Status Size(std::uint64_t* size) = 0;
  virtual Status Truncate(std::uint64_t size) = 0;
  // Flushes the data to the disk (fsync).
  virtual Status Sync() = 0;
  // Closes the file and reports a failure of the close; further calls do
  // nothing. The destructor closes silently.
  virtual Status Close() = 0;
  // The resolved path the file was opened under.
  virtual const std::string& path() const = 0;
  // The host's descriptor of the open file, or -1 (files that are no host
  // files); only for copying between files inside the host.
  virtual int NativeHandle() const { return -1; }

  // What the open file is now (fstat); compare with the stamp taken when it
  // was read, under Lock, before writing into it.
  virtual Status Stamp(FileStamp* stamp);
  // Takes an exclusive lock on the whole file (an open-file-description
  // lock: it excludes every other open of the file that asks for one, in
  // other processes and in this one) and holds it until the file is closed.
  // Held by another -> a Conflict status with LockedMessage.
  virtual Status Lock(LockWait wait);
  // Writes data at the end of the file (opened in kAppend mode) and tells in
  // *landed the offset where the write really began, also when it fails
  // part way. Fails, without a partial piece landing elsewhere, rather than
  // splitting data around another program's append.
  virtual Status Append(std::string_view data, std::uint64_t* landed);
  // Undoes a failed Append of ours that began at landed and was at most
  // length bytes long: the file is cut back to landed, but only when it
  // still ends where our write ended (nothing was appended after it);
  // otherwise nothing is cut and an error says so.
  virtual Status CutBack(std::uint64_t landed, std::uint64_t length);
  // Every Append is whole or not there: a signal that ends the process
  // while it writes cuts the file back to where the write began (when
  // nothing was appended behind it). The Appends from BeginEntry to
  // EndEntry (the pieces of one message) are one such entry: until
  // EndEntry (or Close), a signal cuts the file back to where the first
  // piece landed. remove_when_empty: the file was made for this entry; a cut
  // that leaves it empty takes its name away too (while the name still
  // names it).
  virtual void BeginEntry(bool remove_when_empty = false) { (void)remove_when_empty; }
  virtual void EndEntry() {}
};

// Replaces a file atomically: the new content streams into a temporary file
// in the same directory (so a large buffer is never held in memory); Commit
// flushes it to the disk and renames it over the target. Until Commit
// succeeds the old file stays as it was; a failed Commit, Abandon or the
// destructor remove the temporary file. A device target (NUL, CON ...) is
// written directly.
//
// The temporary gets a fresh unique name (".<name>.XXXXXX" beside the
// target), is created exclusively (never through a link) and is registered
// with the signal handlers, so an interrupted run leaves none behind.
// Commit takes an exclusive lock on the old file (no wait: another program
// of the suite holding it gives a Conflict status), checks the expected
// stamp under it, and keeps the old file's mode, owner and group (owner and
// group as far as the process may set them: a user who is not root cannot
// give a file away, so it then belongs to that user; the group is kept
// where the user is a member of it). A target that is a symbolic link is
// replaced where the link points; the link stays a link. A target with more
// than one hard link is not replaced (the links would part): Commit fails
// with a message and nothing is written. Locks of open file descriptions
// exclude each other within one process too: a File of this process that
// holds the target's lock must be closed before Commit.
//
// The rename gap: a program that takes no locks (CrossPoint) may append to
// the old file after the check, and go on appending to it while it holds
// it open after the rename. With an expected stamp of an existing file, the
// old file (still open and locked) is therefore looked at again after the
// rename, and every byte it grew by since the check is carried to the end
// of the new file (which is locked too), again and again until a look
// finds it no longer growing. Where that fails (a full disk, the old file
// cut shorter meanwhile), the new file stays in place and Commit fails with
// a message that names the file and says what is missing.
class AtomicWriter : public Sink {
 public:
  // The moments inside Commit at which another program may act (a seam
  // for tests: see FaultyFileSystem::DuringCommit).
  enum class Stage {
    kChecked,  // the old file was checked under its lock; the rename follows
    kRenamed,  // the new file has the name; the old one is looked at next (once per look)
  };
  using StageHook = std::function<void(Stage)>;

  ~AtomicWriter() override = default;
  Status Write(std::string_view data) override = 0;
  virtual Status Commit() = 0;
  virtual void Abandon() = 0;
  // The resolved path of the target.
  virtual const std::string& path() const = 0;
  // Commit flushes the data to the disk (fsync) before the rename unless
  // this is turned off: an output that can be made again from a source that
  // stays untouched (the converter's target) needs only the rename, which
  // still never shows a half-written file.
  void set_sync(bool sync) { sync_ = sync; }
  // Commit replaces the target only if it still has this stamp (taken when
  // the file was read; a default stamp: the file did not exist then and
  // must not exist now). Otherwise Commit fails with a Conflict status
  // (ChangedMessage) and the temporary is removed.
  void set_expected(const FileStamp& stamp) {
    expected_ = stamp;
    has_expected_ = true;
  }
  // After a successful Commit: the new file as this writer put it in place,
  // before bytes of another program were carried into it. A caller that
  // keeps this stamp as "the file I wrote" sees carried bytes as a change
  // the next time it compares (so it never replaces them unseen).
  virtual FileStamp committed() const { return committed_; }
  // Test seam: runs hook at each Stage of Commit.
  void set_stage_hook(StageHook hook) { stage_hook_ = std::move(hook); }

 protected:
  void AtStage(Stage stage) {
    if (stage_hook_) stage_hook_(stage);
  }
  bool sync_ = true;
  bool has_expected_ = false;
  FileStamp expected_;
  FileStamp committed_;
  StageHook stage_hook_;
};

// What a replaced file is to the program.
enum class ReplaceKind {
  // A user's file (see AtomicWriter): mode, owner and group kept, a link
  // replaced where it points, a file with several hard links refused.
  kUserFile,
  // A work file of the program's own: created fresh with mode 0600 and
  // renamed over the name itself. A symbolic link under the name is refused
  // with a message and its target is not touched; a second hard link
  // elsewhere keeps the old content.
  kPrivateWork,
};

// Identity of a file on the host: two paths name the same file when their
// identities are equal (device and inode; links and case variants included).
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileId&) const = default;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The host path for path: "\" made "/", a device name mapped, and every
  // component that does not exist in its exact spelling replaced by the
  // first entry of its directory (in byte order) that equals it without
  // regard to the letter case of "a"-"z". Components that exist in no
  // spelling keep theirs, so the result is also the name to create.
  virtual std::string Resolve(std::string_view path) = 0;

  virtual bool Exists(std::string_view path) = 0;
  virtual bool IsDirectory(std::string_view path) = 0;
  virtual Status Size(std::string_view path, std::uint64_t* size) = 0;
  virtual Status Identity(std::string_view path, FileId* id) = 0;
  // What path names now (through a symbolic link); a missing file gives a
  // default stamp and an ok status.
  virtual Status Stamp(std::string_view path, FileStamp* stamp) = 0;

  virtual Status Open(std::string_view path, OpenMode mode, std::unique_ptr<File>* file) = 0;
  virtual Status CreateAtomic(std::string_view path, std::unique_ptr<AtomicWriter>* writer,
                              ReplaceKind kind = ReplaceKind::kUserFile) = 0;

  // Names in a directory (without "." and ".."), sorted by bytes.
  virtual Status List(std::string_view dir, std::vector<std::string>* names) = 0;
  virtual Status Remove(std::string_view path) = 0;
  // Renames from over to (an existing to is replaced).
  virtual Status Rename(std::string_view from, std::string_view to) = 0;
  // Renames from to to only when to is free (no file, no link of that
  // name): claims a new name without ever overwriting. A taken name fails
  // with EEXIST and both names stay as they were.
  virtual Status RenameNoReplace(std::string_view from, std::string_view to) = 0;
  // Gives the file from the second name to (a hard link), only when to is
  // free; a taken name fails with EEXIST.
  virtual Status Link(std::string_view from, std::string_view to) = 0;
  // Creates a directory (and its missing parents); an existing one is fine.
  virtual Status MakeDirectory(std::string_view path) = 0;
  // Flushes the directory that holds path to the disk (fsync), so that a
  // name just created or claimed there survives a crash as the file's data
  // does.
  virtual Status SyncDirectory(std::string_view path) = 0;

  // Helpers over the operations above (so faults injected there apply).
  // The whole file; fails when it is larger than limit bytes. mode is
  // kRead, or kReadPrivate for a work file of the program's own.
  Status ReadAll(std::string_view path, std::string* data,
                 std::uint64_t limit = 64ull * 1024 * 1024, OpenMode mode = OpenMode::kRead);
  // Replaces the file with data atomically; with expected, only if the
  // file still has that stamp (see AtomicWriter::set_expected). committed,
  // where given, gets AtomicWriter::committed(). kind tells a user's file
  // from a work file of the program's own (see ReplaceKind).
  Status ReplaceAll(std::string_view path, std::string_view data, const FileStamp* expected = nullptr,
                    FileStamp* committed = nullptr, ReplaceKind kind = ReplaceKind::kUserFile);
  // Appends data (creates the file when missing; a link is refused) under
  // a lock taken with a short wait; a failed append is cut back where that
  // is safe.
  Status Append(std::string_view path, std::string_view data);
  // Reads up to n bytes at offset into *data (shorter at the end of the file).
  Status ReadAt(std::string_view path, std::uint64_t offset, std::size_t n, std::string* data);
  // Writes data at offset into an existing file.
  Status WriteAt(std::string_view path, std::uint64_t offset, std::string_view data);
  // Copies source to target byte for byte in blocks of block_size bytes,
  // replacing target atomically.
  Status Copy(std::string_view source, std::string_view target, std::size_t block_size = 4096);
};

// The host's file system.
FileSystem& RealFileSystem();

// The file system all code uses: the real one unless a test put another in
// place with ScopedFileSystem.
FileSystem& Files();

// Puts fs in place of Files() for its lifetime; restores the previous one.
class ScopedFileSystem {
 public:
  explicit ScopedFileSystem(FileSystem& fs);
  ~ScopedFileSystem();
  ScopedFileSystem(const ScopedFileSystem&) = delete;
  ScopedFileSystem& operator=(const ScopedFileSystem&) = delete;

 private:
  FileSystem* previous_;
};

// The German message for a failed operation on a file, e.g.
// FileError("geschrieben", "X.ZER", ENOSPC) ->
// "Datei X.ZER kann nicht geschrieben werden: Datenträger voll."
// (code page 437). what: "geöffnet", "gelesen", "geschrieben", "angelegt",
// "umbenannt", "gelöscht" (given in UTF-8 here, converted).
std::string FileError(std::string_view what, std::string_view path, int error_number);
// The German reason for an errno value ("Datenträger voll", "nicht
// gefunden", "Zugriff verweigert", ...), code page 437.
std::string ErrorReason(int error_number);
// What a node that is no regular file is, for kFifo, kSocket and kDevice
// ("ist eine Pipe (FIFO), keine gewöhnliche Datei"); "" for other reasons.
std::string KindText(Reason kind);
// The German reason of a failed status, from its reason code (never from
// its text): the system's reason for kSystem ("Zugriff verweigert"), "wird
// gerade von einem anderen Programm bearbeitet" for kLocked, what the node
// is for kFifo ..., and for kOther the message itself (without its final
// full stop), since it says it all.
std::string ReasonText(const Status& status);

}  // namespace vm
