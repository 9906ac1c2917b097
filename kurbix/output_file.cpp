#include "kurbix/output_file.h"

#include <cerrno>

#include "common/cp437.h"

namespace kurbix {

vm::Status OutputFile::Open(std::string_view path, Mode mode) {
  mode_ = mode;
  path_ = std::string(path);
  vm::FileSystem& fs = vm::Files();
  switch (mode) {
    case Mode::kNew:
      return fs.CreateAtomic(path, &writer_);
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
  vm::Status s = writer_ ? writer_->Write(data) : file_->Write(data);
  if (!s.ok()) failed_ = true;
  return s;
}

vm::Status OutputFile::Finish() {
  vm::Status s;
  if (writer_) {
    if (vm::Files().Exists(path_)) {
      s = vm::Status::Error(vm::Cp437("Datei ") + path_ +
                                vm::Cp437(" ist inzwischen angelegt worden"),
                            EEXIST);
    } else {
      s = writer_->Commit();
    }
  } else {
    s = file_->Close();
  }
  if (!s.ok()) failed_ = true;
  return s;
}

void OutputFile::RollBack() {
  if (writer_) {
    writer_->Abandon();
  } else if (file_ && mode_ == Mode::kAppendExisting) {
    (void)file_->Truncate(old_size_);
    (void)file_->Close();
  }
}

}  // namespace kurbix
