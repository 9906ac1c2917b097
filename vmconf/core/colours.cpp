#include "vmconf/core/colours.h"

#include <string>

#include "common/cp437.h"
#include "common/text.h"

namespace vmconf {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

// The line begins with word (given in capitals), letters compared in capitals.
bool StartsWithUpper(std::string_view line, std::string_view word) {
  return vm::StartsWith(vm::UpperAscii(line.substr(0, word.size())), word);
}

// Sets up to `count` pairs from the line's colour groups, left to right.
void ReadGroups(std::string_view line, ColourPair* pairs, int count) {
  size_t at = line.find('$');
  for (int i = 0; i < count && at != std::string_view::npos; ++i) {
    // The group is the three characters from "$"; missing digits count as 0.
    const char x = at + 1 < line.size() ? line[at + 1] : '0';
    const char y = at + 2 < line.size() ? line[at + 2] : '0';
    pairs[i].bg = HexDigit(x);
    pairs[i].fg = HexDigit(y);
    // The next group starts at the next "$" behind this one, even when that
    // "$" stood inside this group.
    at = line.find('$', at + 1);
  }
}

}  // namespace

ColourSet ParseColourFile(std::string_view contents) {
  ColourSet set;
  for (std::string_view line : vm::SplitLines(contents, vm::LoneCr::kEndsLine)) {
    if (StartsWithUpper(line, "MBOX")) {
      ReadGroups(line, set.mbox, 3);
    } else if (StartsWithUpper(line, "BUTTONS")) {
      ColourPair pairs[2] = {set.button1, set.button2};
      ReadGroups(line, pairs, 2);
      set.button1 = pairs[0];
      set.button2 = pairs[1];
    }
  }
  return set;
}

ColourSet MakeColourSet(const std::string_view* contents, bool buttons_in_window_colours) {
  if (contents == nullptr) return ColourSet{};
  ColourSet set = ParseColourFile(*contents);
  if (buttons_in_window_colours) set.button1 = set.mbox[0];
  return set;
}

ColourPair ActiveTitleColours(const ColourSet& set) {
  if (set.mbox[1] != set.mbox[0]) return set.mbox[1];
  return {15, 1};
}

}  // namespace vmconf
