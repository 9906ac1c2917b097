#include <cerrno>

#include "faults/support/faulty_file_system.h"

namespace vm {

namespace {

const char* WhatFails(FaultyFileSystem::Op op) {
  switch (op) {
    case FaultyFileSystem::Op::kWrite: return "geschrieben";
    case FaultyFileSystem::Op::kCreate: return "angelegt";
    case FaultyFileSystem::Op::kRename: return "umbenannt";
    case FaultyFileSystem::Op::kRemove: return "gelöscht";
    case FaultyFileSystem::Op::kOpen: return "geöffnet";
    case FaultyFileSystem::Op::kLock: return "geöffnet";
  }
  return "geöffnet";
}

class FaultyFile : public File {
 public:
  FaultyFile(FaultyFileSystem& fs, std::unique_ptr<File> base) : fs_(fs), base_(std::move(base)) {}

  Status Read(char* buffer, std::size_t n, std::size_t* got) override { return base_->Read(buffer, n, got); }
  Status ReadAt(std::uint64_t offset, char* buffer, std::size_t n, std::size_t* got) override {
    return base_->ReadAt(offset, buffer, n, got);
  }
  Status Write(std::string_view data) override {
    if (Status s = fs_.Check(FaultyFileSystem::Op::kWrite, base_->path(), data.size()); !s.ok()) return s;
    return fs_.Wrote(base_->path(), base_->Write(data));
  }
  Status WriteAt(std::uint64_t offset, std::string_view data) override {
    if (Status s = fs_.Check(FaultyFileSystem::Op::kWrite, base_->path(), data.size()); !s.ok()) return s;
    return fs_.Wrote(base_->path(), base_->WriteAt(offset, data));
  }
  Status Seek(std::uint64_t offset) override { return base_->Seek(offset); }
  std::uint64_t Tell() const override { return base_->Tell(); }
  Status Size(std::uint64_t* size) override { return base_->Size(size); }
  Status Truncate(std::uint64_t size) override { return base_->Truncate(size); }
  Status Sync() override { return base_->Sync(); }
  Status Close() override { return base_->Close(); }
  const std::string& path() const override { return base_->path(); }
  int NativeHandle() const override { return base_->NativeHandle(); }
  Status Stamp(FileStamp* stamp) override { return base_->Stamp(stamp); }
  Status Lock(LockWait wait) override {
    if (Status s = fs_.Check(FaultyFileSystem::Op::kLock, base_->path()); !s.ok()) return s;
    return base_->Lock(wait);
  }
  Status Append(std::string_view data, std::uint64_t* landed) override {
    if (Status s = fs_.Check(FaultyFileSystem::Op::kWrite, base_->path(), data.size()); !s.ok()) {
      // Nothing of ours landed: the end is where the write would have begun.
      if (!base_->Size(landed).ok()) *landed = 0;
      return s;
    }
    return fs_.Wrote(base_->path(), base_->Append(data, landed));
  }
  Status CutBack(std::uint64_t landed, std::uint64_t length) override { return base_->CutBack(landed, length); }
  void BeginEntry(bool remove_when_empty) override { base_->BeginEntry(remove_when_empty); }
  void EndEntry() override { base_->EndEntry(); }

 private:
  FaultyFileSystem& fs_;
  std::unique_ptr<File> base_;
};

class FaultyAtomicWriter : public AtomicWriter {
 public:
  FaultyAtomicWriter(FaultyFileSystem& fs, std::unique_ptr<AtomicWriter> base)
      : fs_(fs), base_(std::move(base)) {}

  Status Write(std::string_view data) override {
    if (Status s = fs_.Check(FaultyFileSystem::Op::kWrite, base_->path(), data.size()); !s.ok()) return s;
    return fs_.Wrote(base_->path(), base_->Write(data));
  }
  Status Commit() override {
    if (Status s = fs_.Check(FaultyFileSystem::Op::kRename, base_->path()); !s.ok()) {
      base_->Abandon();
      return s;
    }
    base_->set_sync(sync_);
    if (has_expected_) base_->set_expected(expected_);
    if (fs_.during_commit()) {
      base_->set_stage_hook([this](Stage stage) { fs_.during_commit()(stage, base_->path()); });
    } else {
      base_->set_stage_hook(stage_hook_);
    }
    return base_->Commit();
  }
  FileStamp committed() const override { return base_->committed(); }
  bool CopyFromFile(File& source, std::uint64_t offset, std::uint64_t length, Status* status) override {
    if (source.NativeHandle() < 0) return false;
    *status = fs_.Check(FaultyFileSystem::Op::kWrite, base_->path(), length);
    if (!status->ok()) return true;
    const bool copied = base_->CopyFromFile(source, offset, length, status);
    if (copied) *status = fs_.Wrote(base_->path(), *status);
    return copied;
  }
  void Abandon() override { base_->Abandon(); }
  const std::string& path() const override { return base_->path(); }

 private:
  FaultyFileSystem& fs_;
  std::unique_ptr<AtomicWriter> base_;
};

int Index(FaultyFileSystem::Op op) { return static_cast<int>(op); }

}  // namespace

FaultyFileSystem::FaultyFileSystem(FileSystem& base) : base_(base) {}

void FaultyFileSystem::FailNth(Op op, int n, int error_number) {
  Rule& rule = rules_[Index(op)];
  rule.countdown = counts_[Index(op)] + n;
  rule.always = false;
  rule.error_number = error_number;
}

void FaultyFileSystem::FailAlways(Op op, int error_number) {
  Rule& rule = rules_[Index(op)];
  rule.always = true;
  rule.countdown = 0;
  rule.error_number = error_number;
}

void FaultyFileSystem::FailAfterBytes(std::uint64_t bytes) {
  byte_limit_ = bytes_written_ + bytes;
  byte_limit_set_ = true;
}

void FaultyFileSystem::BeforeOp(Op op, Hook hook) { hooks_[Index(op)] = std::move(hook); }

void FaultyFileSystem::AfterWrite(Hook hook) { after_write_ = std::move(hook); }

void FaultyFileSystem::DuringCommit(CommitHook hook) { during_commit_ = std::move(hook); }

Status FaultyFileSystem::Wrote(std::string_view path, Status status) {
  if (after_write_ && !in_hook_) {
    in_hook_ = true;
    after_write_(std::string(path));
    in_hook_ = false;
  }
  return status;
}

void FaultyFileSystem::Reset() {
  for (int i = 0; i < kOps; ++i) {
    counts_[i] = 0;
    rules_[i] = Rule();
    hooks_[i] = nullptr;
  }
  after_write_ = nullptr;
  during_commit_ = nullptr;
  byte_limit_set_ = false;
  bytes_written_ = 0;
}

int FaultyFileSystem::Count(Op op) const { return counts_[Index(op)]; }

Status FaultyFileSystem::Check(Op op, std::string_view path, std::uint64_t bytes) {
  const int count = ++counts_[Index(op)];
  // The hook may itself write through this wrapper; it does not run again
  // inside.
  if (hooks_[Index(op)] && !in_hook_) {
    in_hook_ = true;
    hooks_[Index(op)](std::string(path));
    in_hook_ = false;
  }
  const Rule& rule = rules_[Index(op)];
  if (rule.always || (rule.countdown != 0 && count == rule.countdown)) {
    if (op == Op::kLock) return Status::Locked(LockedMessage(path), rule.error_number);
    return Status::Error(FileError(WhatFails(op), path, rule.error_number), rule.error_number);
  }
  if (op == Op::kWrite) {
    if (byte_limit_set_ && bytes_written_ + bytes > byte_limit_) {
      return Status::Error(FileError(WhatFails(op), path, ENOSPC), ENOSPC);
    }
    bytes_written_ += bytes;
  }
  return {};
}

std::string FaultyFileSystem::Resolve(std::string_view path) { return base_.Resolve(path); }
bool FaultyFileSystem::Exists(std::string_view path) { return base_.Exists(path); }
bool FaultyFileSystem::IsDirectory(std::string_view path) { return base_.IsDirectory(path); }
Status FaultyFileSystem::Size(std::string_view path, std::uint64_t* size) { return base_.Size(path, size); }
Status FaultyFileSystem::Identity(std::string_view path, FileId* id) { return base_.Identity(path, id); }
Status FaultyFileSystem::Stamp(std::string_view path, FileStamp* stamp) { return base_.Stamp(path, stamp); }

Status FaultyFileSystem::Open(std::string_view path, OpenMode mode, std::unique_ptr<File>* file) {
  const std::string resolved = base_.Resolve(path);
  if (Status s = Check(Op::kOpen, resolved); !s.ok()) return s;
  const bool creates = mode == OpenMode::kCreate || mode == OpenMode::kTruncate || mode == OpenMode::kAppend ||
                       mode == OpenMode::kCreateNew || mode == OpenMode::kCreatePrivate;
  if ((creates && !base_.Exists(resolved)) || mode == OpenMode::kTemporary) {
    if (Status s = Check(Op::kCreate, resolved); !s.ok()) return s;
  }
  std::unique_ptr<File> base_file;
  if (Status s = base_.Open(path, mode, &base_file); !s.ok()) return s;
  *file = std::make_unique<FaultyFile>(*this, std::move(base_file));
  return {};
}

Status FaultyFileSystem::CreateAtomic(std::string_view path, std::unique_ptr<AtomicWriter>* writer,
                                      ReplaceKind kind) {
  const std::string resolved = base_.Resolve(path);
  if (Status s = Check(Op::kOpen, resolved); !s.ok()) return s;
  if (Status s = Check(Op::kCreate, resolved); !s.ok()) return s;
  std::unique_ptr<AtomicWriter> base_writer;
  if (Status s = base_.CreateAtomic(path, &base_writer, kind); !s.ok()) return s;
  *writer = std::make_unique<FaultyAtomicWriter>(*this, std::move(base_writer));
  return {};
}

Status FaultyFileSystem::List(std::string_view dir, std::vector<std::string>* names) {
  return base_.List(dir, names);
}

Status FaultyFileSystem::Remove(std::string_view path) {
  if (Status s = Check(Op::kRemove, base_.Resolve(path)); !s.ok()) return s;
  return base_.Remove(path);
}

Status FaultyFileSystem::Rename(std::string_view from, std::string_view to) {
  if (Status s = Check(Op::kRename, base_.Resolve(from)); !s.ok()) return s;
  return base_.Rename(from, to);
}

Status FaultyFileSystem::RenameNoReplace(std::string_view from, std::string_view to) {
  if (Status s = Check(Op::kRename, base_.Resolve(from)); !s.ok()) return s;
  return base_.RenameNoReplace(from, to);
}

Status FaultyFileSystem::Link(std::string_view from, std::string_view to) {
  if (Status s = Check(Op::kCreate, base_.Resolve(to)); !s.ok()) return s;
  return base_.Link(from, to);
}

Status FaultyFileSystem::MakeDirectory(std::string_view path) {
  if (Status s = Check(Op::kCreate, base_.Resolve(path)); !s.ok()) return s;
  return base_.MakeDirectory(path);
}

Status FaultyFileSystem::SyncDirectory(std::string_view path) { return base_.SyncDirectory(path); }

}  // namespace vm
