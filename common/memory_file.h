/*
 * Copies out of a view it does not own; Read, Seek and Tell share one position, while ReadAt
 * leaves it alone, and calls that would change the bytes fail with EROFS.
 */
#pragma once
// A read-only vm::File over bytes in memory: for readers that are fed many
// small inputs (tables of cases, fuzzing) without touching the disk.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "common/files.h"

namespace vm {

class MemoryFile : public File {
 public:
  // data must outlive the file.
  explicit MemoryFile(std::string_view data, std::string path = "memory") : data_(data), path_(std::move(path)) {}

  // Advances by the bytes delivered, not those asked for, so at the end the position stays put.
  Status Read(char* buffer, std::size_t n, std::size_t* got) override {
    Status s = ReadAt(position_, buffer, n, got);
    position_ += *got;
    return s;
  }
  // An offset at or past the end gives 0 bytes and success. Testing that first keeps the unsigned
  // subtraction from wrapping; with 10 bytes, offset 8 and n 4 yield 2.
  Status ReadAt(std::uint64_t offset, char* buffer, std::size_t n, std::size_t* got) override {
    *got = offset >= data_.size() ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(n, data_.size() - offset));
    if (*got > 0) std::memcpy(buffer, data_.data() + offset, *got);
    return {};
  }
  Status Write(std::string_view) override { return ReadOnly(); }
  Status WriteAt(std::uint64_t, std::string_view) override { return ReadOnly(); }
  Status Seek(std::uint64_t offset) override {
    // Not checked against the size: after a seek past the end, Read delivers 0 bytes.
    position_ = offset;
    return {};
  }
  std::uint64_t Tell() const override { return position_; }
  Status Size(std::uint64_t* size) override {
    *size = data_.size();
    return {};
  }
  Status Truncate(std::uint64_t) override { return ReadOnly(); }
  Status Sync() override { return {}; }
  Status Close() override { return {}; }
  const std::string& path() const override { return path_; }

 private:
  Status ReadOnly() const { return Status::Error(FileError("geschrieben", path_, EROFS), EROFS); }

  std::string_view data_;
  std::string path_;
  std::uint64_t position_ = 0;
};

}  // namespace vm
