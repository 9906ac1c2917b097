#include "konvbuf/konvbuf.h"

#include <fcntl.h>

#include <cerrno>
#include <memory>
#include <optional>

#include "common/cp437.h"
#include "common/files.h"
#include "common/text.h"

using namespace vm::literals;

namespace konvbuf {

using vm::Cp437;
using vm::HeaderLineReader;
using vm::StartsWith;

namespace {

constexpr std::string_view kTitle = "Zerberus 3.8 <-> ZCONNECT Konverter 1.01";
constexpr std::string_view kUsage =
    "Aufruf: konvbuf -3z <Quelldatei> <Zieldatei>   Zerberus 3.8 nach ZCONNECT\n"
    "        konvbuf -z3 <Quelldatei> <Zieldatei>   ZCONNECT nach Zerberus 3.8\n"
    "Die Quelldatei - ist die Standardeingabe.";
// A source from a pipe is read in blocks of this size, through a pipe of
// kPipeSize bytes.
constexpr std::size_t kSpoolBlock = 256 * 1024;
constexpr int kPipeSize = 1024 * 1024;
// The target is written in whole blocks of this size.
constexpr std::size_t kTargetBlock = 256 * 1024;
// All that one ZCONNECT header keeps (recipients and slots) is capped, so a
// damaged header of endless recipient lines cannot exhaust memory.
constexpr std::size_t kMaxHeaderBytes = 4 * 1024 * 1024;

// "Nachricht 3 der Quelldatei (ab Byte 1200)": names a source message.
std::string SourceMessage(std::uint64_t index, std::uint64_t offset) {
  return "Nachricht " + std::to_string(index) + " der Quelldatei (ab Byte " + std::to_string(offset) + ")";
}


// Takes UTF-8 text and stores it in code page 437 for the screen. The counts in the new Outcome
// start afresh, so a converter copies its own written count over before returning; Run needs it to
// decide whether the target is kept.
Outcome Damaged(std::string text) {
  Outcome o;
  o.kind = Outcome::Kind::kDamaged;
  o.message = Cp437(text);
  return o;
}

// Turns a failed line read into the outcome to end with; kLine and kCutOff
// are not failures here.
Outcome LineFailure(HeaderLineReader& in, HeaderLineReader::Result r, const std::string& where) {
  // A read error becomes kFileError, which makes Run discard the target even when messages were
  // already converted. The other two results become kDamaged, where finished messages can still be
  // kept.
  if (r == HeaderLineReader::Result::kReadError) {
    Outcome o;
    o.kind = Outcome::Kind::kFileError;
    o.message = in.error().message();
    return o;
  }
  if (r == HeaderLineReader::Result::kTooLong) {
    return Damaged(where + ": eine Kopfzeile ohne Zeilenende ist länger als " +
                   std::to_string(vm::kMaxHeaderLine) +
                   " Bytes, die Quelldatei ist beschädigt; die Nachricht wurde nicht übertragen.");
  }
  // What remains is a file that ended before the header was complete.
  return Damaged(where + ": die Quelldatei endet mitten im Nachrichtenkopf; die Nachricht wurde nicht übertragen.");
}

Outcome BodyCutShort(const std::string& where, std::uint64_t length, std::uint64_t available) {
  return Damaged(where + ": die Quelldatei endet mitten im Nachrichtentext (LEN: " + std::to_string(length) +
                 ", vorhanden: " + std::to_string(available) +
                 " Bytes); die Nachricht wurde nicht übertragen.");
}

Outcome FromStatus(const vm::Status& s) {
  Outcome o;
  o.kind = Outcome::Kind::kFileError;
  o.message = s.message();
  return o;
}

// A failure that ends a conversion, with the counts of what went before it:
// the messages written, and those skipped with their warnings (the user
// still learns which messages were left out).
Outcome Carry(Outcome failed, const Outcome& so_far) {
  failed.written = so_far.written;
  failed.skipped = so_far.skipped;
  failed.warnings = so_far.warnings;
  return failed;
}

// A body length as a decimal number: digits, blanks and TABs around them
// allowed, the line end ignored; an empty value is 0. False for anything
// else ("abc", "-1", "0x3", "12abc") and for a number beyond 64 bits.
bool ParseLength(std::string_view value, std::uint64_t* length) {
  std::string_view digits = vm::SkipBlanksAndTabs(vm::StripCrLf(value));
  while (!digits.empty() && (digits.back() == ' ' || digits.back() == '\t')) digits.remove_suffix(1);
  *length = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (*length > (UINT64_MAX - digit) / 10) return false;
    *length = *length * 10 + digit;
  }
  return true;
}

// The value is shown as it stands in the source (code page 437), at most
// 40 of its bytes.
Outcome NoLength(const std::string& where, std::string_view value) {
  std::string shown(vm::StripCrLf(value).substr(0, 40));
  if (vm::StripCrLf(value).size() > shown.size()) shown += "...";
  Outcome o = Damaged(where + ": LEN: \"");
  o.message += shown;
  o.message += Cp437("\" ist keine gültige Länge (eine Dezimalzahl erwartet); die Quelldatei ist beschädigt, "
                     "die Nachricht wurde nicht übertragen.");
  return o;
}

// The ZCONNECT date in Zerberus form: the value without its blanks and TABs,
// then without the two century digits; the line end stays.
std::string ZerberusDate(std::string_view value) {
  const std::string_view text = vm::StripCrLf(value);
  std::string date;
  for (const char c : text) {
    if (c != ' ' && c != '\t') date += c;
  }
  date.erase(0, 2);
  date.append(value.substr(text.size()));
  return date;
}

// Every TYP: value but TRANSPARENT (in any case) marks a binary body.
bool IsBinaryType(std::string_view value) {
  std::string_view type = vm::StripCrLf(value);
  while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.remove_suffix(1);
  return vm::UpperAscii(type) != "TRANSPARENT";
}

// Writes one converted message: its header, then `length` bytes of body
// from the reader. A failure comes back as the outcome to end with; where()
// names the message in it.
template <class Where>
std::optional<Outcome> WriteMessage(HeaderLineReader& in, vm::Sink& out, std::string_view header,
                                    std::uint64_t length, const Where& where) {
  if (vm::Status s = out.Write(header); !s.ok()) return FromStatus(s);
  std::uint64_t copied = 0;
  const vm::Status s = vm::CopyBody(in, out, length, &copied);
  if (s.ok()) return std::nullopt;
  return copied < length && s.error_number() == 0 ? BodyCutShort(where(), length, copied) : FromStatus(s);
}

// A Zerberus date carries a two-digit year; 80 and above are 19xx.
std::string CenturyPrefix(std::string_view date_line) {
  if (StartsWith(date_line, "19") || StartsWith(date_line, "20")) return {};
  // "940101" gives 94 and so "19", making 19940101; "050101" gives 5 and so "20", making 20050101.
  return vm::ValUnsigned(date_line.substr(0, 2)) >= 80 ? "19" : "20";
}

// A ZCONNECT date whose zone designator lacks its offset ("...W+") loses
// the incomplete zone; the line keeps its CR LF.
void AssignDate(std::string& slot, std::string_view text) {
  // Example: "9401011200W+" with CR LF becomes "9401011200" with CR LF. A zone that has its
  // offset, as in "W+1", does not end in '+' and is copied unchanged.
  std::string_view value = vm::StripCrLf(text);
  if (value.empty() || value.back() != '+') {
    slot.assign(text);
    return;
  }
  // Taken before the value is shortened, because its size marks where the line end begins in text.
  const std::string_view ending = text.substr(value.size());
  value.remove_suffix(1);
  // At most one letter goes with the plus sign; a '+' behind a digit is dropped alone.
  if (!value.empty() && ((value.back() >= 'A' && value.back() <= 'Z') || (value.back() >= 'a' && value.back() <= 'z'))) {
    value.remove_suffix(1);
  }
  slot.assign(value);
  slot.append(ending);
}

// One ZCONNECT header as the eight Zerberus lines take it; reused from
// message to message, so that the memory of its strings is too.
struct ZconnectHeader {
  std::string slots[9];  // 2..8 used; index = Zerberus line number
  std::vector<std::string> recipients;  // the first recipient_count are this message's
  std::size_t recipient_count = 0;
  bool have_length = false;
  std::uint64_t length = 0;

  void Clear() {
    for (std::string& slot : slots) slot.clear();
    recipient_count = 0;
    have_length = false;
    length = 0;
  }

  enum class Line { kTaken, kDropped, kNoLength };
  // Takes one header line (with its line end) into its place: kDropped for
  // a line that the Zerberus form leaves out, kNoLength for a LEN: line that
  // is no length (*bad_length: its value).
  Line Take(const std::string& line, std::string_view* bad_length) {
    std::string_view value;
    if (vm::MatchHeaderKeyword(line, "EMP:", &value)) {
      // The line end stays with the recipient; an empty one names nobody.
      if (!vm::StripCrLf(value).empty()) {
        if (recipient_count == recipients.size()) recipients.emplace_back();
        recipients[recipient_count++].assign(value);
      }
    } else if (vm::MatchHeaderKeyword(line, "BET:", &value)) {
      slots[2].assign(value);
    } else if (vm::MatchHeaderKeyword(line, "ABS:", &value)) {
      slots[3].assign(value);
    } else if (vm::MatchHeaderKeyword(line, "EDA:", &value)) {
      AssignDate(slots[4], ZerberusDate(value));
    } else if (vm::MatchHeaderKeyword(line, "ROT:", &value)) {
      slots[5].assign(value);
    } else if (vm::MatchHeaderKeyword(line, "MID:", &value)) {
      slots[6].assign(value);
    } else if (vm::MatchHeaderKeyword(line, "TYP:", &value)) {
      slots[7].assign(IsBinaryType(value) ? "B\r\n" : "T\r\n");
    } else if (vm::MatchHeaderKeyword(line, "LEN:", &value)) {
      if (!ParseLength(value, &length)) {
        *bad_length = value;
        return Line::kNoLength;
      }
      slots[8].assign(1, ' ');
      slots[8].append(value);
      have_length = true;
    } else {
      return Line::kDropped;
    }
    return Line::kTaken;
  }
};

}  // namespace

// Sorts the arguments into the cases that Run answers, without touching a file. Fewer than two
// arguments, or a first one that is not an option, return the CommandLine as constructed.
CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine cl;
  // The option is one word: an argument "-3z a b" is no option.
  if (args.size() < 2 || !StartsWith(args[0], "-") || args[0].find(' ') != std::string::npos) return cl;
  // Only the start of the option counts, in either case of letters: "-3z" and "-3Z" select
  // Zerberus to ZCONNECT, and another word with a leading dash selects the opposite direction.
  cl.direction = StartsWith(vm::UpperAscii(args[0]), "-3Z") ? Direction::kZerberusToZconnect
                                                             : Direction::kZconnectToZerberus;
  cl.source = args[1];
  // An empty third argument counts as a missing target, so an empty name never reaches the file
  // system as a path to create.
  if (args.size() == 2 || (args.size() == 3 && args[2].empty())) {
    cl.kind = CommandLine::Kind::kNoTarget;
    return cl;
  }
  cl.target = args[2];
  cl.kind = args.size() == 3 ? CommandLine::Kind::kConvert : CommandLine::Kind::kTooMany;
  return cl;
}

// A device or an existing file keeps the name as typed. A new file gets its last path component in
// capitals while the directories stay as they are: "out/b.zer" becomes "out/B.ZER" when no such
// file exists.
std::string TargetName(vm::FileSystem& fs, std::string_view typed) {
  const std::string host = vm::ToHostPath(typed);
  if (!vm::DevicePath(host).empty() || fs.Exists(host)) return host;
  const std::size_t cut = host.find_last_of('/');
  const std::size_t name = cut == std::string::npos ? 0 : cut + 1;
  return host.substr(0, name) + vm::UpperAscii(host.substr(name));
}

Outcome ZerberusToZconnect(HeaderLineReader& in, vm::Sink& out, Progress& progress) {
  Outcome o;
  std::uint64_t counter = 1;
  std::uint64_t index = 0;
  std::string lines[8];
  std::string header;
  while (in.Position() < in.FileSize()) {
    progress.Counter(counter);
    const std::uint64_t start = in.Position();
    ++index;
    const auto where = [&] { return SourceMessage(index, start); };
    for (int i = 0; i < 8; ++i) {
      const HeaderLineReader::Result r = in.ReadLine(&lines[i]);
      if (i == 0 && (r == HeaderLineReader::Result::kLine || r == HeaderLineReader::Result::kCutOff) &&
          vm::MatchHeaderKeyword(lines[0], "EMP:")) {
        Outcome refused;
        refused.kind = Outcome::Kind::kNotZerberus;
        refused.message = "Kein gültiger Zerberus 3.8 Puffer.\n"_cp437 + where() +
                          " beginnt mit EMP: (eine ZCONNECT-Nachricht); die Umwandlung wurde abgebrochen.";
        return Carry(refused, o);
      }
      if (r != HeaderLineReader::Result::kLine) return Carry(LineFailure(in, r, where()), o);
    }
    std::uint64_t length = 0;
    if (!ParseLength(lines[7], &length)) {
      return Carry(NoLength(where(), lines[7]), o);
    }
    const std::uint64_t available = in.FileSize() - in.Position();
    if (length > available) {
      return Carry(BodyCutShort(where(), length, available), o);
    }
    header.clear();
    header.append("EMP: ").append(lines[0]);
    header.append("BET: ").append(lines[1]);
    header.append("ABS: ").append(lines[2]);
    header.append("EDA: ").append(CenturyPrefix(lines[3])).append(lines[3]);
    header.append("ROT: ").append(lines[4]);
    header.append("MID: ").append(lines[5]);
    if (vm::StripCrLf(lines[6]) == "B") header.append("TYP: BIN\r\n");
    // The length line goes over unchanged: a Zerberus line " 12" gives "LEN:  12".
    header.append("LEN: ").append(lines[7]);
    header.append(vm::kCrLf);
    if (auto failed = WriteMessage(in, out, header, length, where)) return Carry(*failed, o);
    ++o.written;
    ++counter;
  }
  return o;
}

Outcome ZconnectToZerberus(HeaderLineReader& in, vm::Sink& out, Progress& progress) {
  Outcome o;
  std::uint64_t counter = 1;
  std::uint64_t index = 0;
  std::string line;
  ZconnectHeader head;
  std::string header;
  while (in.Position() < in.FileSize()) {
    progress.Counter(counter);
    const std::uint64_t start = in.Position();
    ++index;
    const auto where = [&] { return SourceMessage(index, start); };
    head.Clear();
    std::size_t kept = 0;
    for (;;) {
      const HeaderLineReader::Result r = in.ReadLine(&line);
      if (r != HeaderLineReader::Result::kLine) return Carry(LineFailure(in, r, where()), o);
      if (line == vm::kCrLf) break;
      kept += line.size();
      if (kept > kMaxHeaderBytes) {
        return Carry(Damaged(where() + ": der Nachrichtenkopf ist länger als " + std::to_string(kMaxHeaderBytes) +
                                 " Bytes, die Quelldatei ist beschädigt; die Nachricht wurde nicht übertragen."), o);
      }
      std::string_view bad_length;
      switch (head.Take(line, &bad_length)) {
        case ZconnectHeader::Line::kTaken: break;
        case ZconnectHeader::Line::kDropped: kept -= line.size(); break;  // dropped lines are not kept
        case ZconnectHeader::Line::kNoLength: return Carry(NoLength(where(), bad_length), o);
      }
    }
    if (!head.have_length) {
      return Carry(Damaged(where() + " hat keine LEN:-Zeile; ohne Länge ist das Ende der Nachricht unbekannt, "
                                       "die Umwandlung wurde abgebrochen."), o);
    }
    const std::uint64_t body_start = in.Position();
    const std::uint64_t length = head.length;
    const std::uint64_t available = in.FileSize() - body_start;
    if (length > available) {
      return Carry(BodyCutShort(where(), length, available), o);
    }
    if (head.recipient_count == 0) {
      ++o.skipped;
      o.warnings += Cp437(where() + " hat keinen Empfänger (EMP:) und wurde übersprungen.\n");
      if (vm::Status s = in.Seek(body_start + length); !s.ok()) return Carry(FromStatus(s), o);
      continue;
    }
    if (head.slots[7].empty()) head.slots[7].assign("T\r\n");
    // The eight lines have fixed places: a missing one stays an empty line.
    for (int i = 2; i <= 8; ++i) {
      if (head.slots[i].empty()) head.slots[i].assign(vm::kCrLf);
    }
    for (std::size_t k = 0; k < head.recipient_count; ++k) {
      // Every recipient's copy carries the same body.
      if (k > 0) {
        if (vm::Status s = in.Seek(body_start); !s.ok()) return Carry(FromStatus(s), o);
      }
      header.assign(head.recipients[k]);
      for (int i = 2; i <= 8; ++i) header += head.slots[i];
      if (auto failed = WriteMessage(in, out, header, length, where)) return Carry(*failed, o);
      ++o.written;
      ++counter;
    }
  }
  return o;
}

namespace {

// Shows the counter at row 6, column 12. Of a long run of small messages
// only every 64th value is drawn; Final replaces it by the count at the end.
class ScreenProgress : public Progress {
 public:
  explicit ScreenProgress(Screen& screen) : screen_(screen) {}
  void Counter(std::uint64_t next_message) override {
    last_ = next_message;
    pending_ = true;
    // Draws calls 1, 65, 129 and so on, so the first message shows a number immediately.
    if (++calls_ % 64 == 1) Flush();
  }
  void Flush() {
    if (!pending_) return;
    pending_ = false;
    screen_.MoveTo(6, 12);
    screen_.Write(vm::SignedText(static_cast<long long>(last_)) + " \n", false);
  }
  // At the end the row counts the messages in the target (none: no number).
  void Final(std::uint64_t written) {
    const std::string count = written == 0 ? std::string() : vm::SignedText(static_cast<long long>(written));
    screen_.MoveTo(6, 12);
    // The padding covers digits left from an earlier value; with no messages in the target the
    // field is simply blanked.
    screen_.Write(vm::PadRight(count, 22) + "\n");
  }

 private:
  Screen& screen_;
  std::uint64_t last_ = 0;
  std::uint64_t calls_ = 0;
  bool pending_ = false;
};

// Comparing resolved paths also works for a target that does not exist yet. If they differ, the
// identities of two existing files decide, which catches one file reached under two names. When an
// identity cannot be read, the files count as different.
bool SameFile(vm::FileSystem& fs, const std::string& a, const std::string& b) {
  if (fs.Resolve(a) == fs.Resolve(b)) return true;
  vm::FileId ia, ib;
  return fs.Exists(a) && fs.Exists(b) && fs.Identity(a, &ia).ok() && fs.Identity(b, &ib).ok() && ia == ib;
}

// The name as the screen shows it: as it is on the disk (a device and
// standard input as typed), its UTF-8 characters in code page 437.
std::string Shown(vm::FileSystem& fs, const std::string& typed, const std::string& path) {
  if (typed == "-") return "Standardeingabe";
  return vm::FromCommandLine(vm::DevicePath(path).empty() ? fs.Resolve(path) : path);
}

// Reads a source that has no size (a pipe, a terminal) to its end into a
// file without a name in dir, and leaves that file at its first byte.
vm::Status Spool(vm::FileSystem& fs, vm::File& source, std::string_view dir, std::unique_ptr<vm::File>* spool) {
  if (vm::Status s = fs.Open(dir, vm::OpenMode::kTemporary, spool); !s.ok()) return s;
  // A pipe of the host's default 64 KB makes the writer and this reader take
  // turns for every 64 KB, and the switching between them cost more than
  // the copying; a larger one (where the host allows it: a FIFO or pipe;
  // nothing happens for a terminal) lets each side run longer at a time.
  if (source.NativeHandle() >= 0) (void)::fcntl(source.NativeHandle(), F_SETPIPE_SZ, kPipeSize);
  std::string block(kSpoolBlock, '\0');
  // A pipe hands over pieces of any size; the spool still gets whole blocks.
  vm::BufferedSink out(**spool);
  for (;;) {
    std::size_t got = 0;
    if (vm::Status s = source.Read(block.data(), block.size(), &got); !s.ok()) return s;
    if (got == 0) break;
    if (vm::Status s = out.Write(std::string_view(block.data(), got)); !s.ok()) return s;
  }
  if (vm::Status s = out.Flush(); !s.ok()) return s;
  return (*spool)->Seek(0);
}

std::string MessagesKept(std::uint64_t written) {
  return Cp437(written == 1 ? std::string("Die Zieldatei enthält 1 vollständige Nachricht.\n")
                            : "Die Zieldatei enthält " + std::to_string(written) + " vollständige Nachrichten.\n");
}

// Converts from the reader into a new target that replaces the old one only
// when the conversion kept something; tells the outcome on screen and
// answers the exit code. unchanged: what the screen says when the target
// stays as it was.
int ConvertInto(vm::FileSystem& fs, const std::string& target_path, Direction direction,
                HeaderLineReader& reader, const std::string& unchanged, Screen& screen) {
  std::unique_ptr<vm::AtomicWriter> target;
  if (vm::Status s = fs.CreateAtomic(target_path, &target); !s.ok()) {
    screen.Report(s.message() + "\n" + unchanged);
    return kExitFileError;
  }
  // The source stays untouched, so the target can always be made again:
  // the rename keeps it whole, a flush to the disk would only cost time.
  target->set_sync(false);
  ScreenProgress progress(screen);
  // The writes go to a thread of their own, so that the host's work on them
  // (page cache, block reservation) overlaps the conversion of what follows
  // instead of adding to it; with smaller blocks or fewer buffers the two
  // threads wait for each other so often that it costs more than it saves.
  vm::ThreadedSink sink(*target, kTargetBlock, 0, 2);
  Outcome outcome = direction == Direction::kZerberusToZconnect ? ZerberusToZconnect(reader, sink, progress)
                                                                    : ZconnectToZerberus(reader, sink, progress);
  // A write that failed while the conversion went on ends it as if it had
  // failed where it was made: nothing the conversion met after it counts.
  if (vm::Status s = sink.Settle(); !s.ok()) outcome = Carry(FromStatus(s), outcome);
  const bool complete = outcome.kind == Outcome::Kind::kDone && outcome.skipped == 0;
  // A run that fails before its first message leaves the target as it was.
  const bool keep = outcome.kind != Outcome::Kind::kFileError && (complete || outcome.written > 0);
  vm::Status saved;
  if (keep) {
    saved = sink.Flush();
    if (saved.ok()) saved = target->Commit();
  }
  progress.Final(keep && saved.ok() ? outcome.written : 0);
  if (outcome.kind == Outcome::Kind::kFileError || !saved.ok()) {
    target->Abandon();
    screen.Report((saved.ok() ? outcome.message : saved.message()) + "\n");
    screen.Report(unchanged);
    return kExitFileError;
  }
  if (!keep) target->Abandon();
  screen.Report(outcome.warnings);
  if (outcome.kind != Outcome::Kind::kDone) screen.Report(outcome.message + "\n");
  if (!complete) screen.Report(keep ? MessagesKept(outcome.written) : unchanged);
  if (outcome.kind == Outcome::Kind::kNotZerberus) return kExitNotZerberus;
  return complete ? kExitOk : kExitDamaged;
}

}  // namespace

std::string HelpText() {
  return std::string(kTitle) + "\n\n" + std::string(kUsage) + "\n" +
         "konvbuf -h oder --help zeigt diesen Text, konvbuf --version die Version.\n"
         "\n"_cp437 +
         "Fehler und Warnungen gehen auf die Standardfehlerausgabe, die Zeilen des\n"
         "Bildschirms (Titel, Aus Datei, In Datei, Nachricht) auf die Standardausgabe.\n"
         "Exit-Status: 0 alles umgewandelt, 1 falscher Aufruf, 2 Quelldatei fehlt,\n"
         "3 Dateifehler, 4 beschädigte oder unvollständige Nachricht, 5 kein\n"
         "Zerberus-3.8-Puffer.\n"_cp437;
}

int Run(const std::vector<std::string>& args, Screen& screen, std::string_view spool_dir) {
  screen.Clear();
  screen.Write(std::string(kTitle) + "\n\n");
  const CommandLine cl = ParseCommandLine(args);
  switch (cl.kind) {
    case CommandLine::Kind::kUsage:
      screen.Report(std::string(kUsage) + "\n\n");
      return kExitUsage;
    case CommandLine::Kind::kNoTarget:
      screen.Report("Die Zieldatei fehlt.\n"_cp437 + std::string(kUsage) + "\n\n");
      return kExitUsage;
    case CommandLine::Kind::kTooMany:
      screen.Report("Zu viele Angaben; ein Dateiname mit Leerzeichen gehört in Anführungszeichen.\n"_cp437 +
                   std::string(kUsage) + "\n\n");
      return kExitUsage;
    case CommandLine::Kind::kConvert:
      break;
  }
  vm::FileSystem& fs = vm::Files();
  const bool from_stdin = cl.source == "-";
  const std::string source_path = from_stdin ? std::string("/dev/stdin") : vm::ToHostPath(cl.source);
  const std::string target_path = TargetName(fs, cl.target);
  if (cl.source == cl.target || SameFile(fs, source_path, target_path)) {
    screen.Report("Quelle und Ziel dürfen nicht identisch sein.\n"_cp437);
    return kExitUsage;
  }
  screen.Write("Aus Datei: " + Shown(fs, cl.source, source_path) + "\n");
  screen.Write("In Datei:  " + Shown(fs, cl.target, target_path) + "\n\n");
  screen.Write("Nachricht: \n");

  if (!from_stdin && !fs.Exists(source_path)) {
    screen.Report("Quelldatei "_cp437 + Shown(fs, cl.source, source_path) + " nicht gefunden.\n"_cp437);
    return kExitSourceMissing;
  }
  const bool target_existed = fs.Exists(target_path);
  const std::string unchanged = Cp437(target_existed ? "Die Zieldatei wurde nicht verändert.\n"
                                                     : "Es wurde keine Zieldatei angelegt.\n");
  std::unique_ptr<vm::File> source;
  if (vm::Status s = fs.Open(source_path, vm::OpenMode::kReadStream, &source); !s.ok()) {
    screen.Report(s.message() + "\n" + unchanged);
    return kExitFileError;
  }
  std::uint64_t source_size = 0;
  std::unique_ptr<vm::File> spool;
  if (vm::Status s = source->Size(&source_size); !s.ok()) {
    if (s.error_number() == ESPIPE) s = Spool(fs, *source, spool_dir, &spool);
    if (!s.ok()) {
      screen.Report(s.message() + "\n" + unchanged);
      return kExitFileError;
    }
  }
  vm::HeaderLineReader reader(spool ? *spool : *source, HeaderLineReader::LineEnds::kKeep, vm::kConverterBlock);
  if (!reader.error().ok()) {
    screen.Report(reader.error().message() + "\n" + unchanged);
    return kExitFileError;
  }
  return ConvertInto(fs, target_path, cl.direction, reader, unchanged, screen);
}

}  // namespace konvbuf
