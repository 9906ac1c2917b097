// The write discipline of the file layer: a file changed since it was read
// is not replaced, our own programs exclude each other by locks, appends
// land at the real end, new names never overwrite, links and owners stay.
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <vector>

#include <gtest/gtest.h>

#include "common/cp437.h"
#include "common/files.h"
#include "common/temp_dir.h"
#include "faults/support/faulty_file_system.h"

namespace vm {
namespace {

// Exercises the write rules of the file layer on real files in a temporary directory. Every test
// gets a fresh fixture that puts a fault-injecting wrapper in place of Files(), so calls made
// through Files() can trigger hooks and injected failures, while calls on RealFileSystem() bypass
// it and play the other program. Many tests ask for a name in another letter case than the one on
// disk, which puts the resolving of names under test as well.
class DisciplineTest : public ::testing::Test {
 protected:
  // The order of these members matters: scope_ refers to faulty_, so the wrapper must be built
  // first and destroyed last.
  FaultyFileSystem faulty_;
  ScopedFileSystem scope_{faulty_};
  TempDir dir_;
  std::string P(std::string_view name) const { return dir_.Path(name); }
  // Lists past the wrapper. List leaves out only "." and "..", so a leftover temporary with its
  // leading dot would show up here.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    EXPECT_TRUE(RealFileSystem().List(dir_.path(), &names).ok());
    return names;
  }
  // A missing file also gives an ok status, with a default stamp, so this serves for names that do
  // not exist yet.
  FileStamp StampOf(std::string_view name) {
    FileStamp stamp;
    EXPECT_TRUE(Files().Stamp(P(name), &stamp).ok());
    return stamp;
  }
};

TEST_F(DisciplineTest, AFileChangedSinceItWasReadIsNotReplaced) {
  // Another writer (one that takes no lock) changes the file right before
  // the commit's check, in each way a stamp can differ.
  struct Row {
    const char* name;
    void (*change)(const TempDir& dir);
  } rows[] = {
      {"appended", [](const TempDir& d) { d.Write("opt.vmc", "old+appended"); }},
      {"same size, new time",
       [](const TempDir& d) {
         // "OLD" is as long as "old", so the size cannot give the change away. The time is set by
         // hand to 12345 s and 678 ns, because two quick writes might otherwise carry the same
         // one; UTIME_OMIT leaves the access time alone.
         d.Write("opt.vmc", "OLD");
         struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 678}};
         ::utimensat(AT_FDCWD, d.Path("opt.vmc").c_str(), times, 0);
       }},
      {"replaced by another file",
       [](const TempDir& d) {
         // Same text and same size as the original, but the rename puts another inode under the
         // name.
         d.Write("other", "old");
         ::rename(d.Path("other").c_str(), d.Path("opt.vmc").c_str());
       }},
      {"removed", [](const TempDir& d) { ::unlink(d.Path("opt.vmc").c_str()); }},
  };
  for (const Row& r : rows) {
    dir_.Write("opt.vmc", "old");
    const FileStamp read = StampOf("OPT.VMC");
    std::string after;
    // Drops the hook of the previous row, which refers to locals of an iteration that has ended.
    faulty_.Reset();
    // AtomicWriter::Commit counts as kRename, so the change comes after the new content was
    // written to the temporary and before the commit compares stamps.
    faulty_.BeforeOp(FaultyFileSystem::Op::kRename, [&](const std::string&) {
      r.change(dir_);
      // Records what the other program left, since that, and not "old", is what must survive the
      // refused commit.
      after = dir_.Read("opt.vmc");
    });
    Status s = Files().ReplaceAll(P("OPT.VMC"), "mine", &read);
    EXPECT_TRUE(s.conflict()) << r.name << ": " << s.message();
    EXPECT_NE(Cp437ToUtf8(s.message()).find("wurde inzwischen von einem anderen Programm geändert"),
              std::string::npos)
        << r.name;
    // The search is case-sensitive: the message must give the resolved spelling on disk, not the
    // OPT.VMC that was asked for.
    EXPECT_NE(s.message().find("opt.vmc"), std::string::npos) << r.name;
    EXPECT_EQ(dir_.Read("opt.vmc"), after) << r.name;
    // For the removed row the directory is empty and the loop has nothing to check, which is
    // right: the refused commit must not bring the file back either.
    for (const std::string& n : Names()) EXPECT_EQ(n, "opt.vmc") << r.name << ": temporary left";
  }
}

// The rename gap: a writer without locks (CrossPoint) holds the old file
// open and appends to it between the check and the rename, and after the
// rename while it still holds the old file. Every byte it appended is in
// the new file, behind what the replace wrote.
TEST_F(DisciplineTest, BytesAppendedInTheRenameGapAreCarriedIntoTheNewFile) {
  using Stage = AtomicWriter::Stage;
  struct Row {
    const char* name;
    // What the writer appends at the check, and at each look after the rename.
    std::string at_check;
    std::vector<std::string> at_looks;
  };
  const Row rows[] = {
      {"between the check and the rename", "EMP: /A\r\nLEN: 1\r\n\r\na", {}},
      {"after the rename, old file still open", "", {"EMP: /B\r\nLEN: 1\r\n\r\nb"}},
      {"both, and again at the second look", "ab", {"cd", "ef"}},
      {"a large append", std::string(200 * 1024, 'x'), {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    dir_.Write("BOX.PP", "alte Nachricht");
    const FileStamp read = StampOf("BOX.PP");
    const int writer = ::open(P("BOX.PP").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(writer, 0);
    std::size_t look = 0;
    faulty_.Reset();
    faulty_.DuringCommit([&](Stage stage, const std::string&) {
      const std::string* bytes = nullptr;
      if (stage == Stage::kChecked) bytes = &r.at_check;
      if (stage == Stage::kRenamed && look < r.at_looks.size()) bytes = &r.at_looks[look++];
      if (bytes) {
        EXPECT_EQ(::write(writer, bytes->data(), bytes->size()), static_cast<ssize_t>(bytes->size()));
      }
    });
    FileStamp written;
    const Status s = Files().ReplaceAll(P("BOX.PP"), "neue Fassung", &read, &written);
    ::close(writer);
    ASSERT_TRUE(s.ok()) << s.message();
    std::string appended = r.at_check;
    for (const std::string& piece : r.at_looks) appended += piece;
    EXPECT_EQ(dir_.Read("BOX.PP"), "neue Fassung" + appended);
    EXPECT_EQ(look, r.at_looks.size()) << "the old file was not looked at until it stopped growing";
    // The writer's stamp is the file it wrote: carried bytes are a change.
    EXPECT_EQ(written.size, std::string("neue Fassung").size());
    EXPECT_EQ(written == StampOf("BOX.PP"), appended.empty());
    for (const std::string& n : Names()) EXPECT_EQ(n, "BOX.PP") << "temporary left";
  }
}

// Where the carried bytes cannot all reach the new file, that is said, with
// the file's name; the new file ends on its own last byte (never inside the
// other program's message).
TEST_F(DisciplineTest, BytesThatCannotBeCarriedAreReported) {
  using Stage = AtomicWriter::Stage;
  struct Row {
    const char* name;
    bool no_room;  // else the old file is cut shorter after the check
    std::string message;
  };
  const Row rows[] = {
      {"no room for the carried bytes", true,
       "ist ersetzt, aber 6000 Bytes, die ein anderes Programm währenddessen an die alte Fassung angehängt "
       "hat, konnten nicht übernommen werden (Datei zu groß); sie fehlen in der neuen Datei."},
      {"old file cut shorter", false,
       "ist ersetzt; währenddessen hat ein anderes Programm die alte Fassung gekürzt (von 3 auf 1 Bytes). "
       "Bitte die Datei prüfen."},
  };
  struct rlimit old_limit;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  const auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    dir_.Write("BOX.PP", "alt");
    const FileStamp read = StampOf("BOX.PP");
    const int writer = ::open(P("BOX.PP").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(writer, 0);
    faulty_.Reset();
    faulty_.DuringCommit([&](Stage stage, const std::string&) {
      if (stage != Stage::kChecked) return;
      if (r.no_room) {
        const std::string message(6000, 'm');
        EXPECT_EQ(::write(writer, message.data(), message.size()), 6000);
        // Room for the new file and a little more, as on a disk that fills up.
        const struct rlimit limit = {4096, old_limit.rlim_max};
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
      } else {
        EXPECT_EQ(::ftruncate(writer, 1), 0);
      }
    });
    const Status s = Files().ReplaceAll(P("BOX.PP"), "neu", &read);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old_limit), 0);
    ::close(writer);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(Cp437ToUtf8(s.message()), "Die Datei " + P("BOX.PP") + " " + r.message);
    EXPECT_EQ(dir_.Read("BOX.PP"), "neu");
    for (const std::string& n : Names()) EXPECT_EQ(n, "BOX.PP") << "temporary left";
  }
  ::signal(SIGXFSZ, old_handler);
}

// The first save of a file that does not exist yet (an option, filter or
// side file) where a link to nowhere holds its name: refused with a
// message; no file appears where the link points, and the link stays.
TEST_F(DisciplineTest, ALinkToNowhereIsNeitherFollowedNorReplaced) {
  dir_.MakeDirectory("fremd");
  ASSERT_EQ(::symlink(P("fremd/neu").c_str(), P("TERMIN.TXT").c_str()), 0);
  const FileStamp missing;  // as the editor read it: no file
  for (const FileStamp* expected : {&missing, static_cast<const FileStamp*>(nullptr)}) {
    SCOPED_TRACE(expected ? "saved as a new file" : "replaced without a stamp");
    const Status s = Files().ReplaceAll(P("TERMIN.TXT"), "Termine\r\n", expected);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.reason(), Reason::kLink);
    EXPECT_EQ(Cp437ToUtf8(s.message()), "Unter dem Namen " + P("TERMIN.TXT") + " liegt ein symbolischer Verweis auf " +
                                            P("fremd/neu") +
                                            ", das es nicht gibt; durch ihn wird keine Datei angelegt, und er "
                                            "wird nicht ersetzt. Nichts wurde geschrieben.");
    EXPECT_FALSE(dir_.Exists("fremd/neu"));
    char target[4096] = {};
    EXPECT_GT(::readlink(P("TERMIN.TXT").c_str(), target, sizeof target - 1), 0) << "the link is gone";
    EXPECT_EQ(Names(), (std::vector<std::string>{"TERMIN.TXT", "fremd"}));
  }
}

TEST_F(DisciplineTest, AnUnchangedFileIsReplacedAndANewOneMustStayNew) {
  dir_.Write("opt.vmc", "old");
  const FileStamp read = StampOf("OPT.VMC");
  ASSERT_TRUE(Files().ReplaceAll(P("OPT.VMC"), "mine", &read).ok());
  EXPECT_EQ(dir_.Read("opt.vmc"), "mine");

  // Read as missing; another program creates it before the save.
  const FileStamp missing = StampOf("NEW.VMC");
  EXPECT_FALSE(missing.exists());
  faulty_.BeforeOp(FaultyFileSystem::Op::kRename, [&](const std::string&) { dir_.Write("NEW.VMC", "theirs"); });
  // Passing &missing is not the same as passing no stamp: a null pointer skips the check, while a
  // default stamp demands that the name is still free.
  Status s = Files().ReplaceAll(P("NEW.VMC"), "mine", &missing);
  EXPECT_TRUE(s.conflict()) << s.message();
  EXPECT_EQ(dir_.Read("NEW.VMC"), "theirs");
  // Without this the hook would create the file again during the second attempt and cause another
  // conflict.
  faulty_.Reset();
  ::unlink(P("NEW.VMC").c_str());
  EXPECT_TRUE(Files().ReplaceAll(P("NEW.VMC"), "mine", &missing).ok());
  EXPECT_EQ(dir_.Read("NEW.VMC"), "mine");
}

TEST_F(DisciplineTest, ALockHeldByAnotherProgramStopsReplaceAndAppend) {
  // Open-file-description locks exclude every other open of the file, so a
  // second open in this process stands for the other program.
  dir_.Write("opt.vmc", "old");
  dir_.Write("kurbix.log", "log\r\n");
  // A lock lasts until its file is closed, so both holders must stay open through the refusals
  // below.
  std::unique_ptr<File> holder_opt;
  std::unique_ptr<File> holder_log;
  ASSERT_TRUE(RealFileSystem().Open(P("opt.vmc"), OpenMode::kReadWrite, &holder_opt).ok());
  ASSERT_TRUE(RealFileSystem().Open(P("kurbix.log"), OpenMode::kAppend, &holder_log).ok());
  ASSERT_TRUE(holder_opt->Lock(LockWait::kNoWait).ok());
  ASSERT_TRUE(holder_log->Lock(LockWait::kNoWait).ok());

  // No stamp is passed, so the conflict can only come from the lock.
  Status s = Files().ReplaceAll(P("OPT.VMC"), "mine");
  EXPECT_TRUE(s.conflict()) << s.message();
  EXPECT_NE(Cp437ToUtf8(s.message()).find("wird gerade von einem anderen Programm bearbeitet"), std::string::npos);
  EXPECT_EQ(dir_.Read("opt.vmc"), "old");
  // Just opt.vmc and kurbix.log; a temporary left by the refused commit would make three.
  EXPECT_EQ(Names().size(), 2u);

  std::unique_ptr<File> log;
  ASSERT_TRUE(Files().Open(P("KURBIX.LOG"), OpenMode::kAppend, &log).ok());
  // Opening a locked file works, only asking for the lock is refused. kNoWait spares the test the
  // retries of about two seconds that kShortWait would make.
  EXPECT_TRUE(log->Lock(LockWait::kNoWait).conflict());
  log.reset();

  // Once the holder closes, both go through.
  holder_opt.reset();
  holder_log.reset();
  EXPECT_TRUE(Files().ReplaceAll(P("OPT.VMC"), "mine").ok());
  EXPECT_TRUE(Files().Append(P("KURBIX.LOG"), "more\r\n").ok());
  EXPECT_EQ(dir_.Read("kurbix.log"), "log\r\nmore\r\n");
}

TEST_F(DisciplineTest, AnInjectedLockFailureIsAConflict) {
  dir_.Write("log", "a");
  // Fails the lock that the Append helper takes before it writes, so no second handle is needed
  // and "a" must stay alone in the file.
  faulty_.FailNth(FaultyFileSystem::Op::kLock, 1, EAGAIN);
  Status s = Files().Append(P("log"), "b");
  EXPECT_TRUE(s.conflict());
  EXPECT_EQ(dir_.Read("log"), "a");
}

TEST_F(DisciplineTest, AppendTellsWhereItReallyLanded) {
  dir_.Write("mpuffer.10", "0123456789");
  std::unique_ptr<File> ours;
  ASSERT_TRUE(Files().Open(P("MPUFFER.10"), OpenMode::kAppend, &ours).ok());
  // CrossPoint appends after we opened (and after we might have taken the
  // size): our copy still lands behind its message.
  dir_.Write("mpuffer.10", "0123456789theirs");
  std::uint64_t landed = 0;
  ASSERT_TRUE(ours->Append("mine", &landed).ok());
  // 10 digits plus the 6 bytes of "theirs"; the size at the time of opening would have given 10.
  EXPECT_EQ(landed, 16u);
  EXPECT_EQ(dir_.Read("mpuffer.10"), "0123456789theirsmine");
}

TEST_F(DisciplineTest, CutBackOnlyWhenNothingFollowsOurAppend) {
  struct Row {
    const char* name;
    const char* appended_after;  // by another program, after our append
    const char* expected;
  } rows[] = {
      {"nothing after ours: cut back", "", "base"},
      {"another append after ours: kept", "theirs", "baseminetheirs"},
  };
  for (const Row& r : rows) {
    dir_.Write("log", "base");
    std::unique_ptr<File> f;
    ASSERT_TRUE(Files().Open(P("log"), OpenMode::kAppend, &f).ok());
    std::uint64_t landed = 0;
    ASSERT_TRUE(f->Append("mine", &landed).ok());
    if (*r.appended_after) {
      // f has not asked for a lock, so the lock this append takes is granted although f is still
      // open.
      ASSERT_TRUE(RealFileSystem().Append(P("log"), r.appended_after).ok());
    }
    // landed is 4, so our write ended at 8. In the first row the file is 8 bytes long and is cut
    // back to 4; in the second it is 14 bytes long, so cutting would destroy "theirs" and an error
    // comes back instead.
    Status s = f->CutBack(landed, 4);
    EXPECT_EQ(s.ok(), std::string(r.appended_after).empty()) << r.name << ": " << s.message();
    EXPECT_EQ(dir_.Read("log"), r.expected) << r.name;
  }
}

TEST_F(DisciplineTest, PlantedLinksReachNoForeignFile) {
  // Under every name we append to, create new or use privately, a link to
  // a file of someone else is planted; that file must stay as it was.
  struct Row {
    const char* name;
    OpenMode mode;
    // For kCreateNew the link is simply a name already taken, hence EEXIST; the other two modes
    // refuse it for being a link.
    int error;
  } rows[] = {
      {"append", OpenMode::kAppend, ELOOP},
      {"create new", OpenMode::kCreateNew, EEXIST},
      {"private work file", OpenMode::kCreatePrivate, ELOOP},
  };
  for (const Row& r : rows) {
    dir_.Write("foreign", "precious");
    ::unlink(P("name").c_str());
    ASSERT_EQ(::symlink(P("foreign").c_str(), P("name").c_str()), 0);
    std::unique_ptr<File> f;
    // NAME has to resolve to the planted link "name". If it did not, each mode would create a new
    // file NAME beside it and succeed.
    Status s = Files().Open(P("NAME"), r.mode, &f);
    EXPECT_FALSE(s.ok()) << r.name;
    EXPECT_EQ(s.error_number(), r.error) << r.name << ": " << s.message();
    EXPECT_EQ(dir_.Read("foreign"), "precious") << r.name;
    struct stat st;
    // lstat looks at the link itself; stat would follow it and report the regular file behind it.
    ASSERT_EQ(::lstat(P("name").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << r.name;
  }
  // A dangling link must not create its target either.
  ::unlink(P("name").c_str());
  ASSERT_EQ(::symlink(P("elsewhere").c_str(), P("name").c_str()), 0);
  std::unique_ptr<File> f;
  EXPECT_FALSE(Files().Open(P("name"), OpenMode::kAppend, &f).ok());
  EXPECT_FALSE(dir_.Exists("elsewhere"));
}

TEST_F(DisciplineTest, APrivateWorkFileIsFreshAndOnlyForItsOwner) {
  dir_.Write("usrmail.qvz", "stale from a killed run");
  ::chmod(P("usrmail.qvz").c_str(), 0644);
  std::unique_ptr<File> f;
  // The stale file must be removed and made anew: merely emptying it would keep its mode 0644,
  // which the check below would notice.
  ASSERT_TRUE(Files().Open(P("USRMAIL.QVZ"), OpenMode::kCreatePrivate, &f).ok());
  ASSERT_TRUE(f->Write("x").ok());
  ASSERT_TRUE(f->Close().ok());
  EXPECT_EQ(dir_.Read("usrmail.qvz"), "x");
  struct stat st;
  ASSERT_EQ(::stat(P("usrmail.qvz").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A work file replaced as a private one: a link under its name (to a file
// or to a missing name) is refused for reading and writing, its target
// untouched and nothing created in the target's directory; a file of ours
// is replaced by a fresh one of mode 0600, not through a second hard link.
TEST_F(DisciplineTest, APrivateWorkFileIsNeverReachedThroughALink) {
  dir_.Write("other/foreign", "precious");
  for (const char* target : {"other/foreign", "other/missing"}) {
    SCOPED_TRACE(target);
    ::unlink(P("work.qvz").c_str());
    ASSERT_EQ(::symlink(P(target).c_str(), P("work.qvz").c_str()), 0);
    Status s = Files().ReplaceAll(P("work.qvz"), "mine", nullptr, nullptr, ReplaceKind::kPrivateWork);
    EXPECT_EQ(s.error_number(), ELOOP);
    EXPECT_NE(Cp437ToUtf8(s.message()).find("liegt ein symbolischer Verweis"), std::string::npos)
        << s.message();
    std::string data;
    EXPECT_EQ(Files().ReadAll(P("work.qvz"), &data, 1024, OpenMode::kReadPrivate).error_number(),
              ELOOP);
    EXPECT_EQ(dir_.Read("other/foreign"), "precious");
    std::vector<std::string> others;
    ASSERT_TRUE(RealFileSystem().List(P("other"), &others).ok());
    EXPECT_EQ(others, std::vector<std::string>{"foreign"});
  }
  ::unlink(P("work.qvz").c_str());
  dir_.Write("work.qvz", "old");
  ::chmod(P("work.qvz").c_str(), 0644);
  ASSERT_EQ(::link(P("work.qvz").c_str(), P("other/second").c_str()), 0);
  const FileStamp read = StampOf("work.qvz");
  ASSERT_TRUE(Files().ReplaceAll(P("work.qvz"), "mine", &read, nullptr, ReplaceKind::kPrivateWork).ok());
  std::string data;
  ASSERT_TRUE(Files().ReadAll(P("work.qvz"), &data, 1024, OpenMode::kReadPrivate).ok());
  EXPECT_EQ(data, "mine");
  EXPECT_EQ(dir_.Read("other/second"), "old");
  struct stat st;
  ASSERT_EQ(::stat(P("work.qvz").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The stamp check holds as for every replaced file.
  EXPECT_TRUE(Files().ReplaceAll(P("work.qvz"), "again", &read, nullptr, ReplaceKind::kPrivateWork).conflict());
  EXPECT_EQ(dir_.Read("work.qvz"), "mine");
}

TEST_F(DisciplineTest, NewNamesAreClaimedWithoutOverwriting) {
  dir_.Write("a.tmp", "new");
  dir_.Write("KRBX0001.MSG", "taken");
  Status s = Files().RenameNoReplace(P("a.tmp"), P("KRBX0001.MSG"));
  EXPECT_EQ(s.error_number(), EEXIST);
  EXPECT_EQ(dir_.Read("KRBX0001.MSG"), "taken");
  EXPECT_EQ(dir_.Read("a.tmp"), "new");
  ASSERT_TRUE(Files().RenameNoReplace(P("a.tmp"), P("KRBX0002.MSG")).ok());
  EXPECT_FALSE(dir_.Exists("a.tmp"));
  EXPECT_EQ(dir_.Read("KRBX0002.MSG"), "new");

  dir_.Write("b.tmp", "other");
  // A refused Link leaves b.tmp in place, so the same source can be used for the free name next.
  EXPECT_EQ(Files().Link(P("b.tmp"), P("KRBX0002.MSG")).error_number(), EEXIST);
  ASSERT_TRUE(Files().Link(P("b.tmp"), P("KRBX0003.MSG")).ok());
  EXPECT_EQ(dir_.Read("KRBX0003.MSG"), "other");
  EXPECT_EQ(dir_.Read("KRBX0002.MSG"), "new");
}

TEST_F(DisciplineTest, ASymlinkedFileIsReplacedThroughTheLinkUnderTheStampCheck) {
  dir_.Write("real/opt.vmc", "old");
  ASSERT_EQ(::symlink(P("real/opt.vmc").c_str(), P("opt.vmc").c_str()), 0);
  const FileStamp read = StampOf("opt.vmc");
  ASSERT_TRUE(Files().ReplaceAll(P("opt.vmc"), "mine", &read).ok());
  struct stat st;
  ASSERT_EQ(::lstat(P("opt.vmc").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(dir_.Read("real/opt.vmc"), "mine");
  // The stamp of the link is its target's, so a stale one is still caught.
  Status s = Files().ReplaceAll(P("opt.vmc"), "again", &read);
  // The first replacement made the target a new file of 4 bytes instead of 3, so the stamp in read
  // no longer fits.
  EXPECT_TRUE(s.conflict());
  EXPECT_EQ(dir_.Read("real/opt.vmc"), "mine");
}

TEST_F(DisciplineTest, AFileWithTwoHardLinksIsNotSplit) {
  dir_.Write("opt.vmc", "old");
  ASSERT_EQ(::link(P("opt.vmc").c_str(), P("copy.vmc").c_str()), 0);
  Status s = Files().ReplaceAll(P("opt.vmc"), "mine");
  EXPECT_FALSE(s.ok());
  EXPECT_NE(Cp437ToUtf8(s.message()).find("mehrere harte Verweise"), std::string::npos) << s.message();
  EXPECT_EQ(dir_.Read("opt.vmc"), "old");
  struct stat a, b;
  ASSERT_EQ(::stat(P("opt.vmc").c_str(), &a), 0);
  ASSERT_EQ(::stat(P("copy.vmc").c_str(), &b), 0);
  // Equal inodes show that both names still lead to one file; replacing opt.vmc by rename would
  // have left copy.vmc with the old content.
  EXPECT_EQ(a.st_ino, b.st_ino);
  EXPECT_EQ(Names().size(), 2u);
}

TEST_F(DisciplineTest, EveryRefusalNamesAUtf8PathWithItsCharacters) {
  // The messages are code page 437; a path typed in UTF-8 must appear with
  // its umlauts, not as the box-drawing glyphs of its raw bytes.
  const std::string name = "Grüße/opt.vmc";
  struct Row {
    const char* name;
    // Brings about one kind of refusal for the file at path and returns the status of the refused
    // call.
    Status (*act)(const std::string& path);
  } rows[] = {
      {"changed since read",
       [](const std::string& path) {
         FileStamp read;
         EXPECT_TRUE(Files().Stamp(path, &read).ok());
         // Cutting the file from 3 bytes to 1 changes the stamp by its size, whatever the clock
         // says.
         EXPECT_EQ(::truncate(path.c_str(), 1), 0);
         return Files().ReplaceAll(path, "mine", &read);
       }},
      {"locked by another program",
       [](const std::string& path) {
         std::unique_ptr<File> holder;
         EXPECT_TRUE(RealFileSystem().Open(path, OpenMode::kReadWrite, &holder).ok());
         EXPECT_TRUE(holder->Lock(LockWait::kNoWait).ok());
         // The result is computed before holder is destroyed, so the lock is held during the whole
         // call.
         return Files().ReplaceAll(path, "mine");
       }},
      {"two hard links",
       [](const std::string& path) {
         EXPECT_EQ(::link(path.c_str(), (path + ".copy").c_str()), 0);
         return Files().ReplaceAll(path, "mine");
       }},
      {"a link under an append's name",
       [](const std::string& path) {
         EXPECT_EQ(::rename(path.c_str(), (path + ".real").c_str()), 0);
         EXPECT_EQ(::symlink((path + ".real").c_str(), path.c_str()), 0);
         std::unique_ptr<File> f;
         return Files().Open(path, OpenMode::kAppend, &f);
       }},
  };
  for (const Row& r : rows) {
    // Each row gets its own directory, because the actions leave shortened files, extra names and
    // links behind.
    TempDir dir;
    dir.Write(name, "old");
    const Status s = r.act(dir.Path(name));
    EXPECT_FALSE(s.ok()) << r.name;
    // In UTF-8 "ü" is the bytes C3 BC. Copied raw into the message, they would convert back as
    // "├╝" and the path would not be found; only a path converted to code page 437 survives the
    // round trip.
    EXPECT_NE(Cp437ToUtf8(s.message()).find(dir.Path(name)), std::string::npos) << r.name << ": " << s.message();
  }
}

TEST_F(DisciplineTest, OwnerGroupAndModeAreKept) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the file to another owner";
  dir_.Write("opt.vmc", "old");
  // The replacement is written by root, so these ids can only be on the new file if the commit
  // carried them over.
  ASSERT_EQ(::chown(P("opt.vmc").c_str(), 4321, 8765), 0);
  ASSERT_EQ(::chmod(P("opt.vmc").c_str(), 0660), 0);
  ASSERT_TRUE(Files().ReplaceAll(P("opt.vmc"), "mine").ok());
  struct stat st;
  ASSERT_EQ(::stat(P("opt.vmc").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 8765u);
  EXPECT_EQ(st.st_mode & 07777, 0660u);
  EXPECT_EQ(dir_.Read("opt.vmc"), "mine");
}

TEST_F(DisciplineTest, AUserWhoIsNotRootKeepsGroupAndModeAndBecomesTheOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as two other users";
  // A sysop's file 5555:8765 0664, replaced by user 4321, a member of group
  // 8765: only root may give a file away, so the new file is 4321's, but it
  // stays in the group with its mode, and the group can still write it.
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0777), 0);
  dir_.Write("regeln.txt", "old");
  ASSERT_EQ(::chown(P("regeln.txt").c_str(), 5555, 8765), 0);
  ASSERT_EQ(::chmod(P("regeln.txt").c_str(), 0664), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // 8765 is only a supplementary group while the primary one is 1234, so the group has to be
    // kept by an explicit change, which membership permits.
    const gid_t groups[] = {8765};
    // setuid must come last: once root is given up, setgroups and setgid would be refused. Exit
    // code 2 stands for a failed switch of user, 1 for a failed replacement; _exit keeps the child
    // from running the destructors and the test runner's code a second time.
    if (::setgroups(1, groups) != 0 || ::setgid(1234) != 0 || ::setuid(4321) != 0) ::_exit(2);
    ::_exit(RealFileSystem().ReplaceAll(P("regeln.txt"), "mine").ok() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  // Only a failed switch of user skips the test; a failed replacement gives 1 and fails the
  // assertion below.
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "this machine does not let root act as another user";
  ASSERT_EQ(WEXITSTATUS(status), 0);
  struct stat st;
  ASSERT_EQ(::stat(P("regeln.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 8765u);
  EXPECT_EQ(st.st_mode & 07777, 0664u);
  EXPECT_EQ(dir_.Read("regeln.txt"), "mine");
}

}  // namespace
}  // namespace vm
