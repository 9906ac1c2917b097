#include "kurbix/output_file.h"

#include <unistd.h>

#include <cerrno>

#include "common/cp437.h"
#include "common/text.h"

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
      temp_path_ = vm::DirName(resolved) + ".~" + vm::BaseName(resolved) + "." +
                   std::to_string(getpid());
      vm::Status s = fs.Open(temp_path_, vm::OpenMode::kTruncate, &file_);
      if (!s.ok()) temp_path_.clear();
      return s;
    }
    case Mode::kAppendExisting: {
      vm::Status s = fs.Open(path, vm::OpenMode::kAppend, &file_);
      if (s.ok()) s = file_->Size(&old_size_);
      return s;
    }
    case Mode::kDevice:
      // Appending: a console redirected into a file must not be emptied.
      return fs.Open(path, vm::OpenMode::kAppend, &file_);
  }
  return vm::Status::Error("?");
}

vm::Status OutputFile::Write(std::string_view data) {
  vm::Status s = file_->Write(data);
  if (!s.ok()) failed_ = true;
  return s;
}

vm::Status OutputFile::Finish() {
  vm::Status s = file_->Close();
  taken_ = false;
  if (s.ok() && mode_ == Mode::kNew) {
    if (vm::Files().Exists(path_)) {
      taken_ = true;
      s = vm::Status::Error(vm::Cp437("Datei ") + path_ +
                                vm::Cp437(" ist inzwischen angelegt worden"),
                            EEXIST);
    } else {
      s = vm::Files().Rename(temp_path_, path_);
    }
  }
  if (!s.ok()) failed_ = true;
  return s;
}

vm::Status OutputFile::Finish(std::string_view other_path) {
  path_ = std::string(other_path);
  return Finish();
}

void OutputFile::RollBack() {
  if (!file_) return;
  if (mode_ == Mode::kNew) {
    (void)file_->Close();
    (void)vm::Files().Remove(temp_path_);
  } else if (mode_ == Mode::kAppendExisting) {
    (void)file_->Truncate(old_size_);
    (void)file_->Close();
  }
}

}  // namespace kurbix
