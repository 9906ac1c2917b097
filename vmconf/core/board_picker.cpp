#include "vmconf/core/board_picker.h"

#include "common/cp437.h"
#include "vmconf/core/run.h"
#include "vmconf/core/services.h"
#include "vmconf/core/window_kit.h"
#include "vmconf/ui/application.h"
#include "vmconf/ui/terminal.h"
#include "vmconf/xpbase/message_base.h"

namespace vmconf {

using namespace vm::literals;

namespace {

// F1 on a control shows its help, on the press.
constexpr kit::Help<F2> kF2HelpRows[] = {
    kit::HelpOf<&F2::LBretter>("@HILFEF2LISTE"),
    kit::HelpOf<&F2::BOk>("@HILFEF2OK"),
    kit::HelpOf<&F2::BAbbruch>("@HILFEF2ABBRUCH"),
};

}  // namespace

F2::F2() {
  Place(3, 17, 17, 40);
  SetCaption("Brett wählen"_cp437);
  const kit::Placement layout[] = {
      {&LBretter, 0, 0, 14, 40},
      {&BOk, 14, 0, 3, 20, "Ok"},
      {&BAbbruch, 14, 20, 3, 20, "Abbruch"},
  };
  kit::LayOut(layout);
  LBretter.SetSorted(true);
  BOk.SetDefault(true);
  BAbbruch.SetCancel(true);
  kit::SetKeyLine(*this, {{"F1", kit::KeyWord::kHilfe}, {"Esc", kit::KeyWord::kAbbruch}});
  kit::WireHelp<F2>(*this, kF2HelpRows);
  Load = [this] { Form_Load(); };
  BOk.Click = [this] { BOk_Click(); };
  BAbbruch.Click = [this] { BAbbruch_Click(); };
}

void F2::Form_Load() {
  if (Settings().LanguageFile) {
    BOk.SetCaption(LookupText("@OK").text);
    BAbbruch.SetCaption(LookupText("@ABBRECHEN").text);
  }
  SetCaption(TextOr("@BRETTWAHL", "Brett wählen"_cp437));
  // The list stands in the window's own pair, not inverted as a field.
  kit::PaintRoles(*this, {{&LBretter, kit::Role::kBox}});

  // Read once per program run: a board created later shows after a restart.
  const xp::BoardList list = xp::LoadBoardList(Settings().XpDir);
  switch (list.outcome) {
    case xp::DbOutcome::kMissing:
      ShowText("@NOBRETTERDB1");
      return;
    case xp::DbOutcome::kDamaged:
      ShowText("@BRETTERDB1DEFEKT");
      return;
    case xp::DbOutcome::kRead:
      break;
  }
  for (const std::string& name : xp::BoardListLines(list, false)) {
    if (!LBretter.AddItem(name)) break;  // the list is full
  }
  // Enter at once takes the first board rather than nothing; later
  // openings keep the entry chosen last.
  if (LBretter.ListCount() > 0) LBretter.SetListIndex(0);
}

void F2::BOk_Click() {
  const int index = LBretter.ListIndex();
  if (index >= 0) chosen_ = SubstituteInPickedName(LBretter.List(index));
  Hide();
}

void F2::BAbbruch_Click() {
  chosen_.reset();
  Hide();
}

std::optional<std::string> F2::Pick() {
  // Until Ok or Abbruch decides, leaving the picker otherwise (the program
  // ending) means nothing was chosen.
  chosen_.reset();
  Show(ui::kModal);
  return chosen_;
}

std::string SubstituteInPickedName(std::string name) {
  if (name.find('@') == std::string::npos) return name;
  for (char& c : name) {
    if (c == '?') c = kPickerQuestionMarkSubstitute;
  }
  return name;
}

F2& BoardPicker() { return ThisRun().Modeless<F2>(); }

std::optional<std::string> PickBoard() { return BoardPicker().Pick(); }

}  // namespace vmconf
