// demo_base <demo-dir> [DD.MM.YYYY]
//
// Writes a small CrossPoint message base for the demo installation into
// <demo-dir>/xp: BRETTER.DB1 with a few dozen boards, MSGS.DB1 and the
// storage files MPUFFER.10 .. 19 with some thousands of German and FidoNet
// messages (threads with "Re:", quotes, tearlines, origins) over the six
// weeks that end on the given date (default: today). The same date gives the
// same bytes.
//
// It also writes the thread file <demo-dir>/vm/THREAD.VM that the demo's
// filter file refers to ("THREAD@01"): slot 1 holds the message ids of the
// first thread of the base, the other 49 slots are free. An existing
// THREAD.VM is left as it is (the user may have started threads in it).

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "common/cp437.h"
#include "common/files.h"
#include "common/text.h"
#include "vmconf/xpbase/layout.h"
#include "vmconf/xpbase/xpbase_writer.h"

namespace {

using vmconf::xp::BoardNumber;
using vmconf::xp::FixtureMessage;
using vmconf::xp::PackedDate;
using vmconf::xp::XpBaseFixture;

// A small deterministic generator (the same on every host).
class Dice {
 public:
  // The seed alone fixes the whole sequence of numbers.
  explicit Dice(std::uint64_t seed) : state_(seed) {}
  std::uint32_t Next() {
    // The unsigned arithmetic wraps modulo 2^64 by design, which the language defines the same way
    // everywhere.
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    // Keeps the upper 31 bits, because the low bits of such a generator repeat after short
    // periods.
    return static_cast<std::uint32_t>(state_ >> 33);
  }
  // Gives 0 to n - 1; n must be greater than 0, since it is the divisor.
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }
  // Returns a reference into the list, so the list must not be empty and must outlive the result.
  // The lists used here are static.
  template <typename T>
  const T& Pick(const std::vector<T>& items) { return items[Below(static_cast<int>(items.size()))]; }

 private:
  // Each draw moves the state on, so the order of the draws is part of the output: one draw more,
  // less or elsewhere changes every message after it.
  std::uint64_t state_;
};

// The first character of field tells the kind of board: main gives messages only to "A" boards
// with status 0 and strips this character for the "EMP: " line. fido selects the authors and the
// header style.
struct DemoBoard {
  std::string field;
  bool fido;
  std::uint8_t status = 0;
};

struct Person {
  std::string name;
  std::string box;   // ZCONNECT box, or Fido node address
};

// The position in this list is the common index of numbers, areas and threads in main. Adding or
// moving an entry also changes which boards the dice hit, and so the bytes of the base.
const std::vector<DemoBoard>& Boards() {
  static const std::vector<DemoBoard> boards = {
      {"A/Z-NETZ/ALT/TEST", false},
      {"A/Z-NETZ/ALT/GRUPPEN", false},
      {"A/Z-NETZ/COMPUTER/PROGRAMMIEREN/C", false},
      {"A/Z-NETZ/COMPUTER/PROGRAMMIEREN/PASCAL", false},
      {"A/Z-NETZ/COMPUTER/HARDWARE/MODEMS", false},
      {"A/Z-NETZ/COMPUTER/BETRIEBSSYSTEME/DOS", false},
      {"A/Z-NETZ/COMPUTER/BETRIEBSSYSTEME/LINUX", false},
      {"A/Z-NETZ/FREIZEIT/KOCHEN", false},
      {"A/Z-NETZ/FREIZEIT/RADFAHREN", false},
      {"A/Z-NETZ/FREIZEIT/MUSIK", false},
      {"A/Z-NETZ/DISKUSSION/POLITIK", false},
      {"A/Z-NETZ/DISKUSSION/UMWELT", false},
      {"A/Z-NETZ/MARKT/BIETE", false},
      {"A/Z-NETZ/MARKT/SUCHE", false},
      {"A/T-NETZ/ANKUENDIGUNGEN", false},
      {"A/T-NETZ/SOFTWARE/PUNKTPROGRAMME", false},
      {"A/SUEDNETZ/REGIONAL/STUTTGART", false},
      {"A/SUEDNETZ/REGIONAL/MUENCHEN", false},
      {"A/ZEZIVI", false},
      {"A/FIDO/TEST.GER", true},
      {"A/FIDO/DOS.GER", true},
      {"A/FIDO/OS2.GER", true},
      {"A/FIDO/MODEM.GER", true},
      {"A/FIDO/PASCAL.GER", true},
      {"A/FIDO/FAHRRAD.GER", true},
      {"A/FIDO/KOCHEN.GER", true},
      {"A/FIDO/BBS.GER", true},
      {"A/FIDO/SYSOP.GER", true},
      {"A/FIDO/N240.GENERAL", true},
      {"A/FIDO/ECHOLIST.GER", true},
      {"U/hans.meier@sonnenkiste.zer", false},
      {"U/petra.schulz@nordlicht.zer", false},
      {"$/TIMEOUT", false},            // CrossPoint's own board: never listed
      {"$/UNVERSANDT", false},
      {"A/Z-NETZ/ALT/ARCHIV", false, 1},  // status 1: never listed
  };
  return boards;
}

// The names are UTF-8 and get converted only when a message is stored. main derives the user part
// of the address from them, so "Uwe Schäfer" becomes "uwe.schaefer".
const std::vector<Person>& ZPeople() {
  static const std::vector<Person> people = {
      {"Hans Meier", "sonnenkiste.zer"},    {"Petra Schulz", "nordlicht.zer"},
      {"Klaus Wagner", "bytebude.zer"},     {"Sabine Becker", "sonnenkiste.zer"},
      {"Jürgen Hoffmann", "altstadt.zer"},  {"Monika Krüger", "bytebude.zer"},
      {"Uwe Schäfer", "rheinbox.zer"},      {"Claudia Wolf", "rheinbox.zer"},
      {"Stefan Neumann", "nordlicht.zer"},  {"Andrea Schwarz", "altstadt.zer"},
      {"Thomas Zimmermann", "mauskiste.zer"}, {"Birgit Braun", "mauskiste.zer"},
      {"Frank Hartmann", "sonnenkiste.zer"}, {"Martina Lange", "bytebude.zer"},
      {"Rüdiger Böhm", "rheinbox.zer"},     {"Gabi Fuchs", "altstadt.zer"},
      {"Wolfgang Jäger", "nordlicht.zer"},  {"Heike Vogel", "mauskiste.zer"},
      {"Dieter Roth", "sonnenkiste.zer"},   {"Susanne Frank", "bytebude.zer"},
  };
  return people;
}

// Authors for the Fido boards. Their name goes into the address unchanged, and the node address
// appears again in the origin line.
const std::vector<Person>& FidoPeople() {
  static const std::vector<Person> people = {
      {"Horst Kaiser", "2:240/1234.5"},    {"Ingrid Peters", "2:240/1234"},
      {"Manfred Kühn", "2:246/100.12"},    {"Renate Franke", "2:2448/300"},
      {"Bernd Lorenz", "2:2432/210.3"},    {"Elke Graf", "2:240/5001"},
      {"Günter Ludwig", "2:2410/101.7"},   {"Karin Winkler", "2:246/1040"},
      {"Helmut Busch", "2:2457/280.1"},    {"Ulrike Sommer", "2:2476/43"},
      {"Werner Haas", "2:240/2188.22"},    {"Doris Walter", "2:2432/650"},
      {"Rolf Brandt", "2:2448/4000.2"},    {"Anja Schmitz", "2:246/3003"},
      {"Kurt Engel", "2:2410/5.99"},       {"Marion Voigt", "2:2457/1.1"},
  };
  return people;
}

const std::vector<std::string>& Subjects() {
  static const std::vector<std::string> subjects = {
      "Modem wählt nicht mehr",      "Suche Treiber für Drucker",   "Pointprogramm einrichten",
      "Frage zu Zeigern in C",       "Rezept für Zwiebelkuchen",    "Radtour am Wochenende",
      "Neue Version verfügbar",      "Verkaufe 486er mit Monitor",  "Suche Handbuch",
      "Netcall bricht ab",           "Test, bitte ignorieren",      "Umlaute kaputt",
      "Wer kennt sich mit OS/2 aus?", "Fehler beim Packen",         "Treffen im Januar",
      "Echo-Regeln",                 "Nodelist aktuell?",           "Speicher voll",
      "Mausklick geht nicht",        "Tipps für Einsteiger",        "Gebrauchte Festplatte",
      "Konzert in der Stadthalle",   "Mülltrennung",                "Batch-Datei für den Poll",
      "Pascal: Records sortieren",   "Pizzateig ohne Hefe",         "Systemabsturz nach Update",
      "Brettliste gesucht",          "Frohe Feiertage",             "Ärger mit der Zeitzone",
  };
  return subjects;
}

const std::vector<std::string>& Sentences() {
  static const std::vector<std::string> sentences = {
      "Ich habe das gestern Abend noch einmal ausprobiert.",
      "Bei mir läuft es seit der letzten Version ohne Probleme.",
      "Hat jemand eine Idee, woran das liegen könnte?",
      "Das Handbuch schweigt sich dazu leider aus.",
      "Vielleicht hilft es, die Einstellungen zurückzusetzen.",
      "Mein Modem meldet dann immer NO CARRIER.",
      "Danke schon mal für eure Hilfe!",
      "Das Wetter war leider nicht so, wie angekündigt.",
      "Ich schicke dir die Datei per PM.",
      "Am Wochenende habe ich mehr Zeit dafür.",
      "Die Box ist nachts zwischen zwei und vier nicht erreichbar.",
      "So ganz verstehe ich die Frage noch nicht.",
      "Probier mal, die Puffergröße zu verkleinern.",
      "Genau das gleiche Problem hatte ich letzte Woche auch.",
      "Für die Zwiebeln nehme ich immer etwas Kümmel dazu.",
      "Wir treffen uns um zehn Uhr am Bahnhof.",
      "Der Preis ist Verhandlungssache.",
      "Bitte beachtet die Regeln dieses Bretts.",
  };
  return sentences;
}

// Each entry begins with "---", the mark at which main stops quoting.
const std::vector<std::string>& Tearlines() {
  static const std::vector<std::string> tearlines = {
      "--- Punktwerk 2.1", "--- Briefkasten/2 0.9", "--- Tippse 3.0 (DOS)", "---"};
  return tearlines;
}

const std::vector<std::string>& Origins() {
  static const std::vector<std::string> origins = {
      "Mailbox Sonnenschein, Bonn", "Die Bytebude - 24 Stunden online",
      "Nordlicht BBS, Kiel", "Altstadt-Box Regensburg", "Rheinbox Köln - Fido & mehr"};
  return origins;
}

// Takes the first byte of each word, so "Hans Meier" gives "HM". A word must therefore begin with
// an ASCII letter: an umlaut has two bytes in UTF-8 and would be cut apart.
std::string Initials(const std::string& name) {
  std::string initials;
  bool take = true;
  for (char c : name) {
    if (take && c != ' ') initials += c;
    take = c == ' ';
  }
  return initials;
}

// What later replies need of an earlier message. The texts stay in UTF-8 here; only the stored
// copy is converted.
struct Posted {
  std::string subject;
  std::string author;
  // Without line ends, in the order of the text, so a reply quotes from the front.
  std::vector<std::string> lines;
  // Handed on from parent to reply, so a message knows its thread even when the first message is
  // no longer kept.
  std::string root_mid;  // the id of the first message of its thread
};

// THREAD.VM: fifty slots of 8000 bytes; slot 1 gets an 80-byte entry ("■"
// and the id, blank-padded) for each of the ids, at most 100.
std::string ThreadFile(const std::vector<std::string>& slot_one) {
  constexpr std::size_t kSlotBytes = 8000, kEntryBytes = 80, kSlots = 50;
  // The file has its full size of 50 * 8000 = 400000 bytes from the start, and a slot left blank
  // is a free one.
  std::string file(kSlots * kSlotBytes, ' ');
  for (std::size_t i = 0; i < slot_one.size() && i < kSlotBytes / kEntryBytes; ++i) {
    // Appended, not "\xFE" + ...: GCC 12 at -O3 warns falsely (-Wrestrict) about that.
    std::string entry = "\xFE";
    // The mark takes one byte and the id at most 79, so an entry cannot run into the next one.
    entry += slot_one[i].substr(0, kEntryBytes - 1);
    // Replaces as many bytes as it inserts, so the file keeps its length and the rest of the entry
    // stays blank. Entry 3 begins at byte 240.
    file.replace(i * kEntryBytes, entry.size(), entry);
  }
  return file;
}

// Year first and fields padded with zeros: 9 March 1996, 7:04 gives "19960309070400W+1". Seconds
// and zone suffix are the same for every message.
std::string EdaOf(const PackedDate& date, int hour, int minute) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d00W+1", date.year, date.month, date.day,
                hour, minute);
  return text;
}

// Only the form is examined here: three numbers with dots, with or without leading zeros. Whether
// they make a usable date is decided in main by the day number and the year.
PackedDate ParseDate(const std::string& text) {
  int day = 0, month = 0, year = 0;
  if (std::sscanf(text.c_str(), "%d.%d.%d", &day, &month, &year) == 3) return {day, month, year};
  return {};
}

PackedDate Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_mon counts from 0 and tm_year from 1900.
  return {local.tm_mday, local.tm_mon + 1, local.tm_year + 1900};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "Aufruf: demo_base <Demo-Verzeichnis> [TT.MM.JJJJ]\n");
    return 1;
  }
  const PackedDate end = argc == 3 ? ParseDate(argv[2]) : Today();
  const std::int32_t last_day = end.DayNumber();
  if (last_day == 0 || end.year < 1972 || end.year > 2069) {
    std::fprintf(stderr, "demo_base: ungültiges Datum %s\n", argc == 3 ? argv[2] : "");
    return 1;
  }
  constexpr int kDays = 42;
  constexpr int kMessages = 3200;

  XpBaseFixture base;
  std::vector<BoardNumber> numbers;
  for (const DemoBoard& board : Boards()) {
    numbers.push_back(base.AddBoard(vm::Utf8ToCp437(board.field), board.status));
  }
  std::vector<std::size_t> areas;  // boards that get messages
  for (std::size_t i = 0; i < Boards().size(); ++i) {
    if (Boards()[i].field[0] == 'A' && Boards()[i].status == 0) areas.push_back(i);
  }

  Dice dice(19960309);
  std::vector<std::vector<Posted>> threads(Boards().size());
  std::vector<std::string> first_thread;  // its ids, the first message's first
  for (int n = 0; n < kMessages; ++n) {
    const std::size_t b = areas[static_cast<std::size_t>(dice.Below(static_cast<int>(areas.size())))];
    const DemoBoard& board = Boards()[b];
    const Person& author = dice.Pick(board.fido ? FidoPeople() : ZPeople());
    // Messages come in date order, a few per day, spread over the weeks.
    const PackedDate date = vmconf::xp::DateOfDayNumber(last_day - kDays + 1 + n * kDays / kMessages);
    const int hour = dice.Below(24);
    const int minute = dice.Below(60);

    std::vector<Posted>& posted = threads[b];
    const bool reply = !posted.empty() && dice.Below(100) < 60;
    const Posted* parent = reply ? &posted[static_cast<std::size_t>(dice.Below(static_cast<int>(posted.size())))] : nullptr;
    Posted message;
    message.author = author.name;
    message.subject = parent ? (dice.Below(4) == 0 ? "Re^2: " : "Re: ") +
                                   vm::Trim(parent->subject.substr(parent->subject.find(':') == std::string::npos
                                                                       ? 0
                                                                       : parent->subject.find(':') + 1))
                             : dice.Pick(Subjects());
    if (parent) {
      message.lines.push_back(parent->author.substr(0, parent->author.find(' ')) + " schrieb:");
      const std::string initials = Initials(parent->author);
      const int quoted = 1 + dice.Below(static_cast<int>(std::min<std::size_t>(4, parent->lines.size())));
      for (int q = 0; q < quoted && q < static_cast<int>(parent->lines.size()); ++q) {
        const std::string& line = parent->lines[static_cast<std::size_t>(q)];
        if (line.rfind("---", 0) == 0 || line.rfind(" * Origin", 0) == 0) break;
        message.lines.push_back(" " + initials + "> " + line);
      }
      message.lines.push_back("");
    } else {
      message.lines.push_back("Hallo zusammen,");
      message.lines.push_back("");
    }
    const int sentences = 1 + dice.Below(6);
    for (int s = 0; s < sentences; ++s) message.lines.push_back(dice.Pick(Sentences()));
    message.lines.push_back("");
    message.lines.push_back("Gruß, " + author.name.substr(0, author.name.find(' ')));

    std::vector<std::string> header;
    header.push_back("EMP: " + board.field.substr(1));
    if (board.fido) {
      header.push_back("ABS: " + author.name + "@" + author.box);
    } else {
      std::string user;
      for (char c : author.name) user += c == ' ' ? '.' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      static const std::pair<std::string, std::string> kPlain[] = {
          {"\u00e4", "ae"}, {"\u00f6", "oe"}, {"\u00fc", "ue"}, {"\u00df", "ss"}};
      for (const auto& [from, to] : kPlain) {
        for (std::size_t at = user.find(from); at != std::string::npos; at = user.find(from)) user.replace(at, 2, to);
      }
      header.push_back("ABS: " + user + "@" + author.box + " (" + author.name + ")");
    }
    header.push_back("BET: " + message.subject);
    header.push_back("EDA: " + EdaOf(date, hour, minute));
    const std::string mid = std::to_string(100000 + n) + "@" + author.box;
    header.push_back("MID: " + mid);
    message.root_mid = parent ? parent->root_mid : mid;
    if (first_thread.empty() || message.root_mid == first_thread.front()) {
      first_thread.push_back(vm::Utf8ToCp437(mid));
    }
    header.push_back("ROT: " + std::string(board.fido ? "fido.gate" : "bytebude.zer!sonnenkiste.zer"));
    if (board.fido) {
      header.push_back("X-XP-FTO: " + (parent ? parent->author : std::string("All")));
      message.lines.push_back("");
      message.lines.push_back(dice.Pick(Tearlines()));
      message.lines.push_back(" * Origin: " + dice.Pick(Origins()) + " (" + author.box + ")");
    }
    std::string text;
    for (const std::string& line : message.lines) text += line + "\r\n";

    FixtureMessage stored;
    stored.board = numbers[b];
    stored.date = date;
    // CrossPoint fills one storage file after the other.
    stored.storage = 10 + n * 10 / kMessages;
    // Some messages are gone (status not 0) or live in CrossPoint's own boards.
    stored.status = dice.Below(100) < 2 ? 1 : 0;
    for (std::string& line : header) line = vm::Utf8ToCp437(line);
    stored.header_lines = header;
    stored.text = vm::Utf8ToCp437(text);
    base.AddMessage(stored);
    posted.push_back(std::move(message));
    if (posted.size() > 40) posted.erase(posted.begin());
  }

  const std::string xp_dir = vm::JoinPath(argv[1], "xp");
  vm::Status made = vm::Files().MakeDirectory(xp_dir);
  if (made.ok()) made = base.WriteTo(xp_dir);
  if (!made.ok()) {
    vm::PrintConsole(made.message() + "\n", stderr);
    return 2;
  }
  const std::string vm_dir = vm::JoinPath(argv[1], "vm");
  const std::string thread_path = vm::JoinPath(vm_dir, "THREAD.VM");
  if (!vm::Files().Exists(thread_path)) {
    vm::Status written = vm::Files().IsDirectory(vm_dir) ? vm::Status() : vm::Files().MakeDirectory(vm_dir);
    if (written.ok()) written = vm::Files().ReplaceAll(thread_path, ThreadFile(first_thread));
    if (!written.ok()) {
      vm::PrintConsole(written.message() + "\n", stderr);
      return 2;
    }
  }
  std::printf("demo_base: %zu Bretter, %d Nachrichten vom %s bis %s in %s\n", Boards().size(), kMessages,
              vmconf::xp::DateOfDayNumber(last_day - kDays + 1).Text().c_str(), end.Text().c_str(),
              xp_dir.c_str());
  return 0;
}
