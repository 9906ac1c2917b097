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
      [](const std::string& key) { PrintError(key); }, [] { return 2; },
      [](const std::string& notice) { PrintError(notice); }});
  const std::string vm_dir = App().VmDir;
  const std::string xp_dir = App().XpDir;
  const std::string path = OptionsFilePath(options_name, vm_dir);
  std::string options;
  if (path.empty() || !vm::Files().Exists(path)) {
    PrintError((path.empty() ? options_name : path) + " nicht gefunden.");
    return 1;
  }
  if (vm::Status s = vm::Files().ReadAll(path, &options, kOptionsFileLimit); !s.ok()) {
    PrintError(s.message());
    return 1;
  }
  const std::int32_t today = TodayDayNumber();
  std::string board_message;
  StatsForm form = OpeningForm(vm_dir, xp_dir, today, &board_message);
  if (!board_message.empty()) PrintError(board_message);
  ApplyOptions(form, options);
  if (const auto failure = CheckForm(form, vm_dir)) {
    PrintError(MessageText(failure->key) + " (" + FieldName(failure->field) + ")");
    return 1;
  }
  const RunResult result = RunStatistics(form, vm_dir, xp_dir, today, RunHooks{});
  for (const std::string& message : result.messages) PrintError(message);
  return result.ok ? 0 : 1;
}

}  // namespace vmconf::stats
