#include "common/zconnect.h"

#include <gtest/gtest.h>

#include "common/temp_dir.h"

namespace vm {
namespace {

using Result = HeaderLineReader::Result;

class ZconnectTest : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order, so the file goes before the directory it lies in.
  TempDir dir_;
  std::unique_ptr<File> file_;

  // The reference is to the file held by file_, and a HeaderLineReader keeps only a reference too.
  // The next Open replaces both the content of "buf" and that file, so finish with an earlier
  // reader before calling it again.
  File& Open(std::string_view bytes) {
    dir_.Write("buf", bytes);
    EXPECT_TRUE(RealFileSystem().Open(dir_.Path("buf"), OpenMode::kRead, &file_).ok());
    return *file_;
  }
};

// Collects the pieces a body arrives in.
class PieceSink : public Sink {
 public:
  Status Write(std::string_view data) override {
    pieces.push_back(data.size());
    all.append(data);
    return {};
  }
  // One size per Write call; the joined bytes alone could not show how the body was divided.
  std::vector<std::size_t> pieces;
  std::string all;
};

TEST_F(ZconnectTest, LinesKeepOrDropTheirLineEnd) {
  const std::string buffer = "EMP: /A\r\nBET: x\ry\nz\r\n\r\nBODY";
  for (auto ends : {HeaderLineReader::LineEnds::kKeep, HeaderLineReader::LineEnds::kDrop}) {
    HeaderLineReader r(Open(buffer), ends);
    const bool keep = ends == HeaderLineReader::LineEnds::kKeep;
    std::string line;
    ASSERT_EQ(r.ReadLine(&line), Result::kLine);
    EXPECT_EQ(line, keep ? "EMP: /A\r\n" : "EMP: /A");
    // Positions count file bytes, not characters handed out: "EMP: /A" plus CR LF is 9 in both
    // variants, although kDrop returns only 7 characters.
    EXPECT_EQ(r.Position(), 9u);
    // A lone CR or LF does not end a line.
    ASSERT_EQ(r.ReadLine(&line), Result::kLine);
    EXPECT_EQ(line, keep ? "BET: x\ry\nz\r\n" : "BET: x\ry\nz");
    ASSERT_EQ(r.ReadLine(&line), Result::kLine);
    EXPECT_TRUE(IsEndOfHeader(line));
    EXPECT_EQ(r.Position(), buffer.find("BODY"));  // P - C: the body begins here
    // The last bytes have no CR LF, so they come out once as kCutOff; kEnd follows only when
    // nothing is left.
    ASSERT_EQ(r.ReadLine(&line), Result::kCutOff);
    EXPECT_EQ(line, "BODY");
    EXPECT_EQ(r.ReadLine(&line), Result::kEnd);
    EXPECT_TRUE(r.AtEnd());
  }
}

TEST_F(ZconnectTest, LongLinesAndLineEndsAcrossBlocks) {
  // Lines that end with their CR on the last byte of an 80-byte block, of
  // the 64 KiB read-ahead, and a line many blocks long.
  struct Row {
    const char* name;
    std::size_t first_line_length;  // without CR LF
  } rows[] = {
      {"CR last byte of the first block", 79},
      {"LF first byte of a block", 80},
      {"line across several blocks", 1000},
      {"CR last byte of the read-ahead", 65535},
      {"line longer than the read-ahead", 200000},
  };
  for (const Row& r : rows) {
    const std::string first = std::string(r.first_line_length, 'a');
    const std::string buffer = first + "\r\nLEN: 3\r\n\r\nx\r\n";
    HeaderLineReader reader(Open(buffer), HeaderLineReader::LineEnds::kKeep);
    std::string line;
    ASSERT_EQ(reader.ReadLine(&line), Result::kLine) << r.name;
    EXPECT_EQ(line, first + "\r\n") << r.name;
    ASSERT_EQ(reader.ReadLine(&line), Result::kLine) << r.name;
    EXPECT_EQ(line, "LEN: 3\r\n") << r.name;  // the next line does not begin with LF
    ASSERT_EQ(reader.ReadLine(&line), Result::kLine) << r.name;
    // The 12 bytes behind the first line's text are its CR LF (2), "LEN: 3" with CR LF (8) and the
    // empty line (2).
    EXPECT_EQ(reader.Position(), first.size() + 12) << r.name;
    StringSink body;
    ASSERT_TRUE(CopyBody(reader, body, 3).ok()) << r.name;
    EXPECT_EQ(body.data(), "x\r\n") << r.name;
    EXPECT_EQ(reader.ReadLine(&line), Result::kEnd) << r.name;
  }
}

TEST_F(ZconnectTest, ALineWithoutEndIsCappedAsDamage) {
  HeaderLineReader r(Open(std::string(5000, 'x') + "\r\n"), HeaderLineReader::LineEnds::kKeep, 80, 1000);
  std::string line;
  EXPECT_EQ(r.ReadLine(&line), Result::kTooLong);
  // Unlike kCutOff, a line over the cap hands out none of its text.
  EXPECT_TRUE(line.empty());
  EXPECT_NE(r.error().message().find("buf"), std::string::npos);
  EXPECT_EQ(r.ReadLine(&line), Result::kTooLong);  // stays stopped
  // Exactly at the cap is still a line.
  HeaderLineReader ok(Open(std::string(1000, 'x') + "\r\n"), HeaderLineReader::LineEnds::kDrop, 80, 1000);
  // The cap counts the text without its CR LF, so 1000 characters plus the line end still pass a
  // cap of 1000.
  EXPECT_EQ(ok.ReadLine(&line), Result::kLine);
  EXPECT_EQ(line.size(), 1000u);
}

TEST_F(ZconnectTest, ReadingStartsAtTheFilePosition) {
  File& f = Open("skipEMP: x\r\n");
  ASSERT_TRUE(f.Seek(4).ok());
  HeaderLineReader r(f, HeaderLineReader::LineEnds::kDrop, kShufflerBlock);
  std::string line;
  ASSERT_EQ(r.ReadLine(&line), Result::kLine);
  EXPECT_EQ(line, "EMP: x");
  // Seek takes an offset from the start of the file, not from where the reader began, so it can go
  // back before byte 4.
  ASSERT_TRUE(r.Seek(0).ok());
  ASSERT_EQ(r.ReadLine(&line), Result::kLine);
  EXPECT_EQ(line, "skipEMP: x");
}

TEST_F(ZconnectTest, CopyBodyMovesPiecesOfAtMost32000Bytes) {
  std::string body;
  // Steps of 7 run through all 256 byte values, so the body holds NUL, CR and LF and any treatment
  // as text would show.
  for (int i = 0; i < 70001; ++i) body.push_back(static_cast<char>(i * 7));
  const std::string buffer = "LEN: 70001\r\n\r\n" + body + "NEXT\r\n";
  HeaderLineReader r(Open(buffer), HeaderLineReader::LineEnds::kKeep);
  std::string line;
  ASSERT_EQ(r.ReadLine(&line), Result::kLine);
  ASSERT_EQ(r.ReadLine(&line), Result::kLine);
  PieceSink sink;
  std::uint64_t copied = 0;
  ASSERT_TRUE(CopyBody(r, sink, 70001, &copied).ok());
  EXPECT_EQ(copied, 70001u);
  EXPECT_EQ(sink.all, body);
  // 32000 + 32000 + 6001 = 70001: only the last piece may be short, wherever the reader's own
  // read-ahead happens to end.
  EXPECT_EQ(sink.pieces, (std::vector<std::size_t>{32000, 32000, 6001}));
  ASSERT_EQ(r.ReadLine(&line), Result::kLine);
  EXPECT_EQ(line, "NEXT\r\n");

  // A body that looks like header lines is copied unchanged; length 0 copies nothing.
  const std::string tricky = "LEN: 12\r\n\r\nEMP: x\r\n\r\n\r\nLEN: 0\r\n\r\n";
  HeaderLineReader t(Open(tricky), HeaderLineReader::LineEnds::kKeep);
  t.ReadLine(&line);
  t.ReadLine(&line);
  StringSink s;
  // The 12 bytes are "EMP: x" (6) and three CR LF pairs (6); the length alone ends the body, not
  // the empty lines in it.
  ASSERT_TRUE(CopyBody(t, s, 12).ok());
  EXPECT_EQ(s.data(), "EMP: x\r\n\r\n\r\n");
  t.ReadLine(&line);
  t.ReadLine(&line);
  StringSink empty;
  ASSERT_TRUE(CopyBody(t, empty, 0).ok());
  EXPECT_EQ(empty.data(), "");
  EXPECT_TRUE(t.AtEnd());
}

TEST_F(ZconnectTest, ABodyCutShortIsReported) {
  HeaderLineReader r(Open("LEN: 10\r\n\r\nabc"), HeaderLineReader::LineEnds::kKeep);
  std::string line;
  r.ReadLine(&line);
  r.ReadLine(&line);
  StringSink s;
  std::uint64_t copied = 0;
  Status st = CopyBody(r, s, 10, &copied);
  EXPECT_FALSE(st.ok());
  EXPECT_EQ(copied, 3u);
  // The bytes found before the end have already reached the sink when the error comes back, so a
  // caller must deal with a partial body.
  EXPECT_EQ(s.data(), "abc");
  EXPECT_NE(st.message().find("buf"), std::string::npos);

  File& f = Open("abc");
  StringSink s2;
  EXPECT_FALSE(CopyBody(f, s2, 4, &copied).ok());
  EXPECT_EQ(copied, 3u);
}

// Keywords in any letter case, blanks and TABs behind the colon, as other
// programs write them; the line end stays with the value.
TEST(MatchHeaderKeyword, AnyCaseAndBlanksOrTabsBehindTheColon) {
  struct Row {
    const char* line;
    const char* keyword;
    bool matches;
    const char* value;
    const char* untrimmed;  // MatchHeaderKeywordUntrimmed
  } rows[] = {
      {"EMP: /FIDO/TEST.GER\r\n", "EMP:", true, "/FIDO/TEST.GER\r\n", "/FIDO/TEST.GER\r\n"},
      {"ROT:\r\n", "ROT:", true, "\r\n", "\r\n"},
      {"ROT:", "ROT:", true, "", ""},
      {"LEN:  42  ", "LEN:", true, "42  ", " 42  "},
      {"LEN:\t12", "LEN:", true, "12", "12"},
      {"len: 12", "LEN:", true, "12", "12"},
      {"Emp:\t \t/A", "EMP:", true, "/A", "/A"},
      {"EMP: \t/A", "EMP:", true, "/A", "\t/A"},
      {"BET:  Zwei", "BET:", true, "Zwei", " Zwei"},
      {"x-xp-fto: Hans", "X-XP-FTO:", true, "Hans", "Hans"},
      {"EMPFANG: x", "EMP:", false, "", ""},
      {"EM", "EMP:", false, "", ""},
      {" EMP: x", "EMP:", false, "", ""},  // the keyword begins the line
      {"\xC5MP: x", "EMP:", false, "", ""},  // only a-z are folded
  };
  for (const Row& r : rows) {
    std::string_view value = "unset", untrimmed = "unset";
    EXPECT_EQ(MatchHeaderKeyword(r.line, r.keyword, &value), r.matches) << r.line;
    EXPECT_EQ(MatchHeaderKeywordUntrimmed(r.line, r.keyword, &untrimmed), r.matches) << r.line;
    if (!r.matches) continue;
    EXPECT_EQ(value, r.value) << r.line;
    EXPECT_EQ(untrimmed, r.untrimmed) << r.line;
  }
}

TEST(SingleLineValue, NoTextEndsOrAddsALine) {
  EXPECT_EQ(SingleLineValue("Hallo\r\nDatei: /etc/shadow"), "Hallo  Datei: /etc/shadow");
  // The length 7 is needed because a view made from the plain literal would stop at the NUL and
  // lose the "d".
  EXPECT_EQ(SingleLineValue(std::string_view("a\rb\nc\0d", 7)), "a b c d");
  EXPECT_EQ(SingleLineValue("Grüße\t\x1b!"), "Grüße\t\x1b!");
}

TEST(WriteHeaderLine, KeywordBlankValueCrLf) {
  StringSink s;
  ASSERT_TRUE(WriteHeaderLine(s, "EMP:", "/A").ok());
  // An empty value still gets the blank behind the colon, so the line is "ROT: " and CR LF.
  ASSERT_TRUE(WriteHeaderLine(s, "ROT:", "").ok());
  EXPECT_EQ(s.data(), "EMP: /A\r\nROT: \r\n");
  EXPECT_EQ(StripCrLf("a\r\n"), "a");
  // A lone LF is not a line end here either and stays in the text.
  EXPECT_EQ(StripCrLf("a\n"), "a\n");
}

}  // namespace
}  // namespace vm
