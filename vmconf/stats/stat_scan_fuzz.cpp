// Fuzz target: a statistics run's scan and report over a fuzzed MSGS.DB1
// and storage file MPUFFER.10, in both modes.
//
// Input: MSGS.DB1 and MPUFFER.10, separated by vm::fuzz::kPartSeparator.
// Checked: the scan ends (done or a message), counts no more messages than
// records, gives the same result on worker threads in small chunks as on
// one thread and as the plain scan one record after the other, and the
// report is built from what it counted.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/fuzz_input.h"
#include "common/temp_dir.h"
#include "vmconf/stats/report.h"
#include "vmconf/stats/scan.h"

namespace st = vmconf::stats;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> parts = vm::fuzz::SplitInput(data, size, 2);
  vm::TempDir dir;
  if (!parts[0].empty()) vm::fuzz::WriteInputFile(dir, "MSGS.DB1", parts[0]);
  if (!parts[1].empty()) vm::fuzz::WriteInputFile(dir, "MPUFFER.10", parts[1]);
  static const st::ReportTexts texts = st::LoadReportTexts();
  for (st::StatMode mode : {st::StatMode::kUser, st::StatMode::kSubject}) {
    st::ScanRequest request;
    request.mode = mode;
    request.first_day = INT32_MIN;
    request.last_day = INT32_MAX;
    request.boards = {0, 1, 2, 3, 257};
    vmconf::xp::ScanObserver observer;
    st::ScanResult result = st::ScanMessages(dir.path() + "/", request, observer);
    if (result.outcome == st::ScanOutcome::kDamaged && result.message.empty()) {
      vm::fuzz::Fail("damaged without a message");
    }
    if (result.counted > result.records_read) vm::fuzz::Fail("more messages than records");
    st::ScanRequest threaded = request;
    threaded.threads = 3;
    threaded.chunk_records = 3;
    const st::ScanResult other = st::ScanMessages(dir.path() + "/", threaded, observer);
    const st::ScanResult plain = st::ScanOneByOne(dir.path() + "/", request, observer);
    auto same = [&result](const st::ScanResult& o) {
      return o.outcome == result.outcome && o.message == result.message &&
             o.counted == result.counted && o.records_read == result.records_read &&
             o.weekdays == result.weekdays && o.hours == result.hours &&
             o.tally.FileBytes() == result.tally.FileBytes();
    };
    if (!same(other)) vm::fuzz::Fail("worker threads count otherwise than one thread");
    if (!same(plain)) vm::fuzz::Fail("the scan in chunks counts otherwise than the plain one");
    if (result.outcome != st::ScanOutcome::kDone) continue;
    st::ReportInput input;
    input.mode = mode;
    input.counted = result.counted;
    input.records = result.tally.records();
    input.weekdays = result.weekdays;
    input.hours = result.hours;
    input.boards = {"/TEST"};
    input.first_date = "01.01.00";
    input.last_date = "31.12.99";
    input.capacity = 50;
    st::BarPen pen;
    (void)st::BuildReport(input, texts, st::ReportHooks{}, pen);
  }
  return 0;
}
