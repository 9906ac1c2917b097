#pragma once
// The real surroundings of a kurbix run: the process environment, the
// local clock, standard output and the keyboard.

#include "kurbix/run.h"

namespace kurbix {

class RealHost : public Host {
 public:
  std::string Environment(const char* name) override;
  std::tm Now() override;
  void PrintLine(std::string_view cp437, bool bell) override;
  void PrintError(std::string_view cp437, bool bell) override;
  void Flush() override;
  // On a Linux console the Scroll Lock flag of the keyboard; elsewhere the
  // environment variable KURBIX_DIAG set to a non-empty value.
  bool ScrollLock() override;
  // Polls standard input when it is a terminal, for at most `seconds` on a
  // monotonic clock (midnight does not matter); returns at once otherwise,
  // since no key can come.
  void WaitForKey(int seconds) override;
};

}  // namespace kurbix
