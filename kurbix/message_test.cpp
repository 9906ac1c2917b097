#include "kurbix/message.h"

#include <gtest/gtest.h>

#include <memory>

#include "common/files.h"
#include "common/temp_dir.h"
#include "common/zconnect_forms_test.h"
#include "kurbix/line_pieces.h"

namespace kurbix {
namespace {

// An ASSERT macro returns without a value and cannot be used here, so a failed open is recorded
// and the test goes on.
std::unique_ptr<vm::File> OpenWith(const vm::TempDir& dir, const std::string& bytes) {
  dir.Write("input", bytes);
  std::unique_ptr<vm::File> file;
  EXPECT_TRUE(vm::Files().Open(dir.Path("input"), vm::OpenMode::kRead, &file).ok());
  return file;
}

TEST(KurbixOriginalMessage, FieldsFromTheHeaderFile) {
  struct Case {
    const char* name;
    std::string header;
    bool file_attach;
    OriginalMessage expected;
  };
  const Case cases[] = {
      {"last line of each kind counts, values untrimmed",
       "EMP: /A\r\nEMP: /B \r\nABS: x@y\r\nBET:  Zwei\r\n", true, {"/B ", "x@y", " Zwei", false}},
      {"no subject", "EMP: /A\r\nBET: \r\n", true, {"/A", "", "No Subject", false}},
      {"keywords in any letter case, with or without their blank; a line beginning with a blank has none",
       "emp: /A\r\nEMP:/B\r\n EMP: /C\r\nBET: S\r\n", true, {"/B", "", "S", false}},
      {"attach flag from the 13th character", "BET: F.ZIP\r\nX-XP-ATT: 001\r\n", true,
       {"", "", "F.ZIP", true}},
      {"attach flag needs a 1 there", "BET: F.ZIP\r\nX-XP-ATT: 010\r\n", true,
       {"", "", "F.ZIP", false}},
      {"attach switched off", "BET: F.ZIP\r\nX-XP-ATT: 001\r\n", false, {"", "", "F.ZIP", false}},
      {"lone LF line ends", "EMP: /A\nABS: b@c\n", true, {"/A", "b@c", "No Subject", false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vm::TempDir dir;
    dir.Write("KOPF.TMP", c.header);
    const OriginalMessage m = ReadOriginalMessage(dir.Path("KOPF.TMP"), c.file_attach);
    EXPECT_EQ(m.recipient, c.expected.recipient);
    EXPECT_EQ(m.sender, c.expected.sender);
    EXPECT_EQ(m.subject, c.expected.subject);
    EXPECT_EQ(m.attach, c.expected.attach);
  }
}

// Header files as other programs write them: the keyword in any letter
// case, blanks or TABs behind the colon. A value's own leading blanks behind
// the separating blank stay, as ever.
TEST(KurbixOriginalMessage, EveryFormOfTheKeywords) {
  for (const vm::testing::HeaderForm& form : vm::testing::HeaderForms()) {
    SCOPED_TRACE(form.name);
    vm::TempDir dir;
    dir.Write("KOPF.TMP", form.Line("EMP:", "/A") + "\r\n" + form.Line("ABS:", "x@y") + "\r\n" +
                              form.Line("BET:", "F.ZIP") + "\r\n" + form.Line("X-XP-ATT:", "001") + "\r\n");
    const OriginalMessage m = ReadOriginalMessage(dir.Path("KOPF.TMP"), true);
    const std::string kept = form.kept_untrimmed;
    EXPECT_EQ(m.recipient, kept + "/A");
    EXPECT_EQ(m.sender, kept + "x@y");
    EXPECT_EQ(m.subject, kept + "F.ZIP");
    EXPECT_EQ(m.attach, kept.empty());  // the 1 is the value's third character
  }
}

// Slash and backslash both end a directory part. An empty result makes Runner::Go() drop the
// attach flag.
TEST(KurbixOriginalMessage, AttachedFileNameStaysInTheInboundDirectory) {
  EXPECT_EQ(AttachedFileName("DOKU.ZIP"), "DOKU.ZIP");
  EXPECT_EQ(AttachedFileName("C:\\OUT\\DOKU.ZIP"), "DOKU.ZIP");
  EXPECT_EQ(AttachedFileName("../../etc/passwd"), "passwd");
  EXPECT_EQ(AttachedFileName(".."), "");
  EXPECT_EQ(AttachedFileName("ordner/"), "");
}

// The length passed in replaces the value of a LEN: line where that line stands; without one it is
// added last. However the input ends, the copy ends with exactly one empty line.
TEST(KurbixZconnectHeader, CopiedWithTheRightLength) {
  struct Case {
    const char* name;
    std::string header;
    std::uint64_t length;
    std::string expected;
  };
  const Case cases[] = {
      {"line ends at the end replaced", "EMP: /A\r\nLEN: 3\r\n", 3,
       "EMP: /A\r\nLEN: 3\r\n\r\n"},
      {"header with its empty line", "EMP: /A\r\nLEN: 99\r\n\r\n", 12,
       "EMP: /A\r\nLEN: 12\r\n\r\n"},
      {"LEN: in the middle, any case, blanks", "EMP: /A\r\nlen:   99\r\nBET: b\r\n", 0,
       "EMP: /A\r\nLEN: 0\r\nBET: b\r\n\r\n"},
      {"missing LEN: added", "EMP: /A\r\nBET: b", 5, "EMP: /A\r\nBET: b\r\nLEN: 5\r\n\r\n"},
      {"LEN: only as a value is no LEN: line", "BET: LEN: 4\r\n", 1,
       "BET: LEN: 4\r\nLEN: 1\r\n\r\n"},
      {"empty header file", "", 2, "LEN: 2\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vm::TempDir dir;
    auto file = OpenWith(dir, c.header);
    vm::StringSink out;
    ASSERT_TRUE(CopyZconnectHeader(*file, out, c.length).ok());
    EXPECT_EQ(out.data(), c.expected);
  }
}

TEST(KurbixZconnectHeader, LineEndsAtABlockBorderAreCutToo) {
  // The header's last line ends right after a 4096-byte block.
  std::string header = "EMP: /A\r\nBET: " + std::string(4096 - 16, 'x') + "\r\n";
  header += "\r\n";
  // 9 bytes of EMP line, 5 of BET: with its blank, 4080 x and 2 of line end make 4096; the empty
  // line falls behind the border.
  ASSERT_EQ(header.size(), 4096u + 2);
  vm::TempDir dir;
  auto file = OpenWith(dir, header);
  vm::StringSink out;
  ASSERT_TRUE(CopyZconnectHeader(*file, out, 0).ok());
  // The four bytes dropped lie on both sides of the border. A line end left over there would put
  // an empty line before LEN: and end the header early.
  EXPECT_EQ(out.data(), header.substr(0, header.size() - 4) + "\r\nLEN: 0\r\n\r\n");
}

// The offset is that of the first byte behind the empty line, 4 + 2 + 2 = 8 in the second row.
// Without an empty line it is the input's size, so no text remains. A line holding a blank does
// not count as empty: 3 + 3 + 3 + 2 = 11.
TEST(KurbixMailText, StartBehindTheUsenetHeader) {
  struct Case {
    const char* name;
    std::string text;
    bool skip;
    std::uint64_t start;
  };
  const Case cases[] = {
      {"no skipping", "A: b\r\n\r\nText", false, 0},
      {"behind the first empty line", "A: b\r\n\r\nText\r\n\r\nmehr", true, 8},
      {"lone LF", "A: b\n\nText", true, 6},
      {"empty line first", "\r\nText", true, 2},
      {"no empty line: nothing is left", "A: b\r\nText\r\n", true, 12},
      {"blank line is not empty", "A\r\n \r\nB\r\n\r\n", true, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vm::TempDir dir;
    auto file = OpenWith(dir, c.text);
    // No row expects 99, so even a start of 0 must really be stored.
    std::uint64_t start = 99;
    ASSERT_TRUE(FindTextStart(*file, c.skip, &start).ok());
    EXPECT_EQ(start, c.start);
  }
}

// Records the size of every piece it is given.
class PieceSink : public vm::Sink {
 public:
  vm::Status Write(std::string_view data) override {
    sizes.push_back(data.size());
    bytes.append(data);
    return {};
  }
  std::vector<std::size_t> sizes;
  std::string bytes;
};

TEST(KurbixMailText, CopiedInPiecesThatEndOnBlockBoundariesOfTheOutput) {
  constexpr std::uint64_t kBlock = 64 * 1024;
  std::string text(3 * kBlock + 777, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 23);
  vm::TempDir dir;
  for (const std::uint64_t offset : {std::uint64_t{0}, std::uint64_t{48}, kBlock - 1, kBlock, kBlock + 5000}) {
    std::unique_ptr<vm::File> file = OpenWith(dir, text);
    ASSERT_TRUE(file);
    PieceSink out;
    ASSERT_TRUE(CopyRest(*file, out, offset).ok());
    EXPECT_EQ(out.bytes, text) << offset;
    std::uint64_t at = offset;
    for (std::size_t i = 0; i + 1 < out.sizes.size(); ++i) {
      at += out.sizes[i];
      EXPECT_EQ(at % kBlock, 0u) << "offset " << offset << ", piece " << i;
    }
  }
}

TEST(KurbixLinePieces, LongLinesComeInBoundedPieces) {
  vm::TempDir dir;
  auto file = OpenWith(dir, std::string(10, 'a') + "\r\nb\n" + "c");
  // At 4 bytes a piece the first line's 12 bytes come as three pieces, the line end in the third;
  // the flag marks a piece that opens a line.
  LinePieces lines(*file, 4);
  std::string piece;
  bool starts = false;
  std::vector<std::pair<std::string, bool>> got;
  while (lines.Next(&piece, &starts)) got.emplace_back(piece, starts);
  const std::vector<std::pair<std::string, bool>> expected = {
      {"aaaa", true}, {"aaaa", false}, {"aa\r\n", false}, {"b\n", true}, {"c", true}};
  EXPECT_EQ(got, expected);
  EXPECT_EQ(lines.consumed(), 15u);
}

TEST(KurbixOutputName, FirstFreeNumber) {
  vm::TempDir dir;
  std::string name;
  ASSERT_TRUE(ChooseOutputName(dir.path() + "/", ".MSG", false, &name));
  EXPECT_EQ(name, "KRBX0000.MSG");
  dir.Write("KRBX0000.MSG", "");
  dir.Write("KRBX0001.MSG", "");
  // With 0003 taken the gap at 0002 must still be found; appending below gives 0000 although it
  // exists.
  dir.Write("KRBX0003.MSG", "");
  ASSERT_TRUE(ChooseOutputName(dir.path() + "/", ".MSG", false, &name));
  EXPECT_EQ(name, "KRBX0002.MSG");
  ASSERT_TRUE(ChooseOutputName(dir.path() + "/", ".MSG", true, &name));
  EXPECT_EQ(name, "KRBX0000.MSG");
}

// Runner::Go() clears the output directory when a device is found, so a real path ending in NUL
// must give an empty string.
TEST(KurbixOutputName, DevicesStandForThemselves) {
  EXPECT_EQ(DeviceOfDirectory("LPT1/"), "LPT1");
  EXPECT_EQ(DeviceOfDirectory("NUL/"), "NUL");
  EXPECT_EQ(DeviceOfDirectory("LPT3/"), "");
  EXPECT_EQ(DeviceOfDirectory("/tmp/NUL/"), "");
}

TEST(KurbixSummary, LinesPerOutputKind) {
  OutputPlan plan;
  plan.filter_name = "Velmoranthicus";
  plan.output_name = "LPT1";
  plan.settings.recipient = "/A/B";
  plan.settings.subject = "Re: x";
  plan.settings.input_file = "antwort.txt";
  plan.input_display = "antwort.txt";
  EXPECT_EQ(SummaryLines(plan),
            (std::vector<std::string>{"Modus:        Velmoranthicus", "Ausgabedatei: LPT1",
                                      "Ausgabe als:  XP-MSG-Datei mit Weiterleite-Text",
                                      "Empfaenger:   /A/B", "Betreff:      Re: x",
                                      "Sendedatei:   antwort.txt"}));
  OriginalMessage original;
  EXPECT_EQ(LogText(plan, original), "Mail beantwortet mit antwort.txt an /A/B");
  plan.settings.kind = OutputKind::kZconnect;
  plan.settings.input_file.clear();
  plan.settings.server = "2:2/2";
  EXPECT_EQ(SummaryLines(plan)[2], "Ausgabe als:  ZCONNECT-Puffer");
  EXPECT_EQ(SummaryLines(plan).back(), "Server:       2:2/2");
}

}  // namespace
}  // namespace kurbix
