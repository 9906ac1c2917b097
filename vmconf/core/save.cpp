#include "vmconf/core/save.h"

#include "vmconf/core/run.h"
#include "vmconf/core/lang_keys.h"
#include "vmconf/core/services.h"
#include "vmconf/core/window_kit.h"
#include "vmconf/ui/application.h"

namespace vmconf {

const LanguageKeys kSaveKeys("core/save", {"@SPEICHERN", "@NICHTSPEICHERN", "@ABBRUCH"});

Save::Save() {
  Place(0, 0, 5, 59);
  SetCaption("Save");
  Rahmen.Place(0, 0, 5, 59);
  BSpeichern.Place(0, 0, 3, 19);
  BNichtSpeichern.Place(0, 19, 3, 19);
  BAbbruch.Place(0, 38, 3, 19);
  BSpeichern.SetCaption("&Speichern");
  BNichtSpeichern.SetCaption("&Nicht speichern");
  BAbbruch.SetCaption("&Abbruch");
  BSpeichern.SetDefault(true);
  BAbbruch.SetCancel(true);
  kit::SetKeyLine(*this, {{"Esc", kit::KeyWord::kAbbruch}});
  BSpeichern.Click = [this] { Choose(SaveAnswer::kSave); };
  BNichtSpeichern.Click = [this] { Choose(SaveAnswer::kDiscard); };
  BAbbruch.Click = [this] { Choose(SaveAnswer::kCancel); };
  Load = [this] { Form_Load(); };
}

void Save::Form_Load() {
  SetCol(40 - Width() / 2);
  SetRow(25 / 2 - Height() / 2);
  if (ThisRun().LanguageFile) {
    BSpeichern.SetCaption(LookupText("@SPEICHERN").text);
    BNichtSpeichern.SetCaption(LookupText("@NICHTSPEICHERN").text);
    BAbbruch.SetCaption(LookupText("@ABBRUCH").text);
  }
  const ColourSet& c = ThisRun().Colours;
  SetColors(c.mbox[0].fg, c.mbox[0].bg);
  Rahmen.SetColors(c.mbox[0].fg, c.mbox[0].bg);
  for (ui::CommandButton* b : {&BSpeichern, &BNichtSpeichern, &BAbbruch}) {
    b->SetBackColor(c.button1.bg);
  }
  answer_ = SaveAnswer::kDiscard;
  BSpeichern.SetFocus();
}

void Save::Choose(SaveAnswer answer) {
  answer_ = answer;
  Hide();
}

SaveAnswer ShowSavePrompt() {
  // Without a window system nobody can answer: nothing is saved, nothing
  // dropped silently either -- the caller stays open.
  if (ui::Application::Current() == nullptr) return SaveAnswer::kCancel;
  Save window;
  window.Show(ui::kModal);
  return window.Answer();
}

}  // namespace vmconf
