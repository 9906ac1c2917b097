#include "vmconf/core/hilfe.h"

#include <algorithm>

namespace vmconf {

HilfeLayout HilfeLayoutFor(int width, int lines, int ok_width) {
  HilfeLayout l;
  const int w = std::min(width, 76);
  const int n = std::min(lines, 18);
  l.width = w + 4;
  l.height = n + 5;
  l.text_height = n + 2;
  l.left = 41 - l.width / 2;
  l.top = 12 - l.height / 2;
  l.ok_top = l.height - 3;
  l.ok_left = l.width / 2 - ok_width / 2;
  return l;
}

// The window itself comes with the window layer; until then nothing is shown.
void ShowHilfe() {}
void ShowNotice(const std::string&) {}

}  // namespace vmconf
