#pragma once
// The help window "Hilfe": shows the text of a language key, sized to the
// text and centred on the screen; Enter, Esc or a click on "Ok" close it.
// Every F1 help and every message of the program goes through it
// (ShowText in services.h).

#include <string>
#include <string_view>

#include "vmconf/ui/controls.h"

namespace vmconf {

// Size and place of the help window for a text `width` columns wide and
// `lines` lines high, on the 80 x 25 screen (rows and columns from 0).
struct HilfeLayout {
  int width = 0;        // window columns: text width (at most 76) + 4
  int height = 0;       // window rows: lines (at most 18) + 5
  int left = 0;         // 41 - width / 2, kept on the screen
  int top = 0;          // 12 - height / 2, kept on the screen
  int text_height = 0;  // lines (at most 18) + 2
  int ok_top = 0;       // height - 3
  int ok_left = 0;      // width / 2 - button width / 2, at least 0
};
HilfeLayout HilfeLayoutFor(int width, int lines, int ok_width = 16);

class Hilfe : public ui::Form {
 public:
  // The window for the text of `help_key` (looked up when it loads).
  explicit Hilfe(std::string help_key);

  ui::TextBox HilfeText{*this};
  ui::CommandButton BOk{*this};

 private:
  void Form_Load();

  std::string key_;
};

// Shows the help window for `key` modally (ShowText calls this). Without a
// window system (an unattended run) the text goes to stderr.
void ShowHilfe(std::string_view key);

// A message box with a notice (code page 437), its title and an OK button,
// modal; to stderr without a window system.
void ShowNotice(const std::string& notice, const std::string& title = "VMConf");

}  // namespace vmconf
