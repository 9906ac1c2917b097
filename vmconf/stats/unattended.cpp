#include "vmconf/stats/unattended.h"

#include <cstdio>

#include "common/cp437.h"
#include "common/files.h"
#include "vmconf/core/app.h"
#include "vmconf/core/services.h"
#include "vmconf/stats/stat_run.h"
#include "vmconf/stats/vmstat.h"

namespace vmconf::stats {

namespace {

int g_exit_code = 0;

// The exit code of a run that counted no message and wrote no report.
constexpr int kNothingCounted = 2;

// The options file is written by hand; anything this large is not one.
constexpr std::uint64_t kOptionsFileLimit = 1024 * 1024;

// Built-in wording of the messages, for runs without a language file (the
// language file's answer would only say that it is missing).
std::string FallbackText(std::string_view key) {
  if (key == "@STATANGABEFEHLT") return vm::Cp437("Eine Angabe fehlt.");
  if (key == "@STATDATUMANGEBEN") return vm::Cp437("Bitte ein gültiges Datum (TT.MM.JJJJ) angeben.");
  if (key == "@NOBRETTERDB1") {
    return vm::Cp437("Die Datenbank von CrossPoint (BRETTER.DB1, MSGS.DB1) wurde nicht gefunden.");
  }
  return std::string(key);
}

std::string MessageText(const std::string& message) {
  if (message.empty() || message[0] != '@') return message;
  if (!App().LanguageFile) return FallbackText(message);
  std::string text = LookupText(message).text;
  for (char& c : text) {
    if (c == '\r') c = '\n';
  }
  return text;
}

void PrintError(const std::string& message) {
  vm::PrintConsole("vmconf /STATS: " + MessageText(message) + "\n", stderr);
}

std::string FieldName(FormField field) {
  switch (field) {
    case FormField::kTDatei: return "DATEINAME";
    case FormField::kTBrett: return "IN BRETT";
    case FormField::kTEmp: return vm::Cp437("EMPFÄNGER");
    case FormField::kTAnfangsDatum: return "ANFANG";
    case FormField::kTEndDatum: return "ENDE";
    case FormField::kLBrett: return "BRETT";
  }
  return {};
}

// Why the language file is not there for the run: missing, or the reason
// it could not be read (a FIFO, no permission).
std::string LanguageFileProblem(const std::string& vm_dir) {
  const std::string path = vm::JoinPath(vm_dir, "VMCONF.LNG");
  std::string why = vm::Cp437("Die Sprachdatei ") + vm::PathText(vm::Files().Resolve(path)) +
                    vm::Cp437(" fehlt.");
  if (vm::Files().Exists(path)) {
    std::string contents;
    const vm::Status s = vm::Files().ReadAll(path, &contents);
    why = s.ok() ? vm::Cp437("Die Sprachdatei ") + vm::PathText(path) +
                       vm::Cp437(" konnte nicht gelesen werden.")
                 : s.message();
  }
  return why + vm::Cp437(" Ohne ihre Überschriften wird kein Bericht geschrieben.");
}

// A run that counted nothing: a report file of an earlier run under the
// chosen name would look like this run's result and is removed.
void NothingCounted(const StatsForm& form) {
  std::string message =
      vm::Cp437("Im Zeitraum ") + form.TAnfangsDatum + " - " + form.TEndDatum +
      vm::Cp437(" wurde in den gewählten Brettern keine Nachricht gezählt; es wurde kein "
                "Bericht geschrieben.");
  if (form.KDatei && vm::Files().Exists(form.TDatei) && !vm::Files().IsDirectory(form.TDatei)) {
    if (vm::Status s = vm::Files().Remove(form.TDatei); s.ok()) {
      message += vm::Cp437(" Der alte Bericht ") + vm::PathText(form.TDatei) +
                 vm::Cp437(" wurde entfernt.");
    } else {
      message += " " + s.message();
    }
  }
  PrintError(message);
}

}  // namespace

int UnattendedExitCode() { return g_exit_code; }

void OpenStatistics(const std::string& options_file) {
  if (!options_file.empty()) {
    g_exit_code = RunUnattended(options_file);
    return;
  }
  OpenVmstat();
}

int RunUnattended(const std::string& options_name) {
  // Nobody can answer a window here: every message goes to standard error.
  ScopedServiceHandlers quiet(ServiceHandlers{
      [](const std::string& key) { PrintError(key); }, [] { return SaveAnswer::kDiscard; },
      [](const std::string& notice) { PrintError(notice); }});
  const std::string vm_dir = App().VmDir;
  const std::string xp_dir = App().XpDir;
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
  if (!App().LanguageFile) {
    PrintError(LanguageFileProblem(vm_dir));
    return 1;
  }
  const std::int32_t today = TodayDayNumber();
  std::string board_message;
  StatsForm form = OpeningForm(vm_dir, xp_dir, today, &board_message);
  if (!board_message.empty()) {
    // Without the board list no board of the options file can be chosen.
    PrintError(board_message);
    return 1;
  }
  ApplyOptions(form, options);
  if (const auto failure = CheckForm(form, vm_dir)) {
    PrintError(MessageText(failure->key) + " (" + FieldName(failure->field) + ")");
    return 1;
  }
  if (std::string conflict = OutputInputConflict(form, vm_dir, xp_dir, {path}); !conflict.empty()) {
    PrintError(conflict);
    return 1;
  }
  const RunResult result = RunStatistics(form, vm_dir, xp_dir, today, RunHooks{});
  for (const std::string& message : result.messages) PrintError(message);
  if (!result.ok) return 1;
  if (!result.report_written) {
    NothingCounted(form);
    return kNothingCounted;
  }
  return 0;
}

}  // namespace vmconf::stats
