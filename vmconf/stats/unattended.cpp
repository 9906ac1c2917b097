#include "vmconf/stats/unattended.h"

#include <cstdio>

#include "common/cp437.h"
#include "common/files.h"
#include "vmconf/core/run.h"
#include "vmconf/core/services.h"
#include "vmconf/stats/report.h"
#include "vmconf/stats/stat_run.h"
#include "vmconf/stats/vmstat.h"
#include "vmconf/xpbase/message_base.h"

using namespace vm::literals;

namespace vmconf::stats {

namespace {

// The exit code of a run that counted no message and wrote no report.
constexpr int kNothingCounted = 2;

// The options file is written by hand; anything this large is not one.
constexpr std::uint64_t kOptionsFileLimit = 1024 * 1024;

// The text of a language key as standard error shows it (line ends of the
// language file's text as LF).
std::string KeyText(std::string_view key) {
  std::string text = LookupText(key).text;
  for (char& c : text) {
    if (c == '\r') c = '\n';
  }
  return text;
}

// Prints a ready German text as it is.
void PrintError(const std::string& text) {
  vm::PrintConsoleLines("vmconf /STATS: " + text, stderr);
}

// Prints a notice: a key as its text, a text as it is.
void PrintNotice(const Notice& notice) {
  PrintError(notice.kind == Notice::Kind::kLanguageKey ? KeyText(notice.text) : notice.text);
}

// The German message of a failed check: the options-file key that the
// field comes from, and what is wrong with its value.
std::string CheckMessage(FormField field, const StatsForm& form, const std::string& options) {
  const std::string in = " in "_cp437 + vm::PathText(options);
  switch (field) {
    case FormField::kTDatei:
      return "DATEINAME=" + in + " ist leer: der Name der Ausgabedatei fehlt."_cp437;
    // An empty IN BRETT= or EMPFÄNGER= turns that output off, so only a
    // missing recipient is left to fail here.
    case FormField::kTBrett:
      return "IN BRETT=" + in + " ist leer: das Brett für die Statistik fehlt."_cp437;
    case FormField::kTEmp:
      return "EMPFÄNGER= fehlt"_cp437 + in +
             ": BETREFF= und SERVER= gelten einer unversandten Nachricht, und die braucht einen "
             "Empfänger."_cp437;
    case FormField::kTAnfangsDatum:
      return "ANFANG=" + form.TAnfangsDatum + in + " ist kein gültiges Datum (TT.MM.JJJJ)."_cp437;
    case FormField::kTEndDatum:
      return "ENDE=" + form.TEndDatum + in + " ist kein gültiges Datum (TT.MM.JJJJ)."_cp437;
    case FormField::kLBrett:
      return "BRETT=" + in + " fehlt: die Optionsdatei nennt kein Brett, über das die Statistik "
             "gehen soll."_cp437;
  }
  return {};
}

// The German message of a BRETT= value that chose no board.
std::string UnknownBoardMessage(const UnknownBoard& board, const std::string& options,
                                const std::string& xp_dir) {
  std::string message = "BRETT=" + board.value + " in "_cp437 + vm::PathText(options) + ": " +
                        vm::PathText(vm::JoinPath(xp_dir, xp::kBoardDbName)) +
                        " hat kein solches Brett."_cp437;
  if (!board.other_case.empty()) {
    message += " In anderer Schreibweise gibt es das Brett "_cp437 + board.other_case +
               "; der Name muss in Großbuchstaben stehen: BRETT="_cp437 +
               vm::UpperCp437(board.other_case) + ".";
  }
  return message;
}

// Why the language file is not there for the run: missing, or the reason
// it could not be read (a FIFO, no permission).
std::string LanguageFileProblem(const std::string& vm_dir) {
  const std::string path = vm::JoinPath(vm_dir, "VMCONF.LNG");
  std::string why = "Die Sprachdatei "_cp437 + vm::PathText(vm::Files().Resolve(path)) +
                    " fehlt."_cp437;
  if (vm::Files().Exists(path)) {
    std::string contents;
    const vm::Status s = vm::Files().ReadAll(path, &contents);
    why = s.ok() ? "Die Sprachdatei "_cp437 + vm::PathText(path) +
                       " konnte nicht gelesen werden."_cp437
                 : s.message();
  }
  return why + " Ohne ihre Überschriften wird kein Bericht geschrieben."_cp437;
}

// The language file that was read (the one in VmDir, or the installed
// one) lacks a key the report takes from it.
std::string LanguageKeyMissing(const std::string& vm_dir, const std::string& key) {
  const std::string& read = Settings().LanguagePath;
  const std::string path = vm::Files().Resolve(read.empty() ? vm::JoinPath(vm_dir, "VMCONF.LNG") : read);
  return "Der Sprachdatei "_cp437 + vm::PathText(path) + " fehlt der Schlüssel "_cp437 + key +
         " (die Datei ist leer, abgeschnitten oder beschädigt). Ohne ihre Überschriften wird "
         "kein Bericht geschrieben."_cp437;
}

// True when the output file names a report an earlier run left: a file
// that is there, not a directory and not a device (NUL, PRN, CON, a path
// below /dev/), which the report is written to but which is never removed.
bool IsOldReport(const std::string& name) {
  if (!vm::Files().Exists(name) || vm::Files().IsDirectory(name)) return false;
  return !vm::Files().Resolve(name).starts_with("/dev/");
}

// A run that counted nothing: a report file of an earlier run under the
// chosen name would look like this run's result and is removed.
void NothingCounted(const StatsForm& form) {
  std::string message =
      "Im Zeitraum "_cp437 + form.TAnfangsDatum + " - " + form.TEndDatum +
      " wurde in den gewählten Brettern keine Nachricht gezählt; es wurde kein "
                "Bericht geschrieben."_cp437;
  if (form.KDatei && IsOldReport(form.TDatei)) {
    if (vm::Status s = vm::Files().Remove(form.TDatei); s.ok()) {
      message += " Der alte Bericht "_cp437 + vm::PathText(form.TDatei) +
                 " wurde entfernt."_cp437;
    } else {
      message += " " + s.message();
    }
  }
  PrintError(message);
}

}  // namespace

int OpenStatistics(const std::string& options_file) {
  if (!options_file.empty()) return RunUnattended(options_file);
  OpenVmstat();
  return 0;
}

int RunUnattended(const std::string& options_name) {
  // Nobody can answer a window here: every message goes to standard error.
  ScopedServiceHandlers quiet(ServiceHandlers{
      [](const std::string& key) { PrintError(KeyText(key)); }, [] { return SaveAnswer::kDiscard; },
      [](const std::string& notice) { PrintError(notice); }});
  const std::string vm_dir = Settings().VmDir;
  const std::string xp_dir = Settings().XpDir;
  const std::string path = OptionsFilePath(options_name, vm_dir);
  std::string options;
  if (path.empty() || !vm::Files().Exists(path)) {
    PrintError(vm::PathText(path.empty() ? options_name : path) + " nicht gefunden.");
    return 1;
  }
  if (vm::Status s = vm::Files().ReadAll(path, &options, kOptionsFileLimit); !s.ok()) {
    PrintError(s.message());
    return 1;
  }
  // The report's headings, weekday names and table captions come from the
  // language file: without it the report would be posted with holes.
  if (!Settings().LanguageFile) {
    PrintError(LanguageFileProblem(vm_dir));
    return 1;
  }
  const std::int32_t today = TodayDayNumber();
  std::optional<Notice> board_message;
  StatsForm form = OpeningForm(vm_dir, xp_dir, today, &board_message);
  if (board_message) {
    // Without the board list no board of the options file can be chosen.
    PrintNotice(*board_message);
    return 1;
  }
  const std::vector<UnknownBoard> unknown = ApplyOptions(form, options);
  for (const UnknownBoard& board : unknown) PrintError(UnknownBoardMessage(board, path, xp_dir));
  if (!unknown.empty()) return 1;
  form = FormToRun(std::move(form), vm_dir);
  if (const auto failure = CheckForm(form)) {
    PrintError(CheckMessage(failure->field, form, path));
    return 1;
  }
  // A language file without the report's headings would give a report
  // with holes, as a missing one would.
  const StatMode mode = form.OUser ? StatMode::kUser : StatMode::kSubject;
  if (std::string key = FirstMissingReportKey(*Settings().LanguageFile, mode); !key.empty()) {
    PrintError(LanguageKeyMissing(vm_dir, key));
    return 1;
  }
  if (std::string conflict = OutputInputConflict(form, vm_dir, xp_dir, {path}); !conflict.empty()) {
    PrintError(conflict);
    return 1;
  }
  const RunResult result = RunStatistics(form, vm_dir, xp_dir, today, RunHooks{});
  for (const Notice& message : result.messages) PrintNotice(message);
  if (!result.ok) return 1;
  if (!result.report_written) {
    NothingCounted(form);
    return kNothingCounted;
  }
  return 0;
}

}  // namespace vmconf::stats
