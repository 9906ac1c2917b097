#pragma once
// Test support: a file system that fails on demand, for the tests that show
// that a full disk, a failed rename or a file changed by another program
// leaves every file as it was and is reported (the fault table in faults/
// and the tests of each folder).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/files.h"

namespace vm {

// Wraps another file system (the real one by default) and fails chosen
// operations, so tests can show that a full disk or a failed rename leaves
// every file as it was and is reported.
//
// Counted operations (each counter starts at 0 and counts every call through
// this wrapper, also through files and writers it opened):
//   kWrite:  File::Write/WriteAt/Append and AtomicWriter::Write;
//   kCreate: Open in a mode that may create, CreateAtomic, MakeDirectory,
//            Link;
//   kRename: Rename, RenameNoReplace and AtomicWriter::Commit;
//   kRemove: Remove;
//   kOpen:   every Open and CreateAtomic;
//   kLock:   File::Lock (a failure is a lock held by another program: a
//            Conflict status with LockedMessage, whatever error_number).
//
// A hook (BeforeOp) runs right before a counted operation reaches the
// wrapped file system: a test changes the file there, as another program
// would between reading and replacing (before kRename: right before a
// commit's check; before kLock or kWrite: right before a record write).
class FaultyFileSystem : public FileSystem {
 public:
  enum class Op { kWrite, kCreate, kRename, kRemove, kOpen, kLock };
  using Hook = std::function<void(const std::string& path)>;

  explicit FaultyFileSystem(FileSystem& base = RealFileSystem());

  // The nth call (1-based, counted from now) of op fails with error_number
  // (ENOSPC: "Datenträger voll", EIO ...). A failed write writes nothing.
  void FailNth(Op op, int n, int error_number);
  // Every call of op from now on fails.
  void FailAlways(Op op, int error_number);
  // Writes fail with ENOSPC once more than `bytes` bytes in all have been
  // written through this wrapper; the failing write writes nothing.
  void FailAfterBytes(std::uint64_t bytes);
  // Runs hook(resolved path) at every call of op from now on, before the
  // fault check; an empty hook removes it.
  void BeforeOp(Op op, Hook hook);
  // Runs hook(stage, resolved path) inside every AtomicWriter::Commit from
  // now on (see AtomicWriter::Stage): a test appends to the old file there
  // as a program without locks would. An empty hook removes it.
  using CommitHook = std::function<void(AtomicWriter::Stage stage, const std::string& path)>;
  void DuringCommit(CommitHook hook);
  // Runs hook(resolved path) right after every write (kWrite) from now on
  // has reached the wrapped file system, whatever its outcome: a test ends
  // the process there with a signal, between two pieces of an append or
  // behind the last one. An empty hook removes it.
  void AfterWrite(Hook hook);
  // No more faults and hooks; counters to 0.
  void Reset();
  int Count(Op op) const;

  std::string Resolve(std::string_view path) override;
  bool Exists(std::string_view path) override;
  bool IsDirectory(std::string_view path) override;
  Status Size(std::string_view path, std::uint64_t* size) override;
  Status Identity(std::string_view path, FileId* id) override;
  Status Stamp(std::string_view path, FileStamp* stamp) override;
  Status Open(std::string_view path, OpenMode mode, std::unique_ptr<File>* file) override;
  Status CreateAtomic(std::string_view path, std::unique_ptr<AtomicWriter>* writer,
                      ReplaceKind kind = ReplaceKind::kUserFile) override;
  Status List(std::string_view dir, std::vector<std::string>* names) override;
  Status Remove(std::string_view path) override;
  Status Rename(std::string_view from, std::string_view to) override;
  Status RenameNoReplace(std::string_view from, std::string_view to) override;
  Status Link(std::string_view from, std::string_view to) override;
  Status MakeDirectory(std::string_view path) override;
  Status SyncDirectory(std::string_view path) override;

  // Used by the wrapped files and writers: counts op and returns the
  // injected failure for path, if any; bytes is the size of a write.
  Status Check(Op op, std::string_view path, std::uint64_t bytes = 0);
  // Used by them after a write: runs the AfterWrite hook; returns status.
  Status Wrote(std::string_view path, Status status);
  const CommitHook& during_commit() const { return during_commit_; }

 private:
  struct Rule {
    int countdown = 0;  // fail when the counter reaches it; 0 = never
    bool always = false;
    int error_number = 0;
  };
  static constexpr int kOps = 6;
  FileSystem& base_;
  int counts_[kOps] = {};
  Rule rules_[kOps] = {};
  Hook hooks_[kOps];
  Hook after_write_;
  CommitHook during_commit_;
  bool in_hook_ = false;
  std::uint64_t byte_limit_ = 0;
  bool byte_limit_set_ = false;
  std::uint64_t bytes_written_ = 0;
};

}  // namespace vm
