#include "vmconf/stats/stat_run.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <memory>

#include "common/cp437.h"
#include "common/files.h"
#include "common/signals.h"
#include "common/text.h"
#include "common/worker_pool.h"
#include "common/zconnect.h"
#include "vmconf/core/board_check.h"
#include "vmconf/core/run.h"
#include "vmconf/stats/day_number.h"
#include "vmconf/stats/scan.h"
#include "vmconf/xpbase/message_base.h"

namespace vmconf::stats {

using namespace vm::literals;

namespace {

constexpr std::string_view kWorkFileName = "STATS.TXT";
constexpr std::string_view kCrLf = "\r\n";

// A German text of the statistics for the user, in its message box.
Notice RunText(std::string text) { return Notice::Text(std::move(text), "Statistik"); }

// The board entry of `entries` that a BRETT= value chooses: the value as
// written (in capitals) followed by the TAB of the entry; an entry whose
// whole name is the value wins over one that only ends with it
// (BRETT=/Z-NETZ/TEST must not pick /ALT/Z-NETZ/TEST).
std::vector<std::string>::iterator FindOptionsBoard(std::vector<std::string>& entries,
                                                    const std::string& value) {
  auto chosen = std::find_if(entries.begin(), entries.end(), [&](const std::string& e) {
    return vm::UpperCp437(xp::BoardEntryDisplayName(e)) == value;
  });
  if (chosen != entries.end()) return chosen;
  return std::find_if(entries.begin(), entries.end(), [&](const std::string& e) {
    return vm::UpperCp437(e).find(value + "\t") != std::string::npos;
  });
}

int FieldNumber(const std::string& text) {
  const double value = vm::RoundHalfEven(vm::Val(text));
  return static_cast<int>(std::clamp(value, -2.0e9, 2.0e9));
}

bool Blank(const std::string& text) { return vm::Trim(text).empty(); }

// Two names of one file: the same text in capitals, or the same file on disk
// (a work file reached through another spelling must not be deleted as the
// work file after it was chosen as the result).
bool SameFile(const std::string& a, const std::string& b) {
  if (vm::UpperCp437(vm::ToHostPath(a)) == vm::UpperCp437(vm::ToHostPath(b))) return true;
  vm::FileId id_a;
  vm::FileId id_b;
  return vm::Files().Identity(a, &id_a).ok() && vm::Files().Identity(b, &id_b).ok() &&
         id_a == id_b;
}

// Date8 "YYYYMMDD" of a day number.
std::string Date8(std::int32_t day_number) {
  const std::string date = DayNumberToDate(day_number);
  return date.substr(6, 4) + date.substr(3, 2) + date.substr(0, 2);
}

// Writes head and report as the whole new content of path. The file is
// replaced at once (a failed write keeps what was there) but not flushed to
// the disk first: a report is made again from the unchanged message base,
// and the flush of several megabytes costs more than the whole run.
// With new_name, the name must still be free at the end: a file that
// another program created under it meanwhile is kept, and the result is a
// Conflict status.
vm::Status WriteReportFile(const std::string& path, std::string_view head,
                           const ReportPieces& report, bool new_name = false) {
  std::unique_ptr<vm::AtomicWriter> writer;
  if (vm::Status s = vm::Files().CreateAtomic(path, &writer); !s.ok()) return s;
  writer->set_sync(false);
  if (new_name) writer->set_expected(vm::FileStamp());
  vm::BufferedSink out(*writer);
  if (vm::Status s = out.Write(head); !s.ok()) return s;
  for (const std::string& piece : report.pieces) {
    if (vm::Status s = out.Write(piece); !s.ok()) return s;
  }
  if (vm::Status s = out.Flush(); !s.ok()) return s;
  return writer->Commit();
}

std::string AutoexecDir(const std::string& xp_dir) { return vm::JoinPath(xp_dir, "AUTOEXEC"); }

class HookObserver : public xp::ScanObserver {
 public:
  explicit HookObserver(const RunHooks& hooks) : hooks_(hooks) {}
  bool StopRequested() override { return hooks_.stop_requested && hooks_.stop_requested(); }
  void Progress(std::uint64_t records_read, std::uint64_t counted) override {
    if (hooks_.status) hooks_.status(xp::ScanStatusText(records_read, counted));
  }
  void PumpEvents() override {
    if (hooks_.pump_events) hooks_.pump_events();
  }

 private:
  const RunHooks& hooks_;
};

// A failed step: its German message, and the run is not ok.
void Fail(RunResult& result, std::string message) {
  result.messages.push_back(RunText(std::move(message)));
  result.ok = false;
}

// How the writing of one output ended: the name it is listed under, or the
// German message of its failure.
struct Written {
  std::string name;
  std::string failure;
};

// Writes head and report into the first free VSTATn<extension> of
// AUTOEXEC, where CrossPoint takes it. A free name is claimed at the
// rename; when another program took it in between, the next free one is
// tried.
Written PostInto(const std::string& xp_dir, std::string_view extension, const std::string& head,
                 const ReportPieces& report) {
  if (!vm::Files().IsDirectory(AutoexecDir(xp_dir))) {
    return {"", "Das Verzeichnis "_cp437 + AutoexecDir(xp_dir) +
                    " fehlt; die Statistik wurde nicht an CrossPoint übergeben."_cp437};
  }
  for (int n = 1;; ++n) {
    const std::string path = FirstFreeVstat(xp_dir, extension, &n);
    if (path.empty()) {
      return {"", "In AUTOEXEC gibt es schon VSTAT1"_cp437 + std::string(extension) +
                      " bis VSTAT999" + std::string(extension) +
                      "; diese Ausgabe wurde übersprungen."_cp437};
    }
    vm::Status s = WriteReportFile(path, head, report, true);
    if (s.conflict()) continue;
    if (!s.ok()) return {"", s.message()};
    return {"AUTOEXEC/" + vm::BaseName(path), ""};
  }
}

// Puts the report into the outputs that the form ticks. Each output is a
// file of its own of several megabytes: they are written side by side on
// the pool's workers (when there is a pool), and `meanwhile` runs beside
// them. Their messages and names are listed in the order of the outputs.
void Post(StatsForm& form, const ReportPieces& report, const std::string& work,
          const std::string& xp_dir, std::int32_t today, RunResult& result,
          vm::WorkerPool* pool, const std::function<void()>& meanwhile) {
  std::vector<std::function<Written()>> outputs;
  if (form.KDatei && !SameFile(form.TDatei, work)) {
    outputs.push_back([&form, &report] {
      vm::Status s = WriteReportFile(form.TDatei, "", report);
      return s.ok() ? Written{form.TDatei, ""} : Written{"", s.message()};
    });
  }
  // The fields' texts (typed, or from the options file) go into header
  // lines as single-line values: no CR, LF or NUL in them adds a line.
  if (form.KVersenden) {
    std::string head = "Empfänger: "_cp437 + vm::SingleLineValue(form.TEmp) + std::string(kCrLf);
    head += "Betreff: " + vm::SingleLineValue(form.TBetreff) + std::string(kCrLf);
    if (!form.TServer.empty()) head += "Server: " + vm::SingleLineValue(form.TServer) + std::string(kCrLf);
    head += kCrLf;
    outputs.push_back([&xp_dir, &report, head] { return PostInto(xp_dir, ".MSG", head, report); });
  }
  if (form.KBrett) {
    if (vm::StartsWith(form.TBrett, "/")) form.TBrett.erase(0, 1);
    const std::string node(kCreationPoint);
    std::string head;
    auto line = [&head](const std::string& text) { head += text + std::string(kCrLf); };
    line("EMP: /" + vm::SingleLineValue(form.TBrett));
    line("BET: " + vm::SingleLineValue(form.TBetreff));
    line("ABS: Velmoranthicus@" + node);
    line("EDA: " + Date8(today) + "120000W+1");
    line("MID: " + node + " " + NextMidNumber());
    line("ROT:");
    line("LEN:" + vm::SignedText(static_cast<long long>(report.size())));
    line("");
    outputs.push_back([&xp_dir, &report, head] { return PostInto(xp_dir, ".ZER", head, report); });
  }
  std::vector<Written> ended(outputs.size());
  std::vector<std::function<void()>> jobs;
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    jobs.push_back([&outputs, &ended, i] { ended[i] = outputs[i](); });
  }
  if (meanwhile) jobs.push_back(meanwhile);
  if (pool != nullptr) {
    // A signal waits until the outputs are written: the handler that
    // removes the temporaries then finds every one of them registered
    // (the workers, too, create and register theirs with the signals
    // blocked).
    vm::SignalBlock block;
    pool->RunEach(jobs);
  } else {
    for (const std::function<void()>& job : jobs) job();
  }
  for (Written& written : ended) {
    if (!written.failure.empty()) {
      Fail(result, std::move(written.failure));
    } else {
      result.written.push_back(std::move(written.name));
    }
  }
}

// What the scan of a checked form reads: mode, period and chosen boards.
ScanRequest RequestOf(const StatsForm& form) {
  ScanRequest request;
  request.mode = form.OUser ? StatMode::kUser : StatMode::kSubject;
  request.first_day = DateToDayNumber(form.TAnfangsDatum);
  request.last_day = DateToDayNumber(form.TEndDatum);
  for (const std::string& entry : form.LWahl) {
    std::string name;
    xp::BoardNumber number;
    if (xp::SplitBoardEntry(entry, name, number)) request.boards.insert(number.value);
  }
  return request;
}

// The German message of a scan that could not read the message base, or "".
std::string ScanFailure(const ScanResult& scan, const std::string& xp_dir) {
  if (scan.outcome == ScanOutcome::kMissing) {
    return vm::Cp437("Die Nachrichtendatei ") +
           vm::PathText(vm::JoinPath(xp_dir, xp::kMessageDbName)) +
           vm::Cp437(" von CrossPoint wurde nicht gefunden.");
  }
  if (scan.outcome == ScanOutcome::kDamaged) return scan.message;
  return {};
}

// The report of a scan that counted messages, built in memory from the
// scan's tally. A raised minimum goes back into the form.
ReportPieces MakeReport(StatsForm& form, const ScanRequest& request, const ScanResult& scan,
                        std::vector<xp::TallyRecord> records, const RunHooks& hooks) {
  ReportInput input;
  input.records = std::move(records);
  input.workers = scan.workers.get();
  input.mode = request.mode;
  input.counted = scan.counted;
  input.days = static_cast<std::int64_t>(request.last_day) - request.first_day + 1;
  input.weekdays = scan.weekdays;
  input.hours = scan.hours;
  for (const std::string& entry : form.LWahl) input.boards.push_back(xp::BoardEntryDisplayName(entry));
  input.first_date = form.TAnfangsDatum;
  input.last_date = form.TEndDatum;
  input.minimum = FieldNumber(form.TMinimum);
  input.from_top = FieldNumber(form.TVonOben);
  input.from_bottom = FieldNumber(form.TVonUnten);
  ReportHooks report_hooks;
  report_hooks.status = hooks.status;
  report_hooks.minimum_raised = [&](int minimum) {
    form.TMinimum = std::to_string(minimum);
    if (hooks.minimum_raised) hooks.minimum_raised(minimum);
  };
  BarPen fresh_pen;
  return BuildReportPieces(input, LoadReportTexts(), report_hooks,
                           hooks.pen ? *hooks.pen : fresh_pen);
}

// Writes the report into the outputs the form ticks. The work file is
// written only when it is the file the user chose, and otherwise removed
// as always. It is replaced as a whole: a failed write leaves no half
// report and keeps an older report of that name. False when the chosen
// file could not be written: the run ends there.
bool WriteOutputs(StatsForm& form, const ReportPieces& report, const std::string& vm_dir,
                  const std::string& xp_dir, std::int32_t today, RunResult& result,
                  vm::WorkerPool* pool, const std::function<void()>& meanwhile) {
  const std::string work = vm::JoinPath(vm_dir, kWorkFileName);
  const bool work_is_output = form.KDatei && SameFile(form.TDatei, work);
  if (work_is_output) {
    if (vm::Status s = WriteReportFile(work, "", report); !s.ok()) {
      Fail(result, s.message());
      return false;
    }
    result.written.push_back(form.TDatei);
  }
  result.report_written = true;
  Post(form, report, work, xp_dir, today, result, pool, meanwhile);
  if (!work_is_output && vm::Files().Exists(work)) (void)vm::Files().Remove(work);
  return true;
}

// The German notice of messages left out because their text cannot be
// read, or "" when there were none.
std::string SkipNotice(const xp::ScanSkips& skips) {
  const std::uint64_t total =
      skips.storage_out_of_range + skips.storage_missing + skips.position_outside;
  if (total == 0) return {};
  return vm::TrimLeft(vm::SignedText(static_cast<long long>(total))) +
         " Nachrichten wurden übergangen: ihr Text liegt nicht in einer "
         "lesbaren MPUFFER-Datei."_cp437;
}

}  // namespace

bool BoardEntryLess(const std::string& a, const std::string& b) {
  // The order of the window system's sorted lists: capitals and small
  // letters alike, ties in byte order.
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const std::uint8_t x = static_cast<std::uint8_t>(vm::UpperAsciiAndUmlauts(a[i]));
    const std::uint8_t y = static_cast<std::uint8_t>(vm::UpperAsciiAndUmlauts(b[i]));
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

std::int32_t TodayDayNumber() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::snprintf(text, sizeof text, "%02d.%02d.%04d", local.tm_mday % 100, (local.tm_mon + 1) % 100,
                (local.tm_year + 1900) % 10000);
  return DateToDayNumber(text);
}

StatsForm OpeningForm(const std::string& vm_dir, const std::string& xp_dir, std::int32_t today,
                      std::optional<Notice>* board_message) {
  StatsForm form;
  const xp::BoardList list = xp::LoadBoardList(xp_dir);
  if (board_message) {
    board_message->reset();
    if (list.outcome == xp::DbOutcome::kMissing) *board_message = Notice::Key("@NOBRETTERDB1");
    if (list.outcome == xp::DbOutcome::kDamaged) *board_message = RunText(list.message);
  }
  form.LBrett = xp::BoardListLines(list, true);
  std::stable_sort(form.LBrett.begin(), form.LBrett.end(), BoardEntryLess);
  form.TAnfangsDatum = DayNumberToDate(today - 6);
  form.TEndDatum = DayNumberToDate(today);
  form.TDatei = vm::JoinPath(vm_dir, kWorkFileName);
  form.TServer = xp::ReadDefaultBox(xp_dir);
  form.KDatei = false;
  form.KBrett = true;
  form.KVersenden = false;
  return form;
}

std::string OptionsFilePath(std::string_view name, const std::string& vm_dir) {
  std::string file(name.substr(0, name.find(' ')));
  file = vm::TrimRight(file);
  if (file.empty()) return file;
  return vm::ContainsPath(file) ? vm::ToHostPath(file) : vm::JoinPath(vm_dir, file);
}

std::vector<UnknownBoard> ApplyOptions(StatsForm& form, std::string_view options_text) {
  auto date_field = [](const std::string& value) {
    const std::int32_t day = DateToDayNumber(value);
    // A date that cannot be read stays as written, so the run refuses it
    // with its message and the user sees what was wrong.
    return day == 0 ? value : DayNumberToDate(day);
  };
  // An empty IN BRETT= or EMPFÄNGER= turns that output off for the whole
  // file: a key that names no board (no recipient) asks for no message.
  bool no_board_message = false, no_unsent_message = false;
  std::vector<UnknownBoard> unknown;
  for (std::string_view raw : vm::SplitLines(options_text, vm::LoneCr::kEndsLine)) {
    const std::string line = vm::TrimLeft(raw);
    if (line.empty() || line[0] == ';' || line[0] == '\'') continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = vm::UpperCp437(vm::TrimRight(line.substr(0, eq)));
    const std::string value = vm::TrimLeft(line.substr(eq + 1));
    if (key == "BRETT") {
      auto chosen = FindOptionsBoard(form.LBrett, value);
      if (chosen != form.LBrett.end()) {
        form.LWahl.push_back(*chosen);
        form.LBrett.erase(chosen);
      } else if (FindOptionsBoard(form.LWahl, value) == form.LWahl.end()) {
        // Written in small letters, the value may still name a board.
        std::string other_case;
        const std::string upper = vm::UpperCp437(value);
        for (std::vector<std::string>* list : {&form.LBrett, &form.LWahl}) {
          const auto other = FindOptionsBoard(*list, upper);
          if (upper != value && other != list->end() && other_case.empty()) {
            other_case = xp::BoardEntryDisplayName(*other);
          }
        }
        unknown.push_back({value, other_case});
      }
    } else if (key == "USERSTATISTIK") {
      if (vm::UpperCp437(value) == "JA") form.OUser = true;
    } else if (key == "BETREFFSTATISTIK") {
      if (vm::UpperCp437(value) == "JA") form.OUser = false;
    } else if (key == "ANFANG") {
      form.TAnfangsDatum = date_field(value);
    } else if (key == "ENDE") {
      form.TEndDatum = date_field(value);
    } else if (key == "VON OBEN") {
      form.TVonOben = value;
    } else if (key == "VON UNTEN") {
      form.TVonUnten = value;
    } else if (key == "DATEINAME") {
      form.TDatei = value;
      form.KDatei = true;
    } else if (key == "EMPFÄNGER"_cp437 || key == "EMPFAENGER") {
      if (vm::Trim(value).empty()) {
        no_unsent_message = true;
        continue;
      }
      form.TEmp = value;
      form.KVersenden = true;
    } else if (key == "BETREFF") {
      form.TBetreff = value;
      form.KVersenden = true;
    } else if (key == "SERVER") {
      form.TServer = value;
      form.KVersenden = true;
    } else if (key == "IN BRETT") {
      if (vm::Trim(value).empty()) {
        no_board_message = true;
        continue;
      }
      form.TBrett = value;
      form.KBrett = true;
    } else if (key == "KLEINSTER WERT") {
      form.TMinimum = value;
    }
  }
  if (no_board_message) form.KBrett = false;
  if (no_unsent_message) form.KVersenden = false;
  return unknown;
}

StatsForm FormToRun(StatsForm form, const std::string& vm_dir) {
  if (!form.KDatei && !form.KBrett && !form.KVersenden) form.TDatei = vm::JoinPath(vm_dir, kWorkFileName);
  return form;
}

std::optional<CheckFailure> CheckForm(const StatsForm& form) {
  // A field of blanks is as empty as an empty one (TEmp keeps a trailing
  // blank once it has had the focus).
  if (form.KDatei && Blank(form.TDatei)) return CheckFailure{"@STATANGABEFEHLT", FormField::kTDatei};
  if (form.KBrett && Blank(form.TBrett)) return CheckFailure{"@STATANGABEFEHLT", FormField::kTBrett};
  if (form.KVersenden && Blank(form.TEmp)) return CheckFailure{"@STATANGABEFEHLT", FormField::kTEmp};
  if (DateToDayNumber(form.TAnfangsDatum) == 0) {
    return CheckFailure{"@STATDATUMANGEBEN", FormField::kTAnfangsDatum};
  }
  if (DateToDayNumber(form.TEndDatum) == 0) {
    return CheckFailure{"@STATDATUMANGEBEN", FormField::kTEndDatum};
  }
  if (form.LWahl.empty()) return CheckFailure{"@STATANGABEFEHLT", FormField::kLBrett};
  return std::nullopt;
}

std::string OutputInputConflict(const StatsForm& form, const std::string& vm_dir,
                                const std::string& xp_dir, const std::vector<std::string>& more) {
  if (!form.KDatei || Blank(form.TDatei)) return {};
  std::vector<std::string> inputs = {
      vm::JoinPath(xp_dir, xp::kMessageDbName), vm::JoinPath(xp_dir, xp::kBoardDbName),
      vm::JoinPath(xp_dir, xp::kConfig2Name),   vm::JoinPath(vm_dir, xp::kTallyFileName),
      vm::JoinPath(vm_dir, "VMCONF.LNG")};
  // Also the installed language file, where the run took that one.
  if (!Settings().LanguagePath.empty()) inputs.push_back(Settings().LanguagePath);
  for (int nn = xp::kFirstStorage; nn <= xp::kLastStorage; ++nn) {
    inputs.push_back(vm::JoinPath(xp_dir, xp::StorageFileName(nn)));
  }
  inputs.insert(inputs.end(), more.begin(), more.end());
  const std::string output = vm::Files().Resolve(form.TDatei);
  vm::FileId output_id;
  const bool output_exists = vm::Files().Identity(form.TDatei, &output_id).ok();
  for (const std::string& input : inputs) {
    vm::FileId input_id;
    const bool same = vm::Files().Resolve(input) == output ||
                      (output_exists && vm::Files().Identity(input, &input_id).ok() &&
                       input_id == output_id);
    if (same) {
      return vm::Cp437("Die Ausgabedatei ") + vm::PathText(form.TDatei) +
             vm::Cp437(" ist zugleich ") + vm::PathText(input) +
             vm::Cp437(", die die Statistik liest; sie wird nicht überschrieben.");
    }
  }
  return {};
}

std::string FirstFreeVstat(const std::string& xp_dir, std::string_view extension, int* from) {
  int first = 1;
  int* n = from ? from : &first;
  for (; *n <= 999; ++*n) {
    const std::string path =
        vm::JoinPath(AutoexecDir(xp_dir), "VSTAT" + std::to_string(*n) + std::string(extension));
    if (!vm::Files().Exists(path)) return path;
  }
  return {};
}

RunResult RunStatistics(StatsForm& form, const std::string& vm_dir, const std::string& xp_dir,
                        std::int32_t today, const RunHooks& hooks) {
  RunResult result;
  // The report never replaces a file that the run reads (MSGS.DB1 named as
  // the output file would be lost).
  if (std::string conflict = OutputInputConflict(form, vm_dir, xp_dir, {}); !conflict.empty()) {
    Fail(result, std::move(conflict));
    return result;
  }
  ScanRequest request = RequestOf(form);
  request.threads = hooks.threads;
  HookObserver observer(hooks);
  ScanResult scan = ScanMessages(xp_dir, request, observer);
  if (std::string failed = ScanFailure(scan, xp_dir); !failed.empty()) {
    Fail(result, std::move(failed));
    return result;
  }
  if (!scan.message.empty()) result.messages.push_back(RunText(scan.message));
  result.counted = scan.counted;
  result.stopped = scan.stopped;
  if (scan.counted > 0) {
    if (hooks.before_report) hooks.before_report();
    // With the scan's workers still running, they gather the records and
    // build the report; the report orders the records itself.
    std::vector<xp::TallyRecord> records =
        scan.workers ? scan.tally.RecordsByShard(*scan.workers) : scan.tally.records();
    const ReportPieces report = MakeReport(form, request, scan, std::move(records), hooks);
    // Giving the memory of the tally back takes
    // milliseconds at a hundred thousand names: a worker does it while the
    // outputs are written.
    Tally spent = std::move(scan.tally);
    const bool written =
        WriteOutputs(form, report, vm_dir, xp_dir, today, result, scan.workers.get(), [&] {
          spent = Tally();
        });
    if (!written) return result;
  }
  if (std::string skipped = SkipNotice(scan.skips); !skipped.empty()) {
    result.messages.push_back(RunText(std::move(skipped)));
  }
  return result;
}

}  // namespace vmconf::stats
