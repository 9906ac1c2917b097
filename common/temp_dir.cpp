/*
 * Makes a uniquely named directory for a test, reads and writes files below it by relative name,
 * and deletes the whole tree in the destructor. Path joins a name to the directory, and the other
 * file methods go through it.
 */
#include "common/temp_dir.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace vm {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/vmtest.XXXXXX";
  // mkdtemp writes the unique name over the X characters in place, so it needs the writable buffer
  // of the string.
  if (!::mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    std::abort();
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  // Errors go into ec because an exception must not leave a destructor.
  std::error_code ec;
  // Make every directory writable again first, so that a test that took
  // away permissions does not leave its files behind.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // is_directory follows links; without the second test the permissions of a directory outside
    // the tree could be changed.
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      // Done before increment, which opens this directory to descend into it and needs the
      // permission.
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
    }
  }
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::Path(std::string_view name) const { return path_ + "/" + std::string(name); }

void TempDir::Write(std::string_view name, std::string_view bytes) const {
  const std::filesystem::path p(Path(name));
  std::error_code ec;
  std::filesystem::create_directories(p.parent_path(), ec);
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::Read(std::string_view name) const {
  std::ifstream in(Path(name), std::ios::binary);
  if (!in) return {};
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TempDir::Exists(std::string_view name) const {
  std::error_code ec;
  // symlink_status looks at the link itself, so a link whose target is gone still counts as
  // existing.
  return std::filesystem::exists(std::filesystem::symlink_status(Path(name), ec));
}

void TempDir::MakeDirectory(std::string_view name) const {
  std::error_code ec;
  std::filesystem::create_directories(Path(name), ec);
}

}  // namespace vm
