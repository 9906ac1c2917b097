#pragma once
// The one output of a run. A new file grows under a fresh hidden name in its
// directory, created exclusively (never through a link); when it is
// complete it is flushed to the disk and claimed under its KRBXnnnn name
// without ever replacing a file of that name (a name another run took
// meanwhile makes the caller try the next one), and the directory is
// flushed. So CrossPoint never picks up half a message, a failure leaves no
// file behind, and parallel runs each leave their own file. An existing
// file in append mode is appended to under a lock (a planted link is
// refused) and flushed; a failed append is cut back to where it began when
// nothing was appended behind it. A missing file to append to is made the
// same way (so parallel runs that find it missing all append to one file)
// and taken away again when the run fails. A signal that ends the run while
// it appends cuts the file back the same way (File::BeginEntry). A device
// is written directly.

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
  enum class Mode {
    kNew,             // a new file under a name of its own
    kAppendExisting,  // appended to; made when missing (-a)
    kDevice,
  };

  // Opens path in the given mode; for kNew only the hidden file is created
  // until Finish().
  vm::Status Open(std::string_view path, Mode mode);
  vm::Status Write(std::string_view data) override;
  // Makes the output complete: a new file is flushed and gets its name, an
  // appended output is flushed and closed, a device output closed. When
  // the new file's name is taken (another run took it, or anything else is
  // there under it), that stays, the result is an error and taken() is
  // set; Finish(other_path) then tries another name.
  vm::Status Finish();
  vm::Status Finish(std::string_view other_path);
  bool taken() const { return taken_; }
  // kAppendExisting: the file did not exist before this run (a failure
  // takes it away again).
  bool created() const { return created_; }
  // kAppendExisting, before anything is written: the file (a ZCONNECT
  // buffer) ends on a whole message (see CheckBufferEnd); read under the
  // lock, through the same file.
  vm::Status CheckWholeBuffer();
  // Where the first byte written lands: the size of a file appended to
  // (under its lock), 0 for a new file or a device.
  std::uint64_t start() const { return start_; }
  // Undoes everything written: a new file vanishes, an appended file is cut
  // back to its old length (unless another program appended behind it).
  void RollBack();
  ~OutputFile() override;

  // True when a failed Write or Finish was the output's own fault (rather
  // than that of the input copied into it).
  bool failed() const { return failed_; }

 private:
  Mode mode_ = Mode::kNew;
  std::string path_;
  std::string temp_path_;  // kNew: where the file grows until Finish()
  std::unique_ptr<vm::File> file_;
  bool closed_ = false;
  bool created_ = false;
  std::uint64_t start_ = 0;
  // Files are flushed at Finish: the disk starts on them meanwhile.
  vm::WritebackSteps writeback_;
  // kAppendExisting: where our first byte landed, how many of ours follow
  // it, and a failed last append that may have landed in part.
  bool appended_ = false;
  std::uint64_t first_landed_ = 0;
  std::uint64_t length_ = 0;
  std::uint64_t failed_landed_ = 0;
  std::uint64_t failed_length_ = 0;
  bool failed_ = false;
  bool taken_ = false;
};

}  // namespace kurbix
