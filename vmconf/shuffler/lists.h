#pragma once
// What the Shuffler's windows list: the FidoNet boxes with an outgoing
// buffer, the entries of the message list, and the pick texts of the origin
// and tearline files. Plain functions over the file layer; the windows call
// them.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"
#include "vmconf/shuffler/buffer_scan.h"

namespace vmconf::shuffler {

// A box that has an outgoing buffer: the box name from its ".BFG" file (its
// FidoNet address, "2:240/5") and the buffer it belongs to.
struct Box {
  std::string name;
  std::string buffer_path;
};

// Box choice: every "*.PP" (any letter case) in xp_dir whose characters 1-4
// (net) and 5-8 (node) each read as a number above 0, and
// whose ".BFG" of the same base name has a line containing "BOXNAME" (in
// capitals): its text behind the first "=", trimmed, in capitals. In file
// name order. A buffer without such a line, or without a readable ".BFG",
// adds nothing. The buffer of a box is the ".PP" file it was found by, so a
// BOXNAME with a point, a zone-less address or longer numbers still leads to
// the right file.
std::vector<Box> ScanBoxes(const std::string& xp_dir);

// The recipient shown in the list: 25 characters, a shorter one padded with
// blanks, a longer one as "..." and its last 22 characters.
std::string RecipientField(std::string_view recipient);
inline constexpr std::size_t kRecipientWidth = 25;

// A message list entry: recipient field, subject, five TABs, the MID: line.
std::string ListEntry(const BufferMessage& message);
// The MID: line of an entry: the text behind the first TAB that is followed
// by "MID:" (in capitals); "" when there is none.
std::string MidOfEntry(std::string_view entry);

// Pick texts: items each followed by the byte 0xFE.
inline constexpr char kPickSeparator = '\xFE';
// At most this many characters are collected from an origin file (the line
// that would cross the total is left out); a tearline file stops as soon as
// the text is longer than kTearlinePickLimit.
inline constexpr std::size_t kOriginPickLimit = 32726;
inline constexpr std::size_t kTearlinePickLimit = 31499;

std::vector<std::string> SplitPickText(std::string_view pick);

// The lines of a text file (CR LF or LF; a last line without an end counts).
vm::Status ReadTextLines(const std::string& path, std::vector<std::string>* lines);

enum class PickLimit { kOrigin, kTearline };

// The pick text of a file's lines under the limit of its kind; *too_big
// tells that the limit left lines out.
vm::Status ReadPickText(const std::string& path, PickLimit limit, std::string* pick,
                        bool* too_big);

// The names of the origin files "*.ORG" (any letter case) in vm_dir, in
// byte order.
std::vector<std::string> OriginFiles(const std::string& vm_dir);

// The k-th line (from 1) for a random number r in [0, 1) and n lines:
// k = whole part of r * n, plus 1.
std::size_t RandomLineNumber(double r, std::size_t n);

}  // namespace vmconf::shuffler
