#pragma once
// A demo form with every kind of control, to prove the layer before the real
// windows exist: the unit tests drive it headless, the terminal test runs it
// in tmux through the program uidemo.

#include "vmconf/ui/ui.h"

namespace vmconf::ui {

// A key as text ("Ctrl+Home", "F1", "'a'"): the demo shows the last key.
std::string KeyName(int key, int shift);

class DemoForm : public Form {
 public:
  DemoForm();

  Frame RMain{*this};
  Label BName{RMain};
  TextBox TName{RMain};
  Label BNotiz{RMain};
  TextBox TNotiz{RMain};
  Frame RArt{RMain};
  OptionButton OKurz{RArt};
  OptionButton OLang{RArt};
  CheckBox KGross{RMain};
  Label BListe{RMain};
  ListBox LNamen{RMain};
  HScrollBar HWert{RMain};
  Label BWert{RMain};
  Label BTicks{RMain};
  Label BTaste{RMain};
  CommandButton BHinzu{RMain};
  CommandButton BFrage{RMain};
  CommandButton BEnde{RMain};
  FormTimer ZTakt{*this};

  int ticks = 0;
  int changes = 0;
  int answer = 0;

 private:
  void BHinzu_Click();
  void BFrage_Click();
  void BEnde_Click();
  void HWert_Change();
  void ZTakt_Timer();
};

}  // namespace vmconf::ui
