/*
 * Reads the monotonic steady clock, cut to whole milliseconds since its epoch.
 */
#include "vmconf/ui/terminal.h"

namespace vmconf::ui {

std::chrono::milliseconds SteadyClock::Now() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
}

}  // namespace vmconf::ui
