#include "vmconf/core/startup.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "common/cp437.h"
#include "common/files.h"
#include "common/program_info.h"
#include "common/text.h"
#include "common/zconnect.h"
#include "vmconf/core/run.h"
#include "vmconf/core/command_line.h"
#include "vmconf/core/services.h"
#include "vmconf/core/vmc_main.h"
#include "vmconf/ui/application.h"

namespace vmconf {

using namespace vm::literals;

namespace {

// The option file is read whole; its last line is the option string.
constexpr std::uint64_t kMaxOptionFileBytes = 64ull * 1024 * 1024;

// The status of a window mode when its last window has closed: 1 when a
// window dropped changes that a conflict had kept from being saved.
int EndStatus() { return ThisRun().UnsavedAfterConflict ? 1 : 0; }

// Keeps a variable that is not set (nullopt) apart from one set to the empty string. The null test
// has to come first, since building a std::string from a null pointer is undefined.
std::optional<std::string> Getenv(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// VmDir's own VMCONF.LNG, or where VmDir has none, the installed one. A file
// in VmDir that cannot be read counts as missing: the user's file is not
// silently replaced by the shipped one.
void LoadLanguageFile(const std::string& data_dir) {
  RunContext& run = ThisRun();
  std::string path = run.VmDir + "VMCONF.LNG";
  if (!vm::Files().Exists(path) && !data_dir.empty()) path = data_dir + "VMCONF.LNG";
  std::string contents;
  if (!vm::Files().Exists(path) || !vm::Files().ReadAll(path, &contents).ok()) return;
  run.LanguageFile = std::make_shared<const Language>(contents);
  run.LanguagePath = path;
}

// The window settings that every window shares.
void ApplyGlobalSettings() {
  const ColourSet& c = ThisRun().Colours;
  ui::Settings& s = ui::App().settings();
  s.button_fore = c.button1.fg;
  s.hotkey_fore = c.button2.fg;
  s.three_d = ThisRun().Flags.ThreeD;
  const ColourPair active_title = ActiveTitleColours(c);
  s.active_title_fore = active_title.fg;
  s.active_title_back = active_title.bg;
  s.inactive_title_fore = c.mbox[0].fg;
  s.inactive_title_back = c.mbox[0].bg;
  s.msgbox_fore = c.mbox[0].fg;
  s.msgbox_back = c.mbox[0].bg;
  s.msgbox_button_back = c.button1.bg;
  s.switch_window_word = TextOr("@TASTEFENSTER", "Fenster");
}

// With a language file the usage comes from its text "@NOVMCFILE". Without one the built-in text
// has to do, and it also names the missing file as the reason for the short form.
void ShowUsage() {
  if (ThisRun().LanguageFile) {
    ShowText("@NOVMCFILE");
    return;
  }
  // Plain ASCII, so it needs no conversion to code page 437, unlike the longer German texts in
  // UsageText and NoTerminalMessage.
  const std::string text =
      "VMCONF.LNG not found\r\rAufruf-Format:\r\rC:\\>VMCONF <Konfigurationsdatei>";
  if (ui::Application::Current() == nullptr) {
    ShowMessage(text);
    return;
  }
  ui::MsgBox(text, ui::kOkOnly, "Aufruf-Hilfe");
}

// Reads the option file into the window, or notes where it will be created.
// False when it exists but cannot be read: then nothing may overwrite it.
bool LoadOptionFile(VMCMain& main, const std::string& name) {
  RunContext& run = ThisRun();
  const std::string wanted = run.VmDir + name + ".VMC";
  run.ConfigStamp = {};  // not there: the first save creates it, unless another program did
  if (!vm::Files().Exists(wanted)) {
    run.ConfigPath = wanted;
    // A missing file counts as success: the window keeps its initial values and ConfigPath already
    // names the file to create, for the name DEMO VmDir + "DEMO.VMC".
    return true;
  }
  // The spelling the directory has (a DOS disk gives capitals, a Linux port
  // small letters).
  run.ConfigPath = run.VmDir + vm::BaseName(vm::Files().Resolve(wanted));
  std::string contents;
  // Contents and stamp are filled by the same call, so the stamp belongs to exactly the text that
  // was read. Saving later relies on it to notice that another program has changed the file.
  const vm::Status read =
      ReadForEditing(run.ConfigPath, &contents, &run.ConfigStamp, kMaxOptionFileBytes);
  if (!read.ok()) {
    ShowMessage(read.message());
    return false;
  }
  // The values are taken out of the window, changed and set back as a whole. Only the last line
  // counts: with "/U:Eins /RE" followed by "/U:Zwei /B:REGELN.TXT" the name becomes Zwei and the
  // /RE of the first line has no effect.
  OptionValues values = main.Values();
  ApplyOptionString(LastLine(contents), values);
  main.SetValues(values);
  return true;
}

// The fields of the message-header file; nothing when it is missing or
// lacks the recipient and every other line that identifies the message.
std::optional<AcHeaderFields> ReadAcHeader(const std::string& file) {
  const std::string path = vm::ContainsPath(file) ? file : ThisRun().XpDir + file;
  std::string contents;
  if (!vm::Files().Exists(path) || !vm::Files().ReadAll(path, &contents).ok()) return std::nullopt;
  AcHeaderFields h;
  for (std::string_view line : vm::SplitLines(contents, vm::LoneCr::kBelongsToText)) {
    std::string_view value;
    std::string* field = nullptr;
    if (vm::MatchHeaderKeyword(line, "EMP:", &value)) field = &h.Emp;
    else if (vm::MatchHeaderKeyword(line, "BET:", &value)) field = &h.Bet;
    else if (vm::MatchHeaderKeyword(line, "ABS:", &value)) field = &h.Abs;
    else if (vm::MatchHeaderKeyword(line, "MID:", &value)) field = &h.Mid;
    if (field != nullptr) *field = value;
  }
  if (h.Emp.empty() || (h.Bet.empty() && h.Abs.empty() && h.Mid.empty())) return std::nullopt;
  return h;
}

int ThreadRuleMode(VMCMain& main) {
  RunContext& run = ThisRun();
  main.Hide();
  const std::string filter = main.TFilterDatei.Text();
  if (filter.empty()) {
    // Without a filter file the rule would go into a file "VmDir/.TXT" that
    // the filter never reads.
    ShowText("@ACFILTERFEHLER");
    return 1;
  }
  const std::string filter_path = run.VmDir + filter + ".TXT";
  if (!vm::Files().Exists(filter_path)) {
    // Created exclusively and never through a link: a filter file that
    // another program made meanwhile is kept as it is and edited.
    std::unique_ptr<vm::File> file;
    vm::Status created = vm::Files().Open(filter_path, vm::OpenMode::kCreateNew, &file);
    if (created.ok()) created = file->Close();
    if (!created.ok() && created.error_number() != EEXIST) {
      ShowMessage(created.message());
      return 1;
    }
  }
  const std::optional<AcHeaderFields> message = ReadAcHeader(run.Flags.AcFile);
  if (!message) {
    ShowText("@ACFEHLER");
    return 1;
  }
  SetEditorTarget(filter_path + "|Filter|");
  if (!Openers().thread_rule_editor) {
    ShowNotAvailable("Der Filter-Editor");
    return 0;
  }
  Openers().thread_rule_editor(*message);
  ui::App().Run();
  return EndStatus();
}

// Edits TERMIN.TXT without the main window. PointEditorAt is called on that window, so it has to
// come before UnloadForm.
int AppointmentMode(VMCMain& main) {
  main.PointEditorAt(ThisRun().VmDir + "TERMIN.TXT", "TERMIN.TXT");
  main.UnloadForm();
  if (!Openers().side_editor) {
    ShowNotAvailable("Der Texteditor");
    return 0;
  }
  Openers().side_editor(true);
  ui::App().Run();
  return EndStatus();
}

}  // namespace

Environment HostEnvironment() {
  Environment env;
  env.vm = Getenv("VM");
  env.xp = Getenv("XP");
  std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
  env.current_dir = cwd ? cwd.get() : ".";
  env.data_dir = vm::InstalledDataDir();
  return env;
}

std::string DirectoryFrom(const std::optional<std::string>& value, const std::string& current_dir) {
  // The trailing separator is what lets the rest of the code build paths by plain concatenation:
  // "\srv\vm" becomes "/srv/vm/", and VMCONF.LNG is appended directly. The value is tested for
  // presence before it is dereferenced.
  const std::string dir = value && !value->empty() ? vm::ToHostPath(*value) : current_dir;
  return vm::WithTrailingSeparator(dir);
}

std::optional<std::string> RefusedNameMessage(std::string_view command_line,
                                              const Environment& env) {
  const CommandLine cmd = ParseCommandLine(command_line);
  const ConfigName name = CutConfigName(cmd.Line);
  // The statistics and the Shuffler ignore the file name, so a drive letter does not matter next
  // to /STAT or /SHUFF.
  if (cmd.Stat || cmd.Shuff || !name.refused) return std::nullopt;
  return DirectoryFrom(env.vm, env.current_dir) + name.rest + ".VMC?¿!!\n\n"_cp437;
}

std::string UsageText() {
  return vm::Cp437(
      "Aufruf:  vmconf <Konfigurationsdatei> [/3D] [/BT] [/KH] [/KB] [/TE] [/AC:Datei]\n"
      "         vmconf /STAT | /STATS:Datei | /SHUFF\n"
      "         vmconf -h | --help | --version\n"
      "\n"
      "Die Konfigurationsdatei wird mit oder ohne \".VMC\" genannt und liegt immer im\n"
      "Verzeichnis $VM; gibt es sie noch nicht, legt das erste Speichern sie an.\n"
      "Ohne Argumente oder mit /? zeigt vmconf seinen Aufruftext im Fenster.\n"
      "\n"
      "Schalter:\n"
      "  /3D           Fenster mit Schatten, Knöpfe erhaben\n"
      "  /BT           Knöpfe in den Fensterfarben statt in CrossPoints Knopffarben\n"
      "  /KH           keine Startmeldung und kein Hinweis zur Reply-Funktion beim\n"
      "                Verlassen des Feldes \"Adresse:\"\n"
      "  /KB           keine Bestätigung nach dem Speichern\n"
      "  /TE           nur TERMIN.TXT bearbeiten (hinter einer Konfigurationsdatei)\n"
      "  /AC:Datei     Thread-Regel zur Nachricht, deren Kopf in Datei steht, in die\n"
      "                Filterdatei einfügen (ein Name ohne Pfad liegt in $XP)\n"
      "  /STAT         nur die Statistik\n"
      "  /STATS:Datei  ein Statistiklauf ohne Fenster nach den Angaben der Datei (ein\n"
      "                Name ohne Pfad liegt in $VM); braucht kein Terminal (cron)\n"
      "  /SHUFF        nur den Shuffler (Origin und Tearline unversandter Fido-Mail)\n"
      "  /?            den Aufruftext im Fenster zeigen\n"
      "  -h, --help    diesen Text ausgeben\n"
      "  --version     den Namen und die Version der Suite ausgeben\n"
      "\n"
      "Umgebung: VM ist das Verzeichnis des Filters (Konfigurations-, Filter- und\n"
      "Nebendateien, VMCONF.LNG), XP das von CrossPoint; nicht gesetzt oder leer:\n"
      "das aktuelle Verzeichnis. Hat $VM keine VMCONF.LNG, gilt die installierte\n"
      "(share/vmconf/VMCONF.LNG unter dem Präfix, aus dessen bin/ vmconf kommt).\n"
      "\n"
      "Die Datei für /STATS: hat Zeilen \"Schlüssel=Wert\"; Leerzeichen am Zeilenanfang\n"
      "und um den Schlüssel zählen nicht, der Schlüssel in beliebiger Schreibweise.\n"
      "Zeilen mit \";\" oder \"'\" am Anfang sind Kommentare, Zeilen ohne \"=\" und\n"
      "unbekannte Schlüssel zählen nicht. Beispiel:\n"
      "  ; Wochenstatistik, jeden Montag aus cron\n"
      "  BRETT=/Z-NETZ/COMPUTER/LINUX\n"
      "  BRETT=/FIDO/LINUX.GER\n"
      "  USERSTATISTIK=ja\n"
      "  ANFANG=14.12.2026\n"
      "  Ende=20.12.2026\n"
      "  VON OBEN=10\n"
      "  KLEINSTER WERT=2\n"
      "  DATEINAME=/tmp/woche.txt\n"
      "  ; nur die Datei: keine Nachricht ins Brett /»Velmoranthicus\n"
      "  IN BRETT=\n"
      "Die Schlüssel:\n"
      "  BRETT           ein Brett der Statistik, der Name in GROSSBUCHSTABEN (sonst\n"
      "                  passt er nicht); eine Zeile je Brett\n"
      "  USERSTATISTIK   JA: je Absender; BETREFFSTATISTIK JA: je Betreff (so ohne\n"
      "                  Angabe); JA in beliebiger Schreibweise\n"
      "  ANFANG, ENDE    erster und letzter Tag, TT.MM.JJJJ (sonst vor sechs Tagen\n"
      "                  und heute)\n"
      "  VON OBEN, VON UNTEN  so viele Zeilen jeder Rangliste von oben und von unten\n"
      "                  (sonst 9999: alle)\n"
      "  KLEINSTER WERT  kleinere Werte nicht zeigen (sonst 1)\n"
      "  DATEINAME       den Bericht in diese Datei schreiben\n"
      "  IN BRETT        den Bericht als Nachricht in dieses Brett stellen; ohne Wert\n"
      "                  (\"IN BRETT=\"): keine Nachricht in ein Brett\n"
      "  EMPFÄNGER (oder EMPFAENGER), BETREFF, SERVER  den Bericht als unversandte\n"
      "                  Nachricht an diesen Empfänger schicken; \"EMPFÄNGER=\" ohne\n"
      "                  Wert: keine unversandte Nachricht\n"
      "Die Werte gelten, wie sie geschrieben sind. Jeder Lauf stellt den Bericht auch\n"
      "in das Brett /»Velmoranthicus (so öffnet der Dialog), wenn die Datei nichts\n"
      "anderes sagt: ein anderes Brett mit IN BRETT, keines mit \"IN BRETT=\" ohne\n"
      "Wert; das gilt auch neben DATEINAME und EMPFÄNGER. Ein Tag, den es nicht\n"
      "gibt, zählt weiter (31.02.2026 wird 03.03.2026). Ein Datum, das sich nicht\n"
      "lesen lässt (1.3.2026: Tag und Monat brauchen zwei Ziffern), bleibt stehen, wie\n"
      "es geschrieben ist: der Lauf meldet es auf der Standardfehlerausgabe, schreibt\n"
      "keinen Bericht und endet mit Status 1.\n");
}

std::optional<std::string> MissingDirectoryMessage(std::string_view command_line,
                                                   const Environment& env) {
  const CommandLine cmd = ParseCommandLine(command_line);
  const ConfigName name = CutConfigName(cmd.Line);
  // Only the three modes that open an option file go on to the directory check.
  switch (ChooseMode(cmd, name)) {
    case StartMode::kNormal:
    case StartMode::kAppointmentFile:
    case StartMode::kThreadRule:
      break;
    default:
      return std::nullopt;  // no option file is opened
  }
  // A name without a path lies directly in VmDir, so there is no further directory to look for.
  if (!vm::ContainsPath(name.name)) return std::nullopt;
  const std::string vm_dir = DirectoryFrom(env.vm, env.current_dir);
  // For the name NICHTDA\DEMO the file is VmDir + "NICHTDA/DEMO.VMC" and the directory checked is
  // VmDir + "NICHTDA". If that is missing, the message suggests "vmconf DEMO".
  const std::string file = vm_dir + vm::ToHostPath(name.name) + ".VMC";
  const std::string dir = vm::DirName(file);
  if (vm::Files().IsDirectory(dir)) return std::nullopt;
  return "vmconf: Das Verzeichnis " + vm::WithTrailingSeparator(dir) +
         " gibt es nicht. Die Konfigurationsdatei liegt immer in $VM (" + vm_dir +
         "); nennen Sie nur ihren Namen, etwa: vmconf " + vm::BaseName(vm::ToHostPath(name.name)) +
         "\n";
}

// The caller passes in the state of the streams and TERM, so the decision itself asks nothing of
// the host. A redirected stream is reported first, whatever TERM says.
std::optional<std::string> NoTerminalMessage(bool stdin_is_terminal, bool stdout_is_terminal,
                                             const char* term) {
  if (!stdin_is_terminal || !stdout_is_terminal) {
    return vm::Cp437(
        "vmconf: Die Fenster brauchen ein Terminal, aber die Standardein- oder -ausgabe "
        "ist umgeleitet. Ohne Terminal läuft nur der Statistiklauf /STATS:Datei "
        "(vmconf --help zeigt den Aufruf).\n");
  }
  // A TERM that is not set arrives as a null pointer and is treated like an empty one; the message
  // then shows "TERM=" with nothing behind it.
  const std::string type = term == nullptr ? "" : term;
  if (type.empty() || type == "dumb" || type == "unknown") {
    return vm::Cp437("vmconf: Das Terminal (TERM=" + type +
                     ") kann keine Fenster zeigen. Setzen Sie TERM auf Ihr Terminal, "
                     "etwa TERM=xterm-256color.\n");
  }
  return std::nullopt;
}

int RunVmconf(std::string_view command_line, const Environment& env) {
  // The windows made during the run go when it ends, while the window layer
  // still runs.
  struct WindowsClosedAtEnd {
    ~WindowsClosedAtEnd() { ThisRun().CloseWindows(); }
  } windows_closed_at_end;
  RunContext& run = ThisRun();
  run.Flags = ParseCommandLine(command_line);
  run.XpDir = DirectoryFrom(env.xp, env.current_dir);
  run.VmDir = DirectoryFrom(env.vm, env.current_dir);
  LoadLanguageFile(env.data_dir);
  ReadColours();
  ApplyGlobalSettings();

  VMCMain main;
  if (run.LanguageFile) {
    main.ApplyCaptions(run.LanguageFile->CaptionPass(kMainCaptionKeys, kMainCaptionCount));
  }

  if (run.Flags.Stat) {
    main.UnloadForm();
    if (!Openers().statistics) {
      ShowNotAvailable("Die Statistik");
      return 0;
    }
    const int status = Openers().statistics(run.Flags.Stats ? run.Flags.StatsFile : std::string());
    ui::App().Run();
    return status;
  }
  if (run.Flags.Shuff) {
    if (Openers().shuffler) Openers().shuffler();
    else ShowNotAvailable("Der Shuffler");
    main.UnloadForm();
    return 0;
  }

  const ConfigName name = CutConfigName(run.Flags.Line);
  if (name.refused) {
    // A drive letter or any other ":" cannot name a file in VmDir. The
    // program (main) prints this before it takes over the terminal.
    vm::PrintConsoleLines(*RefusedNameMessage(command_line, env), stderr);
    return 1;
  }
  if (const auto missing = MissingDirectoryMessage(command_line, env)) {
    vm::PrintConsoleLines(*missing, stderr);
    return 1;
  }
  if (ChooseMode(run.Flags, name) == StartMode::kUsage) {
    ShowUsage();
    return 0;
  }
  if (!LoadOptionFile(main, name.name)) return 1;
  main.BKonfdatei.SetCaption(main.BKonfdatei.Caption() + " " + run.ConfigPath);
  main.ApplyColours();

  if (run.Flags.Ac) return ThreadRuleMode(main);
  if (run.Flags.Te) return AppointmentMode(main);

  if (!run.Flags.KH) ShowText("@ALLGINFO");
  run.Modified = false;
  main.Show();
  ui::App().Run();
  return EndStatus();
}

}  // namespace vmconf
