#pragma once
// The option letters of a rule and the controls of the rule dialog that show
// them a second time: fifteen check boxes and six action buttons. These are
// the rules by which letters and controls stay in step, without a window.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vmconf::rules {

// One letter control of the rule dialog.
struct LetterControl {
  char letter;
  const char* name;      // control name
  const char* caption;   // built-in caption (code page 437)
  const char* key;       // language key of the caption
  const char* help_key;  // F1
};

// The check boxes in the order of the rule dialog's tab order:
// KAbsender n, KBetreff s, KBEmpf b, KVolltext v, KinListe l, KAbbruch q,
// Kcasesen c, KgWort g, Kinvers x, KAnalyse y, KISO i, KGelesen p,
// KHalten h, KHervorheben f, KLoeschen d.
inline constexpr int kCheckBoxCount = 15;
extern const std::array<LetterControl, kCheckBoxCount> kCheckBoxes;

// The action buttons OAktion 1-6: m, k, r, e, "+", "-".
inline constexpr int kActionCount = 6;
extern const std::array<LetterControl, kActionCount> kActions;

// Index of the check box of a letter (small letters), or -1.
int CheckBoxOf(char letter);
// Index 0-5 of the action button of a letter (small letters), or -1.
int ActionOf(char letter);

// Which controls the letters switch on: a box for each of its letters (read
// in small letters, trailing blanks ignored), and the action button of the
// last action letter, or nullopt when the text holds none (the button that
// was selected then stays selected).
struct LetterState {
  std::array<bool, kCheckBoxCount> boxes{};
  std::optional<int> action;
};
LetterState ControlsFromLetters(std::string_view letters);

// Sets one letter on or off, looked for with case: on and absent, it is
// appended; off and present, it is taken out and the part behind it joined on
// with its trailing blanks removed.
std::string SetLetter(std::string_view letters, char letter, bool on);

// The letters after selecting action button `index` (0-5): its letter on,
// the other five off.
std::string SelectAction(std::string_view letters, int index);

// A key typed into the letters. Returns false when the key is refused: its
// character (in small letters) is there already. Otherwise *letters may have
// lost another action letter (typing m, k, r or e removes the other three,
// looked for with case; "+" and "-" stay), and the caller enters the key.
// caret, when given, is the cursor position in *letters and follows the
// removals.
bool AcceptTypedLetter(std::string* letters, char key, int* caret = nullptr);

// Today plus `days` days as dd.mm.yy; days is the standard date text read as
// a number (not a number: 0).
std::string StandardDate(int year, int month, int day, std::string_view days);

}  // namespace vmconf::rules
