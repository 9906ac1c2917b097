#pragma once
// The pieces of one kurbix output: the original message's fields, the
// output name, the run summary and the three output kinds.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/files.h"
#include "common/status.h"
#include "kurbix/command_line.h"
#include "kurbix/status_log.h"

namespace kurbix {

// Reads the original message's fields from the filter's header file (all
// lines, the last of each kind counts): EMP:, ABS:, BET: and X-XP-ATT: in
// any letter case; behind the colon one blank separates the value, whose own
// leading blanks stay, or else blanks and TABs are skipped (values are not
// trimmed otherwise). The attach flag is only set when
// file_attach is on. CR, LF and NUL in a value become blanks: the values go
// into header lines, which they must neither end nor add to. An unreadable
// file leaves the fields empty (those read before a read error stay), and
// *status, where given, tells why.
OriginalMessage ReadOriginalMessage(std::string_view path, bool file_attach,
                                    vm::Status* status = nullptr);

// The first free name KRBX0000, KRBX0001 ... with extension in dir; in
// append mode always KRBX0000. False when KRBX0000 to KRBX9999 all exist.
bool ChooseOutputName(std::string_view dir, std::string_view extension, bool append,
                      std::string* name);

// The device an output directory stands for ("LPT1/" -> "LPT1"), or "".
std::string DeviceOfDirectory(std::string_view output_dir);

// What the run summary and the output need to know (texts in code page 437).
struct OutputPlan {
  Settings settings;         // subject and recipient resolved, texts in cp437
  std::string filter_name;   // "Velmoranthicus" or "Sievlet"
  std::string output_dir;    // "" for a device
  std::string output_name;   // "KRBX0003.MSG" or the device name
  std::string inbound_dir;
  std::string input_display; // the -i name as the screen shows it
};

// The run summary, line by line.
std::vector<std::string> SummaryLines(const OutputPlan& plan);

// The attached file's name for the "Datei: " line: the subject behind its
// last "/", "\" or ":", so that a subject from outside cannot point the
// attach anywhere but into the inbound directory. "" when nothing is left.
std::string AttachedFileName(std::string_view subject);

// The lines of a .MSG output in front of the text.
std::string MsgHead(const OutputPlan& plan, const OriginalMessage& original);

// The log text of the run.
std::string LogText(const OutputPlan& plan, const OriginalMessage& original);

// Where the input's text begins: with skip_header, behind the first empty
// line (the whole file when there is none); otherwise 0. Reads from the
// file's current position, which must be its start; the position
// afterwards is undefined.
vm::Status FindTextStart(vm::File& file, bool skip_header, std::uint64_t* start);

// Copies the filter's header file to out for a ZCONNECT output: unchanged
// but for the "LEN:" line, which gets body_length (added when missing), and
// the line ends at its very end, which are replaced by CR LF CR LF (end of
// the last line and the empty line that ends the header).
vm::Status CopyZconnectHeader(vm::File& header, vm::Sink& out, std::uint64_t body_length);

// Copies from file's current position to its end. out_offset is where the
// output stands: every piece read ends on a 64 KB boundary of the output, so
// that a buffered sink passes it on whole without copying it first.
vm::Status CopyRest(vm::File& file, vm::Sink& out, std::uint64_t out_offset = 0);

}  // namespace kurbix
