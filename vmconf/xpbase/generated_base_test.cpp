// The demo and benchmark generators (tools/demo_base, tools/gen_base) must
// write bases that the readers take as sound: every record points at a
// stored message whose LEN: matches the record.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/files.h"
#include "common/temp_dir.h"
#include "vmconf/xpbase/message_base.h"

namespace vmconf::xp {
namespace {

bool RunTool(const std::string& command_line) {
  return std::system(command_line.c_str()) == 0;
}

// Scans every board over the whole period; checks each found message.
std::uint64_t CheckEveryMessage(const std::string& xp_dir) {
  const BoardList list = LoadBoardList(xp_dir);
  EXPECT_EQ(list.outcome, DbOutcome::kRead);
  EXPECT_TRUE(list.message.empty()) << list.message;
  BoardSet boards;
  for (const Board& board : list.boards) boards.insert(board.number.value);
  MessageBase base;
  EXPECT_EQ(base.Open(xp_dir), DbOutcome::kRead);
  EXPECT_TRUE(base.warning().empty());
  ScanObserver observer;
  std::uint64_t found = 0;
  while (auto next = base.Next(boards, 1, 99999999, observer)) {
    ++found;
    MessageLineReader* reader = base.Reader(next->record.storage);
    EXPECT_NE(reader, nullptr);
    if (reader == nullptr) break;
    reader->Start(next->record.position);
    EXPECT_EQ(reader->ReadLine().text.substr(0, 6), "EMP: /");
    std::int64_t len = -1;
    for (MessageLine line = reader->ReadLine(); line.text != "\r\n" && !line.end_of_file;
         line = reader->ReadLine()) {
      if (line.text.compare(0, 4, "LEN:") == 0) len = ParseLenValue(line.text.substr(4));
    }
    EXPECT_EQ(len, next->record.text_length);
    EXPECT_EQ(reader->ReadText(len).outcome, TextOutcome::kRead);
  }
  EXPECT_EQ(base.SkipSummary(), "");
  return found;
}

TEST(GeneratedBase, DemoBaseReadsBackWhole) {
  const std::string tool = std::string(VM_BIN_DIR) + "/demo_base";
  if (!vm::RealFileSystem().Exists(tool)) GTEST_SKIP() << "demo_base not built";
  vm::TempDir dir;
  ASSERT_TRUE(RunTool(tool + " " + dir.path() + " 20.12.2026 >/dev/null"));
  const std::string xp_dir = dir.Path("xp");
  const BoardList list = LoadBoardList(xp_dir);
  EXPECT_GE(list.boards.size(), 30u);
  const std::uint64_t found = CheckEveryMessage(xp_dir);
  EXPECT_GT(found, 2000u);
  for (int nn = kFirstStorage; nn <= kLastStorage; ++nn) {
    EXPECT_TRUE(dir.Exists("xp/" + StorageFileName(nn))) << nn;
  }
  // The same date gives the same bytes.
  vm::TempDir again;
  ASSERT_TRUE(RunTool(tool + " " + again.path() + " 20.12.2026 >/dev/null"));
  EXPECT_EQ(again.Read("xp/MSGS.DB1"), dir.Read("xp/MSGS.DB1"));
  EXPECT_EQ(again.Read("xp/MPUFFER.13"), dir.Read("xp/MPUFFER.13"));
}

TEST(GeneratedBase, DemoThreadFileNamesMessagesOfTheBase) {
  // The demo's filter file has a rule on "THREAD@01": the thread file beside
  // it must exist, in its size, with slot 1 naming messages that are there.
  const std::string tool = std::string(VM_BIN_DIR) + "/demo_base";
  if (!vm::RealFileSystem().Exists(tool)) GTEST_SKIP() << "demo_base not built";
  vm::TempDir dir;
  ASSERT_TRUE(RunTool(tool + " " + dir.path() + " 20.12.2026 >/dev/null"));
  const std::string threads = dir.Read("vm/THREAD.VM");
  ASSERT_EQ(threads.size(), 400000u);
  std::string stored;
  for (int nn = kFirstStorage; nn <= kLastStorage; ++nn) stored += dir.Read("xp/" + StorageFileName(nn));
  int entries = 0;
  for (size_t at = 0; at < 8000 && threads[at] == '\xFE'; at += 80, ++entries) {
    std::string id = threads.substr(at + 1, 79);
    id.erase(id.find_last_not_of(' ') + 1);
    EXPECT_NE(stored.find("MID: " + id + "\r\n"), std::string::npos) << id;
  }
  EXPECT_GE(entries, 2) << "a thread: a message and its replies";
  EXPECT_EQ(threads.find_first_not_of(' ', size_t(entries) * 80), std::string::npos)
      << "the rest of slot 1 and slots 2 to 50 are free";

  // A thread file that is there already is the user's: it stays.
  const std::string own(400000, 'x');
  dir.Write("vm/THREAD.VM", own);
  ASSERT_TRUE(RunTool(tool + " " + dir.path() + " 20.12.2026 >/dev/null"));
  EXPECT_EQ(dir.Read("vm/THREAD.VM"), own);
}

TEST(GeneratedBase, SyntheticBaseReadsBackWhole) {
  const std::string tool = std::string(VM_BIN_DIR) + "/gen_base";
  if (!vm::RealFileSystem().Exists(tool)) GTEST_SKIP() << "gen_base not built";
  vm::TempDir dir;
  ASSERT_TRUE(RunTool(tool + " " + dir.path() + " 3000 200 12 >/dev/null"));
  const std::uint64_t found = CheckEveryMessage(dir.path());
  EXPECT_GT(found, 2900u);  // about 1 in 100 has a status other than 0
  EXPECT_LE(found, 3000u);
}

}  // namespace
}  // namespace vmconf::xp
