/*
 * Keeps a rule's option letters and the dialog controls that mirror them in step, working on plain
 * strings and indexes. Two constant tables tie letters to controls, and the lookups, the
 * letter-to-control reading and the edits all go through them or their letters. Edits hand back a
 * new string, except for typed keys, which change the caller's string in place. The date helper
 * stands apart and shares nothing with the tables.
 */
#include "vmconf/rules/option_letters.h"

#include <chrono>
#include <cmath>

#include "common/cp437.h"
#include "common/text.h"

using namespace vm::literals;

namespace vmconf::rules {

// The position in this table is the index into LetterState::boxes, so reordering rows changes
// which box a flag means. Letters must be lower case, because ControlsFromLetters lowers its input
// before the lookup.
const std::array<LetterControl, kCheckBoxCount> kCheckBoxes = {{
    {'n', "KAbsender", "im Abse&nder ", "@ABSENDER", "@HILFEIMABS"},
    {'s', "KBetreff", "im Betreff (&s)", "@BETREFF", "@HILFEIMBETREFF"},
    {'b', "KBEmpf", "im &Brett-Empfänger "_cp437.c_str(), "@BRETTEMPFÄNGER"_cp437.c_str(), "@HILFEBEMPF"},
    {'v', "KVolltext", "im &Volltext ", "@VOLLTEXT", "@HILFEIMTEXT"},
    {'l', "KinListe", "in &Liste aufnehmen", "@INLISTE", "@HILFEINLISTE"},
    {'q', "KAbbruch", "Abbruch der Suche (&q)", "@SUCHEABBRECHEN", "@HILFESUCHEENDE"},
    {'c', "Kcasesen", "&casesensitiv suchen", "@CASESENSITIV", "@HILFECASESEN"},
    {'g', "KgWort", "auf &ganzes Wort prüfen"_cp437.c_str(), "@GANZESWORT", "@HILFEGWORT"},
    {'x', "Kinvers", "Invers-Filter (&x)", "@INVERS", "@HILFEINVERS"},
    {'y', "KAnalyse", "Anal&yse", "@ANALYSE", "@HILFEANALYSE"},
    {'i', "KISO", "&ISO -> IBM Umwandlung", "@ISO", "@HILFEISO"},
    {'p', "KGelesen", "Gelesen (&p)", "@GELESEN", "@HILFEGELESEN"},
    {'h', "KHalten", "&Halten ", "@HALTEN", "@HILFEHALTEN"},
    {'f', "KHervorheben", "Hervorheben (&f)", "@HERVORHEBEN", "@HILFEHERVORHEBEN"},
    {'d', "KLoeschen", "Löschen (&d)"_cp437.c_str(), "@LOESCHEN", "@HILFELOESCHEN"},
}};

// Indexes count from 0 while the control names count from 1: 'm' is index 0 and OAktion(1).
const std::array<LetterControl, kActionCount> kActions = {{
    {'m', "OAktion(1)", "Verschieben (&m)", "@VERSCHIEBEN", "@HILFEAKTION"},
    {'k', "OAktion(2)", "&Kopieren", "@KOPIEREN", "@HILFEAKTION"},
    {'r', "OAktion(3)", "Beantworten (&r)", "@BEANTWORTEN", "@HILFEAKTION"},
    {'e', "OAktion(4)", "&Externes Programm", "@EXTERN", "@HILFEAKTION"},
    {'+', "OAktion(5)", "Neuer Header (&+)", "@HEADERNEU", "@HILFEAKTION"},
    {'-', "OAktion(6)", "Header löschen (&-)"_cp437.c_str(), "@HEADERWEG", "@HILFEAKTION"},
}};

int CheckBoxOf(char letter) {
  for (int i = 0; i < kCheckBoxCount; ++i) {
    if (kCheckBoxes[i].letter == letter) return i;
  }
  return -1;
}

int ActionOf(char letter) {
  for (int i = 0; i < kActionCount; ++i) {
    if (kActions[i].letter == letter) return i;
  }
  return -1;
}

LetterState ControlsFromLetters(std::string_view letters) {
  LetterState state;
  for (char c : vm::TrimRight(letters)) {
    c = vm::LowerAscii(c);
    if (int box = CheckBoxOf(c); box >= 0) state.boxes[box] = true;
    // Each action letter overwrites the one before: "nk+" sets 1 for k, then 4 for +, and ends at
    // 4.
    if (int action = ActionOf(c); action >= 0) state.action = action;
  }
  return state;
}

std::string SetLetter(std::string_view letters, char letter, bool on) {
  size_t at = letters.find(letter);
  if (on) {
    std::string out(letters);
    if (at == std::string_view::npos) out += letter;
    return out;
  }
  if (at == std::string_view::npos) return std::string(letters);
  // Only the first occurrence goes, and only the tail is trimmed, so blanks before the letter
  // stay.
  return std::string(letters.substr(0, at)) + vm::TrimRight(letters.substr(at + 1));
}

std::string SelectAction(std::string_view letters, int index) {
  std::string out(letters);
  // For "sm+" and index 1, m goes ("s+"), k is appended ("s+k"), then + goes ("sk").
  for (int n = 0; n < kActionCount; ++n) out = SetLetter(out, kActions[n].letter, n == index);
  return out;
}

bool AcceptTypedLetter(std::string* letters, char key, int* caret) {
  const char c = vm::LowerAscii(key);
  // Runs before any removal, so a refused key leaves the letters and caret untouched.
  for (char have : *letters) {
    if (vm::LowerAscii(have) == c) return false;
  }
  if (c == 'm' || c == 'k' || c == 'r' || c == 'e') {
    for (char other : std::string_view("ekmr")) {
      if (other == c) continue;
      size_t at;
      while ((at = letters->find(other)) != std::string::npos) {
        letters->erase(at, 1);
        // Only a removal before the caret shifts it.
        if (caret && static_cast<int>(at) < *caret) --*caret;
      }
    }
  }
  return true;
}

std::string StandardDate(int year, int month, int day, std::string_view days) {
  using namespace std::chrono;
  // The negated comparison below also turns NaN into 0.
  double value = vm::Val(days);
  // Far beyond any calendar a rule could mean; keeps the sum in range.
  if (!(std::fabs(value) < 3'000'000)) value = 0;
  sys_days today{std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} /
                 std::chrono::day{static_cast<unsigned>(day)}};
  // Going through a day count carries over months and years; fractions are cut towards zero, so
  // -1.9 moves back one day.
  year_month_day then{today + std::chrono::days{static_cast<long>(std::trunc(value))}};
  auto two = [](int v) { return vm::PadZero(std::to_string(v), 2); };
  int y = static_cast<int>(then.year()) % 100;
  // % keeps the sign, so year -17 gives -17 and becomes 83.
  if (y < 0) y += 100;
  return two(static_cast<int>(static_cast<unsigned>(then.day()))) + "." +
         two(static_cast<int>(static_cast<unsigned>(then.month()))) + "." + two(y);
}

}  // namespace vmconf::rules
