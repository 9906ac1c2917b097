#include "kurbix/status_log.h"

#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/files.h"
#include "common/temp_dir.h"
#include "faults/support/faulty_file_system.h"

namespace kurbix {
namespace {

using Op = vm::FaultyFileSystem::Op;

// The status mail's entry as parallel runs and failures meet it: a new file
// appears whole or not at all, and nothing is ever removed.
TEST(StatusLog, ANewFileIsWholeOrNotThereAndNothingIsRemoved) {
  std::tm now{};
  now.tm_year = 94, now.tm_mon = 2, now.tm_mday = 5, now.tm_hour = 7, now.tm_min = 4, now.tm_sec = 9;
  const OriginalMessage none;
  const std::string entry = FormatEntry(now, "Mail umgeleitet an X", none);
  const std::string other = StatusMailHead() + "05.03.94 07:04:08  anderer Lauf\r\n";
  struct Row {
    const char* name;
    const char* before;  // nullptr: no file
    std::function<void(vm::FaultyFileSystem& fs, const vm::TempDir& dir)> arrange;
    bool written;
    std::string after;  // "-": no file
  };
  const Row rows[] = {
      {"new file", nullptr, [](vm::FaultyFileSystem&, const vm::TempDir&) {}, true, StatusMailHead() + entry},
      {"made by another run right before ours takes the name", nullptr,
       [&](vm::FaultyFileSystem& fs, const vm::TempDir& dir) {
         fs.BeforeOp(Op::kRename, [&](const std::string&) { dir.Write("KRBXSTAT.MSG", other); });
       },
       true, other + entry},
      {"new file, disk full", nullptr,
       [](vm::FaultyFileSystem& fs, const vm::TempDir&) { fs.FailAlways(Op::kWrite, ENOSPC); }, false, "-"},
      {"new file, rename fails", nullptr,
       [](vm::FaultyFileSystem& fs, const vm::TempDir&) { fs.FailAlways(Op::kRename, EIO); }, false, "-"},
      {"taken away by CrossPoint while this run waits for its lock", "Empfaenger: x\r\n\r\nalt\r\n",
       [&](vm::FaultyFileSystem& fs, const vm::TempDir& dir) {
         fs.BeforeOp(Op::kLock, [&, done = false](const std::string&) mutable {
           if (!done) ::unlink(dir.Path("KRBXSTAT.MSG").c_str());
           done = true;
         });
       },
       true, StatusMailHead() + entry},
      {"existing empty file gets the head", "", [](vm::FaultyFileSystem&, const vm::TempDir&) {}, true,
       StatusMailHead() + entry},
      {"existing file, disk full: kept, not removed", "",
       [](vm::FaultyFileSystem& fs, const vm::TempDir&) { fs.FailAlways(Op::kWrite, ENOSPC); }, false, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    vm::TempDir dir;
    if (r.before) dir.Write("KRBXSTAT.MSG", r.before);
    vm::FaultyFileSystem faulty;
    r.arrange(faulty, dir);
    vm::ScopedFileSystem scoped(faulty);
    EXPECT_EQ(WriteEntry(dir.Path("KRBXSTAT.MSG"), EntryKind::kStatusMail, now, "Mail umgeleitet an X", none),
              r.written);
    std::vector<std::string> names;
    ASSERT_TRUE(vm::RealFileSystem().List(dir.path(), &names).ok());
    if (r.after == "-") {
      EXPECT_TRUE(names.empty()) << "a file or temporary was left";
    } else {
      EXPECT_EQ(names, std::vector<std::string>{"KRBXSTAT.MSG"});
      EXPECT_EQ(dir.Read("KRBXSTAT.MSG"), r.after);
    }
  }
}

}  // namespace
}  // namespace kurbix
