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
  const kit::Placement layout[] = {
      {&Rahmen, 0, 0, 5, 59},
      {&BSpeichern, 0, 0, 3, 19, "&Speichern"},
      {&BNichtSpeichern, 0, 19, 3, 19, "&Nicht speichern"},
      {&BAbbruch, 0, 38, 3, 19, "&Abbruch"},
  };
  kit::LayOut(layout);
  BSpeichern.SetDefault(true);
  BAbbruch.SetCancel(true);
  kit::SetKeyLine(*this, {{"Esc", kit::KeyWord::kAbbruch}});
  BSpeichern.Click = [this] { Choose(SaveAnswer::kSave); };
  BNichtSpeichern.Click = [this] { Choose(SaveAnswer::kDiscard); };
  BAbbruch.Click = [this] { Choose(SaveAnswer::kCancel); };
  Load = [this] { Form_Load(); };
}

void Save::Form_Load() {
  kit::Centre(*this);
  if (Settings().LanguageFile) {
    BSpeichern.SetCaption(LookupText("@SPEICHERN").text);
    BNichtSpeichern.SetCaption(LookupText("@NICHTSPEICHERN").text);
    BAbbruch.SetCaption(LookupText("@ABBRUCH").text);
  }
  kit::PaintRoles(*this);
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
  // Hide only takes the window off the screen; the object lives until the return, so Answer can
  // still be read.
  Save window;
  window.Show(ui::kModal);
  return window.Answer();
}

}  // namespace vmconf
