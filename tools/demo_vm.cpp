// demo_vm <demo-dir>
//
// Lays out the filter's side of the demo installation and the CrossPoint
// files that vmconf reads:
//   <demo-dir>/vm/DEMO.VMC      an option file with most switches set
//   <demo-dir>/vm/FILTER.TXT    a filter file: standard lines, sections, rules
//   <demo-dir>/vm/FREUNDE.TXT   the ZeZivi include list
//   <demo-dir>/vm/TERMIN.TXT, REPLYDAT.TXT, TEARLINE.TXT  side files
//   <demo-dir>/xp/XPOINT.COL    colours in the manner of CrossPoint
//   <demo-dir>/xp/XPOINT.CFG, XPOINT2.CFG, AUTOEXEC/, LOG/
// All text in code page 437 with CR LF. VMCONF.LNG is copied by
// make_demo.sh. Files that another demo generator writes as well
// (TEARLINE.TXT) are left alone when they exist.

#include <cstdio>
#include <string>
#include <vector>

#include "common/cp437.h"
#include "common/files.h"

namespace {

// Lines given in UTF-8, written as code page 437 with CR LF.
std::string Text(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += vm::Utf8ToCp437(line) + "\r\n";
  return out;
}

bool Write(const std::string& path, const std::string& bytes, bool keep_existing = false) {
  if (keep_existing && vm::Files().Exists(path)) return true;
  const vm::Status s = vm::Files().ReplaceAll(path, bytes);
  if (!s.ok()) vm::PrintConsole("demo_vm: " + s.message() + "\n", stderr);
  return s.ok();
}

bool MakeDirectory(const std::string& path) {
  const vm::Status s = vm::Files().MakeDirectory(path);
  if (!s.ok()) vm::PrintConsole("demo_vm: " + s.message() + "\n", stderr);
  return s.ok();
}

std::string FilterFile() {
  return Text({
      "+++/ZEZIVI",
      "ΩΩΩsm",
      "ΩΩΩ1nm",
      "ΩΩΩ2bvc",
      "■■■14",
      "---ALLE",
      "' Werbung und Kettenbriefe gleich löschen",
      "\"Gewinnspiel\" ; \"Kettenbrief\" Ωsd",
      "\"Werbung\" Ωsbd",
      "\"THREAD@01\" Ωsm »/THREADS",
      "---/Z-NETZ/COMPUTER/*",
      "\"Linux\" ; \"Unix\" Ωsmg »/COMPUTER/UNIX",
      "\"Modem\" Ωsk »/COMPUTER/MODEMS ■31.12.96",
      "---/FIDO/*",
      "\"Horst Kaiser\" Ωnf",
      "\"Re: Sitzung\" ; \"Protokoll\" Ωsmc »/INTERN/PROTOKOLLE",
      "---/Z-NETZ/MARKT/*",
      "' Angebote aus dem Raum Köln ins Regionalbrett",
      "\"Köln\" ; \"Bonn\" Ωvk »/REGIONAL/KOELN",
      "Suche Ωs\"X-Info\" »/MARKT/GESUCHE",
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Aufruf: demo_vm <Demo-Verzeichnis>\n");
    return 2;
  }
  const std::string vm = vm::JoinPath(argv[1], "vm");
  const std::string xp = vm::JoinPath(argv[1], "xp");
  bool ok = MakeDirectory(vm) && MakeDirectory(xp) &&
            MakeDirectory(vm::JoinPath(xp, "AUTOEXEC")) && MakeDirectory(vm::JoinPath(xp, "LOG"));
  if (!ok) return 1;
  auto in_vm = [&](const char* name) { return vm::JoinPath(vm, name); };
  auto in_xp = [&](const char* name) { return vm::JoinPath(xp, name); };

  ok &= Write(in_vm("DEMO.VMC"),
              Text({"/U:Horst Kaiser /I:FREUNDE.TXT /B:FILTER.TXT /MMZeZivi /RE "
                    "/R:horst.kaiser@sonnenkiste.zer /EM /RPZC /RL /H:* TOP 5 * /P:7500 /IZ "
                    "/N:SONNENKISTE /BS /K:5 /TK /CB\\STAT\\VM"}));
  ok &= Write(in_vm("FILTER.TXT"), FilterFile());
  ok &= Write(in_vm("FREUNDE.TXT"), Text({"Petra Schulz", "Hans Meier", "Claudia Wolf"}));
  ok &= Write(in_vm("TERMIN.TXT"),
              Text({"24.12. Weihnachtsfeier im Vereinsheim, 19 Uhr",
                    "31.12. Silvester bei Petra",
                    "15.01. Sysop-Treffen Köln, Brauhaus am Dom"}));
  ok &= Write(in_vm("REPLYDAT.TXT"),
              Text({"Hallo!", "",
                    "Ich bin bis zum 6. Januar im Urlaub und lese meine Post erst danach.",
                    "Dringendes bitte an petra.schulz@nordlicht.zer.", "",
                    "Viele Grüße", "Horst"}));
  ok &= Write(in_vm("TEARLINE.TXT"),
              Text({"--- VMConf XMas 96", "--- Velmoranthicus filtert für Sie",
                    "--- Gesendet mit CrossPoint"}),
              /*keep_existing=*/true);

  // Colours as CrossPoint's defaults look: light text on blue boxes, cyan
  // buttons with yellow hot keys. Only MBOX and BUTTONS concern vmconf.
  ok &= Write(in_xp("XPOINT.COL"),
              Text({"; CrossPoint-Farben (Demo)",
                    "Menue $70 $0F $7F $4E",
                    "MBOX $1F $3F $4E",
                    "Buttons $30 $3E",
                    "Liste $07 $70 $0E",
                    "Hilfe $3F $30"}));
  ok &= Write(in_xp("XPOINT.CFG"),
              Text({"; CrossPoint-Konfiguration (Demo)", "LogDir=" + vm::JoinPath(xp, "LOG") + "/",
                    "Farbe=1"}));
  ok &= Write(in_xp("XPOINT2.CFG"),
              Text({"; weitere Einstellungen (Demo)", "DefaultBox=SONNENKISTE", "Pointname=HORST"}));
  if (!ok) return 1;
  std::printf("demo_vm: %s und %s angelegt\n", vm.c_str(), xp.c_str());
  return 0;
}
