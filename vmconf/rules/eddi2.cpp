#include "vmconf/rules/eddi2.h"

#include <ctime>
#include <span>
#include <string_view>
#include <vector>

#include "common/cp437.h"
#include "common/text.h"
#include "vmconf/core/run.h"
#include "vmconf/core/board_picker.h"
#include "vmconf/core/services.h"
#include "vmconf/core/window_kit.h"
#include "vmconf/rules/option_letters.h"
#include "vmconf/rules/rule_line.h"
#include "vmconf/rules/rules_keys.h"
#include "vmconf/ui/application.h"

namespace vmconf::rules {

using namespace vm::literals;


namespace {

// Locked, the window shows only its first rows: terms, date, OK, Abbruch.
constexpr int kLockedHeight = 8;
// Inside RMain the lowest block, RStatus, fills rows 14 to 17. When the window is locked the
// lowest control left is BAbbruch, on rows 3 to 5.
constexpr int kFullHeight = 20;

// The tm fields count years from 1900 and months from 0, so March 2024 arrives as 124 and 2 and
// leaves as 2024 and 3.
CalendarDate Today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// An apostrophe starts a comment line and three dashes a header line. PickInto puts the same three
// dashes in front of a board chosen for the terms box, which therefore locks the window.
bool BeginsLocked(std::string_view text) {
  return vm::StartsWith(text, "'") || vm::StartsWith(text, "---");
}

// A search-term text that names no term: nothing but blanks, quotes and
// the ";" between terms. Such a rule matches every message.
bool NamesNoTerm(std::string_view terms) {
  return terms.find_first_not_of(" \t\";") == std::string_view::npos;
}

// The question before a rule without a search term is taken.
constexpr std::string_view kNoTermKey = "@OHNEBEGRIFF";

// The caption pass stops after thirty recognised entries.
constexpr size_t kCaptionEntries = 30;

// The caption pass: each key with the control it labels; the letter
// controls take their keys from the letter tables.
std::span<const kit::Caption<Eddi2>> Eddi2Captions() {
  // Built on the first call and not changed afterwards, so the span handed out stays valid.
  static const std::vector<kit::Caption<Eddi2>> rows = [] {
    std::vector<kit::Caption<Eddi2>> r = {
        kit::Of<&Eddi2::BBegriff>("@BEGRIFF"),
        kit::Of<&Eddi2::BBrett>("@ZIELBRETT"),
        kit::Of<&Eddi2::BDatum>("@DATUM"),
        kit::Of<&Eddi2::BAutomatisch>("@STANDARD"),
        kit::Of<&Eddi2::BOk>("@OK"),
        kit::Of<&Eddi2::BAbbruch>("@ABBRECHEN"),
        kit::Of<&Eddi2::ROptionen>("@OPTIONEN"),
    };
    // The action buttons count from 1 but their table from 0, hence n - 1; the check boxes count
    // from 0 on both sides.
    for (int n = 1; n <= kActionCount; ++n) {
      r.push_back(kit::At<&Eddi2::OAktion>(n, kActions[n - 1].key));
    }
    for (int i = 0; i < kCheckBoxCount; ++i) r.push_back(kit::At<&Eddi2::Box>(i, kCheckBoxes[i].key));
    return r;
  }();
  return rows;
}

// F1 on a control shows its help, on the press; the letter controls' helps
// come from the letter tables.
std::span<const kit::Help<Eddi2>> Eddi2Help() {
  static const std::vector<kit::Help<Eddi2>> rows = [] {
    std::vector<kit::Help<Eddi2>> r = {
        kit::HelpOf<&Eddi2::TBegriff>("@HILFEBEGRIFF"),
        kit::HelpOf<&Eddi2::TBrett>("@HILFEZIELBRETT"),
        kit::HelpOf<&Eddi2::TOptionen>("@HILFEOPTIONEN"),
        kit::HelpOf<&Eddi2::TSonstOpt>("@HILFESUCHFELD"),
        kit::HelpOf<&Eddi2::TDatum>("@HILFEDATUM"),
        kit::HelpOf<&Eddi2::BAutomatisch>("@HILFEDATUM"),
        kit::HelpOf<&Eddi2::BOk>("@HILFEOK"),
        kit::HelpOf<&Eddi2::BAbbruch>("@HILFEABBRUCH"),
    };
    for (int n = 1; n <= kActionCount; ++n) {
      r.push_back(kit::HelpAt<&Eddi2::OAktion>(n, kActions[n - 1].help_key));
    }
    for (int i = 0; i < kCheckBoxCount; ++i) {
      r.push_back(kit::HelpAt<&Eddi2::Box>(i, kCheckBoxes[i].help_key));
    }
    return r;
  }();
  return rows;
}

}  // namespace

const LanguageKeys& Eddi2Keys() {
  static const LanguageKeys keys("rules/eddi2", kit::TableKeys(Eddi2Captions(), Eddi2Help()),
                                 {kNoTermKey});
  return keys;
}

Eddi2::Eddi2() {
  pick_board = [] { return vmconf::PickBoard(); };
  today = Today;
  Layout();
  WireEvents();
}

void Eddi2::Layout() {
  Place(2, 0, kFullHeight, 80);
  for (int i = 0; i < 2; ++i) {
    BPfeil[i] = std::make_unique<ui::Label>(RMain);
    BPfeil[i]->SetIndex(i);
  }
  for (int n = 0; n < kActionCount; ++n) {
    OAktion_[n] = std::make_unique<ui::OptionButton>(RAktionen);
    OAktion_[n]->SetIndex(n + 1);
  }
  const kit::Placement layout[] = {
      {&RMain, 0, 0, kFullHeight, 80, "VMConf Duzir"},
      {&BBegriff, 0, 0, 1, 19, "Filterbegriff..."},
      {&BBrett, 1, 0, 1, 19, "Zielbrett..."},
      {&BFeinsuche, 2, 0, 1, 19, "Feinsuche..."},
      {&BSonstOpt, 3, 1, 1, 18, "sonstige Felder..."},
      {&BDatum, 4, 0, 1, 19, "Datum..."},
      {&TBegriff, 0, 19, 1, 40},
      {&TBrett, 1, 19, 1, 23},
      {&TOptionen, 2, 19, 1, 14},
      {&TSonstOpt, 3, 19, 1, 40},
      {&TDatum, 4, 19, 1, 14},
      {&BAutomatisch, 4, 34, 1, 14, "Standard"},
      {BPfeil[0].get(), 0, 59, 1, 1, "↓"_cp437},
      {BPfeil[1].get(), 1, 42, 1, 1, "↓"_cp437},
      {&BOk, 0, 62, 3, 16, "Ok"},
      {&BAbbruch, 3, 62, 3, 16, "Abbruch"},
      {&RAktionen, 6, 0, 8, 24, "Feinsuche - Aktionen"},
      {&ROptionen, 6, 24, 8, 54, "Feinsuche-Optionen"},
      {&RStatus, 14, 24, 4, 54, "Feinsuche - Status"},
      {&BGesperrt, 1, 0, 3, 59},
  };
  kit::LayOut(layout);
  for (ui::Label* l : {&BBegriff, &BBrett, &BFeinsuche, &BSonstOpt, &BDatum, BPfeil[0].get(), BPfeil[1].get()}) {
    l->SetUseMnemonic(false);
  }
  for (int n = 0; n < kActionCount; ++n) {
    OAktion_[n]->Place(n, 0, 1, 22);
    OAktion_[n]->SetCaption(kActions[n].caption);
  }
  boxes_ = {&KAbsender, &KBetreff, &KBEmpf,   &KVolltext, &KinListe,
            &KAbbruch,  &Kcasesen, &KgWort,   &Kinvers,   &KAnalyse,
            &KISO,      &KGelesen, &KHalten,  &KHervorheben, &KLoeschen};
  struct Spot {
    int row, col;
  };
  const Spot spots[kCheckBoxCount] = {{0, 0},  {1, 0},  {2, 0},  {3, 0}, {5, 0},
                                      {0, 26}, {1, 26}, {2, 26}, {3, 26}, {4, 26},
                                      {5, 26}, {0, 0},  {1, 0},  {0, 26}, {1, 26}};
  for (int i = 0; i < kCheckBoxCount; ++i) {
    boxes_[i]->Place(spots[i].row, spots[i].col, 1, 26);
    boxes_[i]->SetCaption(kCheckBoxes[i].caption);
  }
  BOk.SetDefault(true);
  BAbbruch.SetCancel(true);
  kit::SetKeyLine(*this, {{"F1", kit::KeyWord::kHilfe},
                          {"F2", kit::KeyWord::kBretter, &TBegriff},
                          {"F2", kit::KeyWord::kBretter, &TBrett},
                          {"Esc", kit::KeyWord::kAbbruch}});
  BGesperrt.SetVisible(false);
  ZEditAnpassen.SetInterval(1);
  ZEditAnpassen.SetEnabled(false);

  // Tab order.
  std::vector<ui::Control*> order = {&TBegriff, &TBrett, &TOptionen, &TSonstOpt, &TDatum,
                                     &BAutomatisch};
  for (int n = 1; n <= 4; ++n) order.push_back(&OAktion(n));
  for (ui::CheckBox* b : boxes_) order.push_back(b);
  order.insert(order.end(), {&BOk, &BAbbruch, &OAktion(5), &OAktion(6)});
  for (size_t i = 0; i < order.size(); ++i) order[i]->SetTabIndex(static_cast<int>(i));
}

void Eddi2::WireEvents() {
  kit::WireHelp(*this, Eddi2Help());
  Load = [this] { Form_Load(); };
  ZEditAnpassen.Timer = [this] { ZEditAnpassen_Timer(); };
  TBegriff.Change = [this] { TBegriff_Change(); };
  TOptionen.Change = [this] { TOptionen_Change(); };
  TOptionen.KeyPress = [this](int& key) { TOptionen_KeyPress(key); };
  for (ui::TextBox* t : {&TBegriff, &TBrett, &TOptionen, &TSonstOpt, &TDatum}) {
    kit::AddKeyDown(*t, [this, t](int& key, int) { TextBox_KeyDown(*t, key); });
  }
  for (int i = 0; i < kCheckBoxCount; ++i) {
    boxes_[i]->Click = [this, i] { Box_Click(i); };
    // Enter on a check box goes on to the next field instead of pressing OK.
    kit::AddKeyDown(*boxes_[i], [this](int& key, int) {
      if (key != ui::kKeyReturn) return;
      key = 0;
      MoveFocus(1);
    });
  }
  for (int n = 1; n <= kActionCount; ++n) OAktion(n).Click = [this, n] { OAktion_Click(n); };
  BPfeil[0]->Click = [this] { PickInto(TBegriff, true); };
  BPfeil[1]->Click = [this] { PickInto(TBrett, false); };
  BAutomatisch.Click = [this] { BAutomatisch_Click(); };
  BOk.Click = [this] { BOk_Click(); };
  BAbbruch.Click = [this] { BAbbruch_Click(); };
}

std::optional<std::string> Eddi2::Edit(const std::string& line, const std::string& caption,
                                       const std::string& standard_days) {
  RMain.SetCaption(caption);
  line_ = line;
  edited_.reset();
  standard_days_ = standard_days;
  ZEditAnpassen.SetEnabled(true);
  Show(ui::kModal);
  return edited_;
}

void Eddi2::Form_Load() {
  ApplyColours();
  if (const auto& lang = vmconf::Settings().LanguageFile) {
    static const std::vector<std::string_view> keys = kit::CaptionKeys(Eddi2Captions());
    kit::ApplyCaptions(*this, Eddi2Captions(), lang->CaptionPass(keys, kCaptionEntries));
  }
  boxes_follow_letters_ = true;
  letters_follow_boxes_ = true;
}

void Eddi2::ApplyColours() {
  // The window wears the title pair; a ticked box or chosen action stands
  // out in the third pair.
  kit::PaintRoles(*this, {{&RMain, kit::Role::kTitle}}, kit::Role::kTitle);
  // Has to follow PaintRoles, which paints the controls by role and knows nothing of ticked boxes.
  for (int i = 0; i < kCheckBoxCount; ++i) Recolour(*boxes_[i], boxes_[i]->Value());
  for (int n = 1; n <= kActionCount; ++n) Recolour(OAktion(n), OAktion(n).Value());
}

void Eddi2::Recolour(ui::Control& c, bool on) { kit::Paint(c, on ? kit::Role::kThird : kit::Role::kBox); }

void Eddi2::ZEditAnpassen_Timer() {
  ZEditAnpassen.SetEnabled(false);

  boxes_follow_letters_ = false;
  letters_follow_boxes_ = false;
  TOptionen.SetText("");
  TSonstOpt.SetText("");
  TBrett.SetText("");
  TDatum.SetText("");
  OAktion(1).SetValue(true);
  for (ui::CheckBox* b : boxes_) b->SetValue(false);
  for (int i = 0; i < kCheckBoxCount; ++i) Recolour(*boxes_[i], false);
  for (int n = 1; n <= kActionCount; ++n) Recolour(OAktion(n), n == 1);
  boxes_follow_letters_ = true;
  letters_follow_boxes_ = true;

  const std::string& line = line_;
  if (BeginsLocked(line)) {
    TBegriff.SetText(line);
  } else {
    RuleFields fields = ReadRuleLine(line);
    TSonstOpt.SetText(fields.others);
    TOptionen.SetText(fields.letters);
    TDatum.SetText(fields.date);
    TBrett.SetText(fields.target);
    TBegriff.SetText(fields.terms);
  }
  UpdateLock();
  TBegriff.SetFocus();
}

void Eddi2::TBegriff_Change() { UpdateLock(); }

void Eddi2::UpdateLock() {
  const bool want = BeginsLocked(vm::TrimLeft(TBegriff.Text()));
  // Acts only when the state flips. Typing "---" changes nothing for the first two dashes and
  // locks at the third; deleting one of them unlocks again.
  if (want != locked_) Lock(want);
}

// Hides fields without clearing them, so their text is back when the window is unlocked. The date
// field is left alone and can be reached in both states.
void Eddi2::Lock(bool on) {
  locked_ = on;
  const int height = on ? kLockedHeight : kFullHeight;
  SetHeight(height);
  RMain.SetHeight(height);
  for (ui::TextBox* t : {&TBrett, &TOptionen, &TSonstOpt}) {
    t->SetEnabled(!on);
    t->SetVisible(!on);
  }
  // The labels and the arrow of the hidden fields go with them, so that
  // nothing of them shows beside the cover.
  for (ui::Label* l : {&BBrett, &BFeinsuche, &BSonstOpt, BPfeil[1].get()}) l->SetVisible(!on);
  for (ui::Frame* f : {&ROptionen, &RAktionen, &RStatus}) f->SetEnabled(!on);
  BGesperrt.SetVisible(on);
}

void Eddi2::TOptionen_Change() {
  if (!boxes_follow_letters_) return;
  // Each SetValue below can raise a Click, which would otherwise rewrite the very text that is
  // being evaluated.
  letters_follow_boxes_ = false;
  for (ui::CheckBox* b : boxes_) b->SetValue(false);
  const LetterState state = ControlsFromLetters(TOptionen.Text());
  for (int i = 0; i < kCheckBoxCount; ++i) {
    if (state.boxes[i]) boxes_[i]->SetValue(true);
  }
  // Without a letter for an action the button chosen before stays chosen. The value counts from 0,
  // so 2 selects OAktion(3).
  if (state.action) OAktion(*state.action + 1).SetValue(true);
  letters_follow_boxes_ = true;
}

void Eddi2::TOptionen_KeyPress(int& key) {
  if (key < 32 || key == ui::kKeyDelete) return;  // editing keys, not letters
  std::string letters = TOptionen.Text();
  int caret = TOptionen.SelStart();
  // A refused key is set to 0 so that it does not reach the box. An accepted one is passed on and
  // is not inserted here.
  if (!AcceptTypedLetter(&letters, static_cast<char>(key), &caret)) {
    key = 0;
    return;
  }
  // Accepting a letter may alter the text already there. That is written back with the boxes
  // detached, and the caret is set again because the text was replaced.
  if (letters != TOptionen.Text()) {
    boxes_follow_letters_ = false;
    TOptionen.SetText(letters);
    TOptionen.SetSelStart(caret);
    boxes_follow_letters_ = true;
  }
}

// The box or its letter is already in its new state, so the boxes must not be cleared and ticked
// again for this change.
void Eddi2::SetLetterOn(char letter, bool on) {
  boxes_follow_letters_ = false;
  TOptionen.SetText(SetLetter(TOptionen.Text(), letter, on));
  boxes_follow_letters_ = true;
}

void Eddi2::Box_Click(int i) {
  if (letters_follow_boxes_) SetLetterOn(kCheckBoxes[i].letter, boxes_[i]->Value());
  // Outside the condition, because the colour has to follow the value also when the letters, and
  // not the user, changed the box.
  Recolour(*boxes_[i], boxes_[i]->Value());
}

void Eddi2::OAktion_Click(int n) {
  if (letters_follow_boxes_) {
    boxes_follow_letters_ = false;
    TOptionen.SetText(SelectAction(TOptionen.Text(), n - 1));
    boxes_follow_letters_ = true;
  }
  // Choosing one action releases another, so all six are repainted and not just the one clicked.
  for (int m = 1; m <= kActionCount; ++m) Recolour(OAktion(m), OAktion(m).Value());
}

// Moves the focus between the fields. Down follows the rows: terms, board, letters, other fields,
// date, chosen action. Enter takes a shorter way: terms, board, date, letters, then the default
// button. When locked, both go from the terms to the date and on to OK.
void Eddi2::TextBox_KeyDown(ui::TextBox& box, int& key) {
  ui::Control* to = nullptr;
  const bool down = key == ui::kKeyDown, up = key == ui::kKeyUp;
  const bool enter = key == ui::kKeyReturn;
  if (key == ui::kKeyF2) {
    // F2 is used up in all five boxes but opens the board picker in only two of them.
    key = 0;
    if (&box == &TBegriff) PickInto(TBegriff, true);
    if (&box == &TBrett) PickInto(TBrett, false);
    return;
  }
  if (!down && !up && !enter) return;
  if (&box == &TBegriff) {
    // The cast gives both branches the common type ui::Control*, which the compiler cannot find by
    // itself for a button and a text box.
    to = up ? static_cast<ui::Control*>(&BAbbruch) : locked_ ? &TDatum : &TBrett;
  } else if (&box == &TBrett) {
    to = up ? static_cast<ui::Control*>(&TBegriff) : down ? &TOptionen : &TDatum;
  } else if (&box == &TOptionen) {
    // Returns before key is set to 0, so that Enter is still there for the OK button.
    if (enter) return;  // reaches the default button
    to = up ? &TBrett : &TSonstOpt;
  } else if (&box == &TSonstOpt) {
    to = up ? &TOptionen : down ? &TDatum : &TOptionen;
  } else if (&box == &TDatum) {
    if (up) {
      to = locked_ ? &TBegriff : &TSonstOpt;
    } else if (locked_) {
      to = &BOk;
    } else if (down) {
      to = &OAktion(1);
      // Down enters the action group at the chosen button; the first one is the fallback if none
      // is set.
      for (int n = 1; n <= kActionCount; ++n) {
        if (OAktion(n).Value()) to = &OAktion(n);
      }
    } else {
      to = &TOptionen;
    }
  }
  key = 0;
  if (to) to->SetFocus();
}

void Eddi2::PickInto(ui::TextBox& box, bool as_header) {
  const std::optional<std::string> board = pick_board ? pick_board() : std::nullopt;
  if (!board) return;  // cancelled: nothing changes
  box.SetText(as_header ? "---" + *board : *board);
}

void Eddi2::BAutomatisch_Click() {
  // Goes through the replaceable hook, so a test can fix the date from which the standard days are
  // counted.
  const CalendarDate d = today();
  TDatum.SetText(StandardDate(d.year, d.month, d.day, standard_days_));
}

bool Eddi2::TakeRuleWithoutTerm() {
  const std::string question =
      TextOr(kNoTermKey, "Eine Regel ohne Suchbegriff trifft jede Nachricht. Trotzdem übernehmen?"_cp437);
  if (ui::MsgBox(question, ui::kYesNo, "VMConf") == ui::kMsgYes) return true;
  TBegriff.SetFocus();
  return false;
}

void Eddi2::BOk_Click() {
  // Header and comment lines have no search term; every other line needs
  // one, or the filter moves or deletes every message.
  if (!locked_ && NamesNoTerm(TBegriff.Text()) && !TakeRuleWithoutTerm()) return;
  RuleFields fields;
  fields.terms = TBegriff.Text();
  fields.target = TBrett.Text();
  fields.letters = TOptionen.Text();
  fields.others = TSonstOpt.Text();
  fields.date = TDatum.Text();
  edited_ = BuildRuleLine(fields);
  Hide();
}

// The shared line is not written, and edits left in the controls are overwritten by the timer at
// the next opening.
void Eddi2::BAbbruch_Click() { Hide(); }

}  // namespace vmconf::rules
