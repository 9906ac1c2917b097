#pragma once
// The trace of every run: an entry in the log file KURBIX.LOG and in the
// status mail KRBXSTAT.MSG, which CrossPoint files to the local board
// "»Kurbix" and then removes.

#include <ctime>
#include <string>
#include <string_view>

namespace kurbix {

// The fields of the handled message, as far as they were read.
struct OriginalMessage {
  std::string recipient;  // last "EMP: " line
  std::string sender;     // last "ABS: " line
  std::string subject;    // last "BET: " line; "No Subject" when none or empty
  bool attach = false;    // X-XP-ATT: with "1" as its value's third character
};

enum class EntryKind { kStatusMail, kLog };

// One entry, CR LF line ends: "dd.mm.yy hh:mm:ss  " and the log text; when
// both the original recipient and sender are known, three indented lines
// with recipient, sender and subject.
std::string FormatEntry(const std::tm& now, std::string_view log_text,
                        const OriginalMessage& original);

// The five lines that begin a new status mail (an auto-send file for the
// local board "»Kurbix", whose name begins with the byte 0xAF).
std::string StatusMailHead();

// Appends an entry to path, creating the file when it does not exist; an
// empty status mail (kStatusMail) gets the head first. A file that cannot
// be opened, created or written costs only the entry: the run goes on.
// Returns whether the entry was written. A missing file is made whole in
// one step (head and entry in a hidden file that takes the name only while
// it is free; a run that made it meanwhile gets the entry appended). An
// entry for an existing file is written in one piece in append mode under
// a lock (parallel runs take turns), into the file that still has the name
// once the lock is held (CrossPoint may take the status mail away
// meanwhile), flushed to the disk; a failed write or
// a signal leaves the file as it was, and no file is ever removed (another
// run may have opened it). A link under the name is refused and its target
// left alone.
bool WriteEntry(std::string_view path, EntryKind kind, const std::tm& now,
                std::string_view log_text, const OriginalMessage& original);

}  // namespace kurbix
