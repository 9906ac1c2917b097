#pragma once
// The help window "Hilfe": shows the text of App().HelpKey, sized to the
// text and centred on the screen; Enter, Esc or a click on "Ok" close it.

#include <string>

namespace vmconf {

// Shows the help window for App().HelpKey modally (ShowText calls this).
void ShowHilfe();

// A message box with one notice text and an OK button, modal.
void ShowNotice(const std::string& notice);

// Size and place of the help window for a text `width` columns wide and
// `lines` lines high (screen 80 x 25; positions counted from 0... as the
// window layer counts them).
struct HilfeLayout {
  int width = 0;        // window columns: text width (at most 76) + 4
  int height = 0;       // window rows: lines (at most 18) + 5
  int left = 0;         // 41 - width / 2
  int top = 0;          // 12 - height / 2
  int text_height = 0;  // lines + 2
  int ok_top = 0;       // height - 3
  int ok_left = 0;      // width / 2 - button width / 2
};
HilfeLayout HilfeLayoutFor(int width, int lines, int ok_width = 16);

}  // namespace vmconf
