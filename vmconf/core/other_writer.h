#pragma once
// For tests: what another program (CrossPoint, the filter, a second vmconf)
// does to a file while a window has it open. Everything goes to the host
// directly, past the file system under test, as another process would.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "common/files.h"

namespace vmconf::testing {

enum class OtherWrite {
  kInPlace,   // rewritten in place, as a program without our layer does
  kReplaced,  // a new file renamed over the name (a new inode)
  kRemoved,   // the file deleted
};

inline const char* OtherWriteName(OtherWrite how) {
  switch (how) {
    case OtherWrite::kInPlace: return "rewritten in place";
    case OtherWrite::kReplaced: return "replaced by rename";
    case OtherWrite::kRemoved: return "removed";
  }
  return "?";
}

// The changes another program makes to a file while an editing window has
// it open, as every such window's conflict test runs them: the file the
// window read rewritten in place, replaced or removed, and a file made where
// there was none when the window looked.
struct OtherChange {
  bool existed;  // when the window read it
  OtherWrite how;
};
inline constexpr OtherChange kOtherChanges[] = {
    {true, OtherWrite::kInPlace},
    {true, OtherWrite::kReplaced},
    {true, OtherWrite::kRemoved},
    {false, OtherWrite::kInPlace},
};

// The other program's bytes for a change: nothing for a removal, else the
// text for a file that existed or for one made anew.
inline std::string OtherBytes(const OtherChange& c, const std::string& over_existing,
                              const std::string& made_anew) {
  if (c.how == OtherWrite::kRemoved) return {};
  return c.existed ? over_existing : made_anew;
}

// A trace line for a row: "replaced by rename", "rewritten in place, new".
inline std::string OtherChangeName(const OtherChange& c) {
  return std::string(OtherWriteName(c.how)) + (c.existed ? "" : ", new");
}

// Writes bytes to path as another program would (creating it when missing).
// An in-place write is dated one second later than the file was: the host
// clock ticks more coarsely than the stamp's nanoseconds, and a second
// program writing the same number of bytes within one tick is what no
// check of size and time can see.
inline void WriteAsAnotherProgram(const std::string& path, OtherWrite how,
                                  const std::string& bytes = std::string()) {
  if (how == OtherWrite::kRemoved) {
    ::unlink(path.c_str());
    return;
  }
  std::string target = path;
  if (how == OtherWrite::kReplaced) target = path + ".other";
  struct stat before {};
  const bool existed = ::stat(path.c_str(), &before) == 0;
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  (void)!::write(fd, bytes.data(), bytes.size());
  if (how == OtherWrite::kInPlace && existed) {
    struct timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
    times[1].tv_sec += 1;
    ::futimens(fd, times);
  }
  ::close(fd);
  if (how == OtherWrite::kReplaced) std::rename(target.c_str(), path.c_str());
}

// Holds the lock of path as another program of the suite does while it
// writes the file; released when the holder goes.
class LockHolder {
 public:
  explicit LockHolder(const std::string& path) {
    if (vm::RealFileSystem().Open(path, vm::OpenMode::kReadWrite, &file_).ok()) {
      held_ = file_->Lock(vm::LockWait::kNoWait).ok();
    }
  }
  bool held() const { return held_; }

 private:
  std::unique_ptr<vm::File> file_;
  bool held_ = false;
};

}  // namespace vmconf::testing
