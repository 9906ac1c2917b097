// fuzz_seeds <source-dir>: writes the seed corpora of the fuzz targets
// (every <folder>/<target>_corpus/ beside its <target>_fuzz.cpp). The seeds
// are small sound and slightly damaged inputs in each reader's format, so
// that a short fuzz run starts from inputs that reach deep into the code.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/files.h"
#include "vmconf/rules/sample_filter.h"
#include "vmconf/xpbase/xpbase_writer.h"

namespace {

namespace xp = vmconf::xp;

// Has to be the same text as the separator of the fuzz targets, or the joined seeds would not fall
// apart into their parts.
const std::string kSep = "\n=====\n";  // vm::fuzz::kPartSeparator
// Set once in main before the first call of Seed, which builds every path from it.
std::string g_root;
int g_failures = 0;

// Writes one input file: target "common/zconnect_reader" and name "keep" give
// common/zconnect_reader_corpus/keep below the source directory. An error is printed and counted
// but does not stop the run, so the other seeds are still written. Names must differ within a
// target, because a second seed of the same name replaces the first.
void Seed(const std::string& target_path, const std::string& name, const std::string& bytes) {
  const std::string dir = g_root + "/" + target_path + "_corpus";
  vm::Status s = vm::Files().MakeDirectory(dir);
  if (s.ok()) s = vm::Files().ReplaceAll(dir + "/" + name, bytes);
  if (!s.ok()) {
    std::fprintf(stderr, "%s\n", s.message().c_str());
    ++g_failures;
  }
}

std::string Join(const std::vector<std::string>& parts) {
  std::string out;
  // An empty part still gets its separator and so keeps its place: "a", "" and "b" give a, two
  // separators in a row, and b.
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? kSep : "") + parts[i];
  return out;
}

// A ZCONNECT message: header lines, LEN:, empty line, body.
std::string Zc(const std::vector<std::string>& lines, const std::string& body) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  // LEN: is the true byte count here. Seeds that need a wrong or missing one are written out by
  // hand or go through ComposeStoredMessage.
  return out + "LEN: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

const std::string kFidoBody =
    "Hallo Welt,\r\n\r\n> zitiert\r\nText.\r\n\r\n--- Mailer 1.0\r\n * Origin: Die Box (2:2/3)\r\n";

// Three messages that differ on purpose: a board message with tearline and full origin, a personal
// one with neither, and one with a lower-case "emp:", a bare tearline and an origin without an
// address. Later seeds refer to their MIDs, so a change here must be carried over to Base and
// XpSeeds.
std::string BoardBuffer() {
  return Zc({"EMP: /FIDO/TEST.GER", "ABS: Hans Muster@2:2/3.4", "BET: Hallo", "MID: 2:2/3.4 1234abcd",
             "MAILER: Alt", "EDA: 19960309120000W+1"},
            kFidoBody) +
         Zc({"EMP: otto@2:2/5", "ABS: Hans Muster@2:2/3.4", "BET: Privat", "MID: 2:2/3.4 5678"},
            "Nur privat.\r\n") +
         Zc({"emp: /FIDO/ANDERS", "ABS: Eva@2:2/3.1", "BET: Zwei", "MID: 2:2/3.1 9999"},
            "Text\r\n---\r\n * Origin: ohne Adresse\r\n");
}

// Eight header lines without keywords, so a line's place gives its meaning. The last is the body's
// length, and the body follows at once with no empty line between.
std::string ZerberusMessage(const std::string& body, bool binary = false) {
  return "/Z-NETZ/TEST\r\nBetreff\r\nhans@box.zer\r\n9603091200\r\nbox!hans\r\n1234@box.zer\r\n" +
         std::string(binary ? "B" : "T") + "\r\n" + std::to_string(body.size()) + "\r\n" + body;
}

void CommonSeeds() {
  const std::string buf = BoardBuffer();
  // Each seed for this target has one byte in front of the text. The count constructor is needed
  // for the zero byte, since the literal "\0" alone would give an empty string.
  Seed("common/zconnect_reader", "keep", std::string(1, '\0') + buf);
  Seed("common/zconnect_reader", "drop_copy", std::string(1, '\x1b') + buf);
  Seed("common/zconnect_reader", "capped", std::string(1, '\x04') + "EMP: " + std::string(100, 'x') + "\r\n\r\n");
  // LEN: promises nine bytes but two follow.
  Seed("common/zconnect_reader", "cut", std::string(1, '\x0a') + "EMP: a\r\nLEN: 9\r\n\r\nab");
}

void KonvbufSeeds() {
  Seed("konvbuf/zerberus_to_zconnect", "two",
       ZerberusMessage("Hallo\r\n") + ZerberusMessage(std::string("\x00\x01\x02", 3), true));
  // The first five lines take 59 bytes, so the cut at 60 leaves one character of the sixth.
  Seed("konvbuf/zerberus_to_zconnect", "cut", ZerberusMessage("Hallo\r\n").substr(0, 60));
  Seed("konvbuf/zconnect_to_zerberus", "buffer", BoardBuffer());
  // A binary body with a zero byte, followed by a message that has no EMP: line.
  Seed("konvbuf/zconnect_to_zerberus", "types",
       Zc({"EMP: a@b.de", "ABS: c@d.de", "BET: Bin", "TYP: BIN", "ROT: x!y", "EDA: 19991231235959W+0"},
          std::string("\x00\xFF", 2)) +
           Zc({"ABS: c@d.de", "BET: ohne Empfaenger"}, "x"));
  Seed("konvbuf/zconnect_to_zerberus", "nolen", "EMP: a@b.de\r\nBET: x\r\n\r\nText");
}

void KurbixSeeds() {
  Seed("kurbix/header_file", "header",
       "EMP: /FIDO/TEST\r\nABS: hans@box.de\r\nBET: Datei.zip\r\nX-XP-ATT: 000000000001\r\nLEN: 12\r\n");
  Seed("kurbix/header_file", "lf", "EMP: a@b\nBET: x\nLEN: 3\n\nabc\n");
  Seed("kurbix/header_file", "nolen", "ABS: x@y\r\nBET: \r\n\r\n\r\n");
  const std::string z("\0", 1);
  Seed("kurbix/command_text", "msg", "-bHallo Welt" + z + "-e/FIDO/TEST" + z + "-o/tmp/out/" + z + "-i/tmp/in.txt");
  Seed("kurbix/command_text", "zer", "-b@BET" + z + "-e@EMP" + z + "-zer" + z + "-a" + z + "-nh" + z + "-s2:2/3" + z + "-svl");
  Seed("kurbix/command_text", "help", "/?");
  Seed("kurbix/buffer_end", "whole", Zc({"EMP: /FIDO/TEST", "ABS: a@b.de"}, "Text\r\n") + "\r\n" +
                                         Zc({"emp: x@y"}, ""));
  Seed("kurbix/buffer_end", "cut", Zc({"EMP: /FIDO/TEST"}, "abc") + "EMP: y@z\r\nLEN: 99\r\n\r\nhalb");
  Seed("kurbix/buffer_end", "nonumber", "EMP: a@b\r\nLEN:\t0x3\r\n\r\nabc");
}

void CoreSeeds() {
  Seed("vmconf/core/option_string", "full",
       "/U:Hans Muster /I:FREUNDE.TXT /B:FILTER.TXT /MMZeZivi /RE /R:2*2*3 /EM /RPPUFFER /RL "
       "/H:Top /ZN /P:7500 /SK /IZ /N:BOX /BS /K:3 /TK /XP /DB /CB\\STAT\\VM\r\n");
  // The same switch on two lines, with CR LF after the first and a bare LF after the second.
  Seed("vmconf/core/option_string", "two_lines", "/U:Alt\r\n/U:Neu /X:FEINDE.TXT /P: 100\n");
  Seed("vmconf/core/option_string", "cmdline", "FILTER /KH /BT /AC:/home/stat/kopf.tmp /TE /STATS:x.opt");
  // Covers a section with no lines, a name repeated in other case, an indented name, mixed line
  // ends and a last line without any.
  Seed("vmconf/core/language_file", "small",
       "; Sprachdatei\r\n@TITEL\r\nVmConf\r\n@HILFE\r\n; Kommentar\r\nZeile 1\r\nZeile zwei\r\n"
       "@LEER\r\n@titel\r\nDoppelt\r\n  @BLANK  \r\nText\n@ENDE");
  Seed("vmconf/core/language_file", "comments_only", "@X\r\n;a\r\n;b\r\n");
  Seed("vmconf/core/colour_file", "full", "MBOX $70 $1F $07\r\nBUTTONS $30 $0E\r\nMBOX=$1F,$70\r\n");
  // Values that are not whole hex numbers: a letter outside the hex digits and a '$' with nothing
  // behind it.
  Seed("vmconf/core/colour_file", "odd", "MBOX $G7 $7\r\nBUTTONS $\r\n");
}

void RulesSeeds() {
  const std::string sample = vmconf::rules::SampleFilterFile();
  // At most 3000 bytes keep the seed small; the cut may fall in the middle of a line.
  Seed("vmconf/rules/filter_file", "sample", sample.substr(0, 3000));
  // The literals are split because a hex escape takes in every hex digit that follows: "\xEA0"
  // would be read as one number. In code page 437 the bytes EA, AF and FE are Ω, » and ■.
  Seed("vmconf/rules/filter_file", "small", "+++/ABLAGE\r\n\xEA\xEA\xEA" "0sm\r\n---/FIDO/*\n\"x\" \xAF/A \xFE" "7\r\n");
  Seed("vmconf/rules/rule_line", "sample", sample.substr(0, 3000));
  Seed("vmconf/rules/rule_line", "rules",
       "\"Werbung\" ; \"Gewinn\" \xEAsmd \xAF/ARCHIV \xFE" "14\r\n'Kommentar \xEAsm\r\n---/FIDO/*.GER\r\n"
       "THREAD@01 \xEAsv\"X-Loop\"\"Y\" \xAF" "GELESEN\r\n");
  Seed("vmconf/rules/thread_slot", "mids", "2:2/3.4 1234abcd\nMID: x@y\n" + std::string(79, 'L') + "\nkurz");
  std::string full;
  // An entry is 79 bytes long for the numbers 0 to 9 and 80 from 10 on, 7990 in all, so the limit
  // of 8000 below keeps every one.
  for (int i = 0; i < 100; ++i) {
    // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) about a + chain.
    full += '\xFE';
    full += "id";
    full += std::to_string(i);
    full.append(75, ' ');
  }
  Seed("vmconf/rules/thread_slot", "full_slot", full.substr(0, 8000));
}

// Two boards with messages and two without. The first message repeats the MID and text of the
// first in BoardBuffer, so buffer and base have a message in common. The second is in storage 11,
// and the third has a negative LEN: line of its own.
xp::XpBaseFixture Base() {
  xp::XpBaseFixture base;
  xp::BoardNumber test = base.AddBoard("A/FIDO/TEST.GER");
  xp::BoardNumber other = base.AddBoard("A/Z-NETZ/ALT");
  base.AddBoard("$/TINTERN");
  base.AddBoard("A/GESPERRT", 1);
  base.AddMessage({.board = test, .date = {9, 3, 1996},
                   .header_lines = {"EMP: /FIDO/TEST.GER", "ABS: Hans Muster@2:2/3.4", "BET: Hallo",
                                    "MID: 2:2/3.4 1234abcd", "EDA: 19960309120000W+1"},
                   .text = kFidoBody});
  base.AddMessage({.board = other, .flags = 1, .date = {31, 12, 2020}, .storage = 11,
                   .header_lines = {"EMP: /Z-NETZ/ALT", "ABS: eva@box.de", "BET: Re: Hallo",
                                    "MID: 5678@box.de", "EDA: 20201231235900W+0"},
                   .text = "> Zitat\r\nAntwort\r\n"});
  base.AddMessage({.board = test, .flags = 1, .date = {1, 1, 2000},
                   .header_lines = {"EMP: /FIDO/TEST.GER", "ABS: Otto@2:2/3.1", "BET: Drei",
                                    "MID: 2:2/3.1 9999", "LEN: -5"},
                   .text = "x"});
  return base;
}

// A storage number without a file gives an empty string, so the part keeps its place in Join. The
// lookup uses find because operator[] would add an entry.
std::string Store(xp::XpBaseFixture& base, int n) {
  auto& stores = base.stores();
  auto it = stores.find(n);
  return it == stores.end() ? std::string() : it->second.bytes();
}

void XpSeeds() {
  xp::XpBaseFixture base = Base();
  const std::string boards = xp::BuildBoardDb(base.boards());
  const std::string msgs = xp::BuildMessageDb(base.records());
  // The target's parts in fixed order: boards, records, storage 10, storage 11, configuration. The
  // two seeds after it also pass five, with empty strings where something is left out.
  Seed("vmconf/xpbase/message_base", "base",
       Join({boards, msgs, Store(base, 10), Store(base, 11), "Box=2:2/3\r\nDefaultBox=box\r\n"}));
  Seed("vmconf/xpbase/message_base", "short_records",
       Join({xp::BuildBoardDb(base.boards(), 40, 20), xp::BuildMessageDb(base.records(), 158, 8),
             Store(base, 10), Store(base, 11), ""}));
  Seed("vmconf/xpbase/message_base", "cut",
       Join({boards.substr(0, boards.size() - 7), msgs.substr(0, msgs.size() - 13), Store(base, 10), "", ""}));
  const std::string store10 = Store(base, 10);
  Seed("vmconf/xpbase/message_reader", "store", std::string(2, '\0') + store10);
  // A length far beyond the body, a negative one, and a last message that breaks off in its
  // header.
  Seed("vmconf/xpbase/message_reader", "overflow",
       std::string(2, '\0') + xp::ComposeStoredMessage({"EMP: a", "LEN: 99999"}, "x") +
           xp::ComposeStoredMessage({"EMP: b", "LEN: -3"}, "") + "EMP: cut");
  Seed("vmconf/xpbase/message_reader", "long_line",
       std::string(2, '\0') + "BET: " + std::string(600, 'y') + "\nLEN: 2\n\nab");

  // The Shuffler: a buffer whose first message is stored in MPUFFER.10 and
  // listed in the record with the candidate bit.
  const std::string buffer = BoardBuffer();
  Seed("vmconf/shuffler/shuffle_rewrite", "first", Join({buffer, "", "Neuer Mailer", "Meine Box"}));
  // The second part is the MID of the third message in BoardBuffer; the seed before leaves it
  // empty.
  Seed("vmconf/shuffler/shuffle_rewrite", "third",
       Join({buffer, "MID: 2:2/3.1 9999", std::string(40, 't'), std::string(60, 'o')}));
  // Without its last five bytes the third message is shorter than its LEN: says.
  Seed("vmconf/shuffler/shuffle_rewrite", "damaged", Join({buffer.substr(0, buffer.size() - 5), "", "x", "y"}));
  Seed("vmconf/shuffler/db_update", "one", Join({msgs, store10, buffer, ""}));
  // The first MID occurs in both the base and the buffer, the second in neither.
  Seed("vmconf/shuffler/db_update", "listed",
       Join({msgs, store10, buffer, "MID: 2:2/3.4 1234abcd\r\nMID: fremd\r\n"}));
  Seed("vmconf/stats/stat_scan", "base", Join({msgs, store10}));
  Seed("vmconf/stats/stat_scan", "short", Join({xp::BuildMessageDb(base.records(), 158, 8), store10}));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Aufruf: fuzz_seeds <Quellverzeichnis>\n");
    return 2;
  }
  g_root = argv[1];
  CommonSeeds();
  KonvbufSeeds();
  KurbixSeeds();
  CoreSeeds();
  RulesSeeds();
  XpSeeds();
  // One failed seed is enough for a failing exit status, though all the others were tried.
  return g_failures == 0 ? 0 : 1;
}
