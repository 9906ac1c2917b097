#pragma once
// Outcome of an operation that can fail: ok, or a German message (code page
// 437 bytes) that names the file concerned. No exceptions cross our
// interfaces; every caller checks the status it gets.

#include <string>
#include <utility>

namespace vm {

class [[nodiscard]] Status {
 public:
  // An ok status.
  Status() = default;

  // A failure with its message; error_number is the errno value behind it
  // (0 when the failure is not a system error, e.g. damaged data).
  static Status Error(std::string message, int error_number = 0) {
    Status s;
    s.failed_ = true;
    s.message_ = std::move(message);
    s.error_number_ = error_number;
    return s;
  }

  // A failure because another program got in the way: the file changed
  // since it was read, or another program of the suite holds its lock.
  // Nothing was written; a window shows the message and keeps the user's
  // edits open (the user can reload or save again), an unattended run ends
  // with a non-zero status.
  static Status Conflict(std::string message, int error_number = 0) {
    Status s = Error(std::move(message), error_number);
    s.conflict_ = true;
    return s;
  }

  bool ok() const { return !failed_; }
  bool conflict() const { return conflict_; }
  const std::string& message() const { return message_; }
  int error_number() const { return error_number_; }

 private:
  bool failed_ = false;
  bool conflict_ = false;
  std::string message_;
  int error_number_ = 0;
};

}  // namespace vm
