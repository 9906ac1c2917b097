// bench_filter: the filter-file editor's file work, timed by
// tools/bench_rules.sh against cp of the same bytes.
//   bench_filter make <file>        writes a filter file of just under
//                                   32000 bytes (the editor's limit)
//   bench_filter run <file> <out> <n> [save]
//                                   n times: read <file>, sort its lines,
//                                   take every rule line apart and build it
//                                   again as the rule dialog does, and build
//                                   the bytes to save; with "save" also
//                                   write them atomically (flushed) to <out>,
//                                   else only once at the end
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/files.h"
#include "vmconf/rules/filter_file.h"
#include "vmconf/rules/rule_line.h"
#include "vmconf/rules/sample_filter.h"

using namespace vmconf::rules;

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "make" && argc == 3) {
    // The sample's lines again and again up to the limit.
    const std::string sample = SampleFilterFile();
    std::string bytes = sample;
    for (size_t at = sample.find("---ALLE"); bytes.size() < kMaxFilterFileBytes;) {
      size_t end = sample.find("\r\n", at) + 2;
      if (bytes.size() + (end - at) > kMaxFilterFileBytes) break;
      bytes.append(sample, at, end - at);
      at = end < sample.size() ? end : sample.find("---ALLE");
    }
    vm::Status s = vm::Files().ReplaceAll(argv[2], bytes);
    if (!s.ok()) std::fprintf(stderr, "%s\n", s.message().c_str());
    return s.ok() ? 0 : 1;
  }
  if (mode == "run" && (argc == 5 || argc == 6)) {
    const long n = std::atol(argv[4]);
    const bool save_each = argc == 6 && std::string(argv[5]) == "save";
    std::string out;
    size_t rebuilt = 0;
    for (long i = 0; i < n; ++i) {
      std::string bytes;
      if (vm::Status s = vm::Files().ReadAll(argv[2], &bytes, kMaxFilterFileBytes); !s.ok()) {
        std::fprintf(stderr, "%s\n", s.message().c_str());
        return 1;
      }
      FilterFile file = ParseFilterFile(bytes);
      for (const std::string& line : file.lines) {
        if (ClassifyLine(line).kind == LineKind::kRule) rebuilt += BuildRuleLine(ReadRuleLine(line)).size();
      }
      out = SerializeFilterFile(file);
      if (save_each || i + 1 == n) {
        if (vm::Status s = vm::Files().ReplaceAll(argv[3], out); !s.ok()) {
          std::fprintf(stderr, "%s\n", s.message().c_str());
          return 1;
        }
      }
    }
    std::printf("%zu\n", rebuilt);
    return 0;
  }
  std::fprintf(stderr, "Aufruf: bench_filter make <Datei> | run <Datei> <Ziel> <Anzahl>\n");
  return 2;
}
