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

#include "common/status.h"
#include "common/zconnect.h"
#include "konvbuf/screen.h"

namespace konvbuf {

enum class Direction { kZerberusToZconnect, kZconnectToZerberus };

// Exit codes. The checks of the command line and a source that is no
// Zerberus buffer end with 0, as they always did; the failures that used to
// pass unnoticed have codes of their own.
enum ExitCode {
  kExitOk = 0,
  kExitNoTarget = 1,       // an option and only one file name
  kExitSourceMissing = 2,  // the source file does not exist
  kExitFileError = 3,      // a file could not be opened, read or written
  kExitDamaged = 4,        // the source holds a damaged or incomplete message
};

struct CommandLine {
  enum class Kind { kUsage, kNoTarget, kConvert };
  Kind kind = Kind::kUsage;
  Direction direction = Direction::kZconnectToZerberus;
  std::string source;
  std::string target;
};

// Splits the command line (already upper-cased, see Run): the option is the
// text up to the first blank and must begin with "-"; "-3Z..." selects the
// Zerberus direction, any other option the ZCONNECT direction; the source is
// the text between the first and the second blank, the target everything
// behind the second blank.
CommandLine ParseCommandLine(std::string_view line);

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

// The whole program: command_line is the program's arguments joined by
// blanks. Draws on screen and returns the exit code.
int Run(std::string_view command_line, Screen& screen);

}  // namespace konvbuf
