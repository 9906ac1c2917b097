#include "common/files.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <random>
#include <thread>
#include <type_traits>

#include <gtest/gtest.h>

#include "common/cp437.h"
#include "common/temp_dir.h"
#include "faults/support/faulty_file_system.h"

namespace vm {
namespace {

// Rows cover the separator rules: a directory that already ends in one gets no second, backslashes
// come out as slashes, an empty directory adds nothing, and an absolute name drops the directory
// altogether.
TEST(Paths, JoinAndSplit) {
  struct Row {
    const char* dir;
    const char* name;
    const char* joined;
  } rows[] = {
      {"xp", "MSGS.DB1", "xp/MSGS.DB1"},       {"xp/", "MSGS.DB1", "xp/MSGS.DB1"},
      {"xp\\", "AUTOEXEC\\A.ZER", "xp/AUTOEXEC/A.ZER"}, {"", "A.ZER", "A.ZER"},
      {"xp", "/abs/A", "/abs/A"},              {"C:\\XP", "A", "C:/XP/A"},
  };
  for (const Row& r : rows) EXPECT_EQ(JoinPath(r.dir, r.name), r.joined) << r.dir << " + " << r.name;
  // A colon ends the directory part too, so a drive prefix never becomes part of the name.
  EXPECT_EQ(BaseName("a/b\\c:D.TXT"), "D.TXT");
  // DirName keeps the final separator exactly as written, whereas JoinPath would turn the
  // backslash into a slash.
  EXPECT_EQ(DirName("a/b\\c.txt"), "a/b\\");
  EXPECT_EQ(DirName("c.txt"), "");
  EXPECT_EQ(WithTrailingSeparator("vm"), "vm/");
  EXPECT_EQ(WithTrailingSeparator("vm\\"), "vm/");
  EXPECT_TRUE(ContainsPath("a\\b"));
  EXPECT_FALSE(ContainsPath("ab"));
}

// The whole name must match, in either case and with an optional colon; an empty result means no
// device. Numbers count from 1 in the DOS name but from 0 in the node, so COM1 is ttyS0. A name
// with a directory in front stays an ordinary file.
TEST(Paths, DeviceNames) {
  struct Row {
    const char* name;
    const char* device;
  } rows[] = {
      {"NUL", "/dev/null"}, {"nul:", "/dev/null"}, {"CON", "/dev/stdout"}, {"PRN", "/dev/lp0"},
      {"LPT1", "/dev/lp0"}, {"LPT2", "/dev/lp1"},  {"COM1", "/dev/ttyS0"}, {"com2", "/dev/ttyS1"},
      {"NULL", ""},         {"dir/NUL", ""},       {"LPT3", ""},
  };
  for (const Row& r : rows) EXPECT_EQ(DevicePath(r.name), r.device) << r.name;
}

class FilesTest : public ::testing::Test {
 protected:
  // Bound to the real file system, so in FaultyFilesTest the helper Names() still lists correctly
  // while failures are injected into Files().
  FileSystem& fs_ = RealFileSystem();
  TempDir dir_;
  std::string P(std::string_view name) const { return dir_.Path(name); }
  // Names in the directory, to prove no temporary file is left behind.
  std::vector<std::string> Names(std::string_view sub = "") {
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    std::vector<std::string> names;
    EXPECT_TRUE(fs_.List(sub.empty() ? dir_.path() : P(sub), &names).ok());
    return names;
  }
};

// Components found on disk take the spelling they have there. From the first missing one on, the
// asked spelling stays: in XP/NEU/A.TXT only XP is found, giving xp/NEU/A.TXT.
TEST_F(FilesTest, ResolvesEachComponentWithoutRegardToCase) {
  dir_.Write("xp/autoexec/vmconf.zer", "x");
  dir_.Write("xp/bretter.db1", "y");
  struct Row {
    const char* asked;
    const char* resolved;
  } rows[] = {
      {"XP/BRETTER.DB1", "xp/bretter.db1"},
      {"Xp\\AutoExec\\VMCONF.ZER", "xp/autoexec/vmconf.zer"},
      {"XP/AUTOEXEC/NEU.ZER", "xp/autoexec/NEU.ZER"},  // created under the asked spelling
      {"XP/NEU/A.TXT", "xp/NEU/A.TXT"},
  };
  for (const Row& r : rows) EXPECT_EQ(fs_.Resolve(P(r.asked)), P(r.resolved)) << r.asked;
}

TEST_F(FilesTest, ExactSpellingFirstThenFirstVariantInByteOrder) {
  // Needs a host directory that distinguishes case; otherwise the three writes would hit a single
  // file.
  dir_.Write("aBc", "1");
  dir_.Write("Abc", "2");
  dir_.Write("abc", "3");
  EXPECT_EQ(fs_.Resolve(P("aBc")), P("aBc"));
  EXPECT_EQ(fs_.Resolve(P("ABC")), P("Abc"));  // 'A' sorts before 'a'
}

TEST_F(FilesTest, CreatingUsesAnExistingCaseVariant) {
  dir_.Write("autoexec/vmconf.zer", "old\r\n");
  ASSERT_TRUE(fs_.Append(P("AUTOEXEC/VMCONF.ZER"), "new\r\n").ok());
  EXPECT_EQ(dir_.Read("autoexec/vmconf.zer"), "old\r\nnew\r\n");
  // A second directory differing only in case would show that the lookup was skipped on creation.
  EXPECT_FALSE(dir_.Exists("AUTOEXEC"));
  ASSERT_TRUE(fs_.ReplaceAll(P("AUTOEXEC/VMCONF.ZER"), "whole").ok());
  EXPECT_EQ(dir_.Read("autoexec/vmconf.zer"), "whole");
  // The replacement must keep the old spelling, although the caller asked for capitals.
  EXPECT_EQ(Names("autoexec"), std::vector<std::string>{"vmconf.zer"});
}

TEST_F(FilesTest, ReadAndWriteAtPositions) {
  dir_.Write("db", "0123456789");
  std::string part;
  ASSERT_TRUE(fs_.ReadAt(P("DB"), 3, 4, &part).ok());
  EXPECT_EQ(part, "3456");
  // A read across the end is no error: of the 10 bytes only 2 remain from offset 8, so got 2
  // instead of the 4 asked for.
  ASSERT_TRUE(fs_.ReadAt(P("db"), 8, 4, &part).ok());
  EXPECT_EQ(part, "89");
  // Overwrites bytes 2 and 3 in place; the length stays 10.
  ASSERT_TRUE(fs_.WriteAt(P("db"), 2, "ab").ok());
  EXPECT_EQ(dir_.Read("db"), "01ab456789");
  // WriteAt never creates a file.
  EXPECT_FALSE(fs_.WriteAt(P("missing"), 0, "x").ok());
  EXPECT_FALSE(dir_.Exists("missing"));
}

TEST_F(FilesTest, OpenModes) {
  dir_.Write("f", "abcdef");
  std::unique_ptr<File> f;
  ASSERT_TRUE(fs_.Open(P("f"), OpenMode::kCreate, &f).ok());
  ASSERT_TRUE(f->Write("XY").ok());  // kCreate never empties
  ASSERT_TRUE(f->Close().ok());
  // Writing starts at offset 0, so XY covers ab and the other four bytes survive.
  EXPECT_EQ(dir_.Read("f"), "XYcdef");
  ASSERT_TRUE(fs_.Open(P("f"), OpenMode::kTruncate, &f).ok());
  ASSERT_TRUE(f->Write("1").ok());
  ASSERT_TRUE(f->Close().ok());
  EXPECT_EQ(dir_.Read("f"), "1");
  Status s = fs_.Open(P("nothere"), OpenMode::kRead, &f);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error_number(), ENOENT);
  // The message must carry the file name as well as the German reason, since it is what the user
  // gets to see.
  EXPECT_NE(s.message().find("nothere"), std::string::npos);
  EXPECT_NE(s.message().find("nicht gefunden"), std::string::npos);
  EXPECT_FALSE(dir_.Exists("nothere"));
}

// A FIFO or socket under a file name is refused at once (a FIFO opened for
// reading would wait for a writer forever); devices named by their /dev/
// path still open.
TEST_F(FilesTest, ReadingRefusesNodesThatAreNoRegularFiles) {
  // The node is made directly on the host in capitals and opened in small letters, so the message
  // below also proves that the resolved name is reported.
  ASSERT_EQ(::mkfifo(P("VMCONF.LNG").c_str(), 0600), 0);
  std::unique_ptr<File> f;
  Status s = fs_.Open(P("vmconf.lng"), OpenMode::kRead, &f);
  ASSERT_FALSE(s.ok());
  // Messages are held in code page 437 and must be converted before they are compared with this
  // UTF-8 literal.
  EXPECT_EQ(Cp437ToUtf8(s.message()), "Datei " + P("VMCONF.LNG") +
                                          " kann nicht gelesen werden: ist eine Pipe (FIFO), "
                                          "keine gewöhnliche Datei.");
  EXPECT_EQ(f, nullptr);

  ASSERT_TRUE(fs_.Open("/dev/null", OpenMode::kRead, &f).ok());
  char c;
  // Starts at 1, so that the 0 checked below can only come from Read reporting the end.
  std::size_t got = 1;
  ASSERT_TRUE(f->Read(&c, 1, &got).ok());
  EXPECT_EQ(got, 0u);
  dir_.Write("plain", "abc");
  ASSERT_TRUE(fs_.Open(P("plain"), OpenMode::kRead, &f).ok());
  ASSERT_TRUE(f->Read(&c, 1, &got).ok());
  EXPECT_EQ(c, 'a');
}

// A stream source is read whatever its kind; only a regular file tells its
// size, so a reader knows to take the bytes in order to their end.
TEST_F(FilesTest, AStreamSourceOfAnyKind) {
  dir_.Write("plain", "abc");
  std::unique_ptr<File> f;
  ASSERT_TRUE(fs_.Open(P("PLAIN"), OpenMode::kReadStream, &f).ok());
  std::uint64_t size = 0;
  ASSERT_TRUE(f->Size(&size).ok());
  EXPECT_EQ(size, 3u);
  ASSERT_TRUE(fs_.Open("/dev/null", OpenMode::kReadStream, &f).ok());
  const Status s = f->Size(&size);
  EXPECT_EQ(s.error_number(), ESPIPE);
  char c;
  std::size_t got = 1;
  ASSERT_TRUE(f->Read(&c, 1, &got).ok());
  EXPECT_EQ(got, 0u);
  // A directory is the exception among the kinds: it opens for no stream and gives EISDIR.
  EXPECT_EQ(fs_.Open(P(""), OpenMode::kReadStream, &f).error_number(), EISDIR);
}

// A spool file has no name: nothing is left in the directory, during its
// use or after.
TEST_F(FilesTest, ATemporaryFileHasNoName) {
  std::unique_ptr<File> f;
  // For kTemporary the path names the directory that is to hold the file, not the file; the last
  // check shows that a missing directory fails.
  ASSERT_TRUE(fs_.Open(dir_.path(), OpenMode::kTemporary, &f).ok());
  ASSERT_TRUE(f->Write("spool").ok());
  std::vector<std::string> names;
  ASSERT_TRUE(fs_.List(dir_.path(), &names).ok());
  EXPECT_TRUE(names.empty());
  char buffer[8];
  std::size_t got = 0;
  // ReadAt names its offset, so the data can be read back without a Seek after the write.
  ASSERT_TRUE(f->ReadAt(0, buffer, sizeof buffer, &got).ok());
  EXPECT_EQ(std::string(buffer, got), "spool");
  EXPECT_FALSE(fs_.Open(P("fehlt"), OpenMode::kTemporary, &f).ok());
}

// A write that fails (here: the file-size limit) is reported with the name
// of the user's file, not with that of the hidden temporary beside it.
TEST_F(FilesTest, AFailedWriteNamesTheTargetNotTheTemporary) {
  struct rlimit old_limit;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  // By default SIGXFSZ ends the process; once ignored, the write beyond the limit fails with an
  // error instead.
  void (*old_handler)(int) = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old_limit;
  // Only the soft limit is lowered. The hard limit stays, so the old value can be restored without
  // privileges.
  small.rlim_cur = 1000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::unique_ptr<AtomicWriter> w;
  Status s = fs_.CreateAtomic(P("DEMO.VMC"), &w);
  // 5000 bytes against a limit of 1000. The result is only kept here and checked after limit and
  // handler are restored, because a failing ASSERT leaves the function at once and would pass the
  // small limit on to later tests.
  if (s.ok()) s = w->Write(std::string(5000, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  ::signal(SIGXFSZ, old_handler);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(Cp437ToUtf8(s.message()),
            "Datei " + P("DEMO.VMC") + " kann nicht geschrieben werden: Datei zu groß.");
  // The target never existed, so after Abandon the directory must be empty.
  w->Abandon();
  EXPECT_EQ(Names(), std::vector<std::string>{});
}

TEST_F(FilesTest, IdentityRecognisesLinksAndCaseVariants) {
  dir_.Write("a.zer", "x");
  ASSERT_EQ(::symlink(P("a.zer").c_str(), P("link.zer").c_str()), 0);
  FileId a, b, c;
  ASSERT_TRUE(fs_.Identity(P("a.zer"), &a).ok());
  // Differs from the first path in both the "./" and the case, yet must give the same identity.
  ASSERT_TRUE(fs_.Identity(P("./A.ZER"), &b).ok());
  ASSERT_TRUE(fs_.Identity(P("LINK.ZER"), &c).ok());
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, c);
  // Same content as a.zer but another file: identity must not depend on the bytes.
  dir_.Write("other", "x");
  ASSERT_TRUE(fs_.Identity(P("other"), &b).ok());
  EXPECT_FALSE(a == b);
}

TEST_F(FilesTest, AtomicWriterReplacesOnlyOnCommit) {
  dir_.Write("opt.vmc", "old");
  {
    std::unique_ptr<AtomicWriter> w;
    ASSERT_TRUE(fs_.CreateAtomic(P("OPT.VMC"), &w).ok());
    ASSERT_TRUE(w->Write("new ").ok());
    ASSERT_TRUE(w->Write("content").ok());
    // Until Commit the new bytes are only in the temporary, so a reader still sees the old
    // content.
    EXPECT_EQ(dir_.Read("opt.vmc"), "old");
    // Destroyed without Commit: the old file stays, the temporary goes.
  }
  EXPECT_EQ(dir_.Read("opt.vmc"), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"opt.vmc"});
  std::unique_ptr<AtomicWriter> w;
  ASSERT_TRUE(fs_.CreateAtomic(P("OPT.VMC"), &w).ok());
  ASSERT_TRUE(w->Write("new").ok());
  ASSERT_TRUE(w->Commit().ok());
  EXPECT_EQ(dir_.Read("opt.vmc"), "new");
  EXPECT_EQ(Names(), std::vector<std::string>{"opt.vmc"});
}

// A large new file, flushed at Commit or not, is handed to the disk in
// steps while it is written (by writes and by the host's copies, a long
// copy in steps of its own): what is in place afterwards is exactly what
// was written, also around the steps.
TEST_F(FilesTest, AtomicWriterOfManyMegabytesKeepsEveryByte) {
  std::string source_bytes(12 * 1024 * 1024 + 5, '\0');
  for (size_t i = 0; i < source_bytes.size(); ++i) source_bytes[i] = static_cast<char>(i * 7 + i / 4099);
  dir_.Write("quelle", source_bytes);
  for (const bool sync : {true, false}) {
    SCOPED_TRACE(sync ? "flushed" : "not flushed");
    std::unique_ptr<File> source;
    ASSERT_TRUE(fs_.Open(P("quelle"), OpenMode::kRead, &source).ok());
    std::unique_ptr<AtomicWriter> w;
    ASSERT_TRUE(fs_.CreateAtomic(P("ziel"), &w).ok());
    w->set_sync(sync);
    std::string expected;
    // Written, copied across more than one step, written again.
    const struct Piece {
      bool copy;
      size_t size;
    } pieces[] = {{false, 1024 * 1024 + 5}, {true, 9 * 1024 * 1024 + 17}, {false, 0}};
    size_t at = 0;
    for (const Piece& piece : pieces) {
      const size_t n = piece.size == 0 ? source_bytes.size() - at : piece.size;
      Status status;
      if (piece.copy && w->CopyFromFile(*source, at, n, &status)) {
        ASSERT_TRUE(status.ok()) << status.message();
      } else {
        ASSERT_TRUE(w->Write(std::string_view(source_bytes).substr(at, n)).ok());
      }
      expected.append(source_bytes, at, n);
      at += n;
    }
    ASSERT_TRUE(w->Commit().ok());
    EXPECT_TRUE(dir_.Read("ziel") == expected);
  }
}

TEST_F(FilesTest, AtomicWriterKeepsLinksAndPermissions) {
  dir_.Write("real/data.txt", "old");
  ::chmod(P("real/data.txt").c_str(), 0640);
  ASSERT_EQ(::symlink(P("real/data.txt").c_str(), P("link.txt").c_str()), 0);
  // A rename onto the link itself would replace it with a regular file, so the writer has to work
  // on the link's target.
  ASSERT_TRUE(fs_.ReplaceAll(P("link.txt"), "new").ok());
  struct stat st;
  // lstat looks at the link itself; the stat further down follows it to the data file.
  ASSERT_EQ(::lstat(P("link.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(dir_.Read("real/data.txt"), "new");
  ASSERT_EQ(::stat(P("real/data.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(FilesTest, DeviceTargetsAreWrittenDirectly) {
  // Replacing through a temporary and a rename would put a regular file where the device node is,
  // hence the direct write.
  ASSERT_TRUE(fs_.ReplaceAll("NUL", "gone").ok());
  ASSERT_TRUE(fs_.Append("nul", "gone").ok());
}

// A regular file below /dev/ (the tmpfs /dev/shm) is no device: a failed
// save must leave it as it was, as anywhere else.
TEST_F(FilesTest, RegularFilesBelowDevAreReplacedAtomically) {
  // A writable array, because mkdtemp fills in the X characters in place.
  char tmpl[] = "/dev/shm/vmtest-XXXXXX";
  if (::access("/dev/shm", W_OK) != 0 || ::mkdtemp(tmpl) == nullptr) GTEST_SKIP() << "no /dev/shm";
  const std::string dir = tmpl;
  const std::string file = dir + "/PUFFER.PP";
  ASSERT_TRUE(fs_.ReplaceAll(file, "alt").ok());
  {
    std::unique_ptr<AtomicWriter> w;
    ASSERT_TRUE(fs_.CreateAtomic(file, &w).ok());
    // Had the path been treated as a device, these bytes would already have gone over "alt".
    ASSERT_TRUE(w->Write("neu").ok());
    w->Abandon();
  }
  std::string bytes;
  ASSERT_TRUE(fs_.ReadAll(file, &bytes).ok());
  EXPECT_EQ(bytes, "alt");
  ::unlink(file.c_str());
  ::rmdir(dir.c_str());
}

TEST_F(FilesTest, ListIsSortedAndCopyReplaces) {
  dir_.Write("b", "2");
  dir_.Write("A", "1");
  dir_.Write("a", "3");
  // Byte order, so capitals come before small letters: A, a, b.
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "a", "b"}));
  ASSERT_TRUE(fs_.Copy(P("b"), P("A"), 1).ok());
  EXPECT_EQ(dir_.Read("A"), "2");
  ASSERT_TRUE(fs_.Rename(P("A"), P("c")).ok());
  // Removes c through the other spelling; the file a is untouched by all of these steps.
  ASSERT_TRUE(fs_.Remove(P("C")).ok());
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(FilesTest, ReadAllRefusesAFileLargerThanTheLimit) {
  dir_.Write("big", std::string(100, 'x'));
  std::string data;
  // The limit is inclusive: 100 bytes are refused at 99 and accepted at 100.
  EXPECT_FALSE(fs_.ReadAll(P("big"), &data, 99).ok());
  ASSERT_TRUE(fs_.ReadAll(P("BIG"), &data, 100).ok());
  EXPECT_EQ(data.size(), 100u);
}

TEST_F(FilesTest, MakeDirectoryWithParents) {
  ASSERT_TRUE(fs_.MakeDirectory(P("x/y/z")).ok());
  EXPECT_TRUE(fs_.IsDirectory(P("X/Y/Z")));
  // A directory that already exists counts as success.
  ASSERT_TRUE(fs_.MakeDirectory(P("x/y")).ok());
}

// The fault injection itself: every kind of failure leaves the old file.
class FaultyFilesTest : public FilesTest {
 protected:
  // Must be declared before scope_: members are destroyed in reverse order, so the scope ends
  // while the file system it refers to still exists.
  FaultyFileSystem faulty_;
  ScopedFileSystem scope_{faulty_};
};

TEST_F(FaultyFilesTest, FilesIsTheScopedOne) {
  EXPECT_EQ(&Files(), &faulty_);
  {
    // Scopes nest: when the inner one ends, Files() goes back to the enclosing replacement, not to
    // the real file system.
    FaultyFileSystem inner;
    ScopedFileSystem scope(inner);
    EXPECT_EQ(&Files(), &inner);
  }
  EXPECT_EQ(&Files(), &faulty_);
}

TEST_F(FaultyFilesTest, AFailedSaveLeavesTheOldFile) {
  struct Row {
    const char* name;
    FaultyFileSystem::Op op;
    int nth;
    int error;
    // Matched against the raw message, so a reason with an umlaut needs code page 437; the plain
    // ASCII ones are the same in both encodings.
    std::string_view reason;
  } rows[] = {
      {"disk full on the first write", FaultyFileSystem::Op::kWrite, 1, ENOSPC, "Datenträger voll"_cp437},
      {"disk full on the second write", FaultyFileSystem::Op::kWrite, 2, ENOSPC, "Datenträger voll"_cp437},
      {"failed rename", FaultyFileSystem::Op::kRename, 1, EIO, "Ein-/Ausgabefehler"},
      {"failed create", FaultyFileSystem::Op::kCreate, 1, EACCES, "Zugriff verweigert"},
  };
  for (const Row& r : rows) {
    dir_.Write("opt.vmc", "old");
    // Keeps the counts and the planned failure of one row from reaching into the next.
    faulty_.Reset();
    faulty_.FailNth(r.op, r.nth, r.error);
    Status s;
    std::unique_ptr<AtomicWriter> w;
    s = Files().CreateAtomic(P("OPT.VMC"), &w);
    // Each step runs only if the one before succeeded, so s keeps the first error. The second row
    // gets past "new " and fails on "content"; the rename row passes both writes and fails in
    // Commit.
    if (s.ok()) s = w->Write("new ");
    if (s.ok()) s = w->Write("content");
    if (s.ok()) s = w->Commit();
    // The writer must be gone before the directory is listed, as its destruction clears away the
    // temporary. After a failed create there may be none, and reset does nothing.
    w.reset();
    EXPECT_FALSE(s.ok()) << r.name;
    EXPECT_EQ(s.error_number(), r.error) << r.name;
    EXPECT_NE(s.message().find("opt.vmc"), std::string::npos) << r.name << ": " << s.message();
    EXPECT_NE(s.message().find(r.reason), std::string::npos) << r.name << ": " << s.message();
    EXPECT_EQ(dir_.Read("opt.vmc"), "old") << r.name;
    EXPECT_EQ(Names(), std::vector<std::string>{"opt.vmc"}) << r.name;
  }
}

TEST_F(FaultyFilesTest, CountsAndByteLimit) {
  // "abc" and "de" use up exactly 5 bytes and succeed; the sixth byte is the first to fail.
  faulty_.FailAfterBytes(5);
  std::unique_ptr<File> f;
  ASSERT_TRUE(Files().Open(P("f"), OpenMode::kTruncate, &f).ok());
  EXPECT_EQ(faulty_.Count(FaultyFileSystem::Op::kCreate), 1);
  EXPECT_TRUE(f->Write("abc").ok());
  EXPECT_TRUE(f->Write("de").ok());
  Status s = f->Write("f");
  EXPECT_EQ(s.error_number(), ENOSPC);
  ASSERT_TRUE(f->Close().ok());
  EXPECT_EQ(dir_.Read("f"), "abcde");  // the failing write wrote nothing
  // The failed write is counted too.
  EXPECT_EQ(faulty_.Count(FaultyFileSystem::Op::kWrite), 3);
  faulty_.Reset();
  faulty_.FailAlways(FaultyFileSystem::Op::kRemove, EACCES);
  EXPECT_FALSE(Files().Remove(P("f")).ok());
  // Asked twice, to show that FailAlways does not wear off after the first failure.
  EXPECT_FALSE(Files().Remove(P("f")).ok());
  EXPECT_TRUE(dir_.Exists("f"));
}

TEST_F(FaultyFilesTest, AppendFailureIsReported) {
  dir_.Write("log", "line1\r\n");
  faulty_.FailNth(FaultyFileSystem::Op::kWrite, 1, ENOSPC);
  Status s = Files().Append(P("LOG"), "line2\r\n");
  EXPECT_FALSE(s.ok());
  // The old line must survive whole, with no part of the new one behind it.
  EXPECT_EQ(dir_.Read("log"), "line1\r\n");
}

// Records where each piece that reaches it lands, and passes the bytes on
// to a real file (so that the host can copy into it).
class RecordingSink : public Sink {
 public:
  struct Piece {
    std::uint64_t offset;
    std::uint64_t size;
    bool host_copy;
  };
  explicit RecordingSink(Sink& file) : file_(file) {}
  Status Write(std::string_view data) override {
    pieces_.push_back({at_, data.size(), false});
    at_ += data.size();
    return file_.Write(data);
  }
  bool CopyFromFile(File& source, std::uint64_t offset, std::uint64_t length, Status* status) override {
    if (!file_.CopyFromFile(source, offset, length, status)) return false;
    pieces_.push_back({at_, length, true});
    at_ += length;
    return true;
  }
  const std::vector<Piece>& pieces() const { return pieces_; }

 private:
  Sink& file_;
  std::uint64_t at_ = 0;
  std::vector<Piece> pieces_;
};

std::string Pattern(std::size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + seed * 7 + i / 251) & 0xFF);
  return s;
}

// Pieces of the buffered sink cover whole aligned blocks of the target; only
// the last one may end short. Bytes come out exactly as they went in, also
// where the host copied them or they were read straight into the buffer
// (where the offsets do not agree).
TEST_F(FilesTest, BufferedSinkSendsWholeAlignedBlocks) {
  constexpr std::size_t kBlock = 4096;
  const std::string source_bytes = Pattern(100000, 3);
  dir_.Write("source", source_bytes);
  struct Step {
    std::size_t write;             // bytes written through Write
    std::uint64_t copy_offset;     // then copied from the source, when copy_length > 0
    std::uint64_t copy_length;
  };
  struct Row {
    const char* name;
    std::uint64_t start;  // offset of the sink's first byte in the target
    std::vector<Step> steps;
    bool copies;  // whether a host copy is expected somewhere
  } rows[] = {
      {"small writes", 0, {{48, 0, 0}, {3000, 0, 0}, {7000, 0, 0}, {1, 0, 0}, {9000, 0, 0}}, false},
      {"head then large blocks", 0, {{48, 0, 0}, {65536, 0, 0}, {65536, 0, 0}, {100, 0, 0}}, false},
      {"aligned large write", 0, {{12288, 0, 0}, {5000, 0, 0}}, false},
      {"start inside a block", 1000, {{5000, 0, 0}, {20000, 0, 0}, {7, 0, 0}}, false},
      {"offsets agree", 0, {{100, 100, 50000}, {10, 0, 0}}, true},
      {"offsets agree after a shift", 0, {{4100, 4, 30000}, {3, 0, 0}}, true},
      {"offsets disagree", 0, {{48, 0, 50000}, {10, 0, 0}}, false},
      {"copy shorter than the head", 0, {{10, 10, 100}, {10, 0, 0}}, false},
      {"appended behind a file", 4000, {{96, 0, 20000}, {10, 0, 0}}, true},
  };
  for (const Row& r : rows) {
    std::unique_ptr<File> source;
    std::unique_ptr<AtomicWriter> target;
    ASSERT_TRUE(fs_.Open(P("source"), OpenMode::kRead, &source).ok());
    ASSERT_TRUE(fs_.CreateAtomic(P("target"), &target).ok());
    RecordingSink recorder(*target);
    BufferedSink sink(recorder, kBlock, r.start);
    std::string expected;
    unsigned seed = 0;
    for (const Step& step : r.steps) {
      const std::string bytes = Pattern(step.write, ++seed);
      ASSERT_TRUE(sink.Write(bytes).ok()) << r.name;
      expected += bytes;
      if (step.copy_length == 0) continue;
      Status status;
      if (sink.CopyFromFile(*source, step.copy_offset, step.copy_length, &status)) {
        ASSERT_TRUE(status.ok()) << r.name << ": " << status.message();
      } else {
        ASSERT_TRUE(sink.ReadFrom(*source, step.copy_offset, step.copy_length).ok()) << r.name;
      }
      expected += source_bytes.substr(step.copy_offset, step.copy_length);
    }
    ASSERT_TRUE(sink.Flush().ok()) << r.name;
    ASSERT_TRUE(target->Commit().ok());
    EXPECT_EQ(dir_.Read("target"), expected) << r.name;
    EXPECT_EQ(sink.written(), expected.size()) << r.name;
    bool copied = false;
    const auto& pieces = recorder.pieces();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      const std::uint64_t begin = r.start + pieces[i].offset;
      const std::uint64_t end = begin + pieces[i].size;
      copied = copied || pieces[i].host_copy;
      EXPECT_TRUE(i == 0 || begin % kBlock == 0) << r.name << ": piece " << i << " begins at " << begin;
      EXPECT_TRUE(i + 1 == pieces.size() || end % kBlock == 0) << r.name << ": piece " << i << " ends at " << end;
    }
    EXPECT_EQ(copied, r.copies) << r.name;
  }
}

// A source that ends before the bytes asked for is an error, not a short copy.
TEST_F(FilesTest, BufferedSinkCopyOfACutSourceFails) {
  dir_.Write("source", Pattern(5000, 1));
  std::unique_ptr<File> source;
  std::unique_ptr<File> target;
  ASSERT_TRUE(fs_.Open(P("source"), OpenMode::kRead, &source).ok());
  ASSERT_TRUE(fs_.Open(P("target"), OpenMode::kTruncate, &target).ok());
  BufferedSink sink(*target, 4096);
  Status status;
  ASSERT_TRUE(sink.CopyFromFile(*source, 0, 9000, &status));
  EXPECT_FALSE(status.ok());
  EXPECT_NE(status.message().find("endet mitten"), std::string::npos) << status.message();
  status = sink.ReadFrom(*source, 100, 6000);
  EXPECT_FALSE(status.ok());
  EXPECT_NE(status.message().find("endet mitten"), std::string::npos) << status.message();
}

// What a sink passed on to its target, piece by piece, and on which thread.
class PieceLog : public Sink {
 public:
  struct Piece {
    std::uint64_t offset;
    std::uint64_t size;
    bool host_copy;
    std::string bytes;  // a write's bytes; for a host copy its source offset
    bool operator==(const Piece&) const = default;
  };
  explicit PieceLog(Sink& target) : target_(target) {}
  Status Write(std::string_view data) override {
    Note({at_, data.size(), false, std::string(data)});
    return target_.Write(data);
  }
  bool CopyFromFile(File& source, std::uint64_t offset, std::uint64_t length, Status* status) override {
    Note({at_, length, true, std::to_string(offset)});
    return target_.CopyFromFile(source, offset, length, status);
  }
  std::vector<Piece> pieces;
  int on_other_threads = 0;
  int other_threads_taking_signals = 0;

 private:
  void Note(Piece piece) {
    at_ += piece.size;
    pieces.push_back(std::move(piece));
    if (std::this_thread::get_id() == caller_) return;
    ++on_other_threads;
    sigset_t mask;
    ::pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
      if (!sigismember(&mask, signal_number)) ++other_threads_taking_signals;
    }
  }
  Sink& target_;
  std::uint64_t at_ = 0;
  std::thread::id caller_ = std::this_thread::get_id();
};

// The threads of this process, from /proc.
std::size_t ThreadCount() {
  std::vector<std::string> tasks;
  EXPECT_TRUE(RealFileSystem().List("/proc/self/task", &tasks).ok());
  return tasks.size();
}

// The sink with a writer thread against the plain one, over generated runs
// of writes (small ones, large aligned ones), host copies and reads into the
// buffer, with the target failing at one of its writes or not at all, and
// with or without a Flush at the end: the same pieces with the same bytes
// reach the target at the same offsets, nothing after a failed one, and the
// run ends with the same status. No thread is left behind.
TEST_F(FaultyFilesTest, ThreadedSinkPassesOnWhatBufferedSinkDoes) {
  constexpr std::size_t kBlock = 4096;
  const std::string source_bytes = Pattern(200000, 5);
  dir_.Write("source", source_bytes);
  std::unique_ptr<File> source;
  ASSERT_TRUE(fs_.Open(P("source"), OpenMode::kRead, &source).ok());
  struct Step {
    int kind;  // 0 Write, 1 CopyFromFile (or ReadFrom where it cannot), 2 ReadFrom
    std::size_t size;
    std::uint64_t offset;
  };
  struct Result {
    std::vector<PieceLog::Piece> pieces;
    Status status;
    std::string file;  // the target's bytes after a commit (runs that end well)
    int on_other_threads = 0;
    int other_threads_taking_signals = 0;
  };
  // One run of the steps through a sink of type S (start: the target offset
  // of its first byte); fail_nth > 0: that write of the target fails.
  const auto drive = [&](auto* type, const std::vector<Step>& steps, std::uint64_t start, int fail_nth,
                         int error, bool flush) {
    using S = std::remove_pointer_t<decltype(type)>;
    Result result;
    faulty_.Reset();
    if (fail_nth > 0) faulty_.FailNth(FaultyFileSystem::Op::kWrite, fail_nth, error);
    std::unique_ptr<AtomicWriter> target;
    EXPECT_TRUE(Files().CreateAtomic(P("target"), &target).ok());
    PieceLog log(*target);
    {
      S sink(log, kBlock, start);
      unsigned seed = 0;
      for (const Step& step : steps) {
        if (step.kind == 0) {
          result.status = sink.Write(Pattern(step.size, ++seed));
        } else if (step.kind == 2 || !sink.CopyFromFile(*source, step.offset, step.size, &result.status)) {
          result.status = sink.ReadFrom(*source, step.offset, step.size);
        }
        if (!result.status.ok()) break;
      }
      if (result.status.ok() && flush) result.status = sink.Flush();
      if (result.status.ok() && flush) {
        EXPECT_TRUE(target->Commit().ok());
      }
    }
    if (result.status.ok() && flush) result.file = dir_.Read("target");
    result.pieces = log.pieces;
    result.on_other_threads = log.on_other_threads;
    result.other_threads_taking_signals = log.other_threads_taking_signals;
    return result;
  };
  // A sanitizer's runtime starts a thread of its own with the first thread
  // of the process; that one must not count as left behind.
  std::thread([] {}).join();
  const std::size_t threads_before = ThreadCount();
  std::mt19937_64 rng(11);
  int handed_over = 0;
  for (int run = 0; run < 60; ++run) {
    std::vector<Step> steps;
    const int count = 1 + static_cast<int>(rng() % 40);
    for (int i = 0; i < count; ++i) {
      Step step{static_cast<int>(rng() % 3), 0, 0};
      const std::uint64_t pick = rng() % 10;
      step.size = pick < 5 ? rng() % 300 : pick < 8 ? rng() % (3 * kBlock) : kBlock * (1 + rng() % 4) + rng() % 2 * (rng() % kBlock);
      step.size = std::min<std::size_t>(step.size, source_bytes.size() / 2);
      step.offset = rng() % (source_bytes.size() - step.size);
      steps.push_back(step);
    }
    const std::uint64_t start = run % 4 == 3 ? 1000 : 0;
    const int fail_nth = run % 3 == 0 ? 0 : 1 + static_cast<int>(rng() % 6);
    const int error = run % 2 ? ENOSPC : EIO;
    const bool flush = run % 5 != 4;
    const std::string name = "run " + std::to_string(run) + " (failing write " + std::to_string(fail_nth) +
                             (flush ? "" : ", no Flush") + ")";
    const Result plain = drive(static_cast<BufferedSink*>(nullptr), steps, start, fail_nth, error, flush);
    const Result threaded = drive(static_cast<ThreadedSink*>(nullptr), steps, start, fail_nth, error, flush);
    EXPECT_TRUE(threaded.pieces == plain.pieces) << name << ": " << threaded.pieces.size() << " pieces against "
                                                 << plain.pieces.size();
    EXPECT_EQ(threaded.status.ok(), plain.status.ok()) << name;
    EXPECT_EQ(threaded.status.error_number(), plain.status.error_number()) << name;
    EXPECT_EQ(threaded.status.message(), plain.status.message()) << name;
    EXPECT_TRUE(threaded.file == plain.file) << name;
    EXPECT_EQ(threaded.other_threads_taking_signals, 0) << name;
    EXPECT_EQ(plain.on_other_threads, 0) << name;
    handed_over += threaded.on_other_threads;
    EXPECT_EQ(ThreadCount(), threads_before) << name;
  }
  // The runs did go through the writer thread.
  EXPECT_GT(handed_over, 100);
}

// Once the writer thread's failure is known, the next Write and host copy
// return it at once, without passing anything on: the caller stops there.
TEST_F(FaultyFilesTest, ThreadedSinkStopsAtTheNextWriteAfterAFailure) {
  dir_.Write("source", Pattern(20000, 1));
  std::unique_ptr<File> source;
  ASSERT_TRUE(fs_.Open(P("source"), OpenMode::kRead, &source).ok());
  faulty_.FailNth(FaultyFileSystem::Op::kWrite, 1, ENOSPC);
  std::unique_ptr<AtomicWriter> target;
  ASSERT_TRUE(Files().CreateAtomic(P("target"), &target).ok());
  ThreadedSink sink(*target, 4096);
  // A full buffer handed over (a large aligned piece would be written at once).
  ASSERT_TRUE(sink.Write(Pattern(100, 2)).ok());
  ASSERT_TRUE(sink.Write(Pattern(5000, 3)).ok());
  const Status failed = sink.Settle();
  EXPECT_EQ(failed.error_number(), ENOSPC);
  EXPECT_NE(failed.message().find("target"), std::string::npos) << failed.message();
  const Status next = sink.Write("x");
  EXPECT_EQ(next.message(), failed.message());
  Status copied;
  EXPECT_TRUE(sink.CopyFromFile(*source, 0, 10000, &copied));
  EXPECT_EQ(copied.message(), failed.message());
  EXPECT_EQ(sink.Flush().message(), failed.message());
  EXPECT_EQ(faulty_.Count(FaultyFileSystem::Op::kWrite), 1);
}

TEST(FileError, NamesTheFileInGerman) {
  EXPECT_EQ(Cp437ToUtf8(FileError("geschrieben", "X.ZER", ENOSPC)),
            "Datei X.ZER kann nicht geschrieben werden: Datenträger voll.");
  // A UTF-8 path shows its characters; other bytes stay what they are.
  EXPECT_EQ(Cp437ToUtf8(FileError("gelesen", "/home/jürgen/Grüße.vmc", ENOENT)),
            "Datei /home/jürgen/Grüße.vmc kann nicht gelesen werden: nicht gefunden.");
  // A lone FC byte is not valid UTF-8 and so passes unchanged. The 16 bytes compared are 6 for
  // "Datei ", 5 for "/tmp/", 1 for FC and 4 for ".vmc".
  EXPECT_EQ(FileError("gelesen", "/tmp/\xFC.vmc", ENOENT).substr(0, 16), "Datei /tmp/\xFC.vmc");
}

}  // namespace
}  // namespace vm
