#pragma once
// The filter's option file *.VMC: one line of switches in the style of a DOS
// command line, e.g.
//   /U:Hans Muster /I:FREUNDE.TXT /B:FILTER.TXT /MMZeZivi /RE /P:7500 /CB\STAT\VM
// The values live in the main window's controls; OptionValues holds the same
// values under the controls' names, so that reading and writing are plain
// functions that the window and the tests share.

#include <string>
#include <string_view>

namespace vmconf {

// "/»Velmoranthicus" in code page 437: the statistics board the filter uses
// when none is given; the writer leaves it out.
inline constexpr std::string_view kDefaultVmBrett = "/\xAFVelmoranthicus";
inline constexpr std::string_view kDefaultTop5 = "* Top 5 Maske *";
inline constexpr std::string_view kDefaultZeZivi = "ZeZivi";

struct OptionValues {
  std::string TName;
  std::string TBoxname;
  std::string TFilterDatei;
  bool KREsEntfernen = false;
  bool KInfoZeile = false;
  bool KDebug = false;
  bool KTerminkalender = false;
  std::string TAdresse;
  bool KReplyLog = false;
  std::string TAlsPuffer;
  bool KEchoMail = false;
  bool KZeZivi = false;
  std::string TZeZivi;
  std::string TInclude;
  std::string TExclude;
  bool KBrettStatistik = false;
  bool KKleineStatistik = false;
  std::string TVMBrett;
  bool KandereNetze = false;
  bool KXPost = false;
  bool KTop5 = false;
  std::string TTop5 = std::string(kDefaultTop5);
  std::string TPuffer;
  std::string TMinAnzMSGs;
  bool operator==(const OptionValues&) const = default;
};

// Applies an option string to `values` (which start as the window's current
// values): switches in any order, a later one wins, unknown ones are
// ignored; then an empty TZeZivi becomes "ZeZivi", an empty TVMBrett
// "/»Velmoranthicus", and the ".TXT" behind the filter file is removed.
void ApplyOptionString(std::string_view option_string, OptionValues& values);

// Builds the option string in the writer's fixed order; TAdresse goes in as
// AddressAsWritten gives it.
std::string BuildOptionString(const OptionValues& values);

// The reply address as the option string holds it: "*" for every "/", since
// a value cannot hold "/". The window's field shows it so once saved.
std::string AddressAsWritten(std::string_view address);

// The option string of a file's contents: its last line (lines end at CR LF,
// LF or a lone CR); an empty file gives an empty string.
std::string LastLine(std::string_view contents);

}  // namespace vmconf
