#pragma once
// Helpers of the fuzz targets (*_fuzz.cpp): a scratch directory for inputs
// that the code under test reads from files, and the split of one fuzz input
// into the several files a reader needs.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/files.h"
#include "common/temp_dir.h"

namespace vm::fuzz {

// Parts of one input are separated by this line; the seed writer uses it too.
inline constexpr std::string_view kPartSeparator = "\n=====\n";

// The input cut at every separator into exactly `parts` pieces: missing ones
// are empty, the last one takes the rest (separators included).
inline std::vector<std::string> SplitInput(const std::uint8_t* data, std::size_t size,
                                           std::size_t parts) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> out;
  while (out.size() + 1 < parts) {
    std::size_t at = rest.find(kPartSeparator);
    if (at == std::string_view::npos) break;
    out.emplace_back(rest.substr(0, at));
    rest.remove_prefix(at + kPartSeparator.size());
  }
  out.emplace_back(rest);
  out.resize(parts);
  return out;
}

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Writes bytes as dir/name directly on the host (not through vm::Files(),
// so that the file layer under test sees a file that simply exists).
inline void WriteInputFile(const TempDir& dir, std::string_view name, std::string_view bytes) {
  dir.Write(name, bytes);
}

// A property the target checks failed: print it and abort, so that libFuzzer
// keeps the input as a finding.
[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

}  // namespace vm::fuzz
