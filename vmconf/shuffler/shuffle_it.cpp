#include "vmconf/shuffler/shuffle_it.h"

#include <vector>

#include "common/files.h"
#include "vmconf/core/run.h"
#include "vmconf/core/services.h"
#include "vmconf/core/window_kit.h"
#include "vmconf/shuffler/buffer_scan.h"
#include "vmconf/shuffler/change.h"
#include "vmconf/shuffler/db_update.h"
#include "vmconf/shuffler/lists.h"
#include "vmconf/shuffler/shuffle.h"
#include "vmconf/ui/application.h"

namespace vmconf::shuffler {

// The window closes itself through TUnload right after an automatic step.
constexpr int kUnloadDelay = 10;

ShuffleIt::ShuffleIt(Session& session) : session_(session) {
  Place(6, 3, 13, 75);
  const kit::Placement layout[] = {
      {&Rahmen1, 0, 0, 13, 75, "VM Shuffler Deluxe :)"},
      {&LMSGs, 0, 1, 7, 71},
      {&BOk, 8, 19, 3, 16},
      {&BAbbruch, 8, 38, 3, 16, "&Ende"},
      {&BPaint, 7, 1, 1, 71},
  };
  kit::LayOut(layout);
  BOk.SetDefault(true);
  BAbbruch.SetCancel(true);
  kit::SetKeyLine(*this, {{"F1", kit::KeyWord::kHilfe}, {"Esc", kit::KeyWord::kEnde}});
  TUnload.SetInterval(kUnloadDelay);
  Load = [this] { Form_Load(); };
  Unload = [this] { Form_Unload(); };
  BOk.Click = [this] { BOk_Click(); };
  LMSGs.DblClick = [this] { BOk_Click(); };
  BAbbruch.Click = [this] { BAbbruch_Click(); };
  TUnload.Timer = [this] { TUnload_Timer(); };
  for (ui::Control* control : std::vector<ui::Control*>{&LMSGs, &BOk, &BAbbruch}) {
    kit::HelpOnF1(*control, "@HILFEMSGAUSWAHL");
  }
}

void ShuffleIt::Form_Load() {
  BOk.SetCaption(session_.ok_caption);
  if (vmconf::Settings().LanguageFile) BAbbruch.SetCaption(LookupText("@ENTE").text);
  kit::PaintRoles(*this);
  TUnload.SetEnabled(false);

  std::vector<BufferMessage> messages;
  const vm::Status status = ScanBoardMessages(session_.current_buffer, &messages);
  LMSGs.Clear();
  if (!status.ok()) {
    // A damaged buffer is not offered at all: its rewrite would be refused.
    ShowMessage(status.message());
    TUnload.SetEnabled(true);
    return;
  }
  for (const BufferMessage& message : messages) LMSGs.AddItem(ListEntry(message));
  if (LMSGs.ListCount() == 0) {
    ShowText("@PPOHNENACHR");
    TUnload.SetEnabled(true);
  } else if (LMSGs.ListCount() == 1) {
    LMSGs.SetListIndex(0);
    OpenChange();
    TUnload.SetEnabled(true);
  } else {
    LMSGs.SetListIndex(0);
    LMSGs.SetFocus();
  }
}

void ShuffleIt::OpenChange() {
  const int index = LMSGs.ListIndex();
  if (index < 0 || ui::App().Ended()) return;
  Change change(session_, LMSGs.List(index));
  change.Show(ui::kModal);
}

void ShuffleIt::BOk_Click() { OpenChange(); }

void ShuffleIt::BAbbruch_Click() { UnloadForm(); }

void ShuffleIt::Form_Unload() {
  if (ui::App().Ended()) return;
  // The file alone decides, whether or not this window changed a message.
  if (!vm::Files().Exists(vm::JoinPath(session_.vm_dir, kChangedListName))) return;
  DBUpdate update(session_);
  update.Show(ui::kModal);
}

void ShuffleIt::TUnload_Timer() {
  // Stopped first, so it can't fire again while Form_Unload shows the modal DBUpdate.
  TUnload.SetEnabled(false);
  UnloadForm();
}

}  // namespace vmconf::shuffler
