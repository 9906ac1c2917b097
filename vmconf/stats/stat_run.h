#pragma once
// A statistics run as the dialog Vmstat starts it, without the window: the
// fields of the dialog (StatsForm), the options file of the unattended
// "/STATS:" run, the checks before a run, the run itself (scan, tally,
// report, outputs) and the outputs into CrossPoint's AUTOEXEC directory.
//
// The dialog copies its controls into a StatsForm, takes it as FormToRun
// gives it, calls CheckForm and RunStatistics, and copies back what it must
// show (TDatei when nothing was ticked, the raised minimum). The
// unattended run without a terminal does the same with no window at all.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vmconf/core/services.h"
#include "vmconf/stats/report.h"
#include "vmconf/stats/stat_text.h"

namespace vmconf::stats {

// The dialog's fields, named after its controls.
struct StatsForm {
  std::vector<std::string> LBrett;  // board entries not chosen, sorted
  std::vector<std::string> LWahl;   // chosen board entries, in the order chosen
  bool OUser = false;               // else OBetreff
  std::string TAnfangsDatum;
  std::string TEndDatum;
  std::string TMinimum = "1";
  std::string TVonOben = "9999";
  std::string TVonUnten = "9999";
  bool KDatei = false;
  std::string TDatei;
  bool KBrett = true;
  std::string TBrett = "/\xAFVelmoranthicus";  // "/»Velmoranthicus"
  bool KVersenden = false;
  std::string TEmp;
  std::string TServer;
  std::string TBetreff = "Velmoranthicus Statistik";
};

// The sort order of the board list LBrett (the window system's sorted list).
bool BoardEntryLess(const std::string& a, const std::string& b);

// The fields as the dialog opens: boards from BRETTER.DB1 (sorted), the
// period of the last seven days up to `today` (a day number), the work file
// VmDir + "STATS.TXT", the default box of XPOINT2.CFG as server.
// *board_message (when given) receives what to tell the user when the
// board list could not be read: the key "@NOBRETTERDB1" for a missing
// BRETTER.DB1, the German text for a damaged one; nothing otherwise.
StatsForm OpeningForm(const std::string& vm_dir, const std::string& xp_dir, std::int32_t today,
                      std::optional<Notice>* board_message);

// A BRETT= value of the options file that chose no board of LBrett: the
// value as written, and the display name of the board it names when letter
// case is ignored ("" when there is none; the value must be written in
// capitals to match).
struct UnknownBoard {
  std::string value;
  std::string other_case;
  bool operator==(const UnknownBoard&) const = default;
};

// Reads the options file of "/STATS:" into the form (keys BRETT, ANFANG,
// ENDE, DATEINAME, ...; see the user's manual). Fields the file does not
// name keep their values: the board message of the opening form stays
// ticked unless the file says otherwise. "IN BRETT=" with no value means no
// board message, "EMPFÄNGER=" with no value no unsent message, whatever
// other keys of the file say. Answers the BRETT= values that matched no
// board, in file order (a board named twice is chosen once and is no
// unknown one).
std::vector<UnknownBoard> ApplyOptions(StatsForm& form, std::string_view options_text);

// The options file named behind "/STATS:" on the command line: the text up
// to the first blank; a name without a directory lies in VmDir.
std::string OptionsFilePath(std::string_view name, const std::string& vm_dir);

// Which field a failed check puts the focus on.
enum class FormField { kTDatei, kTBrett, kTEmp, kTAnfangsDatum, kTEndDatum, kLBrett };

struct CheckFailure {
  std::string key;  // language key of the message
  FormField field;
};

// The form as a run takes it: with no output ticked, TDatei is the work
// file (the report is then written and removed again).
StatsForm FormToRun(StatsForm form, const std::string& vm_dir);

// The checks before a run, in their order.
std::optional<CheckFailure> CheckForm(const StatsForm& form);

// What the dialog does while a run goes on.
struct RunHooks {
  std::function<void(const std::string&)> status;  // status line BStatus
  std::function<void()> pump_events;               // once per message record of the boards
  std::function<bool()> stop_requested;            // BStatAbbruch pressed
  std::function<void()> before_report;             // hide the stop button
  std::function<void(int)> minimum_raised;         // new TMinimum
  BarPen* pen = nullptr;                           // a fresh pen (dark first) when null
  // Worker threads of the scan, the report and the outputs: -1 chooses by
  // machine and base size, 0 does everything on the calling thread.
  int threads = -1;
};

struct RunResult {
  bool report_written = false;
  std::uint64_t counted = 0;
  bool stopped = false;
  // Messages for the user, in order (German texts titled "Statistik").
  std::vector<Notice> messages;
  // What the run wrote, in order: the chosen report file (its path as the
  // form names it) and the AUTOEXEC files ("AUTOEXEC/VSTAT1.ZER").
  std::vector<std::string> written;
  // False when the run failed (no message base, a write failed ...).
  bool ok = true;
};

// The run of a checked form, in its steps: the scan, which counts into a
// tally in memory, the report made in memory from that tally and written
// into the ticked outputs; the work file is removed afterwards unless it is
// the chosen output file. No tally file is written: runs on one VmDir
// (cron beside an interactive run) share nothing, and an old USRMAIL.QVZ
// of an earlier version is left as it is.
// `today` is the day number of the posted board message's date.
RunResult RunStatistics(StatsForm& form, const std::string& vm_dir, const std::string& xp_dir,
                        std::int32_t today, const RunHooks& hooks);

// The German message when the chosen output file (KDatei ticked) is a file
// that the run reads (MSGS.DB1, BRETTER.DB1, a storage file, XPOINT2.CFG,
// the language file, or one of `more`) or the tally file USRMAIL.QVZ of an
// earlier version, which is never touched; compared by name and as files
// (links and case variants included); "" when it is none of them.
std::string OutputInputConflict(const StatsForm& form, const std::string& vm_dir,
                                const std::string& xp_dir, const std::vector<std::string>& more);

// The first name XpDir + "AUTOEXEC/VSTAT" + n + extension (n = 1 ... 999)
// that does not exist, or "" when all 999 exist. With from, the search
// starts at *from and leaves *from on the number found.
std::string FirstFreeVstat(const std::string& xp_dir, std::string_view extension, int* from = nullptr);

// Today's day number by the system clock (local time).
std::int32_t TodayDayNumber();

}  // namespace vmconf::stats
