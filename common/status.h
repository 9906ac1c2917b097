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

  bool ok() const { return !failed_; }
  const std::string& message() const { return message_; }
  int error_number() const { return error_number_; }

 private:
  bool failed_ = false;
  std::string message_;
  int error_number_ = 0;
};

}  // namespace vm
