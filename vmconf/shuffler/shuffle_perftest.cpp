// Benchmark helper for tools/bench_shuffler.sh, not a test:
//   shuffler_perftest gen <buffer> <messages> <megabytes>
//     writes an outgoing buffer of board messages with tearlines and origins;
//   shuffler_perftest rewrite <buffer> <vm-dir> <mid-line>
//     rewrites it with that message's tearline and origin changed and prints
//     "seconds <s> peak_kb <kb>".

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/files.h"
#include "vmconf/shuffler/shuffle.h"

namespace {

// The file takes its place at path only through Commit, so a failed write leaves no half-finished
// buffer there. Example for the size: 10 megabytes in 1000 messages give 10485760 / 1000 - 200 =
// 10285 bytes of body.
int Generate(const std::string& path, long messages, long megabytes) {
  // About 200 bytes of every message are header.
  const long body_size = megabytes * 1024 * 1024 / messages - 200;
  std::unique_ptr<vm::AtomicWriter> writer;
  vm::Status status = vm::Files().CreateAtomic(path, &writer);
  vm::BufferedSink out(*writer);
  std::string text;
  for (long i = 0; status.ok() && i < messages; ++i) {
    text.clear();
    const std::string tail = "\r\n--- CrossPoint v3.11\r\n * Origin: Die Box Nummer " +
                             std::to_string(i % 97) + " (2:240/5789.12)\r\n";
    // A filler line has 51 characters plus the digits of i, so the reserve of 60 holds one more
    // line with up to nine digits, and text plus tail stay below body_size.
    while (text.size() + tail.size() + 60 < static_cast<std::size_t>(body_size)) {
      text += "Eine Zeile Text der Nachricht " + std::to_string(i) + ", wie sie so kommt.\r\n";
    }
    text += tail;
    // Built after the body, because LEN: must state its final size, tail included. A rewrite
    // chooses a message by the whole line, such as "MID: 5@2:240/5789.12".
    std::string header = "EMP: /FIDO/TEST." + std::to_string(i % 40) + "\r\n" +
                         "ABS: Hans Muster@2:240/5789.12\r\n" + "BET: Betreff " +
                         std::to_string(i) + "\r\n" + "EDA: 19961224120000W+1\r\n" +
                         "MID: " + std::to_string(i) + "@2:240/5789.12\r\n" +
                         "MAILER: CrossPoint v3.11\r\n" + "LEN: " +
                         std::to_string(text.size()) + "\r\n\r\n";
    status = out.Write(header);
    if (status.ok()) status = out.Write(text);
  }
  // The sink's buffered bytes must reach the writer before Commit puts the file in place.
  if (status.ok()) status = out.Flush();
  if (status.ok()) status = writer->Commit();
  if (!status.ok()) {
    std::fprintf(stderr, "%s\n", status.message().c_str());
    return 1;
  }
  return 0;
}

// The clock covers RewriteBuffer alone. The buffer is really changed and the MID: line listed in
// vm_dir, so a second run starts from the changed files.
int Rewrite(const std::string& path, const std::string& vm_dir, const std::string& mid) {
  const auto start = std::chrono::steady_clock::now();
  vmconf::shuffler::RewriteResult result;
  const vm::Status status = vmconf::shuffler::RewriteBuffer(
      {path, vm_dir, mid, "VMConf XMas 96", "Eine neue Box irgendwo im Netz"}, &result);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!status.ok()) {
    std::fprintf(stderr, "%s\n", status.message().c_str());
    return 1;
  }
  // ru_maxrss is the peak since the process started, in kilobytes on Linux.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("seconds %.4f peak_kb %ld messages %llu\n", seconds, usage.ru_maxrss,
              static_cast<unsigned long long>(result.messages));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "gen" && argc == 5) return Generate(argv[2], std::atol(argv[3]), std::atol(argv[4]));
  if (mode == "rewrite" && argc == 5) return Rewrite(argv[2], argv[3], argv[4]);
  std::fprintf(stderr,
               "shuffler_perftest gen <buffer> <messages> <megabytes>\n"
               "shuffler_perftest rewrite <buffer> <vm-dir> <mid-line>\n");
  // 2 stands for a wrong call, 1 for a failed run.
  return 2;
}
