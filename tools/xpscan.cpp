// xpscan <xp-dir>
//
// Reads a whole CrossPoint message base the way the statistics do: every
// listed board, every message record, each found message's header lines and
// its text. Prints what it found, the seconds it took and the peak memory
// ("xpscan: <found> messages <seconds> s <peak KB> KB"), for the message base
// benchmark (tools/bench_xpbase.sh).

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "common/cp437.h"
#include "vmconf/xpbase/message_base.h"

int main(int argc, char** argv) {
  namespace xp = vmconf::xp;
  if (argc != 2) {
    std::fprintf(stderr, "Aufruf: xpscan <XP-Verzeichnis>\n");
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  const xp::BoardList list = xp::LoadBoardList(argv[1]);
  if (list.outcome != xp::DbOutcome::kRead) {
    vm::PrintConsole((list.message.empty() ? std::string("BRETTER.DB1 fehlt") : list.message) + "\n", stderr);
    return 2;
  }
  xp::BoardSet boards;
  for (const xp::Board& board : list.boards) boards.insert(board.number.value);
  xp::MessageBase base;
  if (base.Open(argv[1]) != xp::DbOutcome::kRead) {
    vm::PrintConsole((base.message().empty() ? std::string("MSGS.DB1 fehlt") : base.message()) + "\n", stderr);
    return 2;
  }
  xp::ScanObserver observer;
  std::uint64_t found = 0, header_bytes = 0, text_bytes = 0;
  xp::MessageLine line;
  while (auto next = base.Next(boards, 1, 99999999, observer)) {
    xp::MessageLineReader* reader = base.Reader(next->record.storage);
    reader->Start(next->record.position);
    std::int64_t len = 0;
    for (reader->ReadLine(line); line.text != "\r\n" && !line.end_of_file; reader->ReadLine(line)) {
      header_bytes += line.text.size();
      if (line.text.compare(0, 4, "LEN:") == 0) len = xp::ParseLenValue(line.text.substr(4));
    }
    text_bytes += reader->ReadText(len).text.size();
    ++found;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("xpscan: %llu messages %.3f s %ld KB (%llu header bytes, %llu text bytes, %llu records)\n",
              static_cast<unsigned long long>(found), seconds, usage.ru_maxrss,
              static_cast<unsigned long long>(header_bytes), static_cast<unsigned long long>(text_bytes),
              static_cast<unsigned long long>(base.records_read()));
  return 0;
}
