#include "kurbix/output_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "common/cp437.h"
#include "common/signals.h"
#include "common/text.h"
#include "kurbix/buffer_end.h"

using namespace vm::literals;

namespace kurbix {
namespace {

// The number of a name "KRBXnnnn" + extension in any letter case, or -1.
int OutputNumber(std::string_view name, std::string_view extension) {
  if (name.size() != 8 + extension.size()) return -1;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char want = i < 4 ? "KRBX"[i] : i >= 8 ? vm::UpperAscii(extension[i - 8]) : 0;
    if (want == 0) {
      if (name[i] < '0' || name[i] > '9') return -1;
    } else if (vm::UpperAscii(name[i]) != want) {
      return -1;
    }
  }
  return std::stoi(std::string(name.substr(4, 4)));
}

}  // namespace

void OutputNames::Read(std::string_view dir, std::string_view extension) {
  extension_ = std::string(extension);
  next_ = 0;
  taken_.assign(taken_.size(), false);
  std::vector<std::string> names;
  if (!vm::Files().List(dir, &names).ok()) return;
  for (const std::string& name : names) {
    const int number = OutputNumber(name, extension);
    if (number >= 0) taken_[static_cast<std::size_t>(number)] = true;
  }
}

bool OutputNames::Next(std::string* name) {
  while (next_ < static_cast<int>(taken_.size()) && taken_[static_cast<std::size_t>(next_)]) {
    ++next_;
  }
  if (next_ >= static_cast<int>(taken_.size())) return false;
  *name = "KRBX" + vm::PadZero(std::to_string(next_), 4) + extension_;
  ++next_;
  return true;
}

vm::Status OutputFile::Open(std::string_view path, Mode mode) {
  mode_ = mode;
  path_ = std::string(path);
  vm::FileSystem& fs = vm::Files();
  switch (mode) {
    case Mode::kNew: {
      const std::string resolved = fs.Resolve(path);
      static std::mt19937_64 random(std::random_device{}() ^
                                    (static_cast<std::uint64_t>(getpid()) << 32));
      vm::Status s;
      // Created and registered for removal on a signal as one step.
      vm::SignalBlock block;
      for (int attempt = 0; attempt < 100; ++attempt) {
        char unique[24];
        std::snprintf(unique, sizeof unique, "%012llx",
                      static_cast<unsigned long long>(random() & 0xffffffffffffull));
        const std::string temp = vm::DirName(resolved) + ".~" + vm::BaseName(resolved) + "." + unique;
        s = fs.Open(temp, vm::OpenMode::kCreateNew, &file_);
        if (s.ok()) {
          temp_path_ = file_->path();
          vm::RegisterTemporary(temp_path_.c_str());
          return s;
        }
        if (s.error_number() != EEXIST) break;
      }
      return s;
    }
    case Mode::kAppendExisting: {
      vm::FileStamp before;
      vm::Status s = fs.Stamp(path, &before);
      for (int attempt = 0; s.ok() && attempt < 10; ++attempt) {
        s = fs.Open(path, vm::OpenMode::kAppend, &file_);
        // Two runs appending to one file take turns.
        if (s.ok()) s = file_->Lock(vm::LockWait::kShortWait);
        vm::FileStamp mine;
        vm::FileStamp named;
        if (s.ok()) s = file_->Stamp(&mine);
        if (s.ok()) s = fs.Stamp(path, &named);
        if (!s.ok()) break;
        if (mine.device == named.device && mine.inode == named.inode) {
          // Made by this run or one beside it, and empty under the lock: a
          // failure takes it away again.
          created_ = !before.exists() && mine.size == 0;
          // The whole output is one entry: a signal leaves the file as it was.
          file_->BeginEntry(created_);
          start_ = mine.size;
          writeback_ = vm::WritebackSteps(start_);
          return s;
        }
        // The file was taken away while this run waited for its lock (a
        // run beside it that failed on the file it had just made): again.
        file_.reset();
      }
      if (s.ok()) s = vm::Status::Error("Datei "_cp437 + vm::PathText(path_) +
                                        " wird ständig ersetzt"_cp437);
      return s;
    }
    case Mode::kDevice:
      // Appending: a console redirected into a file must not be emptied.
      return fs.Open(path, vm::OpenMode::kAppend, &file_);
  }
  return vm::Status::Error("?");
}

vm::Status OutputFile::Write(std::string_view data) {
  vm::Status s;
  if (mode_ == Mode::kAppendExisting) {
    std::uint64_t landed = 0;
    s = file_->Append(data, &landed);
    if (!s.ok()) {
      failed_landed_ = landed;
      failed_length_ = data.size();
    } else if (!appended_) {
      appended_ = true;
      first_landed_ = landed;
      length_ = data.size();
    } else if (landed != first_landed_ + length_) {
      // Our output would be split by another program's bytes: given up, and
      // what is ours stays (it cannot be cut out from under the other).
      failed_landed_ = landed;
      failed_length_ = data.size();
      s = vm::Status::Error("Datei "_cp437 + vm::PathText(file_->path()) +
                            " wurde während des Schreibens von einem anderen Programm "
                                      "verlängert"_cp437);
    } else {
      length_ += data.size();
    }
  } else {
    s = file_->Write(data);
  }
  if (!s.ok()) failed_ = true;
  if (s.ok() && mode_ != Mode::kDevice) writeback_.Written(file_->NativeHandle(), data.size());
  return s;
}

vm::Status OutputFile::Finish() {
  vm::Status s;
  if (!closed_) {
    if (mode_ != Mode::kDevice) s = file_->Sync();
    if (s.ok() && created_) s = vm::Files().SyncDirectory(file_->path());
    // The appended output is whole and on the disk.
    if (s.ok()) file_->EndEntry();
    if (s.ok()) s = file_->Close();
    closed_ = s.ok();
  }
  taken_ = false;
  if (s.ok() && mode_ == Mode::kNew) {
    s = vm::Files().RenameNoReplace(temp_path_, path_);
    if (s.ok()) {
      vm::UnregisterTemporary(temp_path_.c_str());
      temp_path_.clear();
      // The new name should survive a crash as the file's data does. The
      // file is whole under its name already (CrossPoint may take it at
      // once), so a directory that cannot be flushed must not make the run
      // report it as not written.
      (void)vm::Files().SyncDirectory(path_);
    } else if (s.error_number() == EEXIST) {
      taken_ = true;
      s = vm::Status::Error("Datei "_cp437 + vm::PathText(path_) +
                                " ist inzwischen angelegt worden"_cp437,
                            EEXIST);
    }
  }
  if (!s.ok()) failed_ = true;
  return s;
}

vm::Status OutputFile::Finish(std::string_view other_path) {
  path_ = std::string(other_path);
  return Finish();
}

vm::Status OutputFile::CheckWholeBuffer() {
  std::unique_ptr<vm::File> in;
  vm::Status s = vm::Files().Open(file_->path(), vm::OpenMode::kRead, &in);
  vm::FileStamp locked;
  vm::FileStamp read;
  if (s.ok()) s = file_->Stamp(&locked);
  if (s.ok()) s = in->Stamp(&read);
  if (s.ok() && (locked.device != read.device || locked.inode != read.inode)) {
    s = vm::Status::Conflict(vm::ChangedMessage(file_->path()));
  }
  if (s.ok()) s = CheckBufferEnd(*in);
  return s;
}

void OutputFile::RollBack() {
  if (!file_) return;
  if (mode_ == Mode::kNew) {
    (void)file_->Close();
    if (!temp_path_.empty()) {
      (void)vm::Files().Remove(temp_path_);
      vm::UnregisterTemporary(temp_path_.c_str());
      temp_path_.clear();
    }
  } else if (mode_ == Mode::kAppendExisting) {
    // The failed piece first (it may have landed in part), then the rest.
    if (failed_length_ > 0) (void)file_->CutBack(failed_landed_, failed_length_);
    if (appended_) (void)file_->CutBack(first_landed_, length_);
    // A file this run made goes again while it still holds nothing; a run
    // waiting for the lock meanwhile sees it gone and makes its own.
    std::uint64_t left = 0;
    if (created_ && file_->Size(&left).ok() && left == 0) (void)vm::Files().Remove(file_->path());
    file_->EndEntry();
    (void)file_->Close();
  }
}

OutputFile::~OutputFile() {
  // A new file that never got its name goes (a run that ends early).
  if (!temp_path_.empty()) RollBack();
}

}  // namespace kurbix
