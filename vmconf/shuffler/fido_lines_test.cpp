#include "vmconf/shuffler/fido_lines.h"

#include <gtest/gtest.h>

namespace vmconf::shuffler {
namespace {

// The body replaced the way the rewrite does it for a large body: the lines
// found in pieces of piece_size bytes, the result put together from the
// plan's pieces.
std::string StreamedReplace(const std::string& body, std::size_t piece_size,
                            const std::string& tearline, const std::string& origin,
                            const std::string& address) {
  FidoLineFinder finder;
  // piece_size must be above 0, or the loop would not advance. substr shortens the last piece by
  // itself. An empty body feeds nothing, so Finish is then called on a finder that has seen no
  // bytes.
  for (std::size_t at = 0; at < body.size(); at += piece_size) {
    finder.Feed(std::string_view(body).substr(at, piece_size));
  }
  // Finish has to follow the last Feed: a last line without a line end is complete only once no
  // more bytes can come.
  const FidoLines lines = finder.Finish();
  std::vector<FidoEditPiece> pieces;
  if (!PlanFidoReplacement(lines, finder.size(), finder.EndsWithCrLf(), tearline, origin,
                           address, &pieces)) {
    // No expected text in the table equals this, so a refused plan fails its case.
    return "(no plan)";
  }
  std::string out;
  for (const FidoEditPiece& piece : pieces) {
    // A copied piece is the half-open range [from, to) of the old body, counted from the body's
    // start and not from the piece that was fed. The other pieces carry new text.
    out += piece.copy ? body.substr(piece.from, piece.to - piece.from) : piece.text;
  }
  return out;
}

struct ReplaceCase {
  const char* name;
  std::string body;
  std::string tearline;
  std::string origin;
  // Goes into the new origin line when the body has no address of its own. In the table it is set
  // only for such bodies; when it is empty too, the line ends without a parenthesis.
  std::string address;
  std::string expected;
};

TEST(FidoLines, ReplaceTable) {
  // Ten characters over the limit of 30, as the next text is six over its limit of 54, so both
  // cuts show in the result.
  const std::string forty(40, 'T');
  const std::string sixty(60, 'O');
  // The last tearline counts, then the first origin line behind it. Only CR LF ends a line:
  // "a\n--- nein\r\n" is one line that starts with "a" and so is no tearline, while in "---
  // ja\r\r\n" the first CR still belongs to the line and disappears with the old text.
  const ReplaceCase cases[] = {
      {"both lines replaced, address kept",
       "Hallo\r\n\r\n--- alt\r\n * Origin: Alte Box (2:240/1.5)\r\n", "neu", "Neue Box",
       "", "Hallo\r\n\r\n--- neu\r\n * Origin: Neue Box (2:240/1.5)\r\n"},
      {"the last of two tearlines is replaced",
       "Zitat:\r\n--- quoted 1.0\r\nText\r\n--- echt\r\n * Origin: X (1:2/3)\r\n", "neu",
       "Y", "", "Zitat:\r\n--- quoted 1.0\r\nText\r\n--- neu\r\n * Origin: Y (1:2/3)\r\n"},
      {"texts cut to 30 and 54 characters, then trimmed",
       "a\r\n--- t\r\n * Origin: o (1:2/3)", forty, sixty, "",
       "a\r\n--- " + std::string(30, 'T') + "\r\n * Origin: " + std::string(54, 'O') +
           " (1:2/3)"},
      {"blanks around the new texts trimmed",
       "a\r\n--- t\r\n * Origin: o (1:2/3)\r\n", "  x  ", "  y  ", "",
       "a\r\n--- x\r\n * Origin: y (1:2/3)\r\n"},
      {"a separator line of hyphens is no tearline",
       "a\r\n-----\r\nb\r\n--- t\r\n * Origin: o (1:2/3)\r\n", "n", "p", "",
       "a\r\n-----\r\nb\r\n--- n\r\n * Origin: p (1:2/3)\r\n"},
      {"bytes behind the origin line stay, a later parenthesis is not the address",
       "a\r\n--- t\r\n * Origin: o (1:2/3)\r\nPS (nachgereicht)\r\n", "n", "p", "",
       "a\r\n--- n\r\n * Origin: p (1:2/3)\r\nPS (nachgereicht)\r\n"},
      {"missing tearline goes in front of the origin line",
       "Text\r\n * Origin: o (1:2/3)\r\n", "neu", "p", "",
       "Text\r\n--- neu\r\n * Origin: p (1:2/3)\r\n"},
      {"missing origin goes behind the tearline",
       "Text\r\n--- t\r\nGruss\r\n", "n", "Meine Box", "2:240/5.1",
       "Text\r\n--- n\r\n * Origin: Meine Box (2:240/5.1)\r\nGruss\r\n"},
      {"both missing: added at the end, the last line ended first", "Text ohne Ende",
       "n", "p", "2:240/5", "Text ohne Ende\r\n--- n\r\n * Origin: p (2:240/5)\r\n"},
      {"origin without parenthesis gets the known address",
       "a\r\n--- t\r\n * Origin: ohne Adresse\r\n", "n", "p", "2:240/5",
       "a\r\n--- n\r\n * Origin: p (2:240/5)\r\n"},
      {"origin without parenthesis and no known address",
       "a\r\n--- t\r\n * Origin: ohne Adresse", "n", "p", "", "a\r\n--- n\r\n * Origin: p"},
      {"a missing line with an empty new text is not added", "Nur Text\r\n", "", "",
       "2:240/5", "Nur Text\r\n"},
      {"a bare --- line is the tearline", "a\r\n---\r\n * Origin: o (1:2/3)\r\n", "n",
       "p", "", "a\r\n--- n\r\n * Origin: p (1:2/3)\r\n"},
      {"empty body", "", "n", "p", "", "--- n\r\n * Origin: p\r\n"},
      {"tearline at the very end without line end, origin added",
       "Text\r\n--- alt", "n", "p", "1:2/3", "Text\r\n--- n\r\n * Origin: p (1:2/3)\r\n"},
      {"a lone LF or CR does not end a line",
       "a\n--- nein\r\nb\r--- nein\r\n--- ja\r\r\n * Origin: o (1:2/3)\r\n", "n", "p", "",
       "a\n--- nein\r\nb\r--- nein\r\n--- n\r\n * Origin: p (1:2/3)\r\n"},
      {"an origin in front of the tearline is not taken",
       " * Origin: frueh (9:9/9)\r\n--- t\r\nText\r\n * Origin: spaet (1:2/3)\r\n", "n",
       "p", "", " * Origin: frueh (9:9/9)\r\n--- n\r\nText\r\n * Origin: p (1:2/3)\r\n"},
      {"only the first origin behind the tearline changes",
       "--- t\r\n * Origin: a (1:1/1)\r\n * Origin: b (2:2/2)", "n", "p", "",
       "--- n\r\n * Origin: p (1:1/1)\r\n * Origin: b (2:2/2)"},
      {"the last parenthesis of the origin line is its address",
       "--- t\r\n * Origin: Box (alt) (1:2/3) ende\r\nx", "n", "p", "",
       "--- n\r\n * Origin: p (1:2/3) ende\r\nx"},
      {"a body ending in CR LF gets no empty line in front of added lines",
       "Text\r\n", "n", "", "", "Text\r\n--- n\r\n"},
  };
  for (const ReplaceCase& c : cases) {
    EXPECT_EQ(ReplaceFidoLines(c.body, c.tearline, c.origin, c.address), c.expected)
        << c.name;
    // Found in pieces, lines and CR LF pairs fall across piece borders.
    for (std::size_t piece_size : {std::size_t{1}, std::size_t{2}, std::size_t{3},
                                   std::size_t{7}, c.body.size() + 1}) {
      // Pieces of one byte split every CR LF and every line start. The size body.size() + 1 feeds
      // the body in one go and stays above 0 for the empty body.
      EXPECT_EQ(StreamedReplace(c.body, piece_size, c.tearline, c.origin, c.address),
                c.expected)
          << c.name << ", pieces of " << piece_size;
    }
  }
}

// Bodies whose lines sit where a search from the end could go wrong: several
// tearlines and origins, the lines early, late or missing, lines that only
// look like them, lone CR and LF, and bodies ending inside such a line.
const std::string kLineBodies[] = {
    "",
    "--- a",
    "---",
    "--",
    "\r\n---",
    "\r\n---\r",
    "\r\n---\r\n",
    "x\r\n--- t\r\n * Origin: o (1:2/3)\r\n",
    "--- t\r\n * Origin: o (1:2/3)",
    "Zitat:\r\n--- alt\r\n * Origin: a (1:1/1)\r\nText\r\n--- neu\r\nGruss\r\n",
    "--- eins\r\n--- zwei\r\n * Origin: a (1:1/1)\r\n * Origin: b (2:2/2)\r\n---\r\n",
    " * Origin: frueh (9:9/9)\r\nText\r\n * Origin: spaet (1:2/3)\r\n",
    " * Origin: frueh (9:9/9)\r\n--- t\r\nText\r\n * Origin: spaet (1:2/3)\r\n",
    "a\n--- nein\r\nb\r--- nein\r\n--- ja\r\r\n * Origin: o (1:2/3)\r\n",
    "a\r\n---- nein\r\n--x\r\n---\t\r\n-----\r\n",
    "\r\n\r\n--- \r\n\r\n * Origin:(x)(y)\r\n\r\n",
    "Text\r\n--- t\r\n * Origin: Box (alt) (1:2/3) ende\r\nPS (spaeter)\r\n--- ",
    "\r\r\n\n\r\n---\r\r\n---\n\r\n * Origin:\r\n",
};

bool SameLines(const FidoLines& a, const FidoLines& b) {
  return a.tearline == b.tearline && a.tearline_end == b.tearline_end && a.origin == b.origin &&
         a.origin_end == b.origin_end && a.address == b.address;
}

// The rewrite of a long body feeds the finder only from a tearline line on:
// from every such start (and from the first byte) it finds the whole body's
// lines, whatever the pieces.
TEST(FidoLines, LinesFoundFromATearlineOnAreTheWholeBodys) {
  for (const std::string& body : kLineBodies) {
    const FidoLines whole = FindFidoLines(body);
    for (std::size_t start = 0; start <= body.size(); ++start) {
      const bool line_start = start == 0 || (start >= 2 && body.compare(start - 2, 2, "\r\n") == 0);
      if (!line_start || (start > 0 && (whole.tearline == kNoLine || whole.tearline < start))) {
        continue;
      }
      for (std::size_t piece_size : {std::size_t{1}, std::size_t{3}, body.size() + 1}) {
        FidoLineFinder finder(start);
        for (std::size_t at = start; at < body.size(); at += piece_size) {
          finder.Feed(std::string_view(body).substr(at, piece_size));
        }
        const std::string what = "body \"" + body + "\" from " + std::to_string(start) +
                                 ", pieces of " + std::to_string(piece_size);
        EXPECT_TRUE(SameLines(finder.Finish(), whole)) << what;
        EXPECT_EQ(finder.size(), body.size()) << what;
        EXPECT_EQ(finder.EndsWithCrLf(), body.ends_with("\r\n")) << what;
      }
    }
  }
}

// What the search from the end finds in a piece of a body is always a
// tearline line of the whole body (a start the finder may take), and over
// the whole body it is the last one.
TEST(FidoLines, TheTearlineFoundInAPieceIsOneOfTheWholeBody) {
  for (const std::string& body : kLineBodies) {
    EXPECT_EQ(LastTearlineIn(body, true, true), FindFidoLines(body).tearline) << body;
    for (std::size_t from = 0; from <= body.size(); ++from) {
      for (std::size_t to = from; to <= body.size(); ++to) {
        const std::size_t found = LastTearlineIn(std::string_view(body).substr(from, to - from),
                                                 from == 0, to == body.size());
        if (found == kNoLine) continue;
        // The line is a tearline when it is the last tearline of the body
        // cut behind it.
        const std::size_t at = from + found;
        const std::size_t end = std::min(body.find("\r\n", at), body.size());
        EXPECT_EQ(FindFidoLines(std::string_view(body).substr(0, end)).tearline, at)
            << "body \"" << body << "\", piece " << from << "-" << to;
      }
    }
  }
}

TEST(FidoLines, NoPlanForTextsWithLineEnds) {
  // Such texts are replaced on the whole body (ReplaceFidoLines).
  std::vector<FidoEditPiece> pieces;
  const FidoLines lines = FindFidoLines("--- t\r\n * Origin: o (1:2/3)\r\n");
  // A CR LF in the tearline is enough to refuse the plan, and so is a lone LF in the origin below.
  EXPECT_FALSE(PlanFidoReplacement(lines, 31, true, "a\r\n--- b", "p", "", &pieces));
  EXPECT_FALSE(PlanFidoReplacement(lines, 31, true, "n", "p\nq", "", &pieces));
  // With the same lines and sizes, plain texts do get a plan, so the refusals above come from the
  // line ends alone.
  EXPECT_TRUE(PlanFidoReplacement(lines, 31, true, "n", "p", "", &pieces));
}

// Here tearline and origin are the expected results, whereas in ReplaceCase they are the new texts
// put in.
struct ShownCase {
  const char* name;
  std::string text;
  std::string tearline;
  std::string origin;
};

TEST(FidoLines, ShownTexts) {
  // The origin text runs up to the parenthesis and keeps the blanks in front of it, so "   Weit
  // (1:1/1)" is shown as "Weit  ". A missing line and a bare "---" both show as "".
  const ShownCase cases[] = {
      {"origin text keeps the blank before the address",
       "x\r\n--- CrossPoint 3.1\r\n * Origin: Meine Box (2:240/5)\r\n", "CrossPoint 3.1",
       "Meine Box "},
      {"leading blanks of the origin text removed",
       "x\r\n--- t\r\n * Origin:    Weit  (1:1/1)", "t", "Weit  "},
      {"no lines at all", "Nur Text\r\n", "", ""},
      {"origin without address shows the whole line", "x\r\n * Origin: Ohne\r\nPS",
       "", "Ohne"},
      {"the shown tearline is the one the rewrite replaces",
       "---------\r\n--- alt\r\nmehr\r\n--- letzte\r\n", "letzte", ""},
      {"tearline alone", "x\r\n---\r\n", "", ""},
  };
  for (const ShownCase& c : cases) {
    const ShownLines shown = ShownFidoLines(c.text);
    EXPECT_EQ(shown.tearline, c.tearline) << c.name;
    EXPECT_EQ(shown.origin, c.origin) << c.name;
  }
}

// The part behind the "@" must have zone, net and node; the point is optional. "2:240" lacks the
// node and gives "", just like a domain name or a sender without "@".
TEST(FidoLines, AddressOfSender) {
  const std::pair<const char*, const char*> cases[] = {
      {"Hans Muster@2:240/5789.12", "2:240/5789.12"},
      {"Hans@2:240/5", "2:240/5"},
      {"hans@box.zer", ""},
      {"Ohne Adresse", ""},
      {"x@2:240", ""},
  };
  for (const auto& [sender, expected] : cases) {
    EXPECT_EQ(FidoAddressOf(sender), expected) << sender;
  }
}

}  // namespace
}  // namespace vmconf::shuffler
