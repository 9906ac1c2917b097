// gen_base <xp-dir> <messages> <senders> [boards]
//
// Writes a large synthetic CrossPoint message base for benchmarks into
// <xp-dir>: BRETTER.DB1 with `boards` boards (default 50), MSGS.DB1 with
// `messages` records and the storage files MPUFFER.10 .. 19, filled one
// after the other. Senders are drawn from `senders` distinct names, subjects
// from a pool of threads with "Re:" replies and quotes; every fifth board is
// a FidoNet board whose messages carry X-XP-FTO:, a tearline and an origin.
// The messages are dated 01.01.2026 to 31.12.2026. Everything streams to
// the disk, so the generator stays small whatever the size of the base.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/cp437.h"
#include "common/files.h"
#include "vmconf/xpbase/layout.h"
#include "vmconf/xpbase/xpbase_writer.h"

namespace {

namespace xp = vmconf::xp;

// A linear congruential generator whose state wraps modulo 2^64, which unsigned arithmetic
// defines, so a seed gives the same sequence on every platform.
class Dice {
 public:
  explicit Dice(std::uint64_t seed) : state_(seed) {}
  std::uint32_t Next() {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    // Takes the upper 31 bits, because the low bits of such a generator repeat after short
    // periods.
    return static_cast<std::uint32_t>(state_ >> 33);
  }
  // Gives 0 to n - 1. n must not be 0, so callers that compute it add 1 or rely on the limits
  // checked in main.
  std::uint32_t Below(std::uint32_t n) { return Next() % n; }

 private:
  std::uint64_t state_;
};

// A file that streams through an atomic writer and a large buffer.
class StreamedFile {
 public:
  // The sink exists only after a successful Open; Write, written and Commit use it without a test,
  // so they must not be called before.
  vm::Status Open(const std::string& path) {
    vm::Status opened = vm::Files().CreateAtomic(path, &writer_);
    if (opened.ok()) sink_ = std::make_unique<vm::BufferedSink>(*writer_, 1 << 20);
    return opened;
  }
  vm::Status Write(std::string_view data) { return sink_->Write(data); }
  std::uint64_t written() const { return sink_->written(); }
  // Flushes first, or the data still in the buffer would be missing from the committed file. After
  // a failed flush nothing is committed.
  vm::Status Commit() {
    vm::Status flushed = sink_->Flush();
    return flushed.ok() ? writer_->Commit() : flushed;
  }

 private:
  // Declared before sink_ and so destroyed after it, since the sink is built on this writer.
  std::unique_ptr<vm::AtomicWriter> writer_;
  std::unique_ptr<vm::BufferedSink> sink_;
};

const char* const kFirstNames[] = {"Hans", "Petra", "Klaus", "Sabine", "Jürgen", "Monika", "Uwe",
                                   "Claudia", "Stefan", "Andrea", "Thomas", "Birgit", "Frank",
                                   "Martina", "Rüdiger", "Gabi", "Wolfgang", "Heike", "Dieter",
                                   "Susanne", "Horst", "Ingrid", "Manfred", "Renate"};
const char* const kLastNames[] = {"Meier", "Schulz", "Wagner", "Becker", "Hoffmann", "Krüger",
                                  "Schäfer", "Wolf", "Neumann", "Schwarz", "Zimmermann", "Braun",
                                  "Hartmann", "Lange", "Böhm", "Fuchs", "Jäger", "Vogel", "Roth",
                                  "Frank", "Kaiser", "Peters", "Kühn", "Franke"};
// Subject counts on exactly 18 words here; the number there must change with the list.
const char* const kWords[] = {"Modem", "Treiber", "Netcall", "Puffer", "Festplatte", "Drucker",
                              "Nodelist", "Echo", "Brett", "Zeitzone", "Pointprogramm", "Speicher",
                              "Rezept", "Radtour", "Konzert", "Update", "Handbuch", "Version"};
const char* const kSentences[] = {
    "Ich habe das gestern Abend noch einmal ausprobiert.",
    "Bei mir läuft es seit der letzten Version ohne Probleme.",
    "Hat jemand eine Idee, woran das liegen könnte?",
    "Das Handbuch schweigt sich dazu leider aus.",
    "Vielleicht hilft es, die Einstellungen zurückzusetzen.",
    "Mein Modem meldet dann immer NO CARRIER.",
    "Danke schon mal für eure Hilfe!",
    "Die Box ist nachts zwischen zwei und vier nicht erreichbar.",
    "Probier mal, die Puffergröße zu verkleinern.",
    "Genau das gleiche Problem hatte ich letzte Woche auch."};

// Taking the array by reference lets the compiler supply its length, so a list can grow without a
// change here. Each call uses up one draw.
template <typename T, std::size_t N>
const T& Pick(Dice& dice, const T (&items)[N]) {
  return items[dice.Below(N)];
}

std::string SenderName(std::uint32_t i) {
  // Distinct for every i: two name parts and, past their combinations, a number.
  constexpr std::uint32_t kFirst = sizeof kFirstNames / sizeof kFirstNames[0];
  constexpr std::uint32_t kLast = sizeof kLastNames / sizeof kLastNames[0];
  // The first name changes with every i, the last name after each 24: i = 25 gives "Petra Schulz".
  // The 24 * 24 = 576 pairs are used up at i = 576, which becomes "Hans Meier 1".
  std::string name = std::string(kFirstNames[i % kFirst]) + " " + kLastNames[(i / kFirst) % kLast];
  if (i >= kFirst * kLast) {
    // Appended in two steps: g++ 12 -O3 warns (restrict) about " " + to_string().
    name += ' ';
    name += std::to_string(i / (kFirst * kLast));
  }
  return name;
}

// Thread 20 gives "Netcall und Treiber (20)". The words repeat after 18 * 18 = 324 threads, and
// the number keeps the subjects apart.
std::string Subject(std::uint32_t thread) {
  return std::string(kWords[thread % 18]) + " und " + kWords[(thread / 18) % 18] + " (" +
         std::to_string(thread) + ")";
}

int Fail(const vm::Status& status) {
  vm::PrintConsole(status.message() + "\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) {
    std::fprintf(stderr, "Aufruf: gen_base <XP-Verzeichnis> <Nachrichten> <Absender> [Bretter]\n");
    return 1;
  }
  const std::string dir = argv[1];
  const long messages = std::atol(argv[2]);
  const long senders = std::atol(argv[3]);
  const long boards = argc == 5 ? std::atol(argv[4]) : 50;
  // atol gives 0 for text that is no number, which is refused for senders and boards but means an
  // empty base for messages. The limit on boards keeps b + 1 within the 16 bits of a board number.
  if (messages < 0 || messages > 50000000 || senders < 1 || senders > 10000000 || boards < 1 ||
      boards > 60000) {
    std::fprintf(stderr, "gen_base: ungültige Zahlen\n");
    return 1;
  }
  vm::Status status = vm::Files().MakeDirectory(dir);
  if (!status.ok()) return Fail(status);

  std::vector<xp::BoardRecord> board_records;
  for (long b = 0; b < boards; ++b) {
    // Index 4, 9, 14 and so on. The message loop repeats this test on the index, so both must stay
    // alike. Board numbers start at 1, one above the index.
    const bool fido = b % 5 == 4;
    board_records.push_back({0, xp::BoardNumber{static_cast<std::uint16_t>(b + 1)},
                             (fido ? "A/FIDO/ECHO" : "A/Z-NETZ/BRETT/") + std::to_string(b)});
  }
  status = xp::WriteFixtureFile(dir, "BRETTER.DB1", xp::BuildBoardDb(board_records));
  if (!status.ok()) return Fail(status);

  StreamedFile db;
  status = db.Open(vm::JoinPath(dir, "MSGS.DB1"));
  if (!status.ok()) return Fail(status);
  std::string head = xp::EncodeDbHeader(xp::kFixtureMessageRecord, xp::kFixtureMessageHeader);
  status = db.Write(head);
  if (!status.ok()) return Fail(status);

  // All ten files are open from the start and are committed even if no message falls into them.
  std::vector<StreamedFile> stores(10);
  for (int nn = 0; nn < 10; ++nn) {
    status = stores[static_cast<std::size_t>(nn)].Open(vm::JoinPath(dir, xp::StorageFileName(10 + nn)));
    if (!status.ok()) return Fail(status);
  }

  const std::int32_t first_day = xp::DayNumberOf(1, 1, 2026);
  const std::int32_t days = 365;
  // A fixed seed. Each draw moves the sequence on, so one added or removed in the loop changes all
  // messages after it.
  Dice dice(2026);
  std::string text, stored;
  for (long n = 0; n < messages; ++n) {
    const auto board = static_cast<std::uint32_t>(dice.Below(static_cast<std::uint32_t>(boards)));
    const bool fido = board % 5 == 4;
    const std::uint32_t sender = dice.Below(static_cast<std::uint32_t>(senders));
    const std::string name = SenderName(sender);
    // One thread for about eight messages: 1000 messages share 126 threads. The 1 added keeps the
    // range above zero for small bases.
    const std::uint32_t thread = dice.Below(static_cast<std::uint32_t>(messages / 8 + 1));
    const bool reply = dice.Below(100) < 55;
    // Spreads the messages evenly and in rising order over the year: of 1000 messages, number 500
    // falls 500 * 365 / 1000 = 182 days after 1 January, on 2 July.
    const xp::PackedDate date = xp::DateOfDayNumber(first_day + static_cast<std::int32_t>(n * days / (messages ? messages : 1)));

    text.clear();
    if (reply) {
      text += "Du schriebst:\r\n";
      const std::uint32_t quoted = 1 + dice.Below(6);
      for (std::uint32_t q = 0; q < quoted; ++q) text += std::string(" > ") + Pick(dice, kSentences) + "\r\n";
      text += "\r\n";
    }
    const std::uint32_t lines = 2 + dice.Below(14);
    for (std::uint32_t l = 0; l < lines; ++l) text += std::string(Pick(dice, kSentences)) + "\r\n";
    // Signs with the first name, the part before the first space.
    text += "\r\nGruß, " + name.substr(0, name.find(' ')) + "\r\n";
    if (fido) text += "\r\n--- Punktwerk 2.1\r\n * Origin: Synthetische Box (2:240/" + std::to_string(board) + ")\r\n";

    char eda[40];
    std::snprintf(eda, sizeof eda, "%04d%02d%02d%02d%02d00W+1", date.year, date.month, date.day,
                  static_cast<int>(dice.Below(24)), static_cast<int>(dice.Below(60)));
    // The board field begins with "A/", so two characters are dropped and the slash is put back:
    // "A/Z-NETZ/BRETT/3" becomes "/Z-NETZ/BRETT/3". The box follows from the sender's number, so a
    // sender keeps the same address in all messages.
    std::vector<std::string> header = {
        "EMP: /" + board_records[board].field.substr(2),
        "ABS: " + name + "@box" + std::to_string(sender % 97) + ".zer",
        std::string("BET: ") + (reply ? "Re: " : "") + Subject(thread),
        std::string("EDA: ") + eda,
        "MID: " + std::to_string(n) + "@gen.zer",
        "ROT: gen.zer"};
    if (fido) header.push_back("X-XP-FTO: " + (reply ? SenderName(dice.Below(static_cast<std::uint32_t>(senders))) : std::string("All")));
    for (std::string& line : header) line = vm::Utf8ToCp437(line);
    stored = xp::ComposeStoredMessage(header, vm::Utf8ToCp437(text));

    // Each tenth of the messages goes to the next file: of 1000, numbers 0 to 99 go to storage 10
    // and 100 to 199 to storage 11. n stays below messages, so the result is at most 9.
    const int nn = static_cast<int>(n * 10 / (messages ? messages : 1));
    StreamedFile& store = stores[static_cast<std::size_t>(nn)];
    xp::MessageRecord record;
    record.status = dice.Below(100) == 0 ? 1 : 0;
    record.board = board_records[board].number;
    record.date = date;
    record.storage = static_cast<std::uint8_t>(10 + nn);
    // Read before the write below, while the count is still the offset at which this message will
    // begin.
    record.position = static_cast<std::uint32_t>(store.written());
    // Counted after the conversion, since an umlaut has two bytes in UTF-8 and one in the stored
    // text.
    record.text_length = static_cast<std::uint32_t>(vm::Utf8ToCp437(text).size());
    record.stored_length = static_cast<std::uint32_t>(stored.size());
    status = store.Write(stored);
    if (status.ok()) status = db.Write(xp::BuildMessageRecord(record));
    if (!status.ok()) return Fail(status);
  }
  // The storage files are committed before the database, so a failure here ends the run before a
  // new MSGS.DB1 is committed that would point into them.
  for (StreamedFile& store : stores) {
    status = store.Commit();
    if (!status.ok()) return Fail(status);
  }
  status = db.Commit();
  if (!status.ok()) return Fail(status);
  std::printf("gen_base: %ld Nachrichten, %ld Absender, %ld Bretter, 01.01.2026 bis 31.12.2026 in %s\n",
              messages, senders, boards, dir.c_str());
  return 0;
}
