#pragma once
// The colour set of vmconf, taken from CrossPoint's colour file XPOINT.COL so
// that the windows look like the user's CrossPoint. Colours are the 16
// text-mode colour numbers 0-15 (0 black ... 7 light grey ... 15 white).

#include <string_view>

namespace vmconf {

struct ColourPair {
  int fg = 0;
  int bg = 7;
  bool operator==(const ColourPair&) const = default;
};

struct ColourSet {
  // Message box pairs: [0] normal window content (frames, labels, check
  // boxes, help text; text fields show it inverted), [1] title frames,
  // [2] as the thread list and the rule dialog use it.
  ColourPair mbox[3] = {{0, 7}, {0, 7}, {0, 7}};
  // Button pair 1: background of every command button; its foreground is the
  // text colour of all command buttons.
  ColourPair button1 = {0, 7};
  // Button pair 2: only its foreground counts, the hot-key letter colour.
  ColourPair button2 = {15, 7};
  bool operator==(const ColourSet&) const = default;
};

// Reads the contents of an XPOINT.COL: the first three "$XY" groups of an
// "MBOX" line set the message box pairs, the first two of a "BUTTONS" line the
// button pairs (X background, Y foreground, hexadecimal; any other character
// counts as 0). A later line of a kind overrides an earlier one.
ColourSet ParseColourFile(std::string_view contents);

// The colour set of this run: the defaults when `contents` is null (no
// XPOINT.COL), else the file's colours; with `buttons_in_window_colours`
// ("/BT") and a file, button pair 1 takes message box pair 1.
ColourSet MakeColourSet(const std::string_view* contents, bool buttons_in_window_colours);

// The outline and title of the active window: message box pair 2 (the
// title frames' colours) when the colour file sets it apart from pair 1, the
// window content; otherwise white on blue, so that the active window's
// outline never takes the colours of the windows' content.
ColourPair ActiveTitleColours(const ColourSet& set);

}  // namespace vmconf
