#include "kurbix/command_line.h"

#include <algorithm>
#include <string_view>

#include "common/cp437.h"
#include "common/files.h"

namespace kurbix {
namespace {

constexpr std::string_view kValueSwitchLetters = "besioBESIO";

// The command text together with its upper-case copy; both keep the same
// length, so a place found in one is the same place in the other.
struct CommandText {
  std::string text;
  std::string upper;
  std::string unclosed_quote;  // the first switch whose quote is not closed
};

// Looks a switch up as a blank followed by its letters and returns its value,
// or "@" when the switch does not stand in the text. A quoted value is cut out
// of the text together with its switch, so that switches looked up later are
// never found inside it. skip_svl: the place is not the -SVL switch (whose
// letters begin with those of -s).
std::string FindSwitch(CommandText& command, std::string_view key,
                       bool skip_svl = false) {
  std::string& text = command.text;
  std::size_t from = 0;
  std::size_t place;
  while (true) {
    place = command.upper.find(key, from);
    if (place == std::string::npos) return "@";
    if (skip_svl && command.upper.compare(place + key.size(), 3, "VL ") == 0) {
      from = place + 1;
      continue;
    }
    break;
  }
  const std::size_t start = place + key.size();
  if (start < text.size() && text[start] == '"') {
    std::size_t close = text.find('"', start + 1);
    std::string value;
    std::size_t cut_end;
    if (close == std::string::npos) {
      // An unclosed quote is an error of the caller; its value ends at the
      // next blank, so that it swallows no switch behind it.
      if (command.unclosed_quote.empty()) command.unclosed_quote = text.substr(place + 1, key.size() - 1);
      const std::size_t blank = text.find(' ', start + 1);
      value = text.substr(start + 1, blank - (start + 1));
      cut_end = blank == std::string::npos ? text.size() : blank + 1;
    } else {
      value = text.substr(start + 1, close - start - 1);
      cut_end = close + 1;
      if (cut_end < text.size() && text[cut_end] == ' ') ++cut_end;
    }
    text.erase(place + 1, cut_end - (place + 1));
    command.upper.erase(place + 1, cut_end - (place + 1));
    return value;
  }
  const std::size_t end = text.find(' ', start);
  return text.substr(start, end - start);
}

// A word of the command text that begins with "-" is a switch when its
// letters are one of those looked up: the value switches and those that
// count whatever follows their letters by their beginning, the others whole.
bool IsSwitch(std::string_view word) {
  const std::string upper = vm::UpperAscii(word);
  for (std::string_view prefix : {"-B", "-E", "-S", "-I", "-O", "-NH", "-NF", "-NS", "-NL", "-A"}) {
    if (upper.rfind(prefix, 0) == 0) return true;
  }
  for (std::string_view whole : {"-NW", "-TXT", "-ZER", "-SVL", "-?"}) {
    if (upper == whole) return true;
  }
  return false;
}

// The words of the command text that begin with "-" and are no switch; a
// quoted part (with its blanks) belongs to the word it stands in.
std::vector<std::string> UnknownSwitches(std::string_view text) {
  std::vector<std::string> unknown;
  std::string word;
  bool quoted = false;
  const auto end_word = [&] {
    if (!word.empty() && word[0] == '-' && !IsSwitch(word)) unknown.push_back(word);
    word.clear();
  };
  for (char c : text) {
    if (c == '"') quoted = !quoted;
    if (c == ' ' && !quoted) {
      end_word();
      continue;
    }
    word += c;
  }
  end_word();
  return unknown;
}

std::string Requote(const std::string& arg) {
  if (arg.find(' ') == std::string::npos || arg.find('"') != std::string::npos) {
    return arg;
  }
  if (arg.size() >= 2 && arg[0] == '-' &&
      kValueSwitchLetters.find(arg[1]) != std::string_view::npos) {
    return arg.substr(0, 2) + '"' + arg.substr(2) + '"';
  }
  return '"' + arg + '"';
}

}  // namespace

std::string JoinArguments(const std::vector<std::string>& args) {
  std::string text = " ";
  for (const std::string& arg : args) {
    text += Requote(arg);
    text += ' ';
  }
  return text;
}

CommandLine ReadCommandLine(const std::vector<std::string>& args) {
  CommandLine result;
  if (args.empty()) {
    result.show_usage = true;
    return result;
  }
  result.command_text = JoinArguments(args);
  CommandText command{result.command_text, vm::UpperAsciiAndUmlauts(result.command_text)};
  Settings& s = result.settings;

  const std::string subject = FindSwitch(command, " -B");
  const std::string recipient = FindSwitch(command, " -E");
  const std::string server = FindSwitch(command, " -S", /*skip_svl=*/true);
  for (std::string_view help : {" -?", " /?", " /HELP"}) {
    if (FindSwitch(command, help).empty()) result.show_usage = true;
  }
  // These count whatever follows their letters ...
  s.skip_usenet_header = FindSwitch(command, " -NH") != "@";
  s.file_attach = FindSwitch(command, " -NF") == "@";
  // ... these only when a blank follows them.
  s.forward_text = !FindSwitch(command, " -NW").empty();
  s.status_mail = FindSwitch(command, " -NS") == "@";
  s.log_entry = FindSwitch(command, " -NL") == "@";
  const bool text_output = FindSwitch(command, " -TXT").empty();
  const bool zconnect_output = FindSwitch(command, " -ZER").empty();
  const bool append = FindSwitch(command, " -A") != "@";
  const std::string input =
      zconnect_output ? std::string("@") : FindSwitch(command, " -I");
  const std::string output = FindSwitch(command, " -O");
  if (FindSwitch(command, " -SVL").empty()) s.filter = Filter::kSievlet;

  s.subject = subject == "@" ? "@BET" : subject;
  s.recipient = recipient == "@" ? "@EMP" : recipient;
  s.server = server == "@" ? "" : server;
  s.input_file = input == "@" ? "" : input;
  s.output_dir = output == "@" ? "" : output;
  if (zconnect_output) {
    s.kind = OutputKind::kZconnect;
    s.forward_text = false;
    s.file_attach = false;
  } else if (text_output) {
    s.kind = OutputKind::kText;
  }
  s.append = append && (text_output || zconnect_output);
  s.override_header = s.subject != "@BET" || s.recipient != "@EMP";
  result.unclosed_quote = command.unclosed_quote;
  result.unknown_switches = UnknownSwitches(command.text);

  std::string& dir = s.output_dir;
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') {
    if (!vm::DevicePath(dir).empty() && dir.find(':') == std::string::npos) dir = vm::UpperAscii(dir);  // host path: bytes above 0x7F are UTF-8
    dir += '/';
  }
  std::replace(dir.begin(), dir.end(), '\\', '/');
  std::replace(s.input_file.begin(), s.input_file.end(), '\\', '/');
  return result;
}

std::string OutputExtension(OutputKind kind) {
  switch (kind) {
    case OutputKind::kZconnect:
      return ".ZER";
    case OutputKind::kText:
      return ".TXT";
    case OutputKind::kMsg:
      break;
  }
  return ".MSG";
}

std::vector<std::string> HelpLines() {
  std::vector<std::string> lines = UsageLines();
  lines.insert(lines.end() - 1, {"",
                                 "         -h, --help  =  dieser Text       --version  =  die Version",
                                 "Fehler und Warnungen gehen auf die Standardfehlerausgabe; unbekannte",
                                 "Schalter werden gemeldet (auch in KURBIX.LOG) und uebergangen."});
  return lines;
}

std::vector<std::string> BannerLines() {
  return {"", std::string("Zolderwerk Kurbix ") + kVersion,
          "konvertiert temp. Mailfilter-Dateien nach KRBXnnnn.MSG/TXT/ZER", ""};
}

std::vector<std::string> UsageLines() {
  return {
      "Aufruf:  KURBIX -bBETREFF -eEMPFAENGER [-oVERZEICHNIS -sSERVER -iINFILE]",
      std::string(39, ' ') + "[-nh -nw -nf -nl -ns -txt -zer -a]",
      "",
      "         -b   =  Betreff der Nachricht (@BET = Originalbetreff)",
      "         -e   =  z.B. /FIDO/TEST.GER oder max.muster@beispiel.example"
      " oder [Verteiler]",
      "         -o   =  Ausgabeverzeichnis fuer KRBXnnnn.MSG/.TXT/.ZER",
      "         -s   =  Servername z.B. 2:9999/9999",
      "         -i   =  Dateiname des zu versendenden Nachrichtentextes",
      "         -nh  =  UseNet-Header innerhalb der Mail wird unterdrueckt",
      "         -nw  =  Weiterleite-Text wird unterdrueckt",
      "         -nf  =  FileAttach wird unterdrueckt",
      "         -nl  =  Aktivitaeten werden nicht in KURBIX.LOG gespeichert",
      "         -ns  =  Kurbix-StatusMail wird unterdrueckt",
      "         -txt =  Ausgabe als Textdatei (zur Weiterverarbeitung)",
      "         -zer =  Ausgabe als ZCONNECT-Nachrichtenpuffer",
      "         -a   =  Append-Modus fuer -txt und -zer",
      "",
      "Beachte: mehrere Woerter bei -b und -e nur mit \"Wort1 Wort2 Wort3\"",
      "",
  };
}

}  // namespace kurbix
