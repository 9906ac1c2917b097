#include "vmconf/rules/thread_file.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

#include <gtest/gtest.h>

#include "common/files.h"
#include "common/temp_dir.h"
#include "faults/support/faulty_file_system.h"
#include "vmconf/core/other_writer.h"

namespace vmconf::rules {
namespace {

// Builds the expected 80 bytes by hand and not through NewThreadSlot, so that the layout is
// checked against a second source. resize pads a short id; the mark and an id of 79 characters
// fill the entry exactly.
std::string Entry(const std::string& id) {
  std::string e(1, '\xFE');
  e += id;
  e.resize(kEntryBytes, ' ');
  return e;
}

TEST(ThreadSlot, NewThreadIsOneEntryThenBlanks) {
  const std::string id(30, 'm');
  std::string slot = NewThreadSlot(id);
  ASSERT_EQ(slot.size(), kSlotBytes);
  // 7920 is the slot's 8000 bytes less the one entry of 80.
  EXPECT_EQ(slot, Entry(id) + std::string(7920, ' '));
  // Of the 100 characters 79 fit behind the mark; the last 21 are cut.
  EXPECT_EQ(NewThreadSlot(std::string(100, 'x')).substr(0, 80), Entry(std::string(79, 'x')));
  EXPECT_EQ(ThreadReference(7), "\"THREAD@07\"");
  EXPECT_EQ(ThreadReference(50), "\"THREAD@50\"");
}

// In the first case the used part is 8 bytes (the mark and seven characters); it is padded to 80,
// so the new entry starts at byte 80. In the second it is 80 bytes already, a whole block of
// blanks goes in, and the new entry starts at byte 160.
TEST(ThreadSlot, AddingAlignsOnEightyBytes) {
  struct Case {
    std::string first_id;
    std::string want_prefix;
  };
  const Case cases[] = {
      {"kurz@id", Entry("kurz@id") + Entry("neu@id")},
      // An id of 79 characters ends on a boundary: a blank block follows.
      {std::string(79, 'a'), Entry(std::string(79, 'a')) + std::string(80, ' ') + Entry("neu@id")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first_id);
    std::string slot = NewThreadSlot(c.first_id);
    ASSERT_EQ(AddToSlot(slot, "neu@id"), AddResult::kAdded);
    ASSERT_EQ(slot.size(), kSlotBytes);
    EXPECT_EQ(slot.substr(0, c.want_prefix.size()), c.want_prefix);
    EXPECT_FALSE(SlotOccupied(slot.substr(c.want_prefix.size())));
  }
}

TEST(ThreadSlot, TheHundredAndFirstEntryDropsTheFirst) {
  std::string slot = NewThreadSlot("id0");
  // id0 to id99 fill the slot, entry i standing at i * 80 and the last at 7920. Adding id100 makes
  // 8080 bytes, of which the first 80 are dropped: id1 moves to byte 0 and id100 takes 7920.
  for (int i = 1; i < 100; ++i) ASSERT_EQ(AddToSlot(slot, "id" + std::to_string(i)), AddResult::kAdded);
  ASSERT_EQ(slot.substr(99 * 80, 80), Entry("id99"));
  ASSERT_EQ(AddToSlot(slot, "id100"), AddResult::kAdded);
  EXPECT_EQ(slot.size(), kSlotBytes);
  EXPECT_EQ(slot.substr(0, 80), Entry("id1"));
  EXPECT_EQ(slot.substr(99 * 80), Entry("id100"));
}

TEST(ThreadSlot, RefusesFreeSlotsAndKnownIds) {
  std::string free_slot(kSlotBytes, ' ');
  EXPECT_EQ(AddToSlot(free_slot, "x"), AddResult::kFree);
  std::string slot = NewThreadSlot("a@b");
  const std::string before = slot;
  EXPECT_EQ(AddToSlot(slot, "a@b"), AddResult::kAlreadyThere);
  EXPECT_EQ(AddToSlot(slot, ""), AddResult::kAlreadyThere);  // an empty id is in every slot
  EXPECT_EQ(AddToSlot(slot, "A@B"), AddResult::kAdded);       // compared with case
  EXPECT_EQ(AddToSlot(slot, "A@B"), AddResult::kAlreadyThere);
  EXPECT_EQ(slot.substr(0, 80), before.substr(0, 80));
}

TEST(ThreadFile, CreatedFileIsFourHundredThousandBlanks) {
  vm::TempDir dir;
  ThreadFile file;
  ASSERT_TRUE(file.Create(dir.Path("THREAD.VM")).ok());
  ASSERT_TRUE(file.WriteSlot(7, NewThreadSlot(std::string(30, 'q'))).ok());
  std::string slot;
  ASSERT_TRUE(file.ReadSlot(7, &slot).ok());
  EXPECT_EQ(slot, NewThreadSlot(std::string(30, 'q')));
  file.Close();
  std::string bytes = dir.Read("THREAD.VM");
  ASSERT_EQ(bytes.size(), 400000u);
  // Slot 7 begins at (7 - 1) * 8000 = 48000. With that stretch blanked out again the file must be
  // all blanks, which shows that the write touched no other slot.
  EXPECT_EQ(bytes.substr(48000, 8000), NewThreadSlot(std::string(30, 'q')));
  bytes.replace(48000, 8000, std::string(8000, ' '));
  EXPECT_EQ(bytes, std::string(400000, ' '));
}

TEST(ThreadFile, WrongSizeIsRefusedAndLeftAsItIs) {
  vm::TempDir dir;
  // Nothing at all, a single slot, and one byte to either side of the right size.
  for (size_t size : {0ul, 8000ul, 399999ul, 400001ul}) {
    SCOPED_TRACE(size);
    const std::string bytes(size, 'x');
    dir.Write("THREAD.VM", bytes);
    ThreadFile file;
    vm::Status s = file.Open(dir.Path("THREAD.VM"));
    EXPECT_FALSE(s.ok());
    EXPECT_NE(s.message().find(std::to_string(size) + " Bytes"), std::string::npos);
    EXPECT_FALSE(file.is_open());
    EXPECT_EQ(dir.Read("THREAD.VM"), bytes);
  }
}

TEST(ThreadFile, FullDiskLeavesNoHalfFile) {
  vm::TempDir dir;
  vm::FaultyFileSystem faulty;
  vm::ScopedFileSystem scope(faulty);
  // The new file needs 400,000 bytes, so the disk is full after a quarter of them.
  faulty.FailAfterBytes(100000);
  ThreadFile file;
  EXPECT_FALSE(file.Create(dir.Path("THREAD.VM")).ok());
  EXPECT_FALSE(dir.Exists("THREAD.VM"));
  std::vector<std::string> left;
  // Looking for THREAD.VM alone would miss a hidden leftover, so the whole directory is listed,
  // through the real file system. left.front() is evaluated only when the check fails, thus never
  // on an empty list.
  ASSERT_TRUE(vm::RealFileSystem().List(dir.path(), &left).ok());
  EXPECT_TRUE(left.empty()) << left.front();
}

TEST(ThreadFile, CreationFollowsNoLinkPlantedUnderTheName) {
  vm::TempDir dir;
  dir.MakeDirectory("fremd");
  // The link's target does not exist, so a creation that followed the link would make it inside
  // fremd.
  ASSERT_EQ(::symlink(dir.Path("fremd/opfer").c_str(), dir.Path("THREAD.VM").c_str()), 0);
  ThreadFile file;
  const vm::Status s = file.Create(dir.Path("THREAD.VM"));
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(s.message(), DanglingLinkMessage(dir.Path("THREAD.VM")));
  EXPECT_FALSE(dir.Exists("fremd/opfer"));
  std::vector<std::string> left;
  ASSERT_TRUE(vm::RealFileSystem().List(dir.path(), &left).ok());
  EXPECT_EQ(left, (std::vector<std::string>{"THREAD.VM", "fremd"})) << "no hidden file left";
}

TEST(ThreadFile, FailedSlotWriteIsReported) {
  vm::TempDir dir;
  dir.Write("THREAD.VM", std::string(400000, ' '));
  vm::FaultyFileSystem faulty;
  vm::ScopedFileSystem scope(faulty);
  ThreadFile file;
  ASSERT_TRUE(file.Open(dir.Path("THREAD.VM")).ok());
  // Set only after Open has succeeded, so that the failure comes from the slot write.
  faulty.FailAlways(vm::FaultyFileSystem::Op::kWrite, ENOSPC);
  EXPECT_FALSE(file.WriteSlot(1, NewThreadSlot("x")).ok());
  file.Close();
  EXPECT_EQ(dir.Read("THREAD.VM"), std::string(400000, ' '));
}

// Another program writes THREAD.VM between the dialog's read of a slot and
// its write: nothing is written over it; reading the slot again shows the
// file as it is now, and the repeated write then goes in beside the other's.
TEST(ThreadFile, ASlotIsWrittenOnlyIntoTheFileThatWasRead) {
  using vmconf::testing::OtherWrite;
  std::string other(400000, ' ');
  other.replace(2 * 8000, 8000, NewThreadSlot("<vom-filter>"));  // slot 3
  // Both ways must be noticed: new bytes in the same file, and a new file under the old name.
  for (const OtherWrite how : {OtherWrite::kInPlace, OtherWrite::kReplaced}) {
    SCOPED_TRACE(vmconf::testing::OtherWriteName(how));
    vm::TempDir dir;
    dir.Write("THREAD.VM", std::string(400000, ' '));
    const std::string path = dir.Path("THREAD.VM");
    ThreadFile file;
    ASSERT_TRUE(file.Open(path).ok());
    std::string slot;
    ASSERT_TRUE(file.ReadSlot(3, &slot).ok());
    ASSERT_FALSE(SlotOccupied(slot));
    vmconf::testing::WriteAsAnotherProgram(path, how, other);
    const vm::Status refused = file.WriteSlot(3, NewThreadSlot("<neu>"));
    EXPECT_TRUE(refused.conflict());
    EXPECT_EQ(refused.message(), vm::ChangedMessage(path));
    EXPECT_EQ(dir.Read("THREAD.VM"), other);

    ASSERT_TRUE(file.ReadSlot(3, &slot).ok());
    EXPECT_EQ(slot, NewThreadSlot("<vom-filter>"));
    // The slot now holds the other program's entry, so this one goes behind it and does not take
    // its place.
    ASSERT_EQ(AddToSlot(slot, "<neu>"), AddResult::kAdded);
    ASSERT_TRUE(file.WriteSlot(3, slot).ok());
    // A second write right behind the first needs no read in between.
    ASSERT_TRUE(file.WriteSlot(4, NewThreadSlot("<vier>")).ok());
    file.Close();
    // The expected file is the other program's, with slot 3 put in at 16000 and slot 4 at 24000.
    // Stale bytes written anywhere else would show up in the comparison.
    std::string want = other;
    want.replace(2 * 8000, 8000, slot);
    want.replace(3 * 8000, 8000, NewThreadSlot("<vier>"));
    EXPECT_EQ(dir.Read("THREAD.VM"), want);
  }
}

TEST(ThreadFile, ARemovedFileIsNotMadeAgainBehindTheDialog) {
  vm::TempDir dir;
  dir.Write("THREAD.VM", std::string(400000, ' '));
  ThreadFile file;
  ASSERT_TRUE(file.Open(dir.Path("THREAD.VM")).ok());
  // On POSIX an open file outlives its name, so a write through an old handle could seem to
  // succeed. Both calls must fail here, and neither may bring the name back.
  vmconf::testing::WriteAsAnotherProgram(dir.Path("THREAD.VM"), vmconf::testing::OtherWrite::kRemoved);
  EXPECT_FALSE(file.WriteSlot(1, NewThreadSlot("x")).ok());
  std::string slot;
  EXPECT_FALSE(file.ReadSlot(1, &slot).ok());
  file.Close();
  EXPECT_FALSE(dir.Exists("THREAD.VM"));
}

TEST(ThreadFile, ASlotWriteWhileAnotherProgramHoldsTheLockWritesNothing) {
  vm::TempDir dir;
  dir.Write("THREAD.VM", std::string(400000, ' '));
  vm::FaultyFileSystem faulty;
  vm::ScopedFileSystem scope(faulty);
  ThreadFile file;
  ASSERT_TRUE(file.Open(dir.Path("THREAD.VM")).ok());
  faulty.FailNth(vm::FaultyFileSystem::Op::kLock, 1, EAGAIN);  // held by another
  const vm::Status refused = file.WriteSlot(1, NewThreadSlot("x"));
  EXPECT_TRUE(refused.conflict());
  EXPECT_EQ(dir.Read("THREAD.VM"), std::string(400000, ' '));
  // The refused write left the file alone, so the noted stamp still fits and no ReadSlot is needed
  // before the retry.
  EXPECT_TRUE(file.WriteSlot(1, NewThreadSlot("x")).ok()) << "released: the same write goes in";
  file.Close();
  EXPECT_EQ(dir.Read("THREAD.VM").substr(0, 8000), NewThreadSlot("x"));
}

TEST(ThreadFile, CreationKeepsAFileAnotherProgramMadeMeanwhile) {
  vm::TempDir dir;
  vm::FaultyFileSystem faulty;
  vm::ScopedFileSystem scope(faulty);
  std::string other(400000, ' ');
  other.replace(0, 8000, NewThreadSlot("<vom-filter>"));
  // The other file appears at the last moment, just before the finished hidden file claims the
  // name. The Exists test keeps the hook from writing over a file that is already there.
  faulty.BeforeOp(vm::FaultyFileSystem::Op::kRename, [&](const std::string&) {
    if (!dir.Exists("THREAD.VM")) dir.Write("THREAD.VM", other);
  });
  ThreadFile file;
  const vm::Status s = file.Create(dir.Path("THREAD.VM"));
  EXPECT_TRUE(s.conflict()) << s.message();
  EXPECT_FALSE(file.is_open());
  EXPECT_EQ(dir.Read("THREAD.VM"), other);
}

}  // namespace
}  // namespace vmconf::rules
