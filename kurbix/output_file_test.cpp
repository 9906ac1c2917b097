#include "kurbix/output_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/files.h"
#include "common/temp_dir.h"
#include "faults/support/faulty_file_system.h"

namespace kurbix {
namespace {

struct NamesCase {
  const char* name;
  // A trailing slash makes a directory, a leading @ a link, and anything else an empty file.
  std::vector<std::string> present;
  std::vector<std::string> expected;  // the first three free names
};

TEST(KurbixOutputNames, FreeNamesFromOneListing) {
  const NamesCase cases[] = {
      {"empty directory", {}, {"KRBX0000.MSG", "KRBX0001.MSG", "KRBX0002.MSG"}},
      {"names in any letter case are taken",
       {"krbx0000.msg", "KrBx0001.MsG", "KRBX0003.MSG"},
       {"KRBX0002.MSG", "KRBX0004.MSG", "KRBX0005.MSG"}},
      {"other extensions and names that only look alike are not",
       {"KRBX0000.TXT", "KRBX00000.MSG", "KRBX000.MSG", "KRBX0x00.MSG", "XKRBX0000.MSG",
        "KRBX0000.MSGX"},
       {"KRBX0000.MSG", "KRBX0001.MSG", "KRBX0002.MSG"}},
      {"a directory or link of the name is taken too", {"krbx0000.msg/", "@krbx0001.msg"},
       {"KRBX0002.MSG", "KRBX0003.MSG", "KRBX0004.MSG"}},
  };
  for (const NamesCase& c : cases) {
    vm::TempDir dir;
    for (const std::string& present : c.present) {
      if (present.ends_with('/')) {
        dir.MakeDirectory(present);
      } else if (present.starts_with('@')) {
        // The link's target does not exist; its name in the listing is what makes the number
        // taken.
        ASSERT_EQ(symlink("/gibt/es/nicht", dir.Path(present.substr(1)).c_str()), 0);
      } else {
        dir.Write(present, "");
      }
    }
    OutputNames names;
    names.Read(dir.path() + "/", ".MSG");
    std::vector<std::string> got(3);
    for (std::string& name : got) ASSERT_TRUE(names.Next(&name)) << c.name;
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

TEST(KurbixOutputNames, NoFifthDigitAndAMissingDirectoryStartsAtZero) {
  vm::TempDir dir;
  // Takes 0000 to 9998, which leaves 9999 as the one free number.
  for (int i = 0; i < 9999; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "krbx%04d.zer", i);
    dir.Write(name, "");
  }
  OutputNames names;
  names.Read(dir.path(), ".ZER");
  std::string name;
  ASSERT_TRUE(names.Next(&name));
  EXPECT_EQ(name, "KRBX9999.ZER");
  EXPECT_FALSE(names.Next(&name));

  // The same object is used up by now. Read() resets the numbers before it lists, so a directory
  // that cannot be listed starts at 0000 again.
  names.Read(dir.Path("fehlt/"), ".ZER");
  ASSERT_TRUE(names.Next(&name));
  EXPECT_EQ(name, "KRBX0000.ZER");
}

// A file system whose directories cannot be flushed (an I/O error of the
// disk under them).
class DirectoriesCannotBeFlushed : public vm::FaultyFileSystem {
 public:
  // For a new file Finish() flushes the directory after the rename and drops this error; for an
  // appended file the run has made, it would count.
  vm::Status SyncDirectory(std::string_view path) override {
    return vm::Status::Error(vm::FileError("geschrieben", path, EIO), EIO);
  }
};

TEST(KurbixOutputFile, ANewOutputUnderItsNameIsWrittenAlsoWhenItsDirectoryCannotBeFlushed) {
  // The message is complete under its name, where CrossPoint takes it: the
  // run must not report it as not written.
  vm::TempDir dir;
  // Declared before scope, so that it is destroyed after it.
  DirectoriesCannotBeFlushed fs;
  vm::ScopedFileSystem scope(fs);
  OutputFile output;
  ASSERT_TRUE(output.Open(dir.Path("KRBX0000.MSG"), OutputFile::Mode::kNew).ok());
  ASSERT_TRUE(output.Write("Empfaenger: Otto\r\n").ok());
  const vm::Status finished = output.Finish();
  EXPECT_TRUE(finished.ok()) << finished.message();
  EXPECT_FALSE(output.failed());
  EXPECT_EQ(dir.Read("KRBX0000.MSG"), "Empfaenger: Otto\r\n");
  std::vector<std::string> names;
  ASSERT_TRUE(vm::RealFileSystem().List(dir.path(), &names).ok());
  // The hidden name the file grew under must be gone as well.
  EXPECT_EQ(names, std::vector<std::string>{"KRBX0000.MSG"});
}

// The output tells where its first byte lands, so that its writes can keep
// to the file's block boundaries: behind what an appended file holds.
TEST(KurbixOutputFile, StartsWhereTheFileEnds) {
  vm::TempDir dir;
  dir.Write("KRBX0000.ZER", std::string(1000, 'x'));
  struct Case {
    const char* name;
    OutputFile::Mode mode;
    std::uint64_t start;
  } cases[] = {{"KRBX0000.ZER", OutputFile::Mode::kAppendExisting, 1000},
               {"KRBX0001.ZER", OutputFile::Mode::kAppendExisting, 0},
               {"KRBX0002.MSG", OutputFile::Mode::kNew, 0}};
  for (const Case& c : cases) {
    OutputFile output;
    ASSERT_TRUE(output.Open(dir.Path(c.name), c.mode).ok()) << c.name;
    EXPECT_EQ(output.start(), c.start) << c.name;
    ASSERT_TRUE(output.Write("abc").ok());
    ASSERT_TRUE(output.Finish().ok());
    EXPECT_EQ(dir.Read(c.name).size(), c.start + 3) << c.name;
  }
}

// An output of many megabytes, new or appended behind what a file holds,
// is handed to the disk in steps while it is written: what is under the
// name afterwards is exactly the old bytes and all of the new ones.
TEST(KurbixOutputFile, ManyMegabytesAreWrittenWhole) {
  vm::TempDir dir;
  const std::string old_bytes(1000, 'x');
  dir.Write("KRBX0000.ZER", old_bytes);
  std::string piece(1024 * 1024 + 3, '\0');
  for (size_t i = 0; i < piece.size(); ++i) piece[i] = static_cast<char>(i * 13 + i / 251);
  const struct Case {
    const char* name;
    OutputFile::Mode mode;
    std::string before;
  } cases[] = {{"KRBX0000.ZER", OutputFile::Mode::kAppendExisting, old_bytes},
               {"KRBX0001.MSG", OutputFile::Mode::kNew, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OutputFile output;
    ASSERT_TRUE(output.Open(dir.Path(c.name), c.mode).ok());
    std::string expected = c.before;
    for (int i = 0; i < 20; ++i) {
      ASSERT_TRUE(output.Write(piece).ok());
      expected += piece;
    }
    ASSERT_TRUE(output.Finish().ok());
    EXPECT_TRUE(dir.Read(c.name) == expected);
  }
}

}  // namespace
}  // namespace kurbix
