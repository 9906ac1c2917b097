#pragma once
// A filter file as users keep them after years of hand editing, for the
// round-trip tests: the standard lines in the order the editor writes them,
// then some hundred header, comment and rule lines of every kind (options,
// other fields, targets with blanks, placeholders, dates, thread references,
// KILLALL, umlauts, a line of blanks, comments carrying option words). Every
// line is one the editor keeps as it is, so reading and saving the file
// without a change gives back the same bytes.

#include <string>

#include "common/cp437.h"

namespace vmconf::rules {

inline std::string SampleFilterFile() {
  using namespace vm::literals;
  std::string f;
  auto line = [&f](const std::string& text) {
    f += text;
    f += "\r\n";
  };
  line("+++/PRIVAT/ABLAGE  ");
  line("\xEA\xEA\xEAsmc");
  line("\xEA\xEA\xEA" "1nm");
  line("\xEA\xEA\xEA" "3sv\"X-Loop\"");
  line("\xEA\xEA\xEA" "9bx");
  line("\xFE\xFE\xFE" "14");
  line("'Filterdatei von Hans Müller, gepflegt seit 1994"_cp437);
  line("'");
  line("---ALLE");
  line("\"KILLALL\" ");
  line("\"Werbung\" ; \"Gewinnspiel\" \xEAsmd");
  line("KILLALL");
  line(" ");
  line("      ");
  const char* boards[] = {"/Z-NETZ/ALT/*", "/T-NETZ/*", "/FIDO/*.GER", "/INTERN/?\x3F?/INFO",
                          "/PRIVAT/*", "/MAUS/*/TEST", "*"};
  const char* letters[] = {"sm", "nm", "smc", "nk", "bvm", "sr", "se", "s+", "s-", "smq",
                           "smgx", "nmi", "sly", "smpfh", "Sm", "NM", "vkd"};
  const char* targets[] = {"/ARCHIV/ALT", "GELESEN", "NONE", "$B/ALT", "/PRIVAT/$E",
                           "Brett mit Blanks", "  /EINGERUECKT", "/ÄRGER/ÖL"_cp437.c_str(),
                           "/INTERN/PROTOKOLLE"};
  int n = 0;
  for (const char* board : boards) {
    line(std::string("---") + board);
    line(std::string("'Abschnitt ") + board + " \xEAsm \xAF/NIRGENDWO \xFE" "01.01.97");
    for (int i = 0; i < 45; ++i, ++n) {
      const std::string num = std::to_string(n);
      const char* l = letters[n % (sizeof letters / sizeof *letters)];
      const char* t = targets[n % (sizeof targets / sizeof *targets)];
      switch (n % 15) {
        case 0: line("\"Re: Sitzung " + num + "\" ; \"Protokoll\" \xEA" + l + " \xAF" + t + " \xFE" "31.12.96"); break;
        case 1: line("\"" + num + "@maus.de\" \xEA" + l); break;
        case 2: line("Sitzung" + num + " \xEA" + l + "\"X-Info\" \xAF" + t); break;
        case 3: line("\"THREAD@" + std::string(n % 50 < 9 ? "0" : "") + std::to_string(n % 50 + 1) + "\" \xEAsm \xAF/THREADS"); break;
        case 4: line("\"a\" \xEAs; \"b" + num + "\""); break;
        case 5: line("\"Grüße "_cp437 + num + "\" ; \" mit Blank\" \xEA" + l + " \xFE" "01.02.97"); break;
        case 6: line("'alte Regel " + num + " \xEAsmc \xAF/ALT \xFE" "1.1.95"); break;
        case 7: line("\"x" + num + "\" \xEAsm\"X-Offen"); break;
        case 8: line("\"Datum mit Blank\" \xEA" + std::string(l) + " \xAF/X \xFE" "01.02 97"); break;
        case 9: line("ohne Anführung "_cp437 + num + " \xEA" + l + " \xAF" + t); break;
        case 10: line("\"$Tab\tim\tText\" \xEA" + std::string(l)); break;
        case 11: line(std::string(200, 'x') + num + " \xEAsm"); break;
        case 12: line("\"" + num + "\" \xEA" + l + "\"A\"\"B\"\"C\" \xAF" + t + "   "); break;
        case 13: line("\xAF nur Ziel " + num); break;
        default: line("\"Zeile " + num + "\" \xEA" + l + " \xAF" + t + " \xFE" "24.12.9" + std::to_string(n % 10)); break;
      }
    }
  }
  line("---/TEST/* ");
  line("--- \xFE" "31.12.99");
  line("'Ende der Datei \xFE" "31.12.99");
  return f;
}

}  // namespace vmconf::rules
