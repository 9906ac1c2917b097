/*
 * Builds random messages field by field and turns each one into buffer bytes. WriteBuffer drives
 * the rest: it draws a body size, has MakeMessage fill a Message, formats that in the wanted form
 * and streams it into an atomic writer until enough bytes are out. All randomness comes from the
 * one generator passed down by reference, so an added or dropped draw shifts the content of
 * everything generated after it. ZconnectFromZerberus is not used for writing; it yields the text
 * to expect from converting the Zerberus form.
 */
#include "tools/zbuf_gen.h"

#include <memory>

#include "common/cp437.h"

using namespace vm::literals;

namespace zbuf {

namespace {

const char* const kNames[] = {"Heinz Mueller", "Gabi Schröder"_cp437.c_str(), "Jürgen Weiß"_cp437.c_str(), "Anna Kowalski",
                              "Sysop", "Bernd Haße"_cp437.c_str(), "Ute Ärmel"_cp437.c_str(), "Klaus"};
const char* const kBoxes[] = {"KISTE.ZER", "BLUBB.ZER", "LINK-NORD.ZER", "MAUS-HH.ZER"};
const char* const kBoards[] = {"/FIDO/TEST.GER", "/Z-NETZ/ALT/DISKUSSION", "/T-NETZ/PROGRAMMIEREN/C",
                               "/CL/KULTUR/MUSIK", "/FIDO/PASCAL.GER"};
const char* const kWords[] = {"Grüße"_cp437.c_str(), "aus", "dem", "Norden", "ärger"_cp437.c_str(), "mit", "der", "Box",
                              "Puffer", "heute", "Nachricht", "öfter"_cp437.c_str(), "Schön"_cp437.c_str(), "und", "gut"};

template <std::size_t N>
const char* Pick(std::mt19937_64& rng, const char* const (&list)[N]) {
  return list[rng() % N];
}

std::string Address(std::mt19937_64& rng) {
  std::string name = Pick(rng, kNames);
  // The blank between first name and surname becomes "_", so that the address holds no blank.
  for (char& c : name) {
    if (c == ' ') c = '_';
  }
  return name + "@" + Pick(rng, kBoxes);
}

// Appends words until size is reached, then cuts to exactly size bytes. The last round overshoots
// by far less than the 80 spare bytes reserved.
std::string TextBody(std::mt19937_64& rng, std::size_t size) {
  std::string body;
  body.reserve(size + 80);
  std::size_t column = 0;
  while (body.size() < size) {
    const std::string word = Pick(rng, kWords);
    body += word;
    column += word.size() + 1;
    // column counts each word plus its blank. A line of 70 can still take the 9 letters of
    // "Nachricht", so lines run from 70 to 79 characters.
    if (column > 70) {
      body += "\r\n";
      column = 0;
      // Now and then text that looks like a header, and empty lines.
      if (rng() % 17 == 0) body += "EMP: /NICHT/EIN/KOPF\r\n\r\n";
    } else {
      body += ' ';
    }
  }
  // The cut may fall inside a word or between CR and LF, so a body need not end with a line end;
  // only its announced length tells where it stops.
  body.resize(size);
  return body;
}

// The inserted line ends overwrite 4 bytes and keep the length. From size 8 on they fit behind the
// middle: 8 / 2 + 4 = 8.
std::string BinaryBody(std::mt19937_64& rng, std::size_t size) {
  std::string body(size, '\0');
  for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>(rng() & 0xFF);
  // Sure to hold line ends and an empty line inside.
  if (size >= 8) body.replace(size / 2, 4, "\r\n\r\n");
  return body;
}

}  // namespace

Message MakeMessage(std::mt19937_64& rng, std::uint64_t index, std::size_t body_size, bool multi) {
  Message m;
  // One message in twelve gets 2 or 3 recipients. Without multi the count stays 1 and no number is
  // drawn here.
  const int recipients = multi && rng() % 12 == 0 ? 2 + static_cast<int>(rng() % 2) : 1;
  for (int i = 0; i < recipients; ++i) {
    m.recipients.push_back(rng() % 2 ? std::string(Pick(rng, kBoards)) : Address(rng));
  }
  m.subject = std::string("Re: ") + Pick(rng, kWords) + " " + Pick(rng, kWords) + " #" + std::to_string(index);
  if (rng() % 20 == 0) m.subject += " " + std::string(300 + rng() % 400, 'x');  // a long header line
  m.sender = Address(rng);
  const int year = 1985 + static_cast<int>(rng() % 30);
  char date[32];
  // Days stop at 28, so the date is valid in every month. The result has 17 characters: 14 digits
  // and the zone.
  std::snprintf(date, sizeof date, "%04d%02d%02d%02d%02d%02d%s", year, 1 + static_cast<int>(rng() % 12),
                1 + static_cast<int>(rng() % 28), static_cast<int>(rng() % 24), static_cast<int>(rng() % 60),
                static_cast<int>(rng() % 60), rng() % 2 ? "W+1" : "S+2");
  m.date = date;
  m.route = rng() % 3 == 0 ? std::string() : std::string("KISTE.ZER!LINK-NORD.ZER");
  // The index stands before the "X", so no two messages of one buffer share a MID.
  m.mid = std::to_string(index) + "X" + std::to_string(rng() % 100000) + "@" + Pick(rng, kBoxes);
  m.binary = rng() % 8 == 0;
  m.body = m.binary ? BinaryBody(rng, body_size) : TextBody(rng, body_size);
  if (multi && rng() % 3 == 0) {
    m.extra_lines.push_back("X-XP-FTO: " + std::string(Pick(rng, kNames)));
    m.extra_lines.push_back("MAILER: CrossPoint v3.1");
  }
  return m;
}

std::string ZconnectMessage(const Message& m) {
  std::string out;
  for (const std::string& r : m.recipients) out += "EMP: " + r + "\r\n";
  out += "BET: " + m.subject + "\r\n";
  out += "ABS: " + m.sender + "\r\n";
  out += "EDA: " + m.date + "\r\n";
  out += "ROT: " + m.route + "\r\n";
  out += "MID: " + m.mid + "\r\n";
  for (const std::string& x : m.extra_lines) out += x + "\r\n";
  if (m.binary) out += "TYP: BIN\r\n";
  // LEN counts body bytes only. Nothing is added behind the body, so the next message starts right
  // at its end.
  out += "LEN: " + std::to_string(m.body.size()) + "\r\n\r\n";
  out += m.body;
  return out;
}

std::string ZerberusMessages(const Message& m) {
  std::string out;
  for (const std::string& r : m.recipients) {
    out += r + "\r\n";
    out += m.subject + "\r\n";
    out += m.sender + "\r\n";
    // Drops the century: "19960309..." becomes "960309...". A date shorter than two characters
    // makes substr throw.
    out += m.date.substr(2) + "\r\n";
    out += m.route + "\r\n";
    out += m.mid + "\r\n";
    out += m.binary ? "B\r\n" : "T\r\n";
    out += ' ';
    out += std::to_string(m.body.size()) + "\r\n";
    out += m.body;
  }
  return out;
}

std::string ZconnectFromZerberus(const Message& m) {
  std::string out;
  for (const std::string& r : m.recipients) {
    out += "EMP: " + r + "\r\n";
    out += "BET: " + m.subject + "\r\n";
    out += "ABS: " + m.sender + "\r\n";
    out += "EDA: " + m.date + "\r\n";
    out += "ROT: " + m.route + "\r\n";
    out += "MID: " + m.mid + "\r\n";
    if (m.binary) out += "TYP: BIN\r\n";
    out += "LEN:  " + std::to_string(m.body.size()) + "\r\n\r\n";
    out += m.body;
  }
  return out;
}

vm::Status WriteBuffer(const std::string& path, Kind kind, std::uint64_t bytes, std::uint64_t seed,
                       std::uint64_t* count) {
  std::unique_ptr<vm::AtomicWriter> writer;
  if (vm::Status s = vm::Files().CreateAtomic(path, &writer); !s.ok()) return s;
  vm::BufferedSink sink(*writer, 1 << 20);
  std::mt19937_64 rng(seed);
  std::uint64_t written = 0;
  std::uint64_t index = 0;
  while (written < bytes) {
    ++index;
    const std::uint64_t pick = rng() % 100;
    // 2 % of the bodies have 50000 to 199999 bytes, 3 % are empty, and the rest have 200 to 3199
    // bytes.
    const std::size_t size = pick < 2 ? 50000 + rng() % 150000 : pick < 5 ? 0 : 200 + rng() % 3000;
    // Zerberus messages get a single recipient here. That keeps index equal to the number of
    // messages, since that form repeats the message per recipient.
    const Message m = MakeMessage(rng, index, size, kind == Kind::kZconnect);
    const std::string text = kind == Kind::kZconnect ? ZconnectMessage(m) : ZerberusMessages(m);
    if (vm::Status s = sink.Write(text); !s.ok()) return s;
    written += text.size();
  }
  // The sink may still hold the tail of the buffer, so it must be flushed before Commit.
  if (vm::Status s = sink.Flush(); !s.ok()) return s;
  if (count) *count = index;
  return writer->Commit();
}

}  // namespace zbuf
