#pragma once
// The board check: does CrossPoint know a board, and if not, queue a small
// ZCONNECT message to it in XpDir + "AUTOEXEC/VMCONF.ZER", which makes
// CrossPoint create the board at its next import.
//
// Used by the main window's save action (ZeZivi area) and the filter-file
// editor (boards named in a filter file):
//
//   // main window, after the option file is written:
//   if (KZeZivi ticked) vmconf::CheckZeZiviBoard(TZeZivi text);
//
//   // filter-file editor, per board:
//   switch (vmconf::CheckBoard(name)) { case -1: stop; default: go on; }
//
// Messages go to the help window (ShowText): "@NOBRETTERDB1" without a
// board database, "@BRETTERDB1DEFEKT" for a damaged one, "@KEINAUTOEXEC"
// when XpDir has no AUTOEXEC folder, "@VMCONFZERFEHLER" when the append
// failed, "@BRETTNAMEUNGUELTIG" for an empty name or one with a line end. Nothing else is ever written into CrossPoint's directory.

#include <cstdint>
#include <string>
#include <string_view>

namespace vmconf {

// Answers of FindBoard.
inline constexpr int kBoardFound = 1;
inline constexpr int kBoardNotFound = 0;
inline constexpr int kNoBoardDatabase = -1;

// Looks the board (name beginning with "/") up in XpDir + "BRETTER.DB1",
// compared in capitals with trailing blanks removed. Answers 1 (found),
// 0 (not found) or -1 (no usable board database: "@NOBRETTERDB1", or
// "@BRETTERDB1DEFEKT" for a damaged file, has been shown).
int FindBoard(std::string_view name);

// Appends the board-creation message for the board (name WITHOUT its leading
// "/") to XpDir + "AUTOEXEC/VMCONF.ZER" (created when missing, otherwise
// appended to). Answers false when nothing could be written; the reason has
// been shown, and a failed append leaves the file as it was. An empty name
// or one that holds CR, LF or NUL is refused (it would spoil the buffer).
bool QueueBoardCreation(std::string_view name);

// The callers' common step: a leading "/" of name is removed; FindBoard gets
// "/" + name and, only when it answers 0, QueueBoardCreation gets the name.
// Answers what FindBoard answered; a name that is empty after its "/" is
// neither looked up nor created (answer 1).
int CheckBoard(std::string_view name);

// The main window's check after a save with KZeZivi ticked: an area that
// contains "$E" or "$B" (any case) is neither checked nor created; an empty
// area means "ZeZivi"; otherwise CheckBoard(area).
void CheckZeZiviBoard(std::string_view area);

// --- pieces, for tests ---------------------------------------------------

// The sender address of the creation message, "Velmoranthicus@" + the fixed
// local point address.
inline constexpr std::string_view kCreationPoint = "vmconf.local";

// The complete bytes of one creation message: EMP, BET, ABS, EDA, MID, ROT,
// X-XP_F, LEN: 25, the empty line and "Please delete me... |-]" CR LF.
// date8 is "YYYYMMDD"; mid_number the hexadecimal number of the MID: line.
std::string ComposeBoardCreation(std::string_view name, std::string_view date8,
                                 std::string_view mid_number);

// A new MID number in hexadecimal capitals: the time in microseconds and the
// process id, larger than every number handed out before in this process, so
// two messages never share one (also across runs on the same day).
std::string NextMidNumber();

}  // namespace vmconf
