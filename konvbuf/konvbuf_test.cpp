#include "konvbuf/konvbuf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "common/cp437.h"
#include "common/files.h"
#include "common/memory_file.h"
#include "common/temp_dir.h"
#include "faults/support/faulty_file_system.h"
#include "tools/zbuf_gen.h"

namespace konvbuf {
namespace {

// A Zerberus 3.8 message from its eight lines (without line ends) and body.
std::string Z38(const std::vector<std::string>& lines, const std::string& body) {
  // The body follows the eighth line directly, with no empty line between them. A Zerberus header
  // ends by its line count, so a test that passes fewer lines builds a different message, not a
  // shorter header.
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out + body;
}

// A ZCONNECT message from its header lines (without line ends) and body.
std::string Zc(const std::vector<std::string>& header, const std::string& body) {
  // Unlike the Zerberus form, the number of header lines is free and an empty line ends the
  // header, so one more CR LF stands before the body, even when the body is empty.
  std::string out;
  for (const std::string& l : header) out += l + "\r\n";
  return out + "\r\n" + body;
}

// Records the values handed to Counter in call order, so a test can check both how often the
// converter reports progress and with which numbers.
class CounterLog : public Progress {
 public:
  void Counter(std::uint64_t next) override { shown.push_back(next); }
  std::vector<std::uint64_t> shown;
};

// Converts bytes in one direction through a temporary file.
struct Converted {
  Outcome outcome;
  std::string target;
  std::vector<std::uint64_t> counters;
};

// The target is collected in memory; only the source goes through a real file. The temporary
// directory is declared first and so destroyed last, after the reader and the open file that
// depend on it.
Converted Convert(Direction direction, const std::string& source) {
  vm::TempDir dir;
  dir.Write("src", source);
  std::unique_ptr<vm::File> file;
  EXPECT_TRUE(vm::RealFileSystem().Open(dir.Path("src"), vm::OpenMode::kRead, &file).ok());
  vm::HeaderLineReader reader(*file, vm::HeaderLineReader::LineEnds::kKeep, vm::kConverterBlock);
  vm::StringSink sink;
  CounterLog log;
  Converted c;
  c.outcome = direction == Direction::kZerberusToZconnect ? ZerberusToZconnect(reader, sink, log)
                                                          : ZconnectToZerberus(reader, sink, log);
  c.target = sink.data();
  c.counters = log.shown;
  return c;
}

// Arguments are taken as the shell delivered them and are never joined or split again: "in 2.z38"
// is one source name, while "in" and "2.z38" are two and make the line too long. In that case the
// first two names are still reported. An empty source is accepted as a name, but an empty target
// counts as missing.
TEST(KonvBufCommandLine, EachArgumentIsOneName) {
  using K = CommandLine::Kind;
  using D = Direction;
  struct Row {
    std::vector<std::string> args;
    K kind;
    D direction;
    const char* source;
    const char* target;
  } rows[] = {
      {{"-3z", "a.z38", "b.zer"}, K::kConvert, D::kZerberusToZconnect, "a.z38", "b.zer"},
      {{"-3ZX", "A", "B"}, K::kConvert, D::kZerberusToZconnect, "A", "B"},  // merely begins with -3Z
      {{"-z3", "A", "B"}, K::kConvert, D::kZconnectToZerberus, "A", "B"},
      {{"-X", "A", "B"}, K::kConvert, D::kZconnectToZerberus, "A", "B"},
      {{"-3z", "in 2.z38", "out.zer"}, K::kConvert, D::kZerberusToZconnect, "in 2.z38", "out.zer"},
      {{"-3z", "-", "out.zer"}, K::kConvert, D::kZerberusToZconnect, "-", "out.zer"},
      {{"-3z", "", "B"}, K::kConvert, D::kZerberusToZconnect, "", "B"},
      {{"-3z", "in", "2.z38", "out.zer"}, K::kTooMany, D::kZerberusToZconnect, "in", "2.z38"},
      {{"3z", "A", "B"}, K::kUsage, D::kZconnectToZerberus, "", ""},
      {{"-3z a", "b"}, K::kUsage, D::kZconnectToZerberus, "", ""},  // an option is one word
      {{"-3z"}, K::kUsage, D::kZconnectToZerberus, "", ""},
      {{}, K::kUsage, D::kZconnectToZerberus, "", ""},
      {{"-3z", "A"}, K::kNoTarget, D::kZerberusToZconnect, "A", ""},
      {{"-3z", "A", ""}, K::kNoTarget, D::kZerberusToZconnect, "A", ""},
  };
  for (const Row& r : rows) {
    std::string trace;
    // The brackets keep argument borders visible in a failure message, so one argument with a
    // blank looks different from two arguments.
    for (const std::string& a : r.args) trace += "[" + a + "]";
    const CommandLine cl = ParseCommandLine(r.args);
    EXPECT_EQ(cl.kind, r.kind) << trace;
    // Without a valid option there is no direction to speak of; the value in the usage rows only
    // fills the column and must not be compared.
    if (cl.kind != K::kUsage) {
      EXPECT_EQ(cl.direction, r.direction) << trace;
    }
    EXPECT_EQ(cl.source, r.source) << trace;
    EXPECT_EQ(cl.target, r.target) << trace;
  }
}

// Needs a file system that tells capitals from small letters, because work/sub and work/SUB must
// exist side by side. Only the last part of a path may change, and only when no such file exists
// in any case: o.zer becomes O.ZER, but alt.zer and ALT.ZER both stay as typed.
TEST(KonvBufCommandLine, OnlyANewTargetsNameIsTakenInCapitals) {
  vm::TempDir dir;
  dir.MakeDirectory("work/sub");
  dir.MakeDirectory("work/SUB");
  dir.Write("work/sub/alt.zer", "x");
  dir.MakeDirectory("nur");
  vm::FileSystem& fs = vm::RealFileSystem();
  struct Row {
    const char* typed;
    const char* name;
  } rows[] = {
      {"work/sub/o.zer", "work/sub/O.ZER"},     // the directory as typed, not its capital twin
      {"work/SUB/o.zer", "work/SUB/O.ZER"},
      {"work/sub/ALT.ZER", "work/sub/ALT.ZER"},  // an existing file in another case keeps its own
      {"work/sub/alt.zer", "work/sub/alt.zer"},
      {"NUR/neu.zer", "NUR/NEU.ZER"},           // a directory missing as typed is found in any case
      {"work\\sub\\o.zer", "work/sub/O.ZER"},
  };
  for (const Row& r : rows) {
    const std::string name = TargetName(fs, dir.Path(r.typed));
    EXPECT_EQ(name, dir.Path(r.name)) << r.typed;
  }
  // TargetName leaves the directory as typed, so NUR is still in its result; it is Resolve that
  // then finds the real directory nur. A caller therefore has to resolve the name before using it
  // as a host path.
  EXPECT_EQ(fs.Resolve(TargetName(fs, dir.Path("NUR/neu.zer"))), dir.Path("nur/NEU.ZER"));
  // This name is not turned into capitals, although no file called nul was created here.
  EXPECT_EQ(TargetName(fs, "nul"), "nul");
}

// The date gains a century from its first two digits: 80 and above give 19, lower ones give 20, so
// 790101 becomes 20790101 and 800101 becomes 19800101. A date that already starts with 19 or 20 is
// left alone. The length is copied with its own leading blank, so " 3" gives "LEN:  3" with two
// blanks. Kind T produces no TYP: line, B gives TYP: BIN.
TEST(KonvBufZerberus, LinesBecomeHeaderLines) {
  struct Row {
    const char* name;
    std::string date, kind, length, body;
    std::string expected_date, expected_typ, expected_len;
  } rows[] = {
      {"79 is this century", "790101120000W+1", "T", " 3", "abc", "20790101120000W+1", "", "LEN:  3"},
      {"80 is the last one", "800101120000W+1", "T", " 3", "abc", "19800101120000W+1", "", "LEN:  3"},
      {"94 gives 1994", "940101120000", "T", "3", "abc", "19940101120000", "", "LEN: 3"},
      {"05 gives 2005", "050101120000S+2", "T", "3", "abc", "20050101120000S+2", "", "LEN: 3"},
      {"19 carries its century", "19940101", "T", "3", "abc", "19940101", "", "LEN: 3"},
      {"20 carries its century", "20050101", "T", "3", "abc", "20050101", "", "LEN: 3"},
      {"no digits read as 0", "xx0101", "T", "3", "abc", "20xx0101", "", "LEN: 3"},
      {"binary body", "940101", "B", " 6", "\r\n\r\n\0\xFF", "19940101", "TYP: BIN\r\n", "LEN:  6"},
      {"empty body", "940101", "T", " 0", "", "19940101", "", "LEN:  0"},
  };
  for (const Row& r : rows) {
    const std::string body(r.body.c_str(), r.name == std::string("binary body") ? 6 : r.body.size());
    const std::string source =
        Z38({"/FIDO/TEST.GER", "Betreff", "a@b.zer", r.date, "", "mid@b.zer", r.kind, r.length}, body);
    // Each row holds a single message, so a failure names exactly one rule.
    const Converted c = Convert(Direction::kZerberusToZconnect, source);
    EXPECT_EQ(c.outcome.kind, Outcome::Kind::kDone) << r.name;
    EXPECT_EQ(c.target, "EMP: /FIDO/TEST.GER\r\nBET: Betreff\r\nABS: a@b.zer\r\nEDA: " + r.expected_date +
                            "\r\nROT: \r\nMID: mid@b.zer\r\n" + r.expected_typ + r.expected_len + "\r\n\r\n" + body)
        << r.name;
  }
}

// The first body is itself a line end, which a converter reading by lines could mistake for part
// of a header; the next message must still start right behind it.
TEST(KonvBufZerberus, CounterAndMessagesInOrder) {
  const std::string one = Z38({"a", "s1", "x", "940101", "", "m1", "T", " 2"}, "\r\n");
  const std::string two = Z38({"b", "s2", "x", "940101", "", "m2", "T", " 0"}, "");
  const Converted c = Convert(Direction::kZerberusToZconnect, one + two + one);
  EXPECT_EQ(c.outcome.kind, Outcome::Kind::kDone);
  EXPECT_EQ(c.outcome.written, 3u);
  EXPECT_EQ(c.counters, (std::vector<std::uint64_t>{1, 2, 3}));
  // The 13 bytes are "LEN:  2" with 7, its line end, the empty line and the two-byte body. The
  // second message must begin exactly there, with nothing put between messages.
  EXPECT_EQ(c.target.find("EMP: b\r\n"), c.target.find("LEN:  2\r\n\r\n\r\n") + 13);
}

// A first line starting with EMP: shows that the wrong direction was chosen. This is reported as
// kNotZerberus, apart from kDamaged, and the check applies at the start of later messages too, not
// just at the start of the source.
TEST(KonvBufZerberus, AZconnectSourceIsRefused) {
  const std::string zc = Zc({"EMP: /A", "LEN: 1"}, "x");
  Converted c = Convert(Direction::kZerberusToZconnect, zc);
  EXPECT_EQ(c.outcome.kind, Outcome::Kind::kNotZerberus);
  EXPECT_EQ(vm::Cp437ToUtf8Text(c.outcome.message),
            "Kein gültiger Zerberus 3.8 Puffer.\nNachricht 1 der Quelldatei (ab Byte 0) beginnt mit EMP: "
            "(eine ZCONNECT-Nachricht); die Umwandlung wurde abgebrochen.");
  EXPECT_EQ(c.target, "");
  // Messages before it stay converted.
  const std::string z = Z38({"a", "s", "x", "940101", "", "m", "T", " 1"}, "y");
  c = Convert(Direction::kZerberusToZconnect, z + zc);
  EXPECT_EQ(c.outcome.kind, Outcome::Kind::kNotZerberus);
  EXPECT_EQ(c.outcome.written, 1u);
  // Comparing with the conversion of the good message alone proves that nothing of the refused
  // message was written.
  EXPECT_EQ(c.target, Convert(Direction::kZerberusToZconnect, z).target);
}

TEST(KonvBufZconnect, HeaderLinesBecomeTheEightLines) {
  struct Row {
    const char* name;
    std::vector<std::string> header;
    std::string body;
    std::string expected;
  } rows[] = {
      {"all lines", {"EMP: /FIDO/TEST.GER", "BET: Hallo", "ABS: a@b.zer", "EDA: 19940101120000W+1", "ROT: X!Y",
                     "MID: m@b", "LEN: 3"}, "abc",
       "/FIDO/TEST.GER\r\nHallo\r\na@b.zer\r\n940101120000W+1\r\nX!Y\r\nm@b\r\nT\r\n 3\r\nabc"},
      {"binary, two blanks, other lines dropped",
       {"EMP:  u@b", "X-XP-FTO: Heinz", "BET:  x ", "ABS: a", "EDA: 20050101120000S+2", "ROT:", "MID: m",
        "TYP: BIN", "MAILER: CrossPoint", "LEN:  2"}, "\r\n",
       "u@b\r\nx \r\n\x61\r\n050101120000S+2\r\n\r\nm\r\nB\r\n 2\r\n\r\n"},
      {"a zone without offset loses its letter and sign",
       {"EMP: u", "BET: s", "ABS: a", "EDA: 19940101120000W+", "ROT: ", "MID: m", "LEN: 0"}, "",
       "u\r\ns\r\na\r\n940101120000\r\n\r\nm\r\nT\r\n 0\r\n"},
      {"missing lines stay empty lines", {"EMP: u", "LEN: 1"}, "z", "u\r\n\r\n\r\n\r\n\r\n\r\nT\r\n 1\r\nz"},
      {"an empty LEN: value is an empty body", {"EMP: u", "LEN:"}, "", "u\r\n\r\n\r\n\r\n\r\n\r\nT\r\n \r\n"},
      {"keywords in any letter case", {"EMP: u", "bet: s", "LEN: 0"}, "",
       "u\r\ns\r\n\r\n\r\n\r\n\r\nT\r\n 0\r\n"},
  };
  for (const Row& r : rows) {
    const Converted c = Convert(Direction::kZconnectToZerberus, Zc(r.header, r.body));
    EXPECT_EQ(c.outcome.kind, Outcome::Kind::kDone) << r.name << ": " << c.outcome.message;
    EXPECT_EQ(c.target, r.expected) << r.name;
  }
}

// A Zerberus message has room for one recipient, so the header and the body are repeated for each
// EMP: line.
TEST(KonvBufZconnect, TwoRecipientsGiveTwoMessages) {
  // These 27 bytes look like a header, an empty line and a new length. They must pass through as
  // plain text, because only LEN: decides where a body ends.
  const std::string body = "EMP: kein Kopf\r\n\r\nLEN: 99\r\n";
  const std::string source = Zc({"EMP: /A", "BET: s", "EMP: u@b", "LEN: " + std::to_string(body.size())}, body) +
                             Zc({"EMP: /C", "LEN: 0"}, "");
  const Converted c = Convert(Direction::kZconnectToZerberus, source);
  EXPECT_EQ(c.outcome.kind, Outcome::Kind::kDone);
  // Counts messages written to the target, not those read: two from the first source message and
  // one from the second.
  EXPECT_EQ(c.outcome.written, 3u);
  EXPECT_EQ(c.counters, (std::vector<std::uint64_t>{1, 3}));  // the counter rises by two
  // After the subject come four empty lines, for the sender, date, path and message ID that the
  // source does not give.
  const std::string rest = "s\r\n\r\n\r\n\r\n\r\nT\r\n " + std::to_string(body.size()) + "\r\n" + body;
  EXPECT_EQ(c.target, "/A\r\n" + rest + "u@b\r\n" + rest + "/C\r\n\r\n\r\n\r\n\r\n\r\nT\r\n 0\r\n");
}

// An EMP: line without a value counts as no recipient. The message is passed over together with
// its two body bytes, the conversion goes on, and the outcome stays kDone; only skipped and
// warnings tell of it.
TEST(KonvBufZconnect, AMessageWithoutRecipientIsSkippedAndReported) {
  const std::string source = Zc({"BET: niemand", "EMP:", "LEN: 2"}, "ab") + Zc({"EMP: u", "LEN: 1"}, "c");
  const Converted c = Convert(Direction::kZconnectToZerberus, source);
  EXPECT_EQ(c.outcome.kind, Outcome::Kind::kDone);
  EXPECT_EQ(c.outcome.skipped, 1u);
  EXPECT_NE(vm::Cp437ToUtf8(c.outcome.warnings).find("Nachricht 1 der Quelldatei (ab Byte 0) hat keinen Empfänger"),
            std::string::npos);
  EXPECT_EQ(c.target, "u\r\n\r\n\r\n\r\n\r\n\r\nT\r\n 1\r\nc");
}

// A target that takes its first `good` writes and refuses the others, as a
// full disk does.
class FullAfter : public vm::Sink {
 public:
  explicit FullAfter(int good) : good_(good) {}
  vm::Status Write(std::string_view data) override {
    if (good_-- <= 0) return vm::Status::Error("Datenträger voll", ENOSPC);
    data_.append(data);
    return {};
  }

 private:
  int good_;
  std::string data_;
};

// Whatever ends a conversion early keeps the counts of what went before:
// the messages left out without a recipient are still reported.
TEST(KonvBufZconnect, AFailureAfterASkippedMessageStillReportsIt) {
  const std::string source = Zc({"EMP: u", "LEN: 1"}, "a") + Zc({"BET: niemand", "LEN: 2"}, "ab") +
                             Zc({"EMP: v", "LEN: 3"}, "abc");
  // Write 1: the first header; 2: its body; 3: the third header; 4: its body.
  for (int good : {2, 3}) {
    SCOPED_TRACE(good);
    vm::MemoryFile file(source);
    vm::HeaderLineReader reader(file, vm::HeaderLineReader::LineEnds::kKeep, vm::kConverterBlock);
    FullAfter sink(good);
    CounterLog log;
    const Outcome o = ZconnectToZerberus(reader, sink, log);
    EXPECT_EQ(o.kind, Outcome::Kind::kFileError);
    EXPECT_EQ(o.written, 1u);
    EXPECT_EQ(o.skipped, 1u);
    EXPECT_NE(vm::Cp437ToUtf8(o.warnings).find("Nachricht 2 der Quelldatei"), std::string::npos) << o.warnings;
  }
}

// Each source has one good message followed by a damaged one, so the expected result is always one
// message written and a report about number 2. Damage covers a body shorter than its length, a
// header that stops early, a missing LEN:, which leaves the end of the body unknown, and an
// unended line of 3 MiB.
TEST(KonvBuf, DamagedSourcesStopAfterTheLastCompleteMessage) {
  const std::string z_ok = Z38({"a", "s", "x", "940101", "", "m", "T", " 1"}, "y");
  const std::string zc_ok = Zc({"EMP: u", "LEN: 1"}, "y");
  struct Row {
    const char* name;
    Direction direction;
    std::string source;
    const char* message_part;
  } rows[] = {
      {"Zerberus body cut short", Direction::kZerberusToZconnect,
       z_ok + Z38({"a", "s", "x", "940101", "", "m", "T", " 10"}, "abc"), "mitten im Nachrichtentext (LEN: 10, vorhanden: 3"},
      {"Zerberus header ends early", Direction::kZerberusToZconnect, z_ok + "a\r\ns\r\nx\r\n", "mitten im Nachrichtenkopf"},
      {"Zerberus line without end", Direction::kZerberusToZconnect, z_ok + "a\r\ns", "mitten im Nachrichtenkopf"},
      {"ZCONNECT LEN past the end", Direction::kZconnectToZerberus, zc_ok + Zc({"EMP: u", "LEN: 999999999999"}, "abc"),
       "vorhanden: 3 Bytes"},
      {"ZCONNECT header without empty line", Direction::kZconnectToZerberus, zc_ok + "EMP: u\r\nLEN: 1\r\n",
       "mitten im Nachrichtenkopf"},
      {"ZCONNECT without LEN", Direction::kZconnectToZerberus, zc_ok + Zc({"EMP: u", "BET: s"}, "body"),
       "hat keine LEN:-Zeile"},
      {"ZCONNECT header line without end", Direction::kZconnectToZerberus, zc_ok + std::string(3 << 20, 'x'),
       "Kopfzeile ohne Zeilenende ist l"},
  };
  for (const Row& r : rows) {
    const Converted c = Convert(r.direction, r.source);
    EXPECT_EQ(c.outcome.kind, Outcome::Kind::kDamaged) << r.name;
    EXPECT_EQ(c.outcome.written, 1u) << r.name;
    // Messages are in code page 437, so they are turned into UTF-8 before being compared with this
    // source's literals. The text looked for two lines further down is plain ASCII and needs no
    // conversion.
    EXPECT_NE(vm::Cp437ToUtf8(c.outcome.message).find(r.message_part), std::string::npos)
        << r.name << ": " << vm::Cp437ToUtf8(c.outcome.message);
    EXPECT_NE(c.outcome.message.find("Nachricht 2 der Quelldatei"), std::string::npos) << r.name;
    const std::string& ok = r.direction == Direction::kZerberusToZconnect ? z_ok : zc_ok;
    EXPECT_EQ(c.target, Convert(r.direction, ok).target) << r.name;
  }
}

TEST(KonvBuf, GeneratedBuffersConvertBothWays) {
  // The fixed seed gives the same generator state on every run, so a failure can be repeated.
  std::mt19937_64 rng(5);
  std::string z38, zc_expected, zc, z38_expected;
  for (int i = 1; i <= 300; ++i) {
    // Every fiftieth message has a body of 70000 bytes, six in all; the others vary between 0 and
    // 899 bytes, for example 13 for the first and 10 for the seventieth.
    const std::size_t size = i % 50 == 0 ? 70000 : static_cast<std::size_t>(i * 13 % 900);
    zbuf::Message m = zbuf::MakeMessage(rng, static_cast<std::uint64_t>(i), size, i % 3 == 0);
    z38 += zbuf::ZerberusMessages(m);
    zc_expected += zbuf::ZconnectFromZerberus(m);
    zc += zbuf::ZconnectMessage(m);
    z38_expected += zbuf::ZerberusMessages(m);
  }
  const Converted to_zc = Convert(Direction::kZerberusToZconnect, z38);
  EXPECT_EQ(to_zc.outcome.kind, Outcome::Kind::kDone);
  // Compared inside EXPECT_TRUE so that a failure does not print two buffers of several hundred
  // kilobytes.
  EXPECT_TRUE(to_zc.target == zc_expected);
  const Converted to_z38 = Convert(Direction::kZconnectToZerberus, zc);
  EXPECT_EQ(to_z38.outcome.kind, Outcome::Kind::kDone);
  EXPECT_TRUE(to_z38.target == z38_expected);
  // And back again: a Zerberus buffer survives the way there and back.
  EXPECT_TRUE(Convert(Direction::kZconnectToZerberus, to_zc.target).target == z38);
}

// Cuts the source at every byte position in both directions. The converter must deliver exactly
// the messages that lie wholly before the cut and report damage unless the cut falls on a message
// border.
TEST(KonvBuf, ABufferCutAnywhereKeepsExactlyTheCompleteMessages) {
  std::mt19937_64 rng(3);
  std::vector<zbuf::Message> messages;
  for (int i = 1; i <= 4; ++i) messages.push_back(zbuf::MakeMessage(rng, static_cast<std::uint64_t>(i), i * 40, true));
  messages[2].binary = true;
  // The length is given because the text holds a zero byte, at which a plain literal would end.
  // The visible bytes are 14; the fifteenth is the literal's own closing zero.
  messages[2].body = std::string("\r\n\r\nLEN: 5\r\n\0\xFF", 15);
  // With an empty body the last message ends with its header, so the border case of a complete
  // header and nothing behind it is covered too.
  messages[3].body.clear();
  std::size_t checked = 0;  // complete messages seen in all cuts
  for (Direction direction : {Direction::kZerberusToZconnect, Direction::kZconnectToZerberus}) {
    const bool from_zerberus = direction == Direction::kZerberusToZconnect;
    std::string source;
    std::vector<std::size_t> ends;           // where each source message ends
    // Starts with the empty target, so it has one entry more than ends and can be indexed by the
    // number of complete messages, including 0.
    std::vector<std::string> converted{""};  // target after the first k messages
    for (const zbuf::Message& m : messages) {
      source += from_zerberus ? zbuf::ZerberusMessages(m) : zbuf::ZconnectMessage(m);
      ends.push_back(source.size());
      converted.push_back(converted.back() + (from_zerberus ? zbuf::ZconnectFromZerberus(m) : zbuf::ZerberusMessages(m)));
    }
    // A Zerberus message per recipient is a message of its own.
    if (from_zerberus) {
      // The source stays as built; only the borders and expected targets are computed again,
      // recipient by recipient, since a cut between two recipients of one generated message is
      // also a message border.
      ends.clear();
      converted.assign(1, "");
      std::size_t at = 0;
      for (const zbuf::Message& m : messages) {
        for (const std::string& r : m.recipients) {
          zbuf::Message one = m;
          one.recipients = {r};
          at += zbuf::ZerberusMessages(one).size();
          ends.push_back(at);
          converted.push_back(converted.back() + zbuf::ZconnectFromZerberus(one));
        }
      }
    }
    // The upper limit is included, so the last round converts the uncut source.
    for (std::size_t cut = 0; cut <= source.size(); ++cut) {
      vm::MemoryFile file(std::string_view(source).substr(0, cut));
      vm::HeaderLineReader reader(file, vm::HeaderLineReader::LineEnds::kKeep);
      vm::StringSink sink;
      CounterLog log;
      const Outcome o = from_zerberus ? ZerberusToZconnect(reader, sink, log) : ZconnectToZerberus(reader, sink, log);
      std::size_t complete = 0;
      while (complete < ends.size() && ends[complete] <= cut) ++complete;
      // If messages ended at 100 and 250, a cut at 100 would be a border with one complete message
      // and end in kDone; a cut at 180 would also leave one, but end in kDamaged. A cut at 0 is an
      // empty source, which is valid.
      const bool at_boundary = cut == 0 || (complete > 0 && ends[complete - 1] == cut);
      ASSERT_EQ(o.kind, at_boundary ? Outcome::Kind::kDone : Outcome::Kind::kDamaged) << cut << " " << o.message;
      ASSERT_EQ(sink.data(), converted[complete]) << "cut at " << cut;
      checked += complete;
    }
  }
  // Guards against a test that passes without testing: if the generated messages were empty or
  // never complete, this sum would stay small.
  EXPECT_GT(checked, 1000u);
}

// The whole program in this process, in a temporary working directory.
class KonvBufRun : public ::testing::Test {
 protected:
  // The tests type bare file names, so these must refer to the temporary directory.
  void SetUp() override {
    ASSERT_NE(::getcwd(old_cwd_, sizeof old_cwd_), nullptr);
    ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
  }
  // Runs before the members are destroyed, so the process has left the directory by the time dir_
  // goes away, and the next test starts from the old place.
  void TearDown() override { EXPECT_EQ(::chdir(old_cwd_), 0); }

  // The arguments, split at blanks (names in these tests hold none).
  int Run(const std::string& line) {
    std::vector<std::string> args;
    std::size_t from = 0;
    while (from < line.size()) {
      const std::size_t blank = std::min(line.find(' ', from), line.size());
      if (blank > from) args.push_back(line.substr(from, blank - from));
      from = blank + 1;
    }
    return Run(args);
  }
  // text_ is what a terminal shows; out_ and err_ what the program prints
  // on its two streams when they are no terminal.
  int Run(const std::vector<std::string>& args) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    Screen screen(out, err, false);
    const int code = konvbuf::Run(args, screen, dir_.path());
    screen.Finish();
    text_ = vm::Cp437ToUtf8Text(screen.Text());
    row6_ = screen.Row(6);
    out_ = Contents(out);
    err_ = Contents(err);
    return code;
  }
  static std::string Contents(std::FILE* f) {
    std::rewind(f);
    std::string text;
    for (int c; (c = std::fgetc(f)) != EOF;) text.push_back(static_cast<char>(c));
    std::fclose(f);
    return text;
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    EXPECT_TRUE(vm::RealFileSystem().List(dir_.path(), &names).ok());
    return names;
  }

  vm::TempDir dir_;
  char old_cwd_[4096];
  std::string text_;
  std::string row6_;
  std::string out_;
  std::string err_;
  // The same message in both formats, so each is the expected conversion of the other. The
  // Zerberus form is 30 bytes long, and its " 1" explains the two blanks in the ZCONNECT LEN:
  // line.
  const std::string z_ = Z38({"a", "s", "x", "940101", "", "m", "T", " 1"}, "y");
  const std::string zc_ = Zc({"EMP: a", "BET: s", "ABS: x", "EDA: 19940101", "ROT: ", "MID: m", "LEN:  1"}, "y");
};

TEST_F(KonvBufRun, ConvertsAndShowsTheScreen) {
  dir_.Write("demo.z38", z_ + z_);
  EXPECT_EQ(Run("-3z demo.z38 neu.zer"), kExitOk);
  EXPECT_EQ(text_,
            "Zerberus 3.8 <-> ZCONNECT Konverter 1.01\n\nAus Datei: demo.z38\nIn Datei:  NEU.ZER\n\n"
            "Nachricht:  2\n");
  EXPECT_EQ(dir_.Read("NEU.ZER"), zc_ + zc_);  // created under the typed spelling, in capitals
  EXPECT_EQ(dir_.Read("demo.z38"), z_ + z_);
  // Also covers leading blanks and an option in capitals.
  EXPECT_EQ(Run("  -Z3 NEU.ZER back.z38"), kExitOk);
  EXPECT_EQ(dir_.Read("BACK.Z38"), z_ + z_);
}

// Errors and warnings go to the error stream, the screen rows to the
// screen's own: a script's "2>>log" catches every message and only those.
TEST_F(KonvBufRun, MessagesGoToTheErrorStreamAndScreenRowsToTheScreen) {
  vm::SetLocaleIsUtf8ForTesting(true);
  const std::string head = "Zerberus 3.8 <-> ZCONNECT Konverter 1.01\n\n";
  const std::string rows = head + "Aus Datei: fehlt.z38\nIn Datei:  X.ZER\n\nNachricht:\n";
  struct Row {
    const char* line;
    int code;
    std::string out, err;
  } cases[] = {
      {"-3z fehlt.z38 x.zer", kExitSourceMissing, rows, "Quelldatei fehlt.z38 nicht gefunden.\n"},
      {"-3z a.z38", kExitUsage, head, "Die Zieldatei fehlt.\nAufruf: konvbuf -3z"},
      {"-3z a.z38 a.z38", kExitUsage, head, "Quelle und Ziel dürfen nicht identisch sein.\n"},
      {"-3z a.z38 ok.zer", kExitOk, "", ""},
  };
  dir_.Write("a.z38", z_);
  for (const Row& r : cases) {
    EXPECT_EQ(Run(r.line), r.code) << r.line;
    if (r.code == kExitOk) {
      EXPECT_EQ(err_, "") << r.line;
      EXPECT_NE(out_.find("Nachricht:  1"), std::string::npos) << out_;
      continue;
    }
    EXPECT_EQ(out_, r.out) << r.line;
    EXPECT_EQ(err_.rfind(r.err, 0), 0u) << r.line << ":\n" << err_;
    // A terminal shows both, the message below the rows.
    EXPECT_NE(text_.find(r.err), std::string::npos) << text_;
  }
  // A warning about a skipped message, and the count of the kept ones.
  dir_.Write("a.zer", Zc({"BET: s", "LEN: 0"}, "") + zc_);
  EXPECT_EQ(Run("-z3 a.zer b.z38"), kExitDamaged);
  EXPECT_EQ(out_.find("Empfänger"), std::string::npos) << out_;
  EXPECT_NE(err_.find("hat keinen Empfänger (EMP:) und wurde übersprungen."), std::string::npos) << err_;
  EXPECT_NE(err_.find("Die Zieldatei enthält 1 vollständige Nachricht."), std::string::npos) << err_;
  vm::SetLocaleIsUtf8ForTesting(std::nullopt);
}

TEST_F(KonvBufRun, AnEmptySourceGivesAnEmptyTarget) {
  dir_.Write("leer.zer", "");
  EXPECT_EQ(Run("-z3 leer.zer x.z38"), kExitOk);
  EXPECT_EQ(row6_, "Nachricht:");
  // An empty target must still be a file, so its existence is checked apart from its contents.
  EXPECT_TRUE(dir_.Exists("X.Z38"));
  EXPECT_EQ(dir_.Read("X.Z38"), "");
}

TEST_F(KonvBufRun, AnOlderLongerTargetIsReplacedWhole) {
  dir_.Write("a.z38", z_);
  // Far longer than the converted message, so writing over the old file without shortening it
  // would leave a tail of these bytes.
  dir_.Write("b.zer", std::string(10000, 'o'));
  EXPECT_EQ(Run("-3z a.z38 b.zer"), kExitOk);
  EXPECT_EQ(dir_.Read("b.zer"), zc_);
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.z38", "b.zer"}));
}

// Source and target count as identical not just under the same spelling but also in another case,
// through ./, a symbolic link or a hard link. Comparing names would miss the links, and the source
// would be replaced by its own conversion.
TEST_F(KonvBufRun, CommandLineChecks) {
  const char* const kUsageText =
      "Aufruf: konvbuf -3z <Quelldatei> <Zieldatei>   Zerberus 3.8 nach ZCONNECT\n"
      "        konvbuf -z3 <Quelldatei> <Zieldatei>   ZCONNECT nach Zerberus 3.8\n"
      "Die Quelldatei - ist die Standardeingabe.\n\n";
  struct Row {
    const char* line;
    int code;
    const char* text_part;
  } rows[] = {
      {"", kExitUsage, kUsageText},
      {"3z a b", kExitUsage, kUsageText},
      {"-3z a.z38", kExitUsage, "Die Zieldatei fehlt.\nAufruf: konvbuf -3z"},
      {"-3z a.z38 b c", kExitUsage, "Zu viele Angaben; ein Dateiname mit Leerzeichen gehört in Anführungszeichen.\n"
                                    "Aufruf: konvbuf -3z"},
      {"-3z a.z38 A.Z38", kExitUsage, "Quelle und Ziel dürfen nicht identisch sein.\n"},
      {"-3z a.z38 ./A.Z38", kExitUsage, "Quelle und Ziel dürfen nicht identisch sein.\n"},
      {"-z3 a.z38 link.z38", kExitUsage, "Quelle und Ziel dürfen nicht identisch sein.\n"},
      {"-z3 a.z38 hard.z38", kExitUsage, "Quelle und Ziel dürfen nicht identisch sein.\n"},
      {"-3z fehlt.z38 x.zer", kExitSourceMissing, "Quelldatei fehlt.z38 nicht gefunden.\n"},
      {"-3z sub x.zer", kExitFileError, "Datei sub kann nicht"},
      {"-3z a.z38 sub", kExitFileError, "Datei sub kann nicht"},
  };
  for (const Row& r : rows) {
    // The files are set up anew for every row, so that damage done by one row cannot show up in
    // the next.
    dir_.Write("a.z38", z_);
    dir_.MakeDirectory("sub");
    ::unlink(dir_.Path("link.z38").c_str());
    ::unlink(dir_.Path("hard.z38").c_str());
    // symlink and link fail when the name already exists, hence the removal before them; in the
    // first round there is nothing to remove.
    ASSERT_EQ(::symlink("a.z38", dir_.Path("link.z38").c_str()), 0);
    ASSERT_EQ(::link(dir_.Path("a.z38").c_str(), dir_.Path("hard.z38").c_str()), 0);
    EXPECT_EQ(Run(r.line), r.code) << r.line;
    EXPECT_NE(text_.find(r.text_part), std::string::npos) << r.line << ":\n" << text_;
    EXPECT_EQ(dir_.Read("a.z38"), z_) << r.line;
    // Nothing else appeared: no empty source, no target, no temporary file.
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.z38", "hard.z38", "link.z38", "sub"})) << r.line;
  }
}

TEST_F(KonvBufRun, DamageIsReportedAndTheCompleteMessagesKept) {
  dir_.Write("kaputt.z38", z_ + "a\r\ns\r\n");
  EXPECT_EQ(Run("-3z kaputt.z38 ziel.zer"), kExitDamaged);
  // The first message takes 29 bytes for its eight lines and 1 for its body, so the second starts
  // at byte 30, counted from 0.
  EXPECT_NE(text_.find("Nachricht 2 der Quelldatei (ab Byte 30): die Quelldatei endet mitten im Nachrichtenkopf"),
            std::string::npos)
      << text_;
  EXPECT_NE(text_.find("Die Zieldatei enthält 1 vollständige Nachricht."), std::string::npos);
  EXPECT_EQ(dir_.Read("ZIEL.ZER"), zc_);
  EXPECT_EQ(dir_.Read("kaputt.z38"), z_ + "a\r\ns\r\n");
}

// The converter itself ends such a source with kDone and one skipped message; the program still
// returns the damage code, so that a calling script notices the loss.
TEST_F(KonvBufRun, ASourceWithoutRecipientEndsWithTheDamageCode) {
  dir_.Write("a.zer", Zc({"BET: s", "LEN: 0"}, "") + zc_);
  EXPECT_EQ(Run("-z3 a.zer b.z38"), kExitDamaged);
  EXPECT_NE(text_.find("hat keinen Empfänger (EMP:) und wurde übersprungen."), std::string::npos) << text_;
  EXPECT_EQ(dir_.Read("B.Z38"), z_);
}

TEST_F(KonvBufRun, AFullDiskOrAFailedRenameLeavesTheOldTarget) {
  struct Row {
    const char* name;
    vm::FaultyFileSystem::Op op;
    int nth;
    int error;
    const char* reason;
  } rows[] = {
      {"disk full", vm::FaultyFileSystem::Op::kWrite, 1, ENOSPC, "Datenträger voll"},
      {"failed rename", vm::FaultyFileSystem::Op::kRename, 1, EIO, "Ein-/Ausgabefehler"},
      {"no temporary file", vm::FaultyFileSystem::Op::kCreate, 1, EACCES, "Zugriff verweigert"},
  };
  std::string big;
  // Gives a source of 60000 bytes, from 2000 messages of 30 bytes.
  for (int i = 0; i < 2000; ++i) big += z_;
  for (const Row& r : rows) {
    dir_.Write("a.z38", big);
    dir_.Write("b.zer", "old target");
    vm::FaultyFileSystem faulty;
    // Declared after the faulty file system and so destroyed before it; the replacement ends while
    // its object still exists. The test files are written before it takes effect.
    vm::ScopedFileSystem scope(faulty);
    faulty.FailNth(r.op, r.nth, r.error);
    EXPECT_EQ(Run("-3z a.z38 b.zer"), kExitFileError) << r.name;
    EXPECT_NE(text_.find(r.reason), std::string::npos) << r.name << ":\n" << text_;
    EXPECT_NE(text_.find("b.zer"), std::string::npos) << r.name << ":\n" << text_;
    EXPECT_NE(text_.find("Die Zieldatei wurde nicht verändert."), std::string::npos) << r.name;
    // The counter must be blank after a failure, also when only the final rename went wrong,
    // because none of the converted messages are in the target.
    EXPECT_EQ(row6_, "Nachricht:") << r.name << ": no message reached the target";
    EXPECT_EQ(dir_.Read("b.zer"), "old target") << r.name;
    EXPECT_EQ(dir_.Read("a.z38"), big) << r.name;
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.z38", "b.zer"})) << r.name;
  }
}

// A FIFO source goes into a spool file first; a full disk there is a file
// error like any other: the old target stays, and the spool leaves nothing.
TEST_F(KonvBufRun, AFullDiskWhileSpoolingAPipeLeavesTheOldTarget) {
  ASSERT_EQ(::mkfifo(dir_.Path("fifo").c_str(), 0600), 0);
  dir_.Write("b.zer", "old target");
  // Fewer bytes than a pipe holds: the writer is done even when nobody reads.
  std::thread writer([this] {
    // Opening a FIFO for writing waits until someone opens it for reading, so this has to happen
    // in a thread of its own while Run reads.
    const int fd = ::open(dir_.Path("fifo").c_str(), O_WRONLY);
    if (fd < 0) return;
    const ssize_t n = ::write(fd, z_.data(), z_.size());
    (void)n;
    ::close(fd);
  });
  vm::FaultyFileSystem faulty;
  vm::ScopedFileSystem scope(faulty);
  // The first write of the run is the one into the spool file, before any target is begun. The
  // writer thread calls the system directly and is not affected.
  faulty.FailNth(vm::FaultyFileSystem::Op::kWrite, 1, ENOSPC);
  EXPECT_EQ(Run({"-3z", "fifo", "b.zer"}), kExitFileError);
  // Must come before the end of the test: the thread uses members of the fixture, and destroying a
  // thread that was not joined ends the process.
  writer.join();
  EXPECT_NE(text_.find("kann nicht geschrieben werden: Datenträger voll."), std::string::npos) << text_;
  EXPECT_NE(text_.find("Die Zieldatei wurde nicht verändert."), std::string::npos) << text_;
  EXPECT_EQ(dir_.Read("b.zer"), "old target");
  EXPECT_EQ(Names(), (std::vector<std::string>{"b.zer", "fifo"}));
}

// A source of many times the pipe's size, through a FIFO whose writer takes
// its time: the spool gets every byte, and the target is the one the file
// itself gives.
TEST_F(KonvBufRun, ALargeSourceThroughAPipe) {
  std::mt19937_64 rng(4);
  std::string z38;
  for (int i = 1; i <= 600; ++i) {
    const std::size_t size = i % 30 == 0 ? 80000 : static_cast<std::size_t>(i * 53 % 3000);
    z38 += zbuf::ZerberusMessages(zbuf::MakeMessage(rng, static_cast<std::uint64_t>(i), size, true));
  }
  ASSERT_GT(z38.size(), 2u * 1024 * 1024);
  ASSERT_EQ(::mkfifo(dir_.Path("fifo").c_str(), 0600), 0);
  std::thread writer([this, &z38] {
    const int fd = ::open(dir_.Path("fifo").c_str(), O_WRONLY);
    if (fd < 0) return;
    // Pieces of odd sizes, so that reads find the pipe neither full nor empty.
    for (std::size_t done = 0; done < z38.size();) {
      const ssize_t n = ::write(fd, z38.data() + done, std::min<std::size_t>(z38.size() - done, 40000 + done % 7777));
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
  });
  EXPECT_EQ(Run({"-3z", "fifo", "b.zer"}), kExitOk) << text_;
  writer.join();
  EXPECT_TRUE(dir_.Read("B.ZER") == Convert(Direction::kZerberusToZconnect, z38).target);
  EXPECT_EQ(Names(), (std::vector<std::string>{"B.ZER", "fifo"}));
}

// A large target is written in blocks by a thread of its own, while the
// conversion goes on: a write that fails there ends the run all the same,
// with the message of that write, and leaves no target and no temporary.
TEST_F(KonvBufRun, DiskFullLateInALargeBuffer) {
  std::string big, big_zc;
  for (int i = 0; i < 20000; ++i) big += z_;
  for (int i = 0; i < 20000; ++i) big_zc += zc_;
  struct Row {
    const char* name;
    const char* line;
    int nth;  // 0: the disk is full after 500000 bytes
    int error;
    const char* reason;
  } rows[] = {
      {"-3z, full after 500000 bytes", "-3z a.z38 b.zer", 0, ENOSPC, "Datenträger voll"},
      {"-3z, first block", "-3z a.z38 b.zer", 1, ENOSPC, "Datenträger voll"},
      {"-3z, third block", "-3z a.z38 b.zer", 3, EIO, "Ein-/Ausgabefehler"},
      {"-3z, last piece", "-3z a.z38 b.zer", 6, ENOSPC, "Datenträger voll"},
      {"-z3, full after 500000 bytes", "-z3 a.zer b.z38", 0, ENOSPC, "Datenträger voll"},
      {"-z3, second block", "-z3 a.zer b.z38", 2, EIO, "Ein-/Ausgabefehler"},
  };
  dir_.Write("a.z38", big);
  dir_.Write("a.zer", big_zc);
  for (const Row& r : rows) {
    vm::FaultyFileSystem faulty;
    vm::ScopedFileSystem scope(faulty);
    if (r.nth == 0) {
      faulty.FailAfterBytes(500000);
    } else {
      faulty.FailNth(vm::FaultyFileSystem::Op::kWrite, r.nth, r.error);
    }
    EXPECT_EQ(Run(r.line), kExitFileError) << r.name;
    EXPECT_NE(text_.find(std::string("kann nicht geschrieben werden: ") + r.reason + "."), std::string::npos)
        << r.name << ":\n" << text_;
    EXPECT_NE(text_.find("Es wurde keine Zieldatei angelegt."), std::string::npos) << r.name << ":\n" << text_;
    EXPECT_EQ(row6_, "Nachricht:") << r.name;
    EXPECT_EQ(faulty.Count(vm::FaultyFileSystem::Op::kRename), 0) << r.name;
    EXPECT_FALSE(dir_.Exists("B.ZER")) << r.name;
    EXPECT_FALSE(dir_.Exists("B.Z38")) << r.name;
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.z38", "a.zer"})) << r.name;
  }
}

// What the converter writes into a target of many blocks (through the
// writer thread, and by the host where the offsets allow) is what it writes
// into memory, piece by piece, in both directions.
TEST_F(KonvBufRun, ALargeTargetHoldsWhatTheConversionGives) {
  std::mt19937_64 rng(9);
  std::string z38, zc;
  for (int i = 1; i <= 1500; ++i) {
    const std::size_t size = i % 40 == 0 ? 90000 + static_cast<std::size_t>(i) : static_cast<std::size_t>(i * 37 % 2500);
    const zbuf::Message m = zbuf::MakeMessage(rng, static_cast<std::uint64_t>(i), size, true);
    z38 += zbuf::ZerberusMessages(m);
    zc += zbuf::ZconnectMessage(m);
  }
  dir_.Write("a.z38", z38);
  dir_.Write("a.zer", zc);
  const std::string to_zc = Convert(Direction::kZerberusToZconnect, z38).target;
  const std::string to_z38 = Convert(Direction::kZconnectToZerberus, zc).target;
  ASSERT_GT(to_zc.size(), 4u * 1024 * 1024);
  ASSERT_GT(to_z38.size(), 4u * 1024 * 1024);
  EXPECT_EQ(Run("-3z a.z38 b.zer"), kExitOk) << text_;
  EXPECT_TRUE(dir_.Read("B.ZER") == to_zc);
  EXPECT_EQ(Run("-z3 a.zer b.z38"), kExitOk) << text_;
  EXPECT_TRUE(dir_.Read("B.Z38") == to_z38);
  EXPECT_EQ(Names(), (std::vector<std::string>{"B.Z38", "B.ZER", "a.z38", "a.zer"}));
}

}  // namespace
}  // namespace konvbuf
