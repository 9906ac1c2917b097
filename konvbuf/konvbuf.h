#pragma once
// The buffer converter: Zerberus 3.8 buffer <-> ZCONNECT buffer.
//
// A Zerberus 3.8 message is eight lines, each ended by CR LF, followed
// directly by the body (no empty line):
//   1 recipient   2 subject   3 sender   4 date (two-digit year first)
//   5 route       6 message id   7 "T" text / "B" binary   8 body length
// A ZCONNECT message is header lines, an empty line and LEN: bytes of body.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"
#include "common/zconnect.h"
#include "konvbuf/screen.h"

namespace konvbuf {

enum class Direction { kZerberusToZconnect, kZconnectToZerberus };

// Exit codes: 0 only when the whole source was converted; a script sees
// every refusal and failure.
enum ExitCode {
  kExitOk = 0,
  kExitUsage = 1,          // the usage text: no option, a missing target, surplus
                           // arguments; also source and target the same file
  kExitSourceMissing = 2,  // the source file does not exist
  kExitFileError = 3,      // a file could not be opened, read or written
  kExitDamaged = 4,        // the source holds a damaged or incomplete message
  kExitNotZerberus = 5,    // "-3z" on a source that is no Zerberus 3.8 buffer
};

struct CommandLine {
  enum class Kind { kUsage, kNoTarget, kTooMany, kConvert };
  Kind kind = Kind::kUsage;
  Direction direction = Direction::kZconnectToZerberus;
  std::string source;  // as typed; "-" is standard input
  std::string target;  // as typed
};

// Reads the program's arguments (without its name); each argument is one
// name, blanks included. The option comes first and must begin with "-";
// "-3z..." (any case) selects the Zerberus direction, any other option the
// ZCONNECT direction; then the source and the target.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The name a target is written under: an existing file (found in any letter
// case) keeps its own; a new one gets its last component in capitals, the
// directories above it as typed.
std::string TargetName(vm::FileSystem& fs, std::string_view typed);

// Called before each source message with the number of the next message to
// be written.
class Progress {
 public:
  virtual ~Progress() = default;
  virtual void Counter(std::uint64_t next_message) = 0;
};

// The outcome of a conversion. Messages written before a failure are in the
// sink; whether they are kept is the caller's choice.
struct Outcome {
  enum class Kind { kDone, kNotZerberus, kDamaged, kFileError };
  Kind kind = Kind::kDone;
  std::string message;            // German, code page 437; empty when done
  std::uint64_t written = 0;      // messages written to the target
  std::uint64_t skipped = 0;      // ZCONNECT messages without recipient, left out
  std::string warnings;           // one line (with "\n") per skipped message
};

// Converts from the reader's position to its end. The reader must keep its
// line ends (variant (a)).
Outcome ZerberusToZconnect(vm::HeaderLineReader& in, vm::Sink& out, Progress& progress);
Outcome ZconnectToZerberus(vm::HeaderLineReader& in, vm::Sink& out, Progress& progress);

// What "-h" and "--help" print (code page 437, "\n" line ends): the title,
// the usage and the exit codes.
std::string HelpText();

// The whole program: args are its arguments (without its name). Draws on
// screen and returns the exit code. A source that is no regular file (a
// pipe, a FIFO, a terminal, "-" for standard input) is first read to its
// end into a file without a name in spool_dir, then converted from there.
int Run(const std::vector<std::string>& args, Screen& screen, std::string_view spool_dir = "/tmp");

}  // namespace konvbuf
