#pragma once
// The filter file as the filter-file editor holds it: the header, comment and
// rule lines in file order, and the standard values (target, date, option
// sets 0-9) taken out of wherever they stood. Reading and writing, the
// thread-rule insertion, the search and the board creation run over this
// model without a window.
//
// File layout (code page 437, CR LF, at most kMaxFilterFileBytes bytes):
//   "+++" target        standard target        written first
//   "ΩΩΩ" set 0         standard options        then set 0
//   "ΩΩΩ" n set n       option set n, n = 1-9   then sets 1-9
//   "■■■" days          standard date           then the date
//   every other non-empty line in list order: "---" headers, "'" comments,
//   rules. Empty lines are dropped when reading and never written.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vmconf::rules {

// The editor refuses a longer file.
inline constexpr size_t kMaxFilterFileBytes = 32000;

struct FilterFile {
  std::vector<std::string> lines;
  std::string standard_target;  // TStBrett
  std::string standard_date;    // TStDatum
  std::array<std::string, 10> option_sets;
  bool operator==(const FilterFile&) const = default;
};

// Splits the file into lines (CR LF; a lone LF is taken as a line end too)
// and sorts them by kind. A later standard line of one kind wins.
FilterFile ParseFilterFile(std::string_view bytes);

// A header line ("---") is cut before its first "Ω": a written header never
// carries an option word. Other lines come back unchanged.
std::string CutHeaderOptions(std::string_view line);

// The bytes the editor writes: the standard lines in their fixed order, then
// the non-empty lines, headers cut by CutHeaderOptions, each with CR LF.
std::string SerializeFilterFile(const FilterFile& file);

// Thread-rule insertion: the new rule goes directly behind the first header
// (other than "---ALLE") whose pattern matches board; without one, "---" +
// board and the rule are appended. Returns the index of the new rule line.
// Once a header has been compared the board name is in capitals, so an
// appended header then carries it so.
size_t InsertThreadRule(std::vector<std::string>& lines, std::string_view board,
                        std::string_view rule);

// Search as the editor's "Suchen" does it: compared in capitals (umlauts
// included), starting behind selected, wrapping around to the top and ending
// at selected itself. nullopt when no line contains text.
std::optional<size_t> SearchLines(const std::vector<std::string>& lines, size_t selected,
                                  std::string_view text);

// What board creation needs from the rest of the program.
struct BoardServices {
  // "/" + name -> 1 found, 0 not found, -1 no BRETTER.DB1 (the service has
  // then shown its message itself).
  std::function<int(const std::string& name)> find_board;
  // Name without its leading "/": queues the message that creates the board.
  std::function<void(const std::string& name)> queue_creation;
  // ShowText of a language key.
  std::function<void(const std::string& key)> show_text;
};

// Board creation over the lines and then the standard target: every target
// that names a plain board (not GELESEN, NONE, no "$B"/"$E", no option letter
// e, r, "+" or "-") and that CrossPoint does not know is queued for creation.
// Shows "@KEINE$ANLEGEN" once for the first placeholder target and
// "@BRETTERANGELEGT" at the end. Returns false when the run stopped because
// BRETTER.DB1 is missing (then without the final message).
bool CreateBoards(const std::vector<std::string>& lines, std::string_view standard_target,
                  const BoardServices& services);

}  // namespace vmconf::rules
