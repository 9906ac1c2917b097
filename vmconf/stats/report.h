#pragma once
// The statistics report: a code page 437 text with box-drawn tables that rank
// the senders or subjects of a run and show how the messages fall on the
// weekdays and hours. Every line ends in CR LF.
//
// The report is built from the tally records and counters of a run; the
// language texts come in as ReportTexts so that the layout can be checked
// without a language file.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/worker_pool.h"
#include "vmconf/core/language.h"
#include "vmconf/stats/stat_text.h"
#include "vmconf/xpbase/layout.h"

namespace vmconf::stats {

// The fill character of the bars alternates between 178 and 177 with every
// bar drawn, across all reports of one program run; the first bar uses 178.
class BarPen {
 public:
  BarPen() = default;
  // A pen whose next bar is dark (178) or light (177).
  explicit BarPen(bool dark_next) : dark_next_(dark_next) {}
  char Next();
  bool dark_next() const { return dark_next_; }
  // As after `bars` more bars.
  void Skip(std::uint64_t bars) { dark_next_ = dark_next_ != (bars % 2 == 1); }

 private:
  bool dark_next_ = true;
};

// A bar of exactly `width` characters: width * share / reference filled
// (a half to the even neighbour), blanks behind, the share with "%" at its
// end. The share is limited to 0-100.
std::string Bar(BarPen& pen, int width, int share, int reference);
// The same bar, appended to `out`.
void AppendBar(std::string& out, BarPen& pen, int width, int share, int reference);

// A non-negative number with one or two decimals, right-aligned in 8, as
// the report's cells show it: vm::FormatNumber's "#...#0.0" / "#...#0.00"
// (a half away from zero), written without its cost.
std::string FormatCell(double value, int decimals);

// The language texts of the report.
struct ReportTexts {
  // From the caption pass at the start of the report.
  std::string erst;         // @STATERST, status line
  std::string user;         // @STATUSER, name column in user mode
  std::string bet;          // @STATBET, name column in subject mode
  std::string fuer_brett;   // @FÜRBRETT
  std::string zeitraum;     // @ZEITRAUM
  std::string msgs_im_brett;  // @MSGSIMBRETT
  std::string user_im_brett;  // @USERIMBRETT
  std::string bet_im_brett;   // @BETIMBRETT
  // Weekday names, 1 = Sunday ... 7 = Saturday, each padded to 13 plus a blank.
  std::array<std::string, 8> weekdays;
  // Looked up where they are used.
  std::string geschrieben;  // @STATGESCHRIEBEN
  std::string geschr_bet;   // @STATGESCHRBET
  std::string anzahl;       // @STATANZAHL
  std::string erhalten;     // @STATERHALTEN
  std::string quote;        // @STATQUOTE
  std::string proz;         // @STATPROZ
  std::string max_quote;    // @STATMAXQUOTE
  std::string rep_pro_msg;  // @REPPROMSG
  std::string msg_pro_tag;  // @MSGPROTAG
  std::string msg_pro_wotag;  // @MSGPROWOTAG
  std::string msg_pro_std;  // @MSGPROSTD
};

// The texts from the program's language file: the caption pass (15 keys at
// most, empty texts without a language file) and LookupText for the rest.
ReportTexts LoadReportTexts();

// The first key that a report of `mode` takes from `language` and does not
// find there, or "" when the file has them all: a key of the caption pass
// at the start of the report that the pass does not reach (missing, the
// file's last line, behind the pass's 15 entries, or followed by a key line
// instead of its text), or a looked-up key that answers "Helpfile corrupt".
// Keys in the order of the shipped language file; the status line's
// "@STATERST" is no part of the report and not asked for.
std::string FirstMissingReportKey(const Language& language, StatMode mode);

// Keys the ranking list holds at most; when a section has more names at or
// above the minimum, the minimum is raised by one and the section starts
// again.
inline constexpr std::size_t kRankingCapacity = 100000;

struct ReportInput {
  StatMode mode = StatMode::kSubject;
  std::uint64_t counted = 0;    // messages counted
  std::int64_t days = 1;        // days of the period
  std::array<std::uint32_t, 8> weekdays{};
  std::array<std::uint32_t, 24> hours{};
  // The tally's records in any order: the report orders them by their
  // names, and a tally has no two of the same name.
  std::vector<xp::TallyRecord> records;
  std::vector<std::string> boards;       // display names of the chosen boards
  std::string first_date;                // the period as entered
  std::string last_date;
  int minimum = 1;
  int from_top = 9999;
  int from_bottom = 9999;
  std::size_t capacity = kRankingCapacity;
  // Worker threads writing the ranking sections side by side: -1 chooses by
  // the number of names, 0 writes them on the calling thread.
  int threads = -1;
  // Worker threads already running (the scan's), used instead of starting
  // a pool of the report's own where threads is -1 and the sections are
  // written side by side; null: none.
  vm::WorkerPool* workers = nullptr;
};

struct ReportHooks {
  // The status line of the dialog.
  std::function<void(const std::string&)> status;
  // The raised minimum, for TMinimum.
  std::function<void(int)> minimum_raised;
};

// A report in pieces that follow each other, so that a large report is
// written out without being copied into one text first.
struct ReportPieces {
  std::vector<std::string> pieces;
  std::size_t size() const;
  std::string Joined() const;
};

ReportPieces BuildReportPieces(const ReportInput& input, const ReportTexts& texts,
                               const ReportHooks& hooks, BarPen& pen);

// The whole report.
std::string BuildReport(const ReportInput& input, const ReportTexts& texts,
                        const ReportHooks& hooks, BarPen& pen);

}  // namespace vmconf::stats
