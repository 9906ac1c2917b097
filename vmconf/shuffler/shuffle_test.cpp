#include "vmconf/shuffler/shuffle.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <gtest/gtest.h>

#include "common/cp437.h"
#include "common/files.h"
#include "common/temp_dir.h"
#include "common/zconnect_forms_test.h"
#include "faults/support/faulty_file_system.h"
#include "vmconf/shuffler/buffer_scan.h"
#include "vmconf/shuffler/test_buffers.h"

namespace vmconf::shuffler {
namespace {

using fixtures::Message;
using fixtures::OutMessage;

// Each test gets a directory of its own, with the buffer in xp and the changed list in vm. A
// temporary file left beside the buffer therefore shows up when xp is listed.
class RewriteTest : public ::testing::Test {
 protected:
  RewriteRequest Request(std::string mid, std::string tearline, std::string origin) const {
    return RewriteRequest{dir_.Path("xp/02400005.PP"), dir_.Path("vm/"), std::move(mid),
                          std::move(tearline), std::move(origin)};
  }
  void WriteBuffer(const std::string& bytes) const { dir_.Write("xp/02400005.PP", bytes); }
  std::string Buffer() const { return dir_.Read("xp/02400005.PP"); }
  std::string ChangedList() const { return dir_.Read("vm/SHUFFMID.QVZ"); }

  // The rewrite puts SHUFFMID.QVZ into vm, so the directory has to exist.
  void SetUp() override { dir_.MakeDirectory("vm"); }

  vm::TempDir dir_;
};

const std::string kBody2 =
    "Hallo Welt\r\n\r\n--- Alte Zeile 1.0\r\n * Origin: Alte Box (2:240/5.1)\r\n";

// Buffers as other programs write them: the keywords in any letter case,
// blanks or TABs behind the colon; each message found behind the body of
// the one before, by its LEN:.
TEST(BufferScan, EveryFormOfTheKeywords) {
  vm::TempDir dir;
  std::string buffer;
  const auto& forms = vm::testing::HeaderForms();
  for (const vm::testing::HeaderForm& form : forms) {
    const std::string body = std::string("Text ") + form.name + "\r\n";
    buffer += Message({form.Line("EMP:", "/FIDO/TEST"), form.Line("BET:", "Zwei"),
                       form.Line("ABS:", "Hans@2:240/5.1"), form.Line("MID:", "m1@a"),
                       form.Line("MAILER:", "XP 3.1"), form.Line("LEN:", std::to_string(body.size()))},
                      body, false);
  }
  dir.Write("02400005.PP", buffer);
  std::vector<BufferMessage> messages;
  ASSERT_TRUE(ScanBoardMessages(dir.Path("02400005.PP"), &messages).ok());
  ASSERT_EQ(messages.size(), forms.size());
  for (std::size_t i = 0; i < forms.size(); ++i) {
    SCOPED_TRACE(forms[i].name);
    const BufferMessage& m = messages[i];
    EXPECT_EQ(m.recipient, "/FIDO/TEST");
    EXPECT_EQ(m.subject, "Zwei");
    EXPECT_EQ(m.sender, "Hans@2:240/5.1");
    EXPECT_EQ(m.mailer, "XP 3.1");
    EXPECT_EQ(m.mid, forms[i].Line("MID:", "m1@a"));  // the whole line, as it is written back
    EXPECT_EQ(buffer.substr(m.body_offset, m.length), std::string("Text ") + forms[i].name + "\r\n");
  }
}

// The first header has LEN: at the front and blanks round its MID: line, the second has extra
// blanks before the MAILER: value, the third has no MAILER: at all. Lines are trimmed at their
// ends only, so "EMP:   /FIDO/ANDERS" keeps its inner blanks, and the EMP: line inside body3 stays
// text.
TEST_F(RewriteTest, ThreeMessagesSecondChangedAllComeBack) {
  const std::string body1 = "Erster Text\r\n--- A\r\n * Origin: A (1:1/1)\r\n";
  const std::string body3 = "Dritter\r\nEMP: keine Kopfzeile\r\n\r\n";
  WriteBuffer(Message({"LEN: 42", "EMP: /FIDO/TEST", "MAILER: XP 3.1", " MID: m1@a "}, body1,
                      false) +
              Message({"EMP: /FIDO/TEST", "ABS: Hans@2:240/5.1", "MID: m2@a", "BET: Zwei",
                       "MAILER:   CrossPoint"},
                      kBody2) +
              Message({"EMP:   /FIDO/ANDERS", "MID: m3@a"}, body3));
  // The first message's LEN: line lies on purpose: 42 is its real length.
  ASSERT_EQ(body1.size(), 42u);

  RewriteResult result;
  const std::string forty(40, 'T');
  // Two blanks and 58 letters: the cut to 54 characters comes before the trimming and leaves 52
  // letters. Trimming first would leave 54.
  const std::string sixty = "  " + std::string(58, 'O');
  ASSERT_TRUE(RewriteBuffer(Request("MID: m2@a", forty, sixty), &result).ok());
  EXPECT_EQ(result.messages, 3u);
  EXPECT_EQ(result.changed, 1);

  const std::string new_body2 = "Hallo Welt\r\n\r\n--- " + std::string(30, 'T') +
                                "\r\n * Origin: " + std::string(52, 'O') + " (2:240/5.1)\r\n";
  EXPECT_EQ(Buffer(),
            OutMessage({"EMP: /FIDO/TEST", "MID: m1@a"}, "XP 3.1", body1) +
                OutMessage({"EMP: /FIDO/TEST", "ABS: Hans@2:240/5.1", "MID: m2@a", "BET: Zwei"},
                           "CrossPoint", new_body2) +
                OutMessage({"EMP:   /FIDO/ANDERS", "MID: m3@a"}, "", body3));
  EXPECT_EQ(ChangedList(), "MID: m2@a\r\n");
}

// The filler grows by 18 bytes a round and stops at 70002. Only the byte count in LEN: can tell
// where such a body ends, as it is full of empty lines and MID: lines.
TEST_F(RewriteTest, LongBodiesArriveWhole) {
  // An unchanged body of three pieces that looks like header lines inside,
  // and a changed one beyond what a 16-bit text field could hold.
  std::string unchanged;
  while (unchanged.size() < 70000) unchanged += "LEN: 5\r\n\r\nMID: x\r\n";
  std::string changed(40000, 'x');
  changed += "\r\n--- alt\r\n * Origin: alt (1:2/3)\r\n";
  WriteBuffer(Message({"EMP: /A", "MID: <1>"}, unchanged) +
              Message({"EMP: /B", "MID: <2>"}, changed) +
              Message({"EMP: /C", "MID: <3>"}, unchanged));

  RewriteResult result;
  ASSERT_TRUE(RewriteBuffer(Request("MID: <2>", "neu", "neu"), &result).ok());
  std::string expected_changed(40000, 'x');
  // There is no ABS: line here, so the address (1:2/3) can only come from the old origin line.
  expected_changed += "\r\n--- neu\r\n * Origin: neu (1:2/3)\r\n";
  EXPECT_EQ(Buffer(), OutMessage({"EMP: /A", "MID: <1>"}, "", unchanged) +
                          OutMessage({"EMP: /B", "MID: <2>"}, "", expected_changed) +
                          OutMessage({"EMP: /C", "MID: <3>"}, "", unchanged));
}

// The body has neither line, so both are appended, and the origin takes its address from what
// follows the "@" in ABS:.
TEST_F(RewriteTest, MissingLinesAreAddedWithTheSendersAddress) {
  WriteBuffer(Message({"EMP: /FIDO/X", "ABS: Eva@2:240/7.3", "MID: q"}, "Nur Text\r\n"));
  RewriteResult result;
  ASSERT_TRUE(RewriteBuffer(Request("MID: q", "VM 2.70", "Evas Box"), &result).ok());
  EXPECT_EQ(Buffer(), OutMessage({"EMP: /FIDO/X", "ABS: Eva@2:240/7.3", "MID: q"}, "",
                                 "Nur Text\r\n--- VM 2.70\r\n * Origin: Evas Box (2:240/7.3)\r\n"));
}

// An empty new origin adds no origin line to a body that has none. MAILBOX: must not be taken for
// MAILER:, and the lone CR LF before and after the message has to survive.
TEST_F(RewriteTest, StrayEmptyLinesAndMailboxLinesAreKept) {
  WriteBuffer("\r\n" + Message({"EMP: /A", "MAILBOX: bleibt", "MID: s"}, "x\r\n--- t\r\n") +
              "\r\n");
  RewriteResult result;
  ASSERT_TRUE(RewriteBuffer(Request("MID: s", "n", ""), &result).ok());
  EXPECT_EQ(Buffer(), "\r\n" + OutMessage({"EMP: /A", "MAILBOX: bleibt", "MID: s"}, "",
                                          "x\r\n--- n\r\n") +
                          "\r\n");
}

// The order of the first changes counts: changing a, b and a again gives a, b.
TEST_F(RewriteTest, SecondChangeIsListedOnce) {
  WriteBuffer(Message({"EMP: /A", "MID: a"}, "x\r\n--- t\r\n") +
              Message({"EMP: /A", "MID: b"}, "y\r\n--- t\r\n"));
  RewriteResult result;
  ASSERT_TRUE(RewriteBuffer(Request("MID: a", "1", ""), &result).ok());
  ASSERT_TRUE(RewriteBuffer(Request("MID: b", "2", ""), &result).ok());
  ASSERT_TRUE(RewriteBuffer(Request("MID: a", "3", ""), &result).ok());
  EXPECT_EQ(ChangedList(), "MID: a\r\nMID: b\r\n");
}

// In the first four cases the chosen message is sound and the damage lies behind it, as with LEN:
// 99 before a body of four bytes. The whole buffer must be refused all the same, not rewritten up
// to the damage.
TEST_F(RewriteTest, RefusedBuffersStayAsTheyWere) {
  const std::string good = Message({"EMP: /A", "MID: a"}, "x\r\n--- t\r\n");
  const struct {
    const char* name;
    std::string buffer;
    std::string mid;
  } cases[] = {
      {"body cut off", good + "EMP: /B\r\nMID: b\r\nLEN: 99\r\n\r\nkurz", "MID: a"},
      {"header cut off", good + "EMP: /B\r\nMID: b\r\n", "MID: a"},
      {"line cut off", good + "EMP: /B", "MID: a"},
      {"negative length", good + "EMP: /B\r\nLEN: -5\r\n\r\n", "MID: a"},
      {"message not in the buffer", good, "MID: weg"},
  };
  for (const auto& c : cases) {
    WriteBuffer(c.buffer);
    RewriteResult result;
    const vm::Status status = RewriteBuffer(Request(c.mid, "n", "o"), &result);
    EXPECT_FALSE(status.ok()) << c.name;
    EXPECT_NE(status.message().find("02400005.PP"), std::string::npos) << c.name << ": "
                                                                   << status.message();
    EXPECT_EQ(Buffer(), c.buffer) << c.name;
    EXPECT_FALSE(dir_.Exists("vm/SHUFFMID.QVZ")) << c.name;
    // The buffer must be the only file in xp, which shows that the temporary file was removed as
    // well.
    std::vector<std::string> names;
    ASSERT_TRUE(vm::Files().List(dir_.Path("xp"), &names).ok());
    EXPECT_EQ(names, std::vector<std::string>{"02400005.PP"}) << c.name << ": temporary file left";
  }
}

// CrossPoint appends a message to the buffer while the rewrite reads it:
// nothing is written (its message would be lost), the message names the
// buffer, and the next attempt rewrites the buffer with both messages.
TEST_F(RewriteTest, BufferChangedMeanwhileIsNotReplaced) {
  const std::string ours = Message({"EMP: /A", "MID: a"}, "x\r\n--- t\r\n");
  const std::string appended = Message({"EMP: /B", "MID: neu"}, "y\r\n");
  WriteBuffer(ours);
  vm::FaultyFileSystem faulty;
  bool done = false;
  faulty.BeforeOp(vm::FaultyFileSystem::Op::kRename, [&](const std::string& path) {
    // The name check skips renames of other files, such as the changed list. The flag limits the
    // append to the first attempt: the hook is still active during the retry below, which would
    // otherwise meet a conflict again.
    if (vm::BaseName(path) != "02400005.PP" || done) return;
    done = true;
    // Goes through the real file system, as another program's write would, at the last moment
    // before the replacement.
    ASSERT_TRUE(vm::RealFileSystem().Append(path, appended).ok());
  });
  vm::ScopedFileSystem scope(faulty);
  RewriteResult result;
  const vm::Status status = RewriteBuffer(Request("MID: a", "n", ""), &result);
  // Makes sure that the hook ran, so the conflict below really stems from the append.
  ASSERT_TRUE(done);
  EXPECT_TRUE(status.conflict()) << status.message();
  EXPECT_NE(status.message().find("02400005.PP wurde inzwischen von einem anderen Programm"),
            std::string::npos)
      << status.message();
  EXPECT_EQ(Buffer(), ours + appended);
  EXPECT_FALSE(dir_.Exists("vm/SHUFFMID.QVZ"));
  std::vector<std::string> names;
  ASSERT_TRUE(vm::RealFileSystem().List(dir_.Path("xp"), &names).ok());
  EXPECT_EQ(names, std::vector<std::string>{"02400005.PP"}) << "temporary file left";

  ASSERT_TRUE(RewriteBuffer(Request("MID: a", "n", ""), &result).ok());
  EXPECT_EQ(Buffer(), OutMessage({"EMP: /A", "MID: a"}, "", "x\r\n--- n\r\n") +
                          OutMessage({"EMP: /B", "MID: neu"}, "", "y\r\n"));
  EXPECT_EQ(ChangedList(), "MID: a\r\n");
}

// SHUFFMID.QVZ is a work file of ours: written fresh for its user alone,
// and a link planted under its name (to someone's file, or to a name not
// there yet) is refused with a message: the buffer stays as it was, the
// link's target untouched, nothing created where it points.
TEST_F(RewriteTest, TheChangedListIsPrivateAndNeverWrittenThroughALink) {
  const std::string ours = Message({"EMP: /A", "MID: a"}, "x\r\n--- t\r\n");
  dir_.Write("fremd/liste", "MID: fremd\r\n");
  for (const char* target : {"fremd/liste", "fremd/neu"}) {
    SCOPED_TRACE(target);
    WriteBuffer(ours);
    ::unlink(dir_.Path("vm/SHUFFMID.QVZ").c_str());
    ASSERT_EQ(::symlink(dir_.Path(target).c_str(), dir_.Path("vm/SHUFFMID.QVZ").c_str()), 0);
    RewriteResult result;
    const vm::Status status = RewriteBuffer(Request("MID: a", "n", ""), &result);
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(vm::Cp437ToUtf8(status.message()),
              "Unter dem Namen " + dir_.Path("vm/SHUFFMID.QVZ") +
                  " liegt ein symbolischer Verweis; er wird nicht beschrieben, damit keine fremde "
                  "Datei überschrieben wird.");
    EXPECT_EQ(Buffer(), ours);
    EXPECT_EQ(dir_.Read("fremd/liste"), "MID: fremd\r\n");
    EXPECT_FALSE(dir_.Exists("fremd/neu"));
  }
  ::unlink(dir_.Path("vm/SHUFFMID.QVZ").c_str());
  RewriteResult result;
  ASSERT_TRUE(RewriteBuffer(Request("MID: a", "n", ""), &result).ok());
  EXPECT_EQ(ChangedList(), "MID: a\r\n");
  struct stat st {};
  ASSERT_EQ(::stat(dir_.Path("vm/SHUFFMID.QVZ").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Interrupts the rewrite at every write, create and rename in turn: the
// buffer must be the old one or the new one, byte for byte, never a mix.
TEST_F(RewriteTest, InterruptedAnywhereLeavesOldOrNewBuffer) {
  // The bodies run from 9000 letters "a" to 20000 letters "l", so the buffer takes several writes,
  // and a mix of old and new bytes would show.
  std::string old_buffer;
  for (int i = 0; i < 12; ++i) {
    old_buffer += Message({"EMP: /FIDO/" + std::to_string(i), "MID: <" + std::to_string(i) + ">"},
                          std::string(9000 + i * 1000, static_cast<char>('a' + i)) +
                              "\r\n--- t\r\n");
  }
  WriteBuffer(old_buffer);
  RewriteResult result;
  // An undisturbed run supplies the new buffer that the interrupted runs are compared with.
  ASSERT_TRUE(RewriteBuffer(Request("MID: <7>", "neu", ""), &result).ok());
  const std::string new_buffer = Buffer();
  ASSERT_NE(new_buffer, old_buffer);

  using Op = vm::FaultyFileSystem::Op;
  // min_points is the lowest n at which the rewrite may first succeed: 4 for writes means that at
  // least three failing writes were tried before.
  const struct {
    Op op;
    const char* name;
    int min_points;
  } ops[] = {{Op::kWrite, "write", 4}, {Op::kCreate, "create", 2}, {Op::kRename, "rename", 2}};
  for (const auto& o : ops) {
    int n = 1;
    // Run n makes the n-th operation of this kind fail. Once n exceeds the number of such
    // operations, the rewrite succeeds and the loop ends; the limit of 500 stops a rewrite that
    // never does.
    for (;; ++n) {
      ASSERT_LT(n, 500) << o.name;
      WriteBuffer(old_buffer);
      // With "MID: <7>" still listed from the run before, nothing would be appended to the list,
      // and failures while writing it would go untested.
      std::remove(dir_.Path("vm/SHUFFMID.QVZ").c_str());
      vm::FaultyFileSystem faulty;
      faulty.FailNth(o.op, n, ENOSPC);
      vm::Status status;
      {
        // The faults apply to the rewrite alone; the scope ends before the buffer is compared.
        vm::ScopedFileSystem scope(faulty);
        status = RewriteBuffer(Request("MID: <7>", "neu", ""), &result);
      }
      if (status.ok()) {
        EXPECT_EQ(Buffer(), new_buffer) << o.name << " " << n;
        break;
      }
      // This covers failures while writing the list too: a reported failure must not come with a
      // new buffer.
      EXPECT_EQ(Buffer(), old_buffer) << o.name << " " << n << ": " << status.message();
      EXPECT_FALSE(status.message().empty());
    }
    EXPECT_GE(n, o.min_points) << o.name << ": too few places to fail";
  }
}

// Ends of bodies where the lines the rewrite changes sit elsewhere or look
// alike: none, one of the two, several candidates, quoted ones, a bare
// "---", lone CR and LF, no line end at the end.
const char* const kBodyTails[] = {
    "",
    "--- Alt 1.0\r\n * Origin: Alte Box (2:240/5.1)\r\n",
    "--- Alt 1.0\r\n",
    " * Origin: Alte Box (2:240/5.1)\r\n",
    "--- zitiert\r\n * Origin: Zitat (1:1/1)\r\nText\r\n--- echt\r\nGruss\r\n",
    "--- eins\r\n * Origin: a (1:1/1)\r\n * Origin: b (2:2/2)\r\n",
    "---\r\n * Origin: ohne Adresse\r\n",
    "--- ohne Zeilenende",
    "a\n--- nein\r\nb\r--- nein\r\n---- nein\r\n * Origin: Box (1:2/3) PS\r\n---",
};

// The text lines of a body of about `size` bytes.
std::string Filler(std::size_t size) {
  std::string text;
  while (text.size() < size) text += "Zeile " + std::to_string(text.size()) + " der Nachricht\r\n";
  text.resize(size);
  return text;
}

// The new texts the tests ask for: of the old texts' lengths, longer, none.
const std::pair<const char*, const char*> kNewTexts[] = {
    {"Neu 2.0", "Neue Box"},
    {"Ein viel laengerer Tearline-Text", "Eine Box mit einem recht langen Namen im Netz"},
    {"", ""},
};

// A buffer of varied messages: headers as CrossPoint writes them and as the
// rewrite writes them back, blanks, lower-case keywords, MAILER: before other
// lines, empty lines between messages, bodies from empty to several blocks
// with varied ends, now and then a LEN: that lies and a damaged end.
std::string VariedBuffer(unsigned seed, int messages) {
  std::uint64_t state = seed * 2654435761u + 1;
  const auto next = [&](std::uint64_t n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (state >> 33) % n;
  };
  std::string buffer;
  for (int i = 0; i < messages; ++i) {
    if (next(8) == 0) buffer += "\r\n";
    if (next(25) == 0) buffer += "   \r\n";
    std::string body = Filler(next(6) == 0 ? next(300000) : next(3000));
    if (next(3) == 0) body += kBodyTails[next(std::size(kBodyTails))];
    const std::string mid = "MID: " + std::to_string(i % 7) + "@a";
    std::vector<std::string> lines = {"EMP: /FIDO/TEST", "ABS: Hans@2:240/5.1", mid};
    switch (next(6)) {
      case 0: lines.push_back(" BET:  Blanks "); break;
      case 1: lines.insert(lines.begin(), "MAILER: XP"); break;
      case 2: lines.push_back("emp: /FIDO/KLEIN"); break;
      default: lines.push_back("MAILER: CrossPoint"); break;
    }
    std::string header;
    for (const std::string& line : lines) header += line + "\r\n";
    // A LEN: that lies takes a piece of the next message or leaves a piece
    // of its own body to be read as the next header.
    const std::size_t length = next(15) == 0 ? body.size() + next(40) - 20 : body.size();
    switch (next(4)) {
      case 0: header += "LEN:" + std::to_string(length) + "\r\n"; break;
      case 1: header += "len: " + std::to_string(length) + "\r\n"; break;
      default: header += "LEN: " + std::to_string(length) + "\r\n"; break;
    }
    buffer += header + "\r\n" + body;
  }
  switch (next(10)) {
    case 0: buffer += "\r\n\r\n"; break;
    case 1: buffer += "  \r\n"; break;
    case 2: buffer += "EMP: /FIDO/HALB\r\nLEN: 99\r\n\r\nzu kurz"; break;
    case 3: buffer.resize(buffer.size() - next(std::min<std::size_t>(buffer.size(), 500))); break;
    default: break;
  }
  return buffer;
}

class FastRewriteTest : public RewriteTest {
 protected:
  // The rewrite that copies unchanged messages as they are and looks at the
  // chosen body only from a tearline on gives the bytes, counts and messages
  // of the one that writes every message anew.
  void ExpectTheFastWayIsThePlainWay(const std::string& old_buffer, const std::string& mid,
                                     const std::string& tearline, const std::string& origin,
                                     const std::string& what) {
    std::string outputs[2];
    std::string messages[2];
    RewriteResult results[2];
    const RewriteWay ways[2] = {RewriteWay::kFast, RewriteWay::kPlain};
    for (int w = 0; w < 2; ++w) {
      WriteBuffer(old_buffer);
      std::remove(dir_.Path("vm/SHUFFMID.QVZ").c_str());
      const vm::Status status = RewriteBuffer(Request(mid, tearline, origin), &results[w], ways[w]);
      messages[w] = status.message();
      outputs[w] = Buffer();
    }
    EXPECT_EQ(messages[0], messages[1]) << what;
    EXPECT_EQ(results[0].changed, results[1].changed) << what;
    if (messages[0].empty()) {
      EXPECT_EQ(results[0].messages, results[1].messages) << what;
    }
    EXPECT_TRUE(outputs[0] == outputs[1]) << what << ": the fast rewrite differs";
  }
};

TEST_F(FastRewriteTest, CopyingUnchangedMessagesGivesThePlainRewrite) {
  for (unsigned seed = 1; seed <= 60; ++seed) {
    const std::string old_buffer = VariedBuffer(seed, 1 + static_cast<int>(seed % 23));
    const auto& [tearline, origin] = kNewTexts[seed % std::size(kNewTexts)];
    for (const char* mid : {"MID: 0@a", "MID: 3@a", "MID: 6@a", "MID: keine@a"}) {
      ExpectTheFastWayIsThePlainWay(old_buffer, mid, tearline, origin,
                                    "seed " + std::to_string(seed) + ", " + mid);
    }
  }
}

// Long chosen bodies, read from their end in blocks of 64 KB: a tearline
// just in front of, across and behind a block's edge; lines only at the
// front; a new LEN: with more or fewer digits (the body's front then lies at
// another offset in the new buffer); each with unchanged messages around it.
TEST_F(FastRewriteTest, LongChosenBodiesComeBackAsThePlainRewriteWritesThem) {
  const std::string tail = "\r\n--- alt\r\n * Origin: Alte Box (2:240/5.1)\r\n";
  std::vector<std::pair<std::string, std::string>> bodies;
  for (int k : {-1, 0, 1, 2, 3, 5, 6, 7, 8, 9}) {
    // "\r\n---" begins k bytes in front of the edge one block from the end.
    const std::string rest = Filler(static_cast<std::size_t>(65536 + k) - tail.size());
    bodies.push_back({"tearline " + std::to_string(k) + " in front of the edge",
                      Filler(100000) + tail + rest});
    bodies.push_back({"bare tearline " + std::to_string(k) + " in front of the edge",
                      Filler(70000) + "\r\n---\r\n" + Filler(static_cast<std::size_t>(65536 + k) - 7)});
  }
  // Lines that look like tearlines only where a block cuts them: "---" in
  // the middle of a line at a block's first byte, "\r\n---" followed by a
  // fourth "-" behind a block's last byte.
  bodies.push_back({"mid-line --- at a block's start",
                    " * Origin: vorn (1:2/3)\r\n" + Filler(100000) + "x--- nein" + Filler(65536 - 8)});
  bodies.push_back({"----- cut at a block's end", " * Origin: vorn (1:2/3)\r\n" + Filler(100000) +
                                                      "\r\n----x\r\n" + Filler(65536 - 3 - 9)});
  bodies.push_back({"lines only at the front", " * Origin: vorn (1:2/3)\r\n" + Filler(300000)});
  bodies.push_back({"tearline at the front, origin far behind",
                    "--- vorn\r\n" + Filler(200000) + "\r\n * Origin: hinten (1:2/3)\r\n"});
  bodies.push_back({"two tearlines blocks apart", Filler(1000) + tail + Filler(150000) + tail});
  bodies.push_back({"no lines at all", Filler(200000)});
  for (std::size_t size : {99990, 99995, 100002, 100010}) {
    std::string body = Filler(size - tail.size() + 2).substr(2) + tail;
    bodies.push_back({"LEN: around 100000, " + std::to_string(body.size()), body});
  }
  const std::string before = Message({"EMP: /A", "MID: <1>"}, Filler(80000)) +
                             OutMessage({"EMP: /B", "MID: <2>"}, "", Filler(5000));
  const std::string behind = OutMessage({"EMP: /C", "MID: <4>"}, "XP", Filler(140000));
  // Megabytes of unchanged messages, which are planned and copied in pieces.
  std::string many;
  for (int i = 0; many.size() < 2'200'000; ++i) {
    many += OutMessage({"EMP: /E", "MID: <e" + std::to_string(i) + ">"}, "XP", Filler(1000 + i * 7919 % 150000));
  }
  for (const auto& [name, body] : bodies) {
    for (const auto& [tearline, origin] : kNewTexts) {
      for (const std::string& around : {std::string(), before, many}) {
        if (around == many && tearline != kNewTexts[1].first) continue;
        const std::string what = name + ", new tearline \"" + tearline + "\"" +
                                 (around.empty() ? ", alone" : around == before ? ", behind others" : ", behind megabytes");
        ExpectTheFastWayIsThePlainWay(
            around + OutMessage({"EMP: /D", "MID: <3>"}, "XP", body) + behind + around,
            "MID: <3>", tearline, origin, what);
      }
    }
  }
}

}  // namespace
}  // namespace vmconf::shuffler
