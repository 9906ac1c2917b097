#pragma once
// The one output of a run. A new file is written under a hidden temporary
// name in its directory and renamed when it is complete, so that CrossPoint
// never picks up half a message and a failure leaves no file behind; an
// existing file in append mode is cut back to its old length when writing
// fails; a device is written directly.
//
// The new file is not flushed to the disk before its rename: it replaces
// nothing, and a forced flush of a large message would cost more than the
// whole copy.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/files.h"
#include "common/status.h"

namespace kurbix {

// The names KRBX0000 to KRBX9999 (with an extension such as ".MSG") that a
// directory does not hold yet, in order, from one listing of it: a name in
// any letter case is taken.
class OutputNames {
 public:
  // Lists dir. A directory that cannot be listed counts as empty: writing
  // into it fails later and says so.
  void Read(std::string_view dir, std::string_view extension);
  // The next name that was free in the listing; false when none is left
  // (never a fifth digit: that name would not be one CrossPoint reads).
  bool Next(std::string* name);

 private:
  std::vector<bool> taken_ = std::vector<bool>(10000, false);
  int next_ = 0;
  std::string extension_;
};

class OutputFile : public vm::Sink {
 public:
  enum class Mode { kNew, kAppendExisting, kDevice };

  // Opens path in the given mode; nothing is created on the disk for kNew
  // until Finish().
  vm::Status Open(std::string_view path, Mode mode);
  vm::Status Write(std::string_view data) override;
  // Makes the output complete: a new file gets its name, an appended or
  // device output is closed. When a file of the new file's name has
  // appeared meanwhile (another run took it), that file stays, the result
  // is an error and taken() is set; Finish(other_path) then tries another
  // name.
  vm::Status Finish();
  vm::Status Finish(std::string_view other_path);
  bool taken() const { return taken_; }
  // Undoes everything written: a new file vanishes, an appended file is cut
  // back to its old length.
  void RollBack();

  // True when a failed Write or Finish was the output's own fault (rather
  // than that of the input copied into it).
  bool failed() const { return failed_; }

 private:
  Mode mode_ = Mode::kNew;
  std::string path_;
  std::string temp_path_;  // kNew: where the file grows until Finish()
  std::unique_ptr<vm::File> file_;
  std::uint64_t old_size_ = 0;
  bool failed_ = false;
  bool taken_ = false;
};

}  // namespace kurbix
