#include "vmconf/shuffler/auswahl.h"

#include "common/cp437.h"
#include "vmconf/core/run.h"
#include "vmconf/core/services.h"
#include "vmconf/core/window_kit.h"
#include "vmconf/shuffler/shuffle.h"
#include "vmconf/shuffler/shuffle_it.h"
#include "vmconf/ui/application.h"

namespace vmconf::shuffler {

using namespace vm::literals;

constexpr int kUnloadDelay = 10;

Auswahl::Auswahl(Session& session) : session_(session) {
  Place(8, 23, 9, 37);
  const kit::Placement layout[] = {
      {&Rahmen1, 0, 0, 9, 37, "unversandte Nachrichten für..."_cp437},
      {&LBoxen, 0, 1, 3, 33},
      {&BOk, 4, 2, 3, 15, "Ok"},
      {&BAbbruch, 4, 18, 3, 15, "Abbruch"},
      {&BPaint, 3, 1, 1, 33},
  };
  kit::LayOut(layout);
  BOk.SetDefault(true);
  BAbbruch.SetCancel(true);
  kit::SetKeyLine(*this, {{"F1", kit::KeyWord::kHilfe}, {"Esc", kit::KeyWord::kAbbruch}});
  TUnload.SetInterval(kUnloadDelay);
  Load = [this] { Form_Load(); };
  BOk.Click = [this] { BOk_Click(); };
  LBoxen.DblClick = [this] { BOk_Click(); };
  BAbbruch.Click = [this] { BAbbruch_Click(); };
  TUnload.Timer = [this] { TUnload_Timer(); };
  for (ui::Control* control : std::vector<ui::Control*>{&LBoxen, &BOk, &BAbbruch}) {
    kit::HelpOnF1(*control, "@HILFEBOXAUSWAHL");
  }
}

void Auswahl::Form_Load() {
  session_.SeedFromTimeOfDay();
  if (vmconf::Settings().LanguageFile) {
    Rahmen1.SetCaption(LookupText("@UNVERSANDTFÜR"_cp437).text);
    BOk.SetCaption(LookupText("@OK").text);
    BAbbruch.SetCaption(LookupText("@ABBRECHEN").text);
  }
  session_.ok_caption = BOk.Caption();
  session_.cancel_caption = BAbbruch.Caption();
  kit::PaintRoles(*this);
  TUnload.SetEnabled(false);

  boxes_ = ScanBoxes(session_.xp_dir);
  LBoxen.Clear();
  for (std::size_t i = 0; i < boxes_.size(); ++i) {
    LBoxen.AddItem(boxes_[i].name);
    LBoxen.SetItemData(LBoxen.NewIndex(), static_cast<long>(i));
  }
  const vm::Status cleared = ClearWorkFiles(session_.vm_dir);
  if (!cleared.ok()) ShowMessage(cleared.message());

  if (LBoxen.ListCount() == 0) {
    ShowText("@KEINEUNVERNACHR");
    TUnload.SetEnabled(true);
  } else if (LBoxen.ListCount() == 1) {
    LBoxen.SetListIndex(0);
    OpenMessages();
    TUnload.SetEnabled(true);
  } else {
    LBoxen.SetListIndex(0);
    LBoxen.SetFocus();
  }
}

// Does nothing without a selected row or once the application has ended. The buffer path must be
// in the session before the list is built, since ShuffleIt is given nothing else.
void Auswahl::OpenMessages() {
  const int index = LBoxen.ListIndex();
  if (index < 0 || ui::App().Ended()) return;
  session_.current_buffer = boxes_.at(static_cast<std::size_t>(LBoxen.ItemData(index))).buffer_path;
  ShuffleIt list(session_);
  list.Show(ui::kModal);
}

void Auswahl::BOk_Click() { OpenMessages(); }

void Auswahl::BAbbruch_Click() {
  const vm::Status cleared = ClearWorkFiles(session_.vm_dir);
  if (!cleared.ok()) ShowMessage(cleared.message());
  UnloadForm();
}

void Auswahl::TUnload_Timer() {
  // Switched off first, so that the timer fires just once.
  TUnload.SetEnabled(false);
  UnloadForm();
}

}  // namespace vmconf::shuffler
