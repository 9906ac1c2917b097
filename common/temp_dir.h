#pragma once
// A fresh temporary directory for a test, removed with everything in it when
// the object goes (also when an assertion ends the test early).

#include <string>
#include <string_view>

namespace vm {

class TempDir {
 public:
  // Creates a new directory under $TMPDIR (or /tmp); aborts the program when
  // that is impossible (a test cannot go on without it).
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory, without a trailing "/".
  const std::string& path() const { return path_; }
  // path() + "/" + name.
  std::string Path(std::string_view name) const;
  // Writes bytes to the file name (directories below are created), directly
  // on the host, not through vm::Files().
  void Write(std::string_view name, std::string_view bytes) const;
  // The bytes of the file name, or "" when it cannot be read.
  std::string Read(std::string_view name) const;
  bool Exists(std::string_view name) const;
  // Creates a directory below (with parents).
  void MakeDirectory(std::string_view name) const;

 private:
  std::string path_;
};

}  // namespace vm
