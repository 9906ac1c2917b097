// demo_box <demo-dir>
//
// Adds a FidoNet box with unsent mail to the demo installation (after
// demo_base, which writes the message base):
//   <demo-dir>/xp/02401234.BFG  the box file with its BOXNAME line
//   <demo-dir>/xp/02401234.PP   the outgoing buffer: board messages and
//                               personal mail with tearlines and origins
//   MPUFFER.19 and MSGS.DB1     a stored copy and a record (unsent) of
//                               every message of the buffer
//   <demo-dir>/vm/TEARLINE.TXT, FIDO.ORG, SPRUECHE.ORG  for the dialog
// Without a message base it writes a small one of its own first. A box that
// is there already is left as it is.

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "common/cp437.h"
#include "common/files.h"
#include "vmconf/xpbase/layout.h"
#include "vmconf/xpbase/message_base.h"
#include "vmconf/xpbase/xpbase_writer.h"

namespace {

namespace xp = vmconf::xp;

constexpr const char* kBufferName = "02401234.PP";
constexpr const char* kBoxFileName = "02401234.BFG";
// Goes into both the storage file's name and the storage field of each record, so the copies and
// the records that refer to them agree.
constexpr int kStorage = 19;
constexpr const char* kUser = "Horst Kaiser@2:240/1234.5";

// One type serves both kinds of mail: a recipient that begins with '/' is a board, anything else a
// mail address. EnsureBase and main both test that first character, so it must not be empty. The
// texts are UTF-8 here and become code page 437 in StoredForm.
struct DemoMessage {
  std::string recipient;  // board path, or a mail address (personal mail)
  std::string subject;
  std::vector<std::string> lines;
  std::string tearline;   // whole line
  std::string origin;     // origin text without the address
  // False leaves the MAILER: line out of the header, so the tearline is then the one place that
  // names a program.
  bool mailer = true;
};

// The order matters: the position in the list gives each message its MID. EnsureBase takes its
// boards from the same list, and each board path occurs once, so no board is added twice. The
// DOS.GER text carries a "--- " line of its own in the middle; the real tearline is the one
// StoredForm puts at the end.
const std::vector<DemoMessage>& Messages() {
  static const std::vector<DemoMessage> messages = {
      {"/FIDO/TEST.GER", "Test vom Point",
       {"Hallo Test-Leser,", "", "dies ist nur ein Test, ob meine Nachrichten ankommen.",
        "Bitte nicht antworten.", "", "Gruß, Horst"},
       "--- Punktwerk 2.1", "Mailbox Sonnenschein, Bonn"},
      {"/FIDO/DOS.GER", "Re: Speicher über 640 KB",
       {"Ingrid Peters schrieb:", " IP> Wie bekomme ich mehr als 640 KB frei?", "",
        "Mit einem Speichermanager in der CONFIG.SYS und LOADHIGH in der",
        "AUTOEXEC.BAT bleiben bei mir 620 KB frei.", "", "--- Zitat: alte Tearline im Text",
        "", "Gruß, Horst"},
       "--- Punktwerk 2.1", "Mailbox Sonnenschein, Bonn"},
      {"/FIDO/MODEM.GER", "Neues Modem mit 28800",
       {"Hallo zusammen,", "", "seit gestern läuft hier ein neues Modem mit 28800 bps.",
        "Die Verbindung zum Boss steht in unter zehn Sekunden.", "", "Gruß, Horst"},
       "--- Tippse 3.0 (DOS)", "Die Bytebude - 24 Stunden online", false},
      {"/FIDO/KOCHEN.GER", "Rezept: Grünkohl",
       {"Moin,", "", "Grünkohl mit Pinkel, wie es sich gehört: erst der Frost,",
        "dann der Topf. Rezept folgt, wenn jemand fragt.", "", "Horst"},
       "--- Briefkasten/2 0.9", "Nordlicht BBS, Kiel"},
      {"/FIDO/FAHRRAD.GER", "Tour an der Ahr",
       {"Hallo Radler,", "", "am Sonntag geht es wieder an die Ahr. Treffpunkt 9 Uhr",
        "am Bahnhof Remagen, Rückfahrt mit dem Zug. Wer kommt mit?", "", "Horst"},
       "--- Punktwerk 2.1", "Mailbox Sonnenschein, Bonn"},
      {"Ingrid Peters@2:240/1234", "Dein Boss",
       {"Hallo Ingrid,", "", "danke für die schnelle Hilfe mit der Konfiguration!", "",
        "Horst"},
       "--- Punktwerk 2.1", "Mailbox Sonnenschein, Bonn"},
      {"Manfred Kühn@2:246/100.12", "Treffen",
       {"Hallo Manfred,", "", "wir sehen uns am Samstag beim Sysoptreffen.", "", "Horst"},
       "--- Punktwerk 2.1", "Mailbox Sonnenschein, Bonn"},
  };
  return messages;
}

// The tm fields count months from 0 and years from 1900, so tm_mon 11 and tm_year 96 become 12 and
// 1996.
xp::PackedDate Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_mday, local.tm_mon + 1, local.tm_year + 1900};
}

// The boards the box writes to, in a fresh base of their own when the demo
// has none yet.
vm::Status EnsureBase(const std::string& xp_dir) {
  // Both files must be there. One alone does not count as a base, and the small one is then
  // written.
  if (vm::Files().Exists(vm::JoinPath(xp_dir, xp::kMessageDbName)) &&
      vm::Files().Exists(vm::JoinPath(xp_dir, xp::kBoardDbName))) {
    return {};
  }
  xp::XpBaseFixture base;
  for (const DemoMessage& m : Messages()) {
    if (m.recipient[0] != '/') continue;
    // Appended, not "A" + ...: GCC 12 at -O3 warns falsely (-Wrestrict) about that.
    std::string board = "A";
    // The "A" stands before the path in the board's entry; main later looks for the board by the
    // path without it.
    board += vm::Utf8ToCp437(m.recipient);
    base.AddBoard(board);
  }
  return base.WriteTo(xp_dir);
}

// Builds the bytes that go unchanged into the buffer and the storage file: header, empty line,
// text, tearline, origin. The caller numbers the messages from 0.
std::string StoredForm(const DemoMessage& m, int n, const std::string& date) {
  std::string text;
  for (const std::string& line : m.lines) text += line + "\r\n";
  text += "\r\n" + m.tearline + "\r\n * Origin: " + m.origin + " (2:240/1234.5)\r\n";
  // Recoded before the length is taken, because LEN: counts bytes: "Gruß, Horst" has 12 in UTF-8
  // but 11 in code page 437.
  text = vm::Utf8ToCp437(text);
  std::string header = "EMP: " + m.recipient + "\r\nABS: " + kUser + "\r\nBET: " + m.subject +
                       "\r\nEDA: " + date + "\r\n";
  if (m.mailer) header += "MAILER: Punktwerk 2.1\r\n";
  // The first message gets MID 7001, the seventh 7007. LEN: stands last and the empty line follows
  // it.
  header += "MID: " + std::to_string(7001 + n) + "@2:240/1234.5\r\nROT: \r\nLEN: " +
            std::to_string(text.size()) + "\r\n\r\n";
  // The text is in code page 437 already, so the conversion covers the header alone. Converting
  // the joined string would treat the text twice.
  return vm::Utf8ToCp437(header) + text;
}

int Fail(const vm::Status& status) {
  vm::PrintConsole("demo_box: " + status.message() + "\n", stderr);
  return 2;
}

}  // namespace

// Returns 1 for a wrong call, 2 when a step fails, and 0 also when the box is there already.
// Everything is checked and built in memory before the first append to the message base.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Aufruf: demo_box <Demo-Verzeichnis>\n");
    return 1;
  }
  const std::string xp_dir = vm::JoinPath(argv[1], "xp");
  const std::string vm_dir = vm::JoinPath(argv[1], "vm");
  vm::Status status = vm::Files().MakeDirectory(xp_dir);
  if (status.ok()) status = vm::Files().MakeDirectory(vm_dir);
  if (!status.ok()) return Fail(status);
  const std::string buffer_path = vm::JoinPath(xp_dir, kBufferName);
  // The buffer is the mark of an earlier run. Without this test a second run would append the same
  // copies and records to the base again.
  if (vm::Files().Exists(buffer_path)) {
    std::printf("demo_box: %s ist schon da, nichts geändert\n", buffer_path.c_str());
    return 0;
  }
  status = EnsureBase(xp_dir);
  if (!status.ok()) return Fail(status);

  const xp::BoardList boards = xp::LoadBoardList(xp_dir);
  if (boards.outcome != xp::DbOutcome::kRead) {
    return Fail(vm::Status::Error("BRETTER.DB1: " + boards.message));
  }
  const std::string db_path = vm::JoinPath(xp_dir, xp::kMessageDbName);
  std::string head;
  std::uint64_t db_size = 0;
  status = vm::Files().ReadAt(db_path, 0, xp::kMinHeaderBytes, &head);
  if (status.ok()) status = vm::Files().Size(db_path, &db_size);
  if (!status.ok()) return Fail(status);
  const xp::DbHeader header = xp::DecodeDbHeader(head);
  // The decoded fields count only when the full header was read, so the length is tested before
  // the shape. After this test header.record_length can be used to build records that fit the
  // file.
  if (head.size() < xp::kMinHeaderBytes ||
      xp::CheckDbShape(header, db_size, xp::kMinMessageRecord) != xp::DbShape::kSound) {
    return Fail(vm::Status::Error("MSGS.DB1 ist beschädigt"));
  }

  const xp::PackedDate today = Today();
  char eda[64];
  // Every message is dated noon of the current day: 24 December 1996 gives 19961224120000W+1.
  std::snprintf(eda, sizeof eda, "%04d%02d%02d120000W+1", today.year, today.month, today.day);
  const std::string store_path = vm::JoinPath(xp_dir, xp::StorageFileName(kStorage));
  // Stays 0 when the storage file does not exist yet; otherwise the new copies begin behind the
  // bytes already in it.
  std::uint64_t store_size = 0;
  if (vm::Files().Exists(store_path)) {
    status = vm::Files().Size(store_path, &store_size);
    if (!status.ok()) return Fail(status);
  }

  std::string buffer;
  std::string store;
  std::string records;
  int n = 0;
  for (const DemoMessage& m : Messages()) {
    // The old value of n is passed, so the first message is number 0, and after the loop n is the
    // count for the closing line.
    const std::string stored = StoredForm(m, n++, eda);
    xp::MessageRecord record;
    record.date = today;
    record.flags = 0x01;  // waiting to be sent
    record.storage = kStorage;
    // Offset in the finished file: the bytes there before plus those collected so far, so it must
    // be taken before store grows. With 1000 bytes in the file and a first message of 500, the
    // positions are 1000 and 1500.
    record.position = static_cast<std::uint32_t>(store_size + store.size());
    record.stored_length = static_cast<std::uint32_t>(stored.size());
    // The header has no empty line inside, so the first CR LF CR LF is its end, even if the text
    // has empty lines too. With 300 bytes in all and the mark at 180, the text has 300 - 180 - 4 =
    // 116.
    record.text_length = static_cast<std::uint32_t>(stored.size() - stored.find("\r\n\r\n") - 4);
    if (m.recipient[0] == '/') {
      // Names are compared in code page 437, the form in which EnsureBase adds them. The number is
      // looked up and not assumed, since the base may come from another generator with boards in
      // another order.
      for (const xp::Board& board : boards.boards) {
        if (board.name == vm::Utf8ToCp437(m.recipient)) record.board = board.number;
      }
    } else {
      record.board_type = 'U';
    }
    buffer += stored;
    store += stored;
    // The record length comes from the header of the file at hand, so the new records keep the
    // spacing of those already in it.
    records += xp::BuildMessageRecord(record, header.record_length);
  }

  // The copies first, then the records that point at them, then the buffer.
  status = vm::Files().Append(store_path, store);
  if (status.ok()) status = vm::Files().Append(db_path, records);
  if (status.ok()) status = vm::Files().ReplaceAll(buffer_path, buffer);
  // From here on each file is written only while status is ok, so the first error is the one
  // reported at the end. BoxName and Pointname together give the address 2:240/1234.5 used in
  // kUser and the origins.
  if (status.ok()) {
    status = vm::Files().ReplaceAll(
        vm::JoinPath(xp_dir, kBoxFileName),
        "Username=Horst Kaiser\r\nBoxName=2:240/1234\r\nPointname=5\r\nPassword=\r\n"
        "Telefon=0228-1234567\r\nDomain=fidonet\r\n");
  }
  // These lines lack the leading "--- " that the messages carry. An existing file is replaced here
  // while demo_vm keeps one, so this version stays whichever of the two runs first.
  if (status.ok()) {
    status = vm::Files().ReplaceAll(
        vm::JoinPath(vm_dir, "TEARLINE.TXT"),
        vm::Utf8ToCp437("VMConf XMas 96\r\nPunktwerk 2.1 + VMConf\r\nLänger als dreißig Zeichen "
                        "ist diese Tearline\r\nTippse 3.0 (DOS)\r\n"));
  }
  if (status.ok()) {
    status = vm::Files().ReplaceAll(
        vm::JoinPath(vm_dir, "FIDO.ORG"),
        vm::Utf8ToCp437("Mailbox Sonnenschein, Bonn\r\nPoint Kaiser - Bonn-Beuel\r\n"
                        "Rheinbox Köln - Fido & mehr\r\n"));
  }
  if (status.ok()) {
    status = vm::Files().ReplaceAll(
        vm::JoinPath(vm_dir, "SPRUECHE.ORG"),
        vm::Utf8ToCp437("Wer später bremst, ist länger schnell\r\nEs gibt 10 Arten von Menschen\r\n"
                        "Lieber ein Point als gar kein Node\r\n"));
  }
  if (!status.ok()) return Fail(status);
  std::printf("demo_box: Box 2:240/1234 mit %d unversandten Nachrichten in %s\n", n,
              buffer_path.c_str());
  return 0;
}
