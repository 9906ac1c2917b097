/*
 * Checks that a TempDir leaves nothing behind once its scope ends, and that two living ones do not
 * share a path.
 */
#include "common/temp_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace vm {
namespace {

TEST(TempDir, RemovesEverythingEvenReadOnlyDirectories) {
  std::string path;
  {
    TempDir dir;
    path = dir.path();
    dir.Write("a/b/c.txt", "x");
    dir.MakeDirectory("locked");
    dir.Write("locked/inner", "y");
    // Without write permission on the directory, an ordinary user cannot delete locked/inner, so
    // the destructor has to restore it first.
    ASSERT_EQ(::chmod(dir.Path("locked").c_str(), 0500), 0);
    EXPECT_EQ(dir.Read("a/b/c.txt"), "x");
    EXPECT_TRUE(dir.Exists("locked/inner"));
    EXPECT_FALSE(dir.Exists("nothing"));
  }
  struct stat st;
  EXPECT_NE(::stat(path.c_str(), &st), 0);
}

TEST(TempDir, EachOneIsFresh) {
  TempDir a, b;
  EXPECT_NE(a.path(), b.path());
}

}  // namespace
}  // namespace vm
