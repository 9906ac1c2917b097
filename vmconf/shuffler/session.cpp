#include "vmconf/shuffler/session.h"

#include <chrono>
#include <ctime>

#include "vmconf/core/app.h"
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
  generator.seed(static_cast<std::uint32_t>(
      ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 + ms));
}

double Session::Random() {
  if (random_override) return random_override();
  return std::uniform_real_distribution<double>(0.0, 1.0)(generator);
}

void ApplyColours(ui::Form& form) {
  const ColourSet& colours = vmconf::App().Colours;
  const ColourPair one = colours.mbox[0];
  form.SetColors(one.fg, one.bg);
  for (ui::Control* control : form.Controls()) {
    if (auto* button = dynamic_cast<ui::CommandButton*>(control)) {
      button->SetBackColor(colours.button1.bg);
    } else if (dynamic_cast<ui::TextBox*>(control) || dynamic_cast<ui::ListBox*>(control)) {
      control->SetColors(one.bg, one.fg);
    } else {
      control->SetColors(one.fg, one.bg);
    }
  }
}

void HelpOnF1(ui::Control& control, std::string key) {
  auto previous = control.KeyDown;
  control.KeyDown = [previous, key](int& code, int shift) {
    if (code == ui::kKeyF1) {
      code = 0;
      ShowText(key);
      return;
    }
    if (previous) previous(code, shift);
  };
}

void ShowMessage(const std::string& text) { ui::MsgBox(text, ui::kOkOnly, "VM Shuffler"); }

}  // namespace vmconf::shuffler
