#pragma once
// The command line of kurbix: the joined command text, the switch lookup and
// the settings derived from it. Pure functions over strings; no file access.

#include <string>
#include <vector>

namespace kurbix {

enum class OutputKind { kMsg, kText, kZconnect };
enum class Filter { kVelmoranthicus, kSievlet };

// Everything the switches decide. Texts (subject, recipient, server) are as
// typed; the caller turns them into code page 437. Paths stay host bytes.
struct Settings {
  std::string subject = "@BET";    // "@BET": the original subject
  std::string recipient = "@EMP";  // "@EMP": the original recipient
  std::string server;              // empty: no server line
  std::string input_file;          // -i; empty: the filter's mail file
  std::string output_dir;          // empty, or ends with "/"
  OutputKind kind = OutputKind::kMsg;
  bool append = false;  // only set together with -txt or -zer
  bool skip_usenet_header = false;
  bool forward_text = true;
  bool file_attach = true;
  bool log_entry = true;
  bool status_mail = true;
  Filter filter = Filter::kVelmoranthicus;
  // Set when -b or -e gave something other than the placeholders.
  bool override_header = false;
};

struct CommandLine {
  bool show_usage = false;    // no arguments or a help switch: exit code 1
  std::string command_text;   // the joined arguments, as the diagnostics show
  // The switch (as typed, "-b") whose value opens a quote that is never
  // closed; "" when every quote is closed. Such a value ends at the next
  // blank, so that the switches behind it are still read.
  std::string unclosed_quote;
  // The words that begin with "-" but are none of the switches ("-x",
  // "-txtx", "-nwz"), as typed, in the order of the command line; a word
  // inside a quoted value is no switch.
  std::vector<std::string> unknown_switches;
  Settings settings;
};

// The command text as a DOS command line would hold it: one blank in front,
// every argument followed by one blank. The shell has already taken the
// quotes away, so an argument holding a blank gets them back: behind the
// letters of a value switch (-b, -e, -s, -i, -o) or around the whole
// argument. An argument that still holds a quote character is left as typed.
std::string JoinArguments(const std::vector<std::string>& args);

// Reads the switches from the program's arguments (without the program
// name). No arguments, "-?", "/?" or "/HELP" (any case) give show_usage.
// The output directory keeps the spelling it was typed in (a directory is
// looked for as typed first); only a device name without a separator is
// taken in capitals ("-olpt1" is LPT1).
CommandLine ReadCommandLine(const std::vector<std::string>& args);

// The extension of the output: ".MSG", ".TXT" or ".ZER".
std::string OutputExtension(OutputKind kind);

// The usage text, line by line (code page 437; plain ASCII in fact).
std::vector<std::string> UsageLines();

// What "-h" and "--help" print: the usage text and the program's own
// switches of the host.
std::vector<std::string> HelpLines();

// The banner shown at start, line by line.
std::vector<std::string> BannerLines();

inline constexpr const char* kVersion = "v0.92Beta";

}  // namespace kurbix
