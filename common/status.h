#pragma once
// Outcome of an operation that can fail: ok, or a German message (code page
// 437 bytes) that names the file concerned, together with the reason as a
// code, so that a caller that words its own message (kurbix) reads the
// reason, never the text. No exceptions cross our interfaces; every caller
// checks the status it gets.

#include <string>
#include <utility>

namespace vm {

// Why an operation failed.
enum class Reason {
  kNone,       // ok
  kSystem,     // a system error: error_number() tells which (ENOENT, ENOSPC, EACCES ...)
  kLocked,     // another program of the suite holds the file's lock
  kChanged,    // the file changed since it was read
  kFifo,       // a pipe (FIFO) where a regular file is needed
  kSocket,     // a socket where a regular file is needed
  kDevice,     // a device where a regular file is needed
  kLink,       // a symbolic link under the name, refused
  kHardLinks,  // a file with several hard links, not replaced
  kOther,      // the message says it all (damaged data, a cut-off file ...)
};

class [[nodiscard]] Status {
 public:
  // An ok status.
  Status() = default;

  // A failure with its message; error_number is the errno value behind it
  // (0 when the failure is not a system error, e.g. damaged data). The
  // reason is kSystem with an error number, else kOther, unless given.
  static Status Error(std::string message, int error_number = 0) {
    return Error(std::move(message), error_number, error_number != 0 ? Reason::kSystem : Reason::kOther);
  }
  static Status Error(std::string message, int error_number, Reason reason) {
    Status s;
    s.failed_ = true;
    s.message_ = std::move(message);
    s.error_number_ = error_number;
    s.reason_ = reason;
    return s;
  }

  // A failure because another program got in the way: the file changed
  // since it was read (reason kChanged). Nothing was written; a window
  // shows the message and keeps the user's edits open (the user can reload
  // or save again), an unattended run ends with a non-zero status.
  static Status Conflict(std::string message, int error_number = 0) {
    Status s = Error(std::move(message), error_number, Reason::kChanged);
    s.conflict_ = true;
    return s;
  }
  // The same because another program of the suite holds the file's lock
  // (reason kLocked).
  static Status Locked(std::string message, int error_number = 0) {
    Status s = Error(std::move(message), error_number, Reason::kLocked);
    s.conflict_ = true;
    return s;
  }

  bool ok() const { return !failed_; }
  bool conflict() const { return conflict_; }
  const std::string& message() const { return message_; }
  int error_number() const { return error_number_; }
  Reason reason() const { return reason_; }

 private:
  bool failed_ = false;
  bool conflict_ = false;
  std::string message_;
  int error_number_ = 0;
  Reason reason_ = Reason::kNone;
};

}  // namespace vm
