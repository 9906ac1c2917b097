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

class RewriteTest : public ::testing::Test {
 protected:
  RewriteRequest Request(std::string mid, std::string tearline, std::string origin) const {
    return RewriteRequest{dir_.Path("xp/02400005.PP"), dir_.Path("vm/"), std::move(mid),
                          std::move(tearline), std::move(origin)};
  }
  void WriteBuffer(const std::string& bytes) const { dir_.Write("xp/02400005.PP", bytes); }
  std::string Buffer() const { return dir_.Read("xp/02400005.PP"); }
  std::string ChangedList() const { return dir_.Read("vm/SHUFFMID.QVZ"); }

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
  expected_changed += "\r\n--- neu\r\n * Origin: neu (1:2/3)\r\n";
  EXPECT_EQ(Buffer(), OutMessage({"EMP: /A", "MID: <1>"}, "", unchanged) +
                          OutMessage({"EMP: /B", "MID: <2>"}, "", expected_changed) +
                          OutMessage({"EMP: /C", "MID: <3>"}, "", unchanged));
}

TEST_F(RewriteTest, MissingLinesAreAddedWithTheSendersAddress) {
  WriteBuffer(Message({"EMP: /FIDO/X", "ABS: Eva@2:240/7.3", "MID: q"}, "Nur Text\r\n"));
  RewriteResult result;
  ASSERT_TRUE(RewriteBuffer(Request("MID: q", "VM 2.70", "Evas Box"), &result).ok());
  EXPECT_EQ(Buffer(), OutMessage({"EMP: /FIDO/X", "ABS: Eva@2:240/7.3", "MID: q"}, "",
                                 "Nur Text\r\n--- VM 2.70\r\n * Origin: Evas Box (2:240/7.3)\r\n"));
}

TEST_F(RewriteTest, StrayEmptyLinesAndMailboxLinesAreKept) {
  WriteBuffer("\r\n" + Message({"EMP: /A", "MAILBOX: bleibt", "MID: s"}, "x\r\n--- t\r\n") +
              "\r\n");
  RewriteResult result;
  ASSERT_TRUE(RewriteBuffer(Request("MID: s", "n", ""), &result).ok());
  EXPECT_EQ(Buffer(), "\r\n" + OutMessage({"EMP: /A", "MAILBOX: bleibt", "MID: s"}, "",
                                          "x\r\n--- n\r\n") +
                          "\r\n");
}

TEST_F(RewriteTest, SecondChangeIsListedOnce) {
  WriteBuffer(Message({"EMP: /A", "MID: a"}, "x\r\n--- t\r\n") +
              Message({"EMP: /A", "MID: b"}, "y\r\n--- t\r\n"));
  RewriteResult result;
  ASSERT_TRUE(RewriteBuffer(Request("MID: a", "1", ""), &result).ok());
  ASSERT_TRUE(RewriteBuffer(Request("MID: b", "2", ""), &result).ok());
  ASSERT_TRUE(RewriteBuffer(Request("MID: a", "3", ""), &result).ok());
  EXPECT_EQ(ChangedList(), "MID: a\r\nMID: b\r\n");
}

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
    if (vm::BaseName(path) != "02400005.PP" || done) return;
    done = true;
    ASSERT_TRUE(vm::RealFileSystem().Append(path, appended).ok());
  });
  vm::ScopedFileSystem scope(faulty);
  RewriteResult result;
  const vm::Status status = RewriteBuffer(Request("MID: a", "n", ""), &result);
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
  std::string old_buffer;
  for (int i = 0; i < 12; ++i) {
    old_buffer += Message({"EMP: /FIDO/" + std::to_string(i), "MID: <" + std::to_string(i) + ">"},
                          std::string(9000 + i * 1000, static_cast<char>('a' + i)) +
                              "\r\n--- t\r\n");
  }
  WriteBuffer(old_buffer);
  RewriteResult result;
  ASSERT_TRUE(RewriteBuffer(Request("MID: <7>", "neu", ""), &result).ok());
  const std::string new_buffer = Buffer();
  ASSERT_NE(new_buffer, old_buffer);

  using Op = vm::FaultyFileSystem::Op;
  const struct {
    Op op;
    const char* name;
    int min_points;
  } ops[] = {{Op::kWrite, "write", 4}, {Op::kCreate, "create", 2}, {Op::kRename, "rename", 2}};
  for (const auto& o : ops) {
    int n = 1;
    for (;; ++n) {
      ASSERT_LT(n, 500) << o.name;
      WriteBuffer(old_buffer);
      std::remove(dir_.Path("vm/SHUFFMID.QVZ").c_str());
      vm::FaultyFileSystem faulty;
      faulty.FailNth(o.op, n, ENOSPC);
      vm::Status status;
      {
        vm::ScopedFileSystem scope(faulty);
        status = RewriteBuffer(Request("MID: <7>", "neu", ""), &result);
      }
      if (status.ok()) {
        EXPECT_EQ(Buffer(), new_buffer) << o.name << " " << n;
        break;
      }
      EXPECT_EQ(Buffer(), old_buffer) << o.name << " " << n << ": " << status.message();
      EXPECT_FALSE(status.message().empty());
    }
    EXPECT_GE(n, o.min_points) << o.name << ": too few places to fail";
  }
}

// A buffer of varied messages: headers as CrossPoint writes them and as the
// rewrite writes them back, blanks, lower-case keywords, MAILER: before other
// lines, empty lines between messages, bodies from empty to several blocks,
// and now and then a damaged end.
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
    const std::uint64_t size = next(6) == 0 ? next(300000) : next(3000);
    std::string body;
    while (body.size() < size) body += "Zeile " + std::to_string(body.size()) + " der Nachricht\r\n";
    body.resize(size);
    if (next(3) == 0) body += "--- Alt 1.0\r\n * Origin: Alte Box (2:240/5.1)\r\n";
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
    switch (next(4)) {
      case 0: header += "LEN:" + std::to_string(body.size()) + "\r\n"; break;
      case 1: header += "len: " + std::to_string(body.size()) + "\r\n"; break;
      default: header += "LEN: " + std::to_string(body.size()) + "\r\n"; break;
    }
    buffer += header + "\r\n" + body;
  }
  switch (next(10)) {
    case 0: buffer += "\r\n\r\n"; break;
    case 1: buffer += "  \r\n"; break;
    case 2: buffer += "EMP: /FIDO/HALB\r\nLEN: 99\r\n\r\nzu kurz"; break;
    default: break;
  }
  return buffer;
}

// The rewrite that copies unchanged messages as they are gives the bytes,
// counts and messages of the one that writes every message anew.
TEST_F(RewriteTest, CopyingUnchangedMessagesGivesThePlainRewrite) {
  for (unsigned seed = 1; seed <= 60; ++seed) {
    const std::string old_buffer = VariedBuffer(seed, 1 + static_cast<int>(seed % 23));
    for (const char* mid : {"MID: 0@a", "MID: 3@a", "MID: 6@a", "MID: keine@a"}) {
      std::string outputs[2];
      std::string messages[2];
      RewriteResult results[2];
      const RewriteWay ways[2] = {RewriteWay::kFast, RewriteWay::kPlain};
      for (int w = 0; w < 2; ++w) {
        WriteBuffer(old_buffer);
        std::remove(dir_.Path("vm/SHUFFMID.QVZ").c_str());
        const vm::Status status = RewriteBuffer(Request(mid, "Neu 2.0", "Neue Box"), &results[w], ways[w]);
        messages[w] = status.message();
        outputs[w] = Buffer();
      }
      const std::string what = "seed " + std::to_string(seed) + ", " + mid;
      EXPECT_EQ(messages[0], messages[1]) << what;
      EXPECT_EQ(results[0].changed, results[1].changed) << what;
      if (messages[0].empty()) {
        EXPECT_EQ(results[0].messages, results[1].messages) << what;
      }
      EXPECT_TRUE(outputs[0] == outputs[1]) << what << ": the fast rewrite differs";
    }
  }
}

}  // namespace
}  // namespace vmconf::shuffler
