/*
 * Supplies the random draws and the message box of the Shuffler. Random prefers the override and
 * otherwise advances the generator, whose sequence repeats from run to run unless
 * SeedFromTimeOfDay was called first.
 */
#include "vmconf/shuffler/session.h"

#include <chrono>
#include <ctime>

#include "vmconf/core/run.h"
#include "vmconf/core/services.h"
#include "vmconf/ui/application.h"

namespace vmconf::shuffler {

void Session::SeedFromTimeOfDay() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      now.time_since_epoch()).count() % 1000;
  // Milliseconds since local midnight, which fit into 32 bits: 01:00:00.500 gives 3600500.
  generator.seed(static_cast<std::uint32_t>(
      ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 + ms));
}

double Session::Random() {
  if (random_override) return random_override();
  return std::uniform_real_distribution<double>(0.0, 1.0)(generator);
}

void ShowMessage(const std::string& text) { Show(Notice::Text(text, "VM Shuffler")); }

}  // namespace vmconf::shuffler
